// The small setters of a draw-state block: each overwrites fields of the
// block's text state; nothing is checked, a later call replaces the value.
#include <cmath>

#include "core_vector/vector.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

DrawStateBlock& block_at(uint8_t* base, uint32_t block) { return View<DrawStateBlock>(base, block); }

// The line height the element gives the block: one fused multiply-add.
float line_height(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t element) {
  const float h = text::ElementHeight(ctx, base, element);
  const auto& s = View<DrawStateBlock>(base, block).state;
  // The product is not rounded before the spacing is added; a separate multiply and add would
  // round twice and could differ in the last bit. A height of 20, a factor of 1 and a spacing of 4
  // give 24.
  return std::fmaf(h, s.line_height_factor, s.line_spacing);
}

// Turns a size in pixels into scales by dividing both width and height by the element's unscaled
// line height. With a line height of 16, a width of 24 and a height of 32 give scale_x 1.5 and
// scale_y 2. The block must have an element, and its line height must not be 0.
void set_pixel_size(PPCContext& ctx, uint8_t* base, uint32_t block, float width, float height) {
  const float d = line_height(ctx, base, block, View<DrawStateBlock>(base, block).element);
  const float r = ImageFloat(base, kConstAD8) / d;
  auto& s = View<DrawStateBlock>(base, block).state;
  s.scale_y = height * r;
  s.scale_x = width * r;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawStateBlockSize) { return sizeof(DrawStateBlock); }

TB_GUEST_SIGNED_FUNCTION(DrawStateFontElementSize, uint32_t data) { return slots::FontElementSize.Call(ctx, base, data); }

// The new element is not linked to a block here; DrawStateSetFontElement does that.
TB_GUEST_SIGNED_FUNCTION(DrawStateCreateFontElement, uint32_t data, uint32_t memory) {
  return slots::CreateFontElement.Call(ctx, base, data, memory);
}

// The stored matrix is not rebuilt here. The flag counts the next time
// DrawStateComputeScreenMatrix runs, as it does in DrawStateSetScreenSize.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetScreenProjection, uint32_t block, uint8_t on) {
  block_at(base, block).state.projection = on;
}

// x also becomes box_left, the origin NextTabStop measures from, so the tab stops move with the
// text.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetPosition, uint32_t block, float x, float y) {
  auto& s = block_at(base, block).state;
  s.pen_x = x;
  s.base_y = y;
  s.box_left = x;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetAlpha, uint32_t block, uint8_t alpha) {
  auto& s = block_at(base, block).state;
  s.colour_bytes[3] = alpha;
  s.colour[3] = static_cast<float>(alpha) * ImageFloat(base, kImageByteToUnit);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetColourRgb, uint32_t block, uint8_t red, uint8_t green, uint8_t blue) {
  auto& s = View<DrawStateBlock>(base, block).state;
  const uint8_t rgb[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) s.colour_bytes[i] = rgb[i];
  const float k = ImageFloat(base, kImageByteToUnit);
  // Vec4Set writes all four components, so the current alpha is read first and passed back;
  // otherwise a colour change would undo DrawStateSetAlpha.
  const float alpha = s.colour[3];
  slots::Vec4Set.Call(ctx, base, block + kTextStateOffset + uint32_t(offsetof(TextState, colour)),
                      static_cast<float>(rgb[0]) * k, static_cast<float>(rgb[1]) * k, static_cast<float>(rgb[2]) * k,
                      alpha);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetCharSpacing, uint32_t block, float spacing) {
  block_at(base, block).state.char_spacing = spacing;
}

// Scales already set stay as they are. DrawStateSetSize and DrawStateSetPixelSize divide by the
// line height at the time of their call, and this spacing is part of it, so set the spacing before
// the size.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetLineSpacing, uint32_t block, float spacing) {
  block_at(base, block).state.line_spacing = spacing;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetValuePair, uint32_t block, float a, float b) {
  auto& s = block_at(base, block).state;
  s.pair[0] = a;
  s.pair[1] = b;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetShadowEnable, uint32_t block, uint8_t on) {
  block_at(base, block).state.shadow_on = on;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetShadowOffset, uint32_t block, float dx, float dy) {
  auto& s = block_at(base, block).state;
  s.shadow_dx = dx;
  s.shadow_dy = dy;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetScales, uint32_t block, float x, float y) {
  auto& s = block_at(base, block).state;
  s.scale_x = x;
  s.scale_y = y;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetScaleX, uint32_t block, float x) { block_at(base, block).state.scale_x = x; }

TB_GUEST_SIGNED_FUNCTION(DrawStateSetScaleY, uint32_t block, float y) { block_at(base, block).state.scale_y = y; }

// Gives both axes one scale, chosen so that a line comes out `size` high: 40 on a line height of
// 20 gives 2.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetSize, uint32_t block, float size) {
  const float d = line_height(ctx, base, block, View<DrawStateBlock>(base, block).element);
  auto& s = View<DrawStateBlock>(base, block).state;
  const float scale = size / d;
  s.scale_x = scale;
  s.scale_y = scale;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetPixelSize, uint32_t block, float width, float height) {
  set_pixel_size(ctx, base, block, width, height);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetShadowColour, uint32_t block, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha) {
  auto& s = block_at(base, block).state;
  s.shadow_colour[0] = red;
  s.shadow_colour[1] = green;
  s.shadow_colour[2] = blue;
  s.shadow_colour[3] = alpha;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetWrapFlag, uint32_t block, uint8_t on) {
  block_at(base, block).state.wrap = on;
}

// The value goes into box_right as passed; box_left is neither added nor read.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetWrapWidth, uint32_t block, float width) {
  block_at(base, block).state.box_right = width;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetSmallCaps, uint32_t block, uint8_t on) {
  block_at(base, block).state.small_caps = on;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetSmallCapsScale, uint32_t block, float scale) {
  block_at(base, block).state.small_caps_scale = scale;
}

// The 64 bytes are copied, so the caller's matrix may be temporary, as the stack matrix in
// DrawStateBlockReset is.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetMatrix, uint32_t block, uint32_t matrix) {
  text::CopyGuest(base, block + kTextStateOffset, matrix, 64);
}

// The matrix needs no rebuilding here, since DrawStateComputeScreenMatrix reads the screen size
// and not the design size.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetDesignSize, uint32_t block, float width, float height) {
  auto& s = block_at(base, block).state;
  s.design_width = width;
  s.design_height = height;
  s.screen_scale_x = s.screen_width / s.design_width;
  s.screen_scale_y = s.screen_height / s.design_height;
}

// Swaps the element, refreshes the two values the state keeps from it, then rescales. With an old
// line height of 20 and a scale of 2 the text is 40 pixels high; a new line height of 16 then
// gives a scale of 2.5. The old element is still asked for its height after the swap, so it must
// not be destroyed before this call.
TB_GUEST_SIGNED_FUNCTION(DrawStateSetFontElement, uint32_t block, uint32_t element) {
  auto* b = &View<DrawStateBlock>(base, block);
  const uint32_t old = b->element;
  b->element = element;
  text::CallSlot(ctx, base, element, kFontSlotFixedAdvance, {element});
  // The slot's float answer comes back in guest register f1, so it is read before the next slot
  // call can overwrite it.
  View<DrawStateBlock>(base, block).state.fixed_advance = static_cast<float>(ctx.f1.f64);
  const uint32_t replacement = text::CallSlot(ctx, base, element, kFontSlotReplacement, {element});
  View<DrawStateBlock>(base, block).state.replacement = static_cast<uint16_t>(replacement);
  if (old == 0) return;
  // The text keeps the pixel size it had with the old element.
  const float d = line_height(ctx, base, block, old);
  const auto& s = View<DrawStateBlock>(base, block).state;
  // set_pixel_size looks up the block's element, which by now is the new one.
  set_pixel_size(ctx, base, block, d * s.scale_x, d * s.scale_y);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetDrawMode, uint32_t block, uint32_t mode) {
  auto& s = block_at(base, block).state;
  s.alignment = mode;
  // Any non-zero mode sets bits 0 and 2, mode 0 just bit 0. A freshly reset state has no bit set,
  // so setting mode 0 is not the same as leaving the state alone.
  s.break_flags = mode != 0 ? 5u : 1u;
}
