// The text chain's position step for whole-pixel positions.
#include "game_overlay/game_overlay.h"
#include "render_text/render_text.h"

TB_GUEST_SIGNED_FUNCTION(TextPlaceHelper, uint32_t out, uint32_t arg2, int32_t arg3, int32_t arg4) {
  // Straight from the integer: g++ 12 drops the single rounding of
  // (float)(double)int when it pairs the two conversions.
  slots::TextSetPosition.Call(ctx, base, out, arg2, static_cast<float>(arg3),
                              static_cast<float>(arg4));
  return out;
}
