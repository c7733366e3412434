// The stencil clip mask of a clipped text: rebuilt (stencil cleared, the
// rectangle drawn with reference 255) only when its rectangle changed; every
// call leaves the stencil test at "equal" so the text drawn next stays
// inside it.
#include "console_d3d/console_d3d.h"
#include "text_engine/word_stores.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

using namespace tb;

// Confines a text to its clip rectangle by means of the stencil buffer. The clip_changed byte of
// the text state decides whether the mask is drawn again through the immediate batch or the one
// already in the stencil is kept. The drawing part overwrites render states, matrices, shaders and
// pixel constant 0, so the text's own drawing state has to be set up after this call. The
// element's device word must be set beforehand.
TB_GUEST_SIGNED_FUNCTION(ApplyTextClipMask, uint32_t element, uint32_t state) {
  // Reads the device from the element at each use instead of holding on to it.
  auto dev = [&] { return View<FontElement>(base, element).device; };
  auto set = [&](const rex::GuestFunctionSlot& slot, uint32_t value) {
    CallGuest(ctx, base, slot, {dev(), value});
  };
  set(slots::D3DDevice_SetRenderState_StencilEnable, 1);
  set(slots::D3DDevice_SetRenderState_TwoSidedStencilMode, 0);
  auto& t = View<TextState>(base, state);
  if (t.clip_changed != 0) {
    // The rectangle is kept in design units, x in plane[11] and plane[12], y in plane[9] and
    // plane[10]: 100 at a screen scale of 1.5 becomes 150.
    const float x0 = float(t.plane[11]) * float(t.screen_scale_x);
    const float x1 = float(t.plane[12]) * float(t.screen_scale_x);
    const float y0 = float(t.plane[9]) * float(t.screen_scale_y);
    const float y1 = float(t.plane[10]) * float(t.screen_scale_y);
    set(slots::D3DDevice_SetRenderState_CullMode, 0);
    set(slots::D3DDevice_SetRenderState_StencilMask, 0xFFFFFFFFu);
    set(slots::D3DDevice_SetRenderState_StencilRef, 255);
    set(slots::D3DDevice_SetRenderState_StencilPass, 2);
    set(slots::D3DDevice_SetRenderState_ZWriteEnable, 0);
    set(slots::D3DDevice_SetRenderState_FillMode, 0);
    // With clip_show on, the rectangle also reaches the colour buffer, blended; otherwise colour
    // writes are off and only the stencil changes.
    if (t.clip_show != 0) {
      set(slots::D3DDevice_SetRenderState_AlphaBlendEnable, 1);
      set(slots::D3DDevice_SetRenderState_DestBlend, 7);
      set(slots::D3DDevice_SetRenderState_SrcBlend, 6);
      set(slots::D3DDevice_SetRenderState_ColorWriteEnable, 1);
    } else {
      set(slots::D3DDevice_SetRenderState_AlphaBlendEnable, 0);
      set(slots::D3DDevice_SetRenderState_ColorWriteEnable, 0);
    }
    // Clear takes a float in f1, which the word list cannot carry, so it is set directly before
    // the call.
    ctx.f1.f64 = ImageFloat(base, kConstAD8);
    CallGuest(ctx, base, slots::D3DDevice_Clear, {dev(), 0, 0, 0x20, 0, 0, 0, 0});

    // One frame holds the batch record followed by the 64 bytes of a 4 by 4 matrix.
    GuestFrame frame(ctx, sizeof(ImmediateDrawState) + 64);
    const uint32_t batch = frame.locals(), matrix = frame.locals() + sizeof(ImmediateDrawState);
    // The element writes its projection into the frame; this has to happen before the matrix is
    // handed on below.
    text::CallSlot(ctx, base, element, kFontSlotProjection, {element, state, matrix});
    slots::UseBuiltinVertexShader.Call(ctx, base, 0u);
    slots::SetImmediateWorldMatrix.Call(ctx, base, kConst62EB0);
    slots::SetImmediateViewMatrix.Call(ctx, base, kConst62EB0);
    slots::SetImmediateProjectionMatrix.Call(ctx, base, matrix);
    set(slots::D3DDevice_SetRenderState_ViewportEnable, 1);
    slots::UseBuiltinPixelShader.Call(ctx, base, 1u);
    const float tint = ImageFloat(base, kImageClipTint);
    // Pixel constant 0 gets the same value in all four components, and bit 63 of the second
    // pending word makes it count.
    for (uint32_t i = 0; i < 4; ++i) StoreF32(base, dev() + 6016 + 4 * i, tint);
    Store64(base, dev() + 8, Load64(base, dev() + 8) | (1ull << 63));
    set(slots::D3DDevice_SetRenderState_ZEnable, 0);
    set(slots::D3DDevice_SetRenderState_StencilFunc, 7);

    const float z = ImageFloat(base, kConstA80);
    // 12 is the byte size of a vertex, three floats, and matches the step of the write position
    // below.
    slots::StoreWordAt4.Call(ctx, base, batch, 12u);
    slots::ImmediateBatchBegin.Call(ctx, base, batch, 4u, 2u);
    // The two triangles share the diagonal from (x0, y1) to (x1, y0) and together cover the
    // rectangle.
    const float triangles[2][3][2] = {{{x0, y1}, {x1, y0}, {x0, y0}}, {{x0, y1}, {x1, y1}, {x1, y0}}};
    for (const auto& triangle : triangles) {
      slots::ImmediateBatchAdvance.Call(ctx, base, batch);
      for (const auto& corner : triangle) {
        const uint32_t at = View<ImmediateDrawState>(base, batch).write;
        if (at == 0) break;  // the batch was refused: nothing to write into
        auto& v = View<Vec3>(base, at);
        v.x = corner[0];
        v.y = corner[1];
        v.z = z;
        // The position lives in the batch record, so each corner must move it on; a triangle takes
        // 36 bytes.
        View<ImmediateDrawState>(base, batch).write = at + 12;
      }
    }
    slots::ImmediateBatchEnd.Call(ctx, base);
    // Cleared only once the mask is drawn. Code that alters the rectangle must set the byte again,
    // or the old mask stays in use.
    View<TextState>(base, state).clip_changed = 0;
  }
  set(slots::D3DDevice_SetRenderState_StencilFunc, 2);
  set(slots::D3DDevice_SetRenderState_ZWriteEnable, 1);
  set(slots::D3DDevice_SetRenderState_ColorWriteEnable, 15);
}

// Follows two words: the draw-state block's element at +4, then that element's device at +12. The
// block must already have an element.
TB_GUEST_SIGNED_FUNCTION(TextFontDevice, uint32_t font) {
  return Load32(base, Load32(base, font + 4) + 12);
}
