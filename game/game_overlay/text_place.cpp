// The text chain's position step for whole-pixel positions.
#include "game_overlay/game_overlay.h"
#include "render_text/render_text.h"

TB_GUEST_FUNCTION(TextPlaceHelper) {
  const uint32_t out = ctx.r3.u32;
  // Straight from the integer: g++ 12 drops the single rounding of
  // (float)(double)int when it pairs the two conversions.
  slots::TextSetPosition.Call(ctx, base, out, ctx.r4.u32, static_cast<float>(ctx.r5.s32),
                              static_cast<float>(ctx.r6.s32));
  ctx.r3.u64 = out;
}
