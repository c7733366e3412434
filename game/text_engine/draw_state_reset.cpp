// The reset of a draw-state block, the initial text state and the screen
// matrix: a pixel projection with y growing downwards, or the identity.
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_vector/scalar.h"
#include "core_vector/vector.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

void vec4_set(PPCContext& ctx, uint8_t* base, uint32_t at, float v) {
  slots::Vec4Set.Call(ctx, base, at, v, v, v, v);
}

float sqrt_of(PPCContext& ctx, uint8_t* base, float v) {
  return slots::FloatSqrt.Call(ctx, base, v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TextStateInit, uint32_t at) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float width = ImageFloat(base, kConst62C34);
  const float height = ImageFloat(base, kConst3BE0);
  {
    auto& s = View<TextState>(base, at);
    s.design_width = width;
    s.design_height = height;
    s.screen_scale_x = one;
    s.screen_scale_y = one;
    s.screen_width = width;
    s.screen_height = height;
    // Both sizes were just filled from the same two constants, so each ratio is 1 for a finite,
    // non-zero constant. DrawStateSetScreenSize and DrawStateSetDesignSize work them out again
    // when one of the sizes changes.
    s.screen_scale_x = width / s.design_width;
    s.screen_scale_y = height / s.design_height;
    const float plane[13] = {zero, zero, zero, one, zero, zero, zero, one,
                             zero, zero, height, zero, width};
    for (int i = 0; i < 13; ++i) s.plane[i] = plane[i];
    s.pen_x = zero;
    s.base_y = zero;
    s.box_left = zero;
    s.scale_x = one;
    s.scale_y = one;
    s.spacing_unit = one;
    s.char_spacing = zero;
    s.line_spacing = zero;
    s.line_height_factor = one;
    s.shadow_dx = ImageFloat(base, kConst3734);
    s.shadow_dy = ImageFloat(base, kConst3734);
    s.f380 = one;
    s.depth_z = zero;
    s.box_right = width;
    s.tab_width = ImageFloat(base, kConst30B4);
    s.alignment = 0;
    s.small_caps_scale = ImageFloat(base, kConst3720);
    s.break_flags = 0;
    s.pair[0] = zero;
    s.pair[1] = zero;
    s.replacement = 0;
    s.fixed_advance = one;
    s.shadow_colour[0] = 0;
    s.shadow_colour[1] = 0;
    s.shadow_colour[2] = 255;
    s.shadow_colour[3] = 255;
  }
  // The colour is held twice, as four floats here and as bytes just below. Both start at full, and
  // the colour setters write both forms so that they stay in step.
  vec4_set(ctx, base, at + offsetof(TextState, colour), one);
  {
    auto& s = View<TextState>(base, at);
    for (auto& c : s.colour_bytes) c = 255;
    s.wrap = 0;
    s.relative_to_pen = 0;
    s.small_caps = 0;
    s.projection = 1;
    s.proportional = 1;
    s.switches453[0] = 1;
    s.switches453[1] = 1;
    // Clears by offset, from shadow_on up to and including the first byte of clip_changed. A field
    // added between the two is zeroed here without being named.
    for (uint32_t o = offsetof(TextState, shadow_on); o <= offsetof(TextState, clip_changed) + 0; ++o)
      reinterpret_cast<uint8_t*>(&s)[o] = 0;
    s.f464 = zero;
  }
  vec4_set(ctx, base, at + offsetof(TextState, f468), one);
  // With -1 and 2 in the two image words each quotient is about -0.7071, so the pair makes a
  // vector of length 1.
  const float numerator = ImageFloat(base, kImageMinusOne);
  const float q0 = numerator / sqrt_of(ctx, base, ImageFloat(base, kImageTwo));
  const float q1 = numerator / sqrt_of(ctx, base, ImageFloat(base, kImageTwo));
  slots::Vec2Set.Call(ctx, base, at + uint32_t(offsetof(TextState, f484)), q0, q1);
  View<TextState>(base, at).half_factor = ImageFloat(base, kImageHalf);
  slots::Matrix4Identity.Call(ctx, base, at + uint32_t(offsetof(TextState, matrix2)));
  auto& s = View<TextState>(base, at);
  s.b496[0] = s.b496[1] = s.b496[2] = 0;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateComputeScreenMatrix, uint32_t block, uint32_t out) {
  const auto& s = View<DrawStateBlock>(base, block).state;
  if (s.projection == 0) {
    slots::Matrix4Identity.Call(ctx, base, out);
    return;
  }
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // The matrix routines take guest addresses, so the 64 bytes of the projection need room on the
  // guest stack; a host variable could not be passed.
  GuestFrame frame(ctx, 64);
  const uint32_t projection = frame.locals();
  slots::Matrix4Orthographic.Call(ctx, base, projection, zero, static_cast<float>(s.screen_height), zero,
                                  static_cast<float>(s.screen_width), one, ImageFloat(base, kConst3B40));
  slots::Matrix4Identity.Call(ctx, base, out);
  auto& m = View<Matrix4x4>(base, out);
  // The identity already holds 1 and 0 at these two places, so the product below equals the
  // projection. Other values here would scale and shift y.
  m.m[1][1] = one;   // +20
  m.m[3][1] = zero;  // +52
  // The call names out both as an operand and as the destination, so it relies on a multiply that
  // lets the two overlap.
  slots::Matrix4MultiplySimd.Call(ctx, base, projection, out, out);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetScreenSize, uint32_t block, double width, double height) {
  {
    // The size is stored before the matrix is computed, because DrawStateComputeScreenMatrix reads
    // it from the block. The scales are screen size over design size: a width of 1280 on a design
    // width of 640 gives 2. The design size must not be 0.
    auto& s = View<DrawStateBlock>(base, block).state;
    s.screen_width = static_cast<float>(width);
    s.screen_height = static_cast<float>(height);
    s.screen_scale_x = s.screen_width / s.design_width;
    s.screen_scale_y = s.screen_height / s.design_height;
  }
  GuestFrame frame(ctx, 64);
  slots::DrawStateComputeScreenMatrix.Call(ctx, base, block, frame.locals());
  // These 64 bytes land where DrawStateSetMatrix writes, so a matrix set by the caller is replaced
  // whenever the screen size is set.
  text::CopyGuest(base, block + kTextStateOffset, frame.locals(), 64);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateBlockReset, uint32_t block) {
  {
    auto& b = View<DrawStateBlock>(base, block);
    b.depth = 0;
    // The link is just cleared; nothing is called on the element it held. With no old element, the
    // next DrawStateSetFontElement returns before its rescaling step.
    b.element = 0;
    for (auto& w : b.handler_words) w = 0;
    for (auto& w : b.shadow_words) w = 0;
    b.line_callback = 0;
    b.line_callback_argument = 0;
    b.word6176 = 0;
    // Bytes +2 and +3 of each entry are left as they are.
    for (auto* table : {b.draw_table, b.measure_table}) {
      for (uint32_t i = 0; i < 256; ++i) {
        table[i].id = 0;
        table[i].handler = 0;
        table[i].argument = 0;
      }
    }
  }
  // This must come before the matrix is computed, which reads the projection flag and the screen
  // size that TextStateInit fills in.
  slots::TextStateInit.Call(ctx, base, block + kTextStateOffset);
  GuestFrame frame(ctx, 64);
  slots::DrawStateComputeScreenMatrix.Call(ctx, base, block, frame.locals());
  slots::DrawStateSetMatrix.Call(ctx, base, block, frame.locals());
  auto& b = View<DrawStateBlock>(base, block);
  b.busy = 0;
  b.tags_on = 1;
}
