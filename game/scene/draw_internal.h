#pragma once
// Pieces of the model drawing shared by the scene layer's files: uploads of
// the transform constants and the entries of the transform stack.
#include "scene/scene_records.h"
#include "tb_pch.h"

namespace tb::scene {

// The current transform-stack entry.
inline uint32_t CurrentEntry(const uint8_t* base, uint32_t context) {
  uint32_t depth = View<DrawContext>(base, context).stack_depth;
  if (depth >= kTransformStackDepthLimit) depth = kTransformStackDepthLimit - 1;
  return context + kCtxTransformStack + kTransformEntrySize * depth;
}

// D3DDevice_SetVertexShaderConstantFN with the group mask of its registers.
void UploadVertexConstants(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t first, uint32_t data,
                           uint32_t count);
// The view-projection, world and world-view-projection uploads of the
// current entry.
void UploadTransforms(PPCContext& ctx, uint8_t* base, uint32_t context);
// The first three rows of palette matrix (map byte k) of the current
// entry's palette to registers first + 3k, for k below count.
void UploadPalette(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t map, uint32_t count);
// The draw-list stack moves; false when the stack refuses them.
bool PushTransform(uint8_t* base, uint32_t context);
bool DropTransform(uint8_t* base, uint32_t context);

}  // namespace tb::scene
