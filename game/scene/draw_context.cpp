// The draw context of model drawing: its set-up and accessors.
#include "core_matrix4/matrix4.h"
#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

// Prepares the contexts that model drawing reads and gives small setters and getters over their
// fields. InitSceneDrawing first runs InitDefaultDrawState, which creates the default textures and
// fills the head of the small context, and then sets up the full context. Both take the device
// from the word at kRenderDeviceWord, so that word must be filled before either runs.
// GetDrawContext hands out the address of the full context, while the accessors work on whatever
// context address they are given.
TB_GUEST_SIGNED_FUNCTION(InitSceneDrawing) {
  TB_CALL(InitDefaultDrawState);
  slots::InitDrawContext.Call(ctx, base, kDrawContext, Load32(base, kRenderDeviceWord));
}

TB_GUEST_SIGNED_FUNCTION(InitDefaultDrawState) {
  TB_CALL(CreateDefaultTextures);
  slots::InitDrawContextHead.Call(ctx, base, kSmallDrawContext, Load32(base, kRenderDeviceWord));
}

// Zeroes the whole context before anything else; clearing it later would wipe the device and
// word96 that InitDrawContextHead stores.
TB_GUEST_SIGNED_FUNCTION(InitDrawContext, uint32_t context, uint32_t device) {
  for (uint32_t i = 0; i < kDrawContextSize; i += 4) Store32(base, context + i, 0);
  slots::InitDrawContextHead.Call(ctx, base, context, device);
  auto& c = View<DrawContext>(base, context);
  // Starting registers for the two uploads. Opcode 20 of a draw list can replace either one while
  // a model draws.
  c.world_register = 0;
  c.view_projection_register = 3;
  c.draw_variant = kDrawVariantNormal;
  // The zero fill left these as zero matrices, which would send any transformed point to zero. The
  // two stack matrices belong to the bottom entry, depth 0; deeper entries stay zero here.
  for (uint32_t m : {kCtxModelMatrix, kCtxPreMatrix, kCtxViewProjection, kCtxTransformStack + kEntryM2,
                     kCtxTransformStack + kEntryM1})
    slots::Matrix4Identity.Call(ctx, base, context + m);
}

TB_GUEST_SIGNED_FUNCTION(InitDrawContextHead, uint32_t arg1, uint32_t arg2) {
  // The small context holds only this head.
  auto& c = View<DrawContext>(base, arg1);
  c.device = arg2;
  c.sampler_blocks = 0;
  c.dynamic_textures = 0;
  c.texture_records = 0;
  c.word96 = 1;
}

TB_GUEST_SIGNED_FUNCTION(GetDrawContext, uint32_t out) { Store32(base, out, kDrawContext); }

TB_GUEST_SIGNED_FUNCTION(CopyMatrixTo176, uint32_t arg1, uint32_t arg2) {
  slots::Matrix4Copy.Call(ctx, base, arg2, arg1 + kCtxModelMatrix);
}
TB_GUEST_SIGNED_FUNCTION(CopyMatrixTo240, uint32_t arg1, uint32_t arg2) {
  slots::Matrix4Copy.Call(ctx, base, arg2, arg1 + kCtxViewProjection);
}

TB_GUEST_SIGNED_FUNCTION(SetDrawPassIndex, uint32_t arg1,
                         uint32_t arg2) { View<DrawContext>(base, arg1).pass_index = arg2; }
TB_GUEST_SIGNED_FUNCTION(GetDrawPassIndex, uint32_t context) { return View<DrawContext>(base, context).pass_index.get(); }
TB_GUEST_SIGNED_FUNCTION(SetDrawVariant, uint32_t arg1,
                         uint32_t arg2) { View<DrawContext>(base, arg1).draw_variant = arg2; }
TB_GUEST_SIGNED_FUNCTION(GetDrawVariant, uint32_t context) { return View<DrawContext>(base, context).draw_variant.get(); }
TB_GUEST_SIGNED_FUNCTION(SetPaletteBuffers, uint32_t c_address, uint32_t arg2, uint32_t arg3) {
  auto& c = View<DrawContext>(base, c_address);
  c.palette_buffer = arg2;
  c.palette_word = arg3;
}
TB_GUEST_SIGNED_FUNCTION(SetDrawWord36, uint32_t context, uint32_t value) { Store32(base, context + kCtxWord36, value); }
TB_GUEST_SIGNED_FUNCTION(SetDrawTextureTable, uint32_t arg1,
                         uint32_t arg2) { View<DrawContext>(base, arg1).texture_records = arg2; }
TB_GUEST_SIGNED_FUNCTION(StoreWordAt8, uint32_t record, uint32_t value) { Store32(base, record + 8, value); }

// Takes the device from the global word, not from a context, so it works without one.
TB_GUEST_SIGNED_FUNCTION(SetZFuncOne) {
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZFunc, {Load32(base, kRenderDeviceWord), 1});
}
