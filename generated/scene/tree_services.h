#pragma once
// Routines of the scene node tree, its drawing and the vertex chunk cache
// that the model queries and the skinned-mesh drawing call.
#include "tb_pch.h"

namespace tb::scene {
inline constexpr uint32_t kTreeCurrentAttachTable = 0x830BD164;
inline constexpr uint32_t kTreeModelScale = 0x830BD16C;
}  // namespace tb::scene

// (node) -> r3 1, or 0 when the stack is full and the node was refused.
TB_DECLARE_GUEST(NodeStackPush, 0x823A9C80)
// (out word): the top entry, nothing when empty.
TB_DECLARE_GUEST(NodeStackPop, 0x823A9CA8)
// (attach table node): the instance's table, or the shared one.
TB_DECLARE_GUEST(SelectAttachTable, 0x823AAD90)
// (switch node) -> r3 its word, 1 without a scene.
TB_DECLARE_GUEST(SwitchNodeIsOn, 0x823AADE0)
// (f1 scale).
TB_DECLARE_GUEST(SetModelScale, 0x823A9EF8)
// (matrix).
TB_DECLARE_GUEST(SetModelMatrix, 0x823A9EE8)
// (out, scale switch): node to model of the walk's position.
TB_DECLARE_GUEST(ComputeNodeWorldMatrix, 0x823A9DA8)
// (matrix).
TB_DECLARE_GUEST(SetSceneMatrixC, 0x823AA3A0)
// (): the shape drawers placed by B x C and A.
TB_DECLARE_GUEST(ApplySceneMatrices, 0x823AA2C0)
// (centre, -, level, red, green, blue, alpha; f1 radius).
TB_DECLARE_GUEST(DrawDebugSphere, 0x823AA460)
// (key, bytes) -> r3 1.
TB_DECLARE_GUEST(AllocVertexChunks, 0x823AAAC0)
// (key, outline switch) -> r3 1 when the key has chunks.
TB_DECLARE_GUEST(SetChunkPrimitive, 0x823AA950)
TB_DECLARE_GUEST(UnlockVertexChunks, 0x823AABB8)
// (key) -> r3 1 when the key has chunks.
TB_DECLARE_GUEST(DrawVertexChunks, 0x823AA9C8)
// (key).
TB_DECLARE_GUEST(ReleaseVertexChunks, 0x823AAC50)
// (red, green, blue, alpha).
TB_DECLARE_GUEST(SetChunkColour, 0x823AA530)
// (a, b, c) corner points.
TB_DECLARE_GUEST(ChunkAddTriangleOutline, 0x823AA578)
// (skinned node, frame).
TB_DECLARE_GUEST(DrawSkinNode, 0x823AC4B8)
