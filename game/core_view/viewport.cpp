// The current viewport record: its fields, and the setters that keep the
// current player's view block in step with the view's extent and lens.
#include "core_view/view.h"

namespace {

using namespace tb;
using namespace tb::view_detail;

// 16-bit fields read back zero-extended: a negative value comes out as
// 32768..65535, though the view itself uses it as negative.
uint32_t return_u16(PPCContext& ctx, int16_t v) { return static_cast<uint16_t>(v); }

// The player's lens follows the record's, then its scales.
void update_player_lens(PPCContext& ctx, uint8_t* base) {
  const auto& viewport = CurrentViewport(base);
  SetFloatArg(ctx, 1, viewport.range[0]);
  SetFloatArg(ctx, 2, viewport.field_of_view);
  SetFloatArg(ctx, 3, viewport.aspect_ratio);
  TB_CALL(CurrentPlayerSetViewLens);
  TB_CALL(RecalcPlayerViewScales);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ViewportWidth) { return return_u16(ctx, CurrentViewport(base).layout_width); }
TB_GUEST_SIGNED_FUNCTION(ViewportHeight) { return return_u16(ctx, CurrentViewport(base).layout_height); }
TB_GUEST_SIGNED_FUNCTION(ViewportExtentWidth) { return return_u16(ctx, CurrentViewport(base).extent_width); }
TB_GUEST_SIGNED_FUNCTION(ViewportExtentHeight) { return return_u16(ctx, CurrentViewport(base).extent_height); }
TB_GUEST_SIGNED_FUNCTION(ViewportOriginX) { return return_u16(ctx, CurrentViewport(base).origin_x); }
TB_GUEST_SIGNED_FUNCTION(ViewportOriginY) { return return_u16(ctx, CurrentViewport(base).origin_y); }

TB_GUEST_SIGNED_FUNCTION(ViewportSetPair24, int16_t arg1, int16_t arg2) {
  auto& viewport = CurrentViewport(base);
  viewport.pair24[0] = arg1;
  viewport.pair24[1] = arg2;
}

TB_GUEST_SIGNED_FUNCTION(ViewportSetSizePair, int16_t arg1, int16_t arg2) {
  auto& viewport = CurrentViewport(base);
  viewport.layout_width = arg1;
  viewport.layout_height = arg2;
}

TB_GUEST_SIGNED_FUNCTION(ViewportSetWord36, uint32_t value) { CurrentViewport(base).word36 = value; }

TB_GUEST_SIGNED_FUNCTION(ViewportFloat8) { return CurrentViewport(base).field_of_view; }

// Word copies, so even a NaN's bits come back as stored.
TB_GUEST_SIGNED_FUNCTION(ViewportGetRange, uint32_t out) {
  const uint32_t range = Load32(base, kCurrentViewportWord) + offsetof(ViewportRecord, range);
  Store32(base, out, Load32(base, range));
  Store32(base, out + 4, Load32(base, range + 4));
}

TB_GUEST_SIGNED_FUNCTION(ViewportSetExtent, uint16_t width_bits, uint16_t height_bits) {
  auto& viewport = CurrentViewport(base);
  viewport.extent_width = static_cast<int16_t>(width_bits);
  viewport.extent_height = static_cast<int16_t>(height_bits);
  slots::CurrentPlayerSetViewExtent.Call(ctx, base,
                                         static_cast<float>(static_cast<int16_t>(width_bits)),
                                         static_cast<float>(static_cast<int16_t>(height_bits)));
  TB_CALL(RecalcPlayerViewScales);
}

// The scales do not depend on the origin.
TB_GUEST_SIGNED_FUNCTION(ViewportSetOrigin, uint16_t x_bits, uint16_t y_bits) {
  auto& viewport = CurrentViewport(base);
  viewport.origin_x = static_cast<int16_t>(x_bits);
  viewport.origin_y = static_cast<int16_t>(y_bits);
  slots::CurrentPlayerSetViewOrigin.Call(ctx, base,
                                         static_cast<float>(static_cast<int16_t>(x_bits)),
                                         static_cast<float>(static_cast<int16_t>(y_bits)));
}

TB_GUEST_SIGNED_FUNCTION(ViewportSetFloat8, float float1) {
  CurrentViewport(base).field_of_view = float1;
  update_player_lens(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(ViewportSetFloat12, float float1) {
  CurrentViewport(base).aspect_ratio = float1;
  update_player_lens(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(ViewportSetRange, float float1, float float2) {
  auto& viewport = CurrentViewport(base);
  viewport.range[0] = float1;
  viewport.range[1] = float2;
  update_player_lens(ctx, base);
}
