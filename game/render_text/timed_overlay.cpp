// The timed overlay: fades in while shown, waits at full strength for the X
// button of the pad that opened it, fades out; its two text lines are drawn
// at full strength only.
#include <cmath>
#include <cstdint>

#include "tb_pch/math_types.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "image_constants.h"
#include "render_text/upper_calls.h"
#include "render_text/timed_overlay.h"

namespace {

using namespace tb;

constexpr uint32_t kDismissButton = 0x4000;

void dismiss_check(PPCContext& ctx, uint8_t* base) {
  if (TextCallsUp().pad_buttons_held.Call(ctx, base, Load32(base, kTimedOverlayPad), kDismissButton))
    Store8(base, kTimedOverlayShown, 0);
}

// One line: create, position, size, then the releases from the last step.
void overlay_line(PPCContext& ctx, uint8_t* base, uint32_t handles, uint32_t text, float x,
                  float y) {
  const uint32_t a = handles, b = handles + 4, c = handles + 8;
  slots::TextCreate.Call(ctx, base, a, Load32(base, kMainFontWord), text);
  slots::TextSetPosition.Call(ctx, base, b, a, x, y);
  slots::TextSetScale.Call(ctx, base, c, b, ImageFloat(base, kImageOverlayTextSize));
  for (uint32_t handle : {c, b, a}) slots::ObjectRelease.Call(ctx, base, handle);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ShowTimedOverlay, uint32_t pad) {
  Store8(base, kTimedOverlayShown, 1);
  Store32(base, kTimedOverlayPad, pad);
}

TB_GUEST_SIGNED_FUNCTION(TimedOverlayActive) {
  const bool up = Load8(base, kTimedOverlayShown) != 0 ||
                  LoadF32(base, kTimedOverlayFadeLevel) > ImageFloat(base, kConstA80);
  return up ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(TimedOverlayValue) { return LoadF32(base, kTimedOverlayFadeLevel); }

TB_GUEST_SIGNED_FUNCTION(UpdateTimedOverlay, float dt) {
  const float level = LoadF32(base, kTimedOverlayFadeLevel);
  const float rate = ImageFloat(base, kImageTimedOverlayRate);
  const float full = ImageFloat(base, kConstAD8);
  if (Load8(base, kTimedOverlayShown) != 0) {
    const float sum = std::fmaf(rate, dt, level);
    if (sum > full) {
      StoreF32(base, kTimedOverlayFadeLevel, full);
    } else {
      StoreF32(base, kTimedOverlayFadeLevel, sum);
      if (sum != full) return;
    }
  } else {
    const float rest = std::fmaf(-rate, dt, level);
    if (rest < ImageFloat(base, kConstA80)) {
      StoreF32(base, kTimedOverlayFadeLevel, ImageFloat(base, kConstA80));
      return;
    }
    StoreF32(base, kTimedOverlayFadeLevel, rest);
    if (rest != full) return;
  }
  dismiss_check(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawTimedOverlayText) {
  // Exactly full strength: no text while it fades.
  if (!(LoadF32(base, kTimedOverlayFadeLevel) == ImageFloat(base, kConstAD8))) return;
  GuestFrame frame(ctx, 16);
  const float x = ImageFloat(base, kConstB80);
  overlay_line(ctx, base, frame.locals(), kImageOverlayTextFirst, x, x);
  overlay_line(ctx, base, frame.locals(), kImageOverlayTextSecond, x,
               ImageFloat(base, kConstBD8));
}
