#pragma once
// The scene and geometry layer: model resources and their loading, the draw
// context, materials and the draw-list interpreter, parts and joints, named
// entry tables, scene parameter constants and the small leaf helpers.
#include "scene/scene_records.h"
#include "tb_pch.h"
#include "text_engine/word_stores.h"
#include "tb_pch/guest_signature.h"

// --- the scene node tree ---
// (-, tree record) -> r3 0 prepared, 1 another format.
TB_DECLARE_GUEST_SIGNED(SceneTreeTypeHandler, 0x823A8428, uint32_t(uint32_t, uint32_t))  // also known as SceneTypeHandlerC
// (first node, attach table node): the root's tables from the nodes.
TB_DECLARE_GUEST_SIGNED(RegisterAttachNodes, 0x823A82B0, void(uint32_t, uint32_t))
// (first node, offset) -> r3 the offset after the last node's data.
TB_DECLARE_GUEST_SIGNED(AssignNodeDataOffsets, 0x823A8378, uint32_t(uint32_t, uint32_t))
// (first node) -> r3 instance bytes of the list and its subtrees.
TB_DECLARE_GUEST_SIGNED(SceneTreeDataSize, 0x823A8668, uint32_t(uint32_t))
// (tree record) -> r3 the size of its instance block in bytes.
TB_DECLARE_GUEST_SIGNED(ModelInstanceDataSize, 0x823A8718, uint32_t(uint32_t))
// (first node or 0, block).
TB_DECLARE_GUEST_SIGNED(InitSceneTreeInstance, 0x823A8740, void(uint32_t, uint32_t))
// (tree record, instance block): the block's initial node states.
TB_DECLARE_GUEST_SIGNED(ModelTreeWalk, 0x823A87F0, void(uint32_t, uint32_t))
// (node) -> r3 bytes of instance data, each.
TB_DECLARE_GUEST_SIGNED(MeshNodeDataSize, 0x823A9600, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(AttachTableDataSize, 0x823AAD80, uint32_t(uint32_t))
TB_DECLARE_GUEST(SwitchNodeDataSize, 0x823AAE40)
// (node, block) each.
TB_DECLARE_GUEST(InitMeshNodeData, 0x823A9590)
TB_DECLARE_GUEST(InitAttachTableData, 0x823AACD8)
TB_DECLARE_GUEST(InitSwitchNodeData, 0x823AAE30)
// (instance block or 0): the scene of the following draw or query.
TB_DECLARE_GUEST_SIGNED(SetCurrentScene, 0x823A9E90, void(uint32_t))
// (out word) each.
TB_DECLARE_GUEST_SIGNED(GetCurrentScene, 0x823A9EA0, void(uint32_t))
// (table).
TB_DECLARE_GUEST_SIGNED(SetCurrentAttachTable, 0x823A9E68, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetCurrentAttachTable, 0x823A9E78, void(uint32_t))
// (attach table node): the instance's table, or the shared one.
TB_DECLARE_GUEST(SelectAttachTable, 0x823AAD90)
// (switch node) -> r3 its word, 1 without a scene.
TB_DECLARE_GUEST_SIGNED(SwitchNodeIsOn, 0x823AADE0, uint32_t(uint32_t))
// (node) -> r3 1, or 0 when the stack is full and the node was refused.
TB_DECLARE_GUEST(NodeStackPush, 0x823A9C80)
// (out word): the top entry, nothing when empty.
TB_DECLARE_GUEST_SIGNED(NodeStackPop, 0x823A9CA8, void(uint32_t))
// (f1 scale); () -> f1.
TB_DECLARE_GUEST_SIGNED(SetModelScale, 0x823A9EF8, void(double))
TB_DECLARE_GUEST_SIGNED(GetModelScale, 0x823A9F08, double())
// (matrix).
TB_DECLARE_GUEST_SIGNED(SetModelMatrix, 0x823A9EE8, void(uint32_t))
// (node, out word): the first child / next sibling, second entries.
TB_DECLARE_GUEST_SIGNED(NodeFirstChildAlt, 0x823A8658, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NodeNextSiblingAlt, 0x823A8660, void(uint32_t, uint32_t))

// --- node transforms ---
// (out, stack index, flag word): entries 0..index composed; the flag 1
// when an attach node took part.
TB_DECLARE_GUEST_SIGNED(ComposeNodeStackMatrix, 0x823A9CD8, void(uint32_t, uint32_t, uint32_t))
// (out, scale switch): node to model of the walk's position.
TB_DECLARE_GUEST_SIGNED(ComputeNodeWorldMatrix, 0x823A9DA8, void(uint32_t, uint32_t))
// (scale switch): that matrix into scene matrix B.
TB_DECLARE_GUEST(LoadNodeMatrix, 0x823A9EB8)
// (tree record, matrix or 0, attach index).
TB_DECLARE_GUEST_SIGNED(SetAttachMatrix, 0x823A84D0, void(uint32_t, uint32_t, uint32_t))  // also known as SetModelNodeMatrix
// (matrix) each.
TB_DECLARE_GUEST_SIGNED(SetSceneMatrixA, 0x823AA400, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetSceneMatrixB, 0x823AA3D0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetSceneMatrixC, 0x823AA3A0, void(uint32_t))
// (out matrix).
TB_DECLARE_GUEST_SIGNED(GetSceneMatrixB, 0x823AA430, void(uint32_t))
// (): the shape drawers placed by B x C and A.
TB_DECLARE_GUEST_SIGNED(ApplySceneMatrices, 0x823AA2C0, void())

// --- tree drawing (ResetSceneBlock is declared in scene_queries.h) ---
// (tree record, matrix C, model matrix).
TB_DECLARE_GUEST_SIGNED(DrawSceneTree, 0x823A8A90, void(uint32_t, uint32_t, uint32_t))  // also known as WalkModelNodeTree
// (first node, matrix C, box matrix).
TB_DECLARE_GUEST_SIGNED(DrawNodeList, 0x823A8960, void(uint32_t, uint32_t, uint32_t))
// (mesh node, matrix C).
TB_DECLARE_GUEST_SIGNED(DrawMeshNode, 0x823AA080, void(uint32_t, uint32_t))
// (triangles, vertices, stride, count) each.
TB_DECLARE_GUEST(EmitSectionTriangles, 0x823AA8E8)
TB_DECLARE_GUEST(EmitSectionOutlines, 0x823AA880)
// (record with a matrix at +32 or 0, corner A, corner B, red, green, blue).
TB_DECLARE_GUEST(QueueDebugBox, 0x823A9FA8)
// (matrix).
TB_DECLARE_GUEST_SIGNED(FlushDebugBoxes, 0x823A9F28, void(uint32_t))
// (corner A, corner B, red, green, blue, alpha).
TB_DECLARE_GUEST_SIGNED(DrawDebugBox, 0x823AA308, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (centre, -, level, red, green, blue, alpha; f1 radius).
TB_DECLARE_GUEST(DrawDebugSphere, 0x823AA460)

// --- the vertex chunk cache ---
// (key, bytes) -> r3 1.
TB_DECLARE_GUEST(AllocVertexChunks, 0x823AAAC0)
// (key, outline switch) -> r3 1 when the key has chunks.
TB_DECLARE_GUEST_SIGNED(SetChunkPrimitive, 0x823AA950, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(UnlockVertexChunks, 0x823AABB8)
// (key) -> r3 1 when the key has chunks.
TB_DECLARE_GUEST(DrawVertexChunks, 0x823AA9C8)
// (key).
TB_DECLARE_GUEST_SIGNED(ReleaseVertexChunks, 0x823AAC50, void(uint32_t))
// (red, green, blue, alpha).
TB_DECLARE_GUEST_SIGNED(SetChunkColour, 0x823AA530, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (a, b, c) corner points each.
TB_DECLARE_GUEST_SIGNED(ChunkAddTriangle, 0x823AA740, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ChunkAddTriangleOutline, 0x823AA578, void(uint32_t, uint32_t, uint32_t))

// --- node drawers ---
// (matrix 1, matrix 2).
TB_DECLARE_GUEST_SIGNED(ShapeDrawPrepare, 0x8240A930, void(uint32_t, uint32_t))
// (red, green, blue, alpha), the low bytes.
TB_DECLARE_GUEST_SIGNED(ShapeDrawSetColour, 0x8240A9A8, void(uint8_t, uint8_t, uint8_t, uint8_t))
// (p0, p1, p2) each.
TB_DECLARE_GUEST_SIGNED(ShapeDrawTriangleOutline, 0x8240AA50, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ShapeDrawTriangle, 0x8240AC28, void(uint32_t, uint32_t, uint32_t))
// (corner A, corner B).
TB_DECLARE_GUEST_SIGNED(ShapeDrawBoxOutline, 0x8240AD30, void(uint32_t, uint32_t))
// (level).
TB_DECLARE_GUEST_SIGNED(ShapeDrawWireSphere, 0x8240B8D8, void(uint32_t))
// (0, level).
TB_DECLARE_GUEST(ShapeDrawSphere, 0x8240B730)
// (a, b, c, 0, level, -, centre; f1 radius).
TB_DECLARE_GUEST(ShapeDrawSphereFace, 0x8240B3D0)

// Used by the tree drawing, built with the model queries: (format, shift);
// (triangle, vertices, stride, three out words, attribute out array);
// (skinned node, frame).
TB_DECLARE_GUEST_SIGNED(SetVertexDecodeFormat, 0x823ABDD8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DecodeTriangleVertices, 0x823ABC70, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DrawSkinNode, 0x823AC4B8, void(uint32_t, uint32_t))

// --- leaf helpers ---
// (array, bit): bit n is bit 7 - n % 8 of byte n / 8.
TB_DECLARE_GUEST_SIGNED(BitArraySet, 0x8240A558, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BitArrayClear, 0x8240A580, void(uint32_t, uint32_t))
// (array, bit) -> r3 the bit's mask when set, else 0.
TB_DECLARE_GUEST_SIGNED(BitArrayTest, 0x8240A5A0, uint32_t(uint32_t, uint32_t))
// (m): the 3x3 identity from the image's one and zero.
TB_DECLARE_GUEST_SIGNED(Matrix3Identity, 0x8240A5C0, void(uint32_t))
// (src, dst): dst may be src.
TB_DECLARE_GUEST_SIGNED(Matrix3Transpose, 0x8240A5F8, void(uint32_t, uint32_t))
// (four floats): all the image's zero.
TB_DECLARE_GUEST_SIGNED(Vec4Zero, 0x8240A648, void(uint32_t))
// (m, v, out): out = m x v; out may be v.
TB_DECLARE_GUEST_SIGNED(Matrix3TransformVec3, 0x8240A668, void(uint32_t, uint32_t, uint32_t))
// (m, src, dst, count): dst may be src.
TB_DECLARE_GUEST_SIGNED(Matrix3TransformVec3Array, 0x8240A6D0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (string) -> r3 its hash, the bytes taken as signed.
TB_DECLARE_GUEST_SIGNED(HashStringElf, 0x8240B930, uint32_t(uint32_t))

// --- named entry tables ---
// (table, name, occurrence, selector 0 second name / 1 first name, out word)
// -> r3 1 and the entry in the out word, or 0 and 0.
TB_DECLARE_GUEST(FindNamedEntry, 0x823ADF38)
// (table, name, occurrence, out word): by the first name.
TB_DECLARE_GUEST_SIGNED(FindNamedEntryFirst, 0x823AE098, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (table, name, occurrence, selector, out word, compare routine).
TB_DECLARE_GUEST_SIGNED(ScanNamedEntries, 0x823ADE68, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (key a, key b) -> r3 the signed order of two (word, word) keys.
TB_DECLARE_GUEST_SIGNED(CompareKeyPairs, 0x823ADDD8, uint64_t(uint32_t, uint32_t))
// (table, index, out word) -> r3 1 and the entry's address, or 0 and 0.
TB_DECLARE_GUEST_SIGNED(NamedEntryAt, 0x823ADE00, uint32_t(uint32_t, uint32_t, uint32_t))
// (address, out word): word +0; (record, out word): word +8.
TB_DECLARE_GUEST_SIGNED(LoadWord, 0x823ADE48, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LoadWordAt8, 0x823ADE58, void(uint32_t, uint32_t))
// (key, out word) -> r3 1 and the record's +300 word, or 0.
TB_DECLARE_GUEST_SIGNED(FindKeyedTexture, 0x823AD9E0, uint32_t(uint32_t, uint32_t))  // also known as ResolveSceneTexture
// (record, address of a key word) -> r3 1 when the record's +8 equals it.
TB_DECLARE_GUEST(KeyMatchesAt8, 0x823AD9C8)

// --- field setters (StoreWordAt4 stands in text_engine/word_stores.h) ---
// (node, out word): its next sibling (+12).
TB_DECLARE_GUEST_SIGNED(NodeNextSibling, 0x823AD9B8, void(uint32_t, uint32_t))
// (record, four values): bytes +8..+11 the low bytes.
TB_DECLARE_GUEST_SIGNED(StoreColourBytes, 0x823ADA68, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (record; f1, f2): floats +12, +16.
TB_DECLARE_GUEST(StoreFloatPairAt12, 0x823ADA80)  // also known as SceneSetTwoFloats
// (record; f1) each.
TB_DECLARE_GUEST_SIGNED(StoreFloatAt20, 0x823ADA90, void(uint32_t, double))
TB_DECLARE_GUEST_SIGNED(StoreFloatAt24, 0x823ADA98, void(uint32_t, double))
TB_DECLARE_GUEST_SIGNED(StoreFloatAt28, 0x823ADAA0, void(uint32_t, double))
// (record, value): bit 30 of word +0 := value & 1.
TB_DECLARE_GUEST_SIGNED(SetWordBit30, 0x823ADAA8, void(uint32_t, uint32_t))
// (record with an offset at +12, matrix, out): the origin moved by the
// offset in the matrix's own axes.
TB_DECLARE_GUEST_SIGNED(Matrix4OffsetOrigin, 0x823AE0A8, void(uint32_t, uint32_t, uint32_t))

// --- scene parameter constants ---
// (scene parameter block, model draw record).
TB_DECLARE_GUEST_SIGNED(UploadSceneParamConstants, 0x823ADAB8, void(uint32_t, uint32_t))  // also known as SceneApplyParams
// (): depth test and write off, the colour write mask of the pass.
TB_DECLARE_GUEST_SIGNED(DepthOffPassState, 0x823ADD88, void())  // also known as SceneCallbackDepthOff

// --- model resources ---
// (resource, address of the block word, memory callbacks).
TB_DECLARE_GUEST_SIGNED(LoadSceneResource, 0x823A64B0, uint32_t(uint32_t, uint32_t, uint32_t))
// (resource, block or 0, memory callbacks).
TB_DECLARE_GUEST_SIGNED(LoadModelData, 0x823A63E0, uint32_t(uint32_t, uint32_t, uint32_t))
// (section table, name, result word) -> r3 the entry index or -1; the
// descriptor (or 0) in the result word.
TB_DECLARE_GUEST(FindSectionByName, 0x823AE1C8)
// (section table, name, fill, copy, destination) -> r3 1, or 0 when the
// section is missing.
TB_DECLARE_GUEST_SIGNED(LoadNamedSection, 0x823AE250, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (descriptor, fill, copy, destination).
TB_DECLARE_GUEST_SIGNED(LoadSection, 0x823AE358, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (section table).
TB_DECLARE_GUEST_SIGNED(ApplySectionRelocations, 0x823AE2E0, void(uint32_t))
// (section table, name) -> r3 the section's size, 0 when missing.
TB_DECLARE_GUEST_SIGNED(NamedSectionSize, 0x823AE2A8, uint32_t(uint32_t, uint32_t))
// (record) -> r3 its word +0 / +4.
TB_DECLARE_GUEST_SIGNED(LoadWordAt0, 0x823AE348, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(LoadWordAt4, 0x823AE350, uint32_t(uint32_t))
// (device object list) each.
TB_DECLARE_GUEST_SIGNED(CreateModelDeviceObjects, 0x823A6298, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(RestoreModelDeviceObjects, 0x823A5DD8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ModelShaderFromData, 0x823A4CD0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ReleaseModelDeclarations, 0x823A4E18, void(uint32_t))
// (r4 draw header) -> r3 0 for a model record, 1 otherwise.
TB_DECLARE_GUEST_SIGNED(ModelDeviceRestoreHandler, 0x823A5E90, uint32_t(uint32_t, uint32_t))  // also known as SceneTypeHandlerA
// (draw header).
TB_DECLARE_GUEST_SIGNED(ModelDeviceReleaseHandler, 0x823A5EF8, void(uint32_t))  // also known as SceneTypeReleaseA
// (r4 shader pair set) -> r3 0.
TB_DECLARE_GUEST_SIGNED(RestoreShaderPairs, 0x823A4DA8, uint32_t(uint32_t, uint32_t))  // also known as SceneTypeHandlerB
// (resource, block, memory callbacks).
TB_DECLARE_GUEST_SIGNED(UnloadModelData, 0x823A6210, void(uint32_t, uint32_t, uint32_t))  // also known as FreeSceneResource
// (resource, block).
TB_DECLARE_GUEST_SIGNED(InitModelBlock, 0x823A6050, void(uint32_t, uint32_t))
// Instance areas: (resource) -> r3 bytes; (resource, block).
TB_DECLARE_GUEST_SIGNED(InstanceAreaSize, 0x823A8000, uint64_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(InitInstanceArea, 0x823A8058, void(uint32_t, uint32_t))
// (descriptor) -> r3 the header plus the items.
TB_DECLARE_GUEST_SIGNED(InstanceItemsSize, 0x823AEBD8, uint64_t(uint32_t))
// (descriptor, item area) each.
TB_DECLARE_GUEST_SIGNED(InitGroupArea, 0x823AEC80, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitObjectArea, 0x823AEDD8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitGroupHeader, 0x823AE990, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitGroupHeaderState, 0x823AE860, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitGroupItem, 0x823AEB30, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitObjectHeader, 0x823AE5A8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitObjectItem, 0x823AE780, void(uint32_t, uint32_t))
// (descriptor, item area, index): makes the item current.
TB_DECLARE_GUEST_SIGNED(SelectInstanceItem, 0x823AE4F0, void(uint32_t, uint32_t, uint32_t))
// (descriptor, plain flag, item area).
TB_DECLARE_GUEST_SIGNED(InitGroupItemState, 0x823AE9F8, void(uint32_t, uint32_t, uint32_t))
// (node, plain flag, item area): the node and its subtree.
TB_DECLARE_GUEST(InitOctreeNodeState, 0x823AE6A8)
// (node) -> r3 the leaf bit / the state offset of word +0.
TB_DECLARE_GUEST_SIGNED(IsOctreeLeaf, 0x823AEDB8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(OctreeNodeOffset, 0x823AEDC8, uint32_t(uint32_t))
// Shape state blocks: (record, header base); (record, plain flag, item
// area); (record, r5 item area).
TB_DECLARE_GUEST_SIGNED(InitItemStateBlocks, 0x823AEF10, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ResetItemStateBlocks, 0x823AF028, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(ResetItemStateBlocksForRecord, 0x823AF1A0)
// (record): words +24/+28 := the image's pair value and zero.
TB_DECLARE_GUEST_SIGNED(StaticInitFloatPair, 0x823AF1E0, void(uint32_t))
// () -> r3 the static descriptor, filled on first use.
TB_DECLARE_GUEST_SIGNED(GetStaticDescriptor, 0x823B1750, uint32_t())
// (context, size) -> r3 a block or 0; (context, block): allocation callbacks
// over the system's default heap.
TB_DECLARE_GUEST_SIGNED(CallbackAlloc, 0x823B1740, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CallbackFree, 0x823B1748, void(uint32_t, uint32_t))

// --- parts and joints ---
// (part record, enable byte, block).
TB_DECLARE_GUEST_SIGNED(SetPartEnabled, 0x823A7E80, void(uint32_t, uint32_t, uint32_t))  // also known as PartEntrySetSwitch
// (resource, block).
TB_DECLARE_GUEST_SIGNED(ApplyPartGroups, 0x823A5F00, void(uint32_t, uint32_t))
// (part table, name, result word): the index or -1.
TB_DECLARE_GUEST_SIGNED(FindPartByName, 0x823A7E08, void(uint32_t, uint32_t, uint32_t))  // also known as PartListFindEntry
// (part table, index, result word): the part record.
TB_DECLARE_GUEST_SIGNED(GetPartRecord, 0x823A7DF0, void(uint32_t, uint32_t, uint32_t))  // also known as PartListEntryAt
// (resource, result word): its part table (+40).
TB_DECLARE_GUEST_SIGNED(GetPartTable, 0x823A6288, void(uint32_t, uint32_t))  // also known as ModelAlternativePartList
// (draw header, result word): joint record 0 or 0.
TB_DECLARE_GUEST_SIGNED(GetFirstJoint, 0x823A6610, void(uint32_t, uint32_t))
// (draw header) -> r3 the joint count.
TB_DECLARE_GUEST_SIGNED(GetJointCount, 0x823A6678, uint32_t(uint32_t))
// (joint set, index, result word) -> r3 the joint record.
TB_DECLARE_GUEST_SIGNED(GetJointRecord, 0x823AE1A8, uint32_t(uint32_t, uint32_t, uint32_t))
// (joint set) -> r3 its count.
TB_DECLARE_GUEST(JointSetCount, 0x823AE1C0)
// (record, name, occurrence, result word) -> r3 1 when found.
TB_DECLARE_GUEST_SIGNED(FindModelEntry, 0x823A7DA8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as ModelFindNamedPart
// (named entry, result word): its word +8.
TB_DECLARE_GUEST_SIGNED(GetEntryWord, 0x823A7DD8, void(uint32_t, uint32_t))  // also known as ModelNamedPartWord

// --- draw context and transforms ---
TB_DECLARE_GUEST_SIGNED(InitSceneDrawing, 0x823A7D60, void())  // also known as SceneLayerStartup
TB_DECLARE_GUEST_SIGNED(InitDefaultDrawState, 0x823A4C98, void())
// (context, device).
TB_DECLARE_GUEST_SIGNED(InitDrawContext, 0x823A6690, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(InitDrawContextHead, 0x823A5630, void(uint32_t, uint32_t))
// (address of a word): the draw context's address.
TB_DECLARE_GUEST_SIGNED(GetDrawContext, 0x823A7D98, void(uint32_t))  // also known as GetSceneContext, StoreSceneMarker
// (context, matrix) each.
TB_DECLARE_GUEST_SIGNED(CopyMatrixTo176, 0x823A6720, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CopyMatrixTo240, 0x823A6730, void(uint32_t, uint32_t))
// (context, value) setters and (context) -> r3 getters.
TB_DECLARE_GUEST_SIGNED(SetDrawPassIndex, 0x823A6740, void(uint32_t, uint32_t))  // also known as SceneStateSetWord368
TB_DECLARE_GUEST_SIGNED(GetDrawPassIndex, 0x823A6748, uint32_t(uint32_t))  // also known as SceneObjectWord368
TB_DECLARE_GUEST_SIGNED(SetDrawVariant, 0x823A6750, void(uint32_t, uint32_t))  // also known as SceneStateSetWord392, SetSceneBlockCapacity
TB_DECLARE_GUEST_SIGNED(GetDrawVariant, 0x823A6758, uint32_t(uint32_t))
// (context, palette buffer, second word).
TB_DECLARE_GUEST_SIGNED(SetPaletteBuffers, 0x823A6760, void(uint32_t, uint32_t, uint32_t))  // also known as SetSceneScratchBuffer
TB_DECLARE_GUEST_SIGNED(SetDrawWord36, 0x823A6608, void(uint32_t, uint32_t))  // also known as SceneDataSetPalette
TB_DECLARE_GUEST_SIGNED(SetDrawTextureTable, 0x823A56A0, void(uint32_t, uint32_t))
// (record, value): word +8.
TB_DECLARE_GUEST_SIGNED(StoreWordAt8, 0x823A5650, void(uint32_t, uint32_t))
// (): depth function 1.
TB_DECLARE_GUEST_SIGNED(SetZFuncOne, 0x823A64A0, void())
// (context).
TB_DECLARE_GUEST_SIGNED(BeginModelTransforms, 0x823A79E8, void(uint32_t))
// (context, command, block).
TB_DECLARE_GUEST(SetNodeTransform, 0x823A67F8)
// (context, command) each.
TB_DECLARE_GUEST(SetJointTransform, 0x823A6A50)
TB_DECLARE_GUEST(PopNodeTransform, 0x823A6BA0)
// (context, count, skin list).
TB_DECLARE_GUEST_SIGNED(ComputeSkinPalette, 0x823A6770, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(UploadSkinPalette, 0x823A7260)
// (joint record, matrix, result): the matrix moved about the joint's pivot.
TB_DECLARE_GUEST_SIGNED(PivotMatrix, 0x823AE128, void(uint32_t, uint32_t, uint32_t))  // also known as SceneNodeTransformMatrix

// --- materials ---
// (context, command, block, sampler-block table, instance data, address of
// the current-command word).
TB_DECLARE_GUEST(RunMaterialCommand, 0x823A5A60)
// (context, command, block, sampler-block table).
TB_DECLARE_GUEST(BindTextureSet, 0x823A57A0)
// (material, device, texture-record table, pass).
TB_DECLARE_GUEST_SIGNED(ApplyMaterial, 0x823A4F00, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (address of the blend-mode word, device).
TB_DECLARE_GUEST_SIGNED(ApplyBlendMode, 0x823A4E68, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(CreateDefaultTextures, 0x823A51F8)
// (address of a word) each: the missing, clear and white textures.
TB_DECLARE_GUEST_SIGNED(SceneGlobalGetA, 0x823A51C8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneGlobalGetB, 0x823A51D8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneGlobalGetC, 0x823A51E8, void(uint32_t))

// --- draw lists ---
// (context, draw header, draw mask, block).
TB_DECLARE_GUEST_SIGNED(ModelDraw, 0x823A7330, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (context, draw list record) each.
TB_DECLARE_GUEST_SIGNED(BeginDrawList, 0x823A5740, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RunDrawCallbacks, 0x823A56A8, void(uint32_t, uint32_t))
// (context, command).
TB_DECLARE_GUEST(DrawIndexedMaybeTessellated, 0x823A6D48)
// (query record) each.
TB_DECLARE_GUEST_SIGNED(BeginOcclusionQuery, 0x823A80F0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(EndOcclusionQuery, 0x823A8138, void(uint32_t))

// --- morph targets ---
// (context, command, block) each.
TB_DECLARE_GUEST_SIGNED(BindMorphStreams, 0x823A6E08, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BindMorphStreamsWithShader, 0x823A70E8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BindMorphStreamObjects, 0x823A6F68, void(uint32_t, uint32_t, uint32_t))
// (chosen targets, weights, chosen weights, slots, targets).
TB_DECLARE_GUEST_SIGNED(SelectMorphWeights, 0x823A8258, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (weights, target numbers out, weights out, count).
TB_DECLARE_GUEST_SIGNED(SortWeightsByMagnitude, 0x823A8180, void(uint32_t, uint32_t, uint32_t, uint32_t))

// --- draw entry and callback binding ---
// (context, draw header, draw mask, block) each.
TB_DECLARE_GUEST(ModelDrawCallback, 0x823A7D58)
TB_DECLARE_GUEST(DrawModelEntry, 0x823A7CF0)
// (context, draw header, -, block).
TB_DECLARE_GUEST_SIGNED(PrepareModelDraw, 0x823A7C50, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (context).
TB_DECLARE_GUEST_SIGNED(RunPreDrawCallback, 0x823A5658, void(uint32_t))
// (draw list record, fallback resolver or 0).
TB_DECLARE_GUEST_SIGNED(BindDrawList, 0x823A5480, void(uint32_t, uint32_t))
// (draw list record).
TB_DECLARE_GUEST_SIGNED(BindDrawListDefault, 0x823A7FF0, void(uint32_t))
// (name, result word) each.
TB_DECLARE_GUEST_SIGNED(ResolveDefaultCallback, 0x823A7F60, void(uint32_t, uint32_t))  // also known as ResolveSceneCallbackDefault
TB_DECLARE_GUEST_SIGNED(ResolveBuiltInCallback, 0x823A5430, void(uint32_t, uint32_t))
// Context callbacks: (context, instance data, offset).
TB_DECLARE_GUEST_SIGNED(WriteDrawVariantCode, 0x823A7F00, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(WriteDrawWord96, 0x823A53F0, void(uint32_t, uint32_t, uint32_t))
// (function) each.
TB_DECLARE_GUEST_SIGNED(SceneGlobalSetD, 0x823A53E0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneGlobalSetE, 0x823A53C0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneGlobalSetF, 0x823A53D0, void(uint32_t))


namespace tb {

inline constexpr uint32_t kSceneModelScale = 0x830BD16C;

// The named-resource object that loads model data.
inline constexpr uint32_t kGameMemoryCallbacks = 0x82420440;

}  // namespace tb
