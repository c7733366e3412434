// The crosshair and the hands' aim point follow the pad's target with a
// per-tick exponential smoothing; the hands aim through the second point.
#include <algorithm>
#include <cmath>

#include "core_vector/scalar.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "player_control/player_frame.h"
#include "player_control/crosshair_aim.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
namespace {

// Two points chase the same pad target at different rates: one becomes the clamped crosshair on
// screen, the other is turned into a view vector that sets both hands' rest position. The two
// helpers differ only in how they choose the rates before handing over to CrosshairAimUpdate. A
// smoothing factor is the share of the distance that remains after a tick, so a larger factor
// means a slower follow.
constexpr uint32_t kNearExponent = 0x82423DF0;  // G

// The held item's own smoothing factor (its properties +60).
float item_factor(uint8_t* base) {
  const int32_t code = CurrentPlayerRecord(base).hands[0].item;
  const items::ItemTableEntry& entry = items::ItemEntry(base, code);
  const uint32_t record = entry.uses_default ? items::kDefaultItemProperties : uint32_t(entry.properties);
  return LoadF32(base, record + 60);
}

void smooth(uint8_t* base, be<float> (&v)[2], float tx, float ty, float factor) {
  const float keep = ImageFloat(base, kConstAD8) - factor;
  // Repeating the blend for each elapsed tick gives the same curve at any frame length. From 0
  // toward 1 with factor 0.75, one tick gives 0.25 and two give 0.4375; a count of zero leaves the
  // point alone.
  for (int32_t n = static_cast<int32_t>(Load32(base, tb::kFrameStep)); n > 0; --n) {
    v[0] = std::fmaf(tx - v[0], keep, v[0]);
    v[1] = std::fmaf(ty - v[1], keep, v[1]);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CrosshairAimUpdate, float tx, float ty, float a, float b) {
  const float one = ImageFloat(base, kConstAD8), h = ImageFloat(base, kImageHalf);
  const float w = static_cast<float>(slots::CurrentPlayerFloat4424.Call(ctx, base));
  const float ht = static_cast<float>(slots::CurrentPlayerFloat4428.Call(ctx, base));
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  pl.crosshair_smoothing = a;
  smooth(base, pl.crosshair, tx, ty, a);
  // The range -1 to 1 maps to the view's size: with a width of 640, a crosshair of 0.5 lands at
  // 480. The limits below change only the screen point, not the stored crosshair, and apply before
  // the view's left and top are added.
  float sx = h * ((pl.crosshair[0] + one) * w), sy = ((pl.crosshair[1] + one) * ht) * h;
  const float low = ImageFloat(base, kImageThree), margin = ImageFloat(base, kConst30B4);
  if (sx < low) sx = low;
  else if (sx > w - margin) sx = w - margin;
  if (sy < low) sy = low;
  else if (sy > ht - margin) sy = ht - margin;
  const float left = static_cast<float>(slots::CurrentPlayerFloat4432.Call(ctx, base));
  const float top = static_cast<float>(slots::CurrentPlayerFloat4436.Call(ctx, base));
  pl.aim_point[0] = sx + left;
  pl.aim_point[1] = sy + top;

  pl.hand_smoothing = b;
  smooth(base, pl.crosshair_copy, tx, ty, b);
  pl.item_screen_point[0] = ((pl.crosshair_copy[0] + one) * w) * h + left;
  pl.item_screen_point[1] = ((pl.crosshair_copy[1] + one) * ht) * h + top;

  GuestFrame frame(ctx, 16);
  const uint32_t d = frame.locals();
  // The conversion reads the screen point from the player record by address, so it has to be
  // stored first.
  slots::ScreenPointToViewVector.Call(ctx, base,
                                      player + static_cast<uint32_t>(offsetof(PlayerRecord, item_screen_point)), d, ImageFloat(base, kConst371C));
  auto& q = CurrentPlayerRecord(base);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const auto& aim = View<Vec3>(base, d);
    // This h hides the half constant above. Both hands share one aim vector and differ only by
    // their own side shift in x.
    auto& h = q.hands[hand];
    h.rest_x = h.side_shift + aim.x;
    h.rest_y = aim.y;
    h.rest_z = aim.z;
  }
}

TB_GUEST_SIGNED_FUNCTION(PadAimHelperA, float tx, float ty, float a) {
  // Taking the larger factor keeps the hands from following faster than the crosshair.
  slots::CrosshairAimUpdate.Call(ctx, base, tx, ty, a, std::max(item_factor(base), a));
}

TB_GUEST_SIGNED_FUNCTION(PadAimHelperB, float tx, float ty) {
  const float item = item_factor(base);
  auto& pl = CurrentPlayerRecord(base);
  const float h = ImageFloat(base, kImageHalf);
  const float dx = h * (tx - pl.crosshair[0]), dy = h * (ty - pl.crosshair[1]);
  const float dist = slots::FloatSqrt.Call(ctx, base, dx * dx + dy * dy);
  const float g = ImageFloat(base, kNearExponent), one = ImageFloat(base, kConstAD8);
  float e;
  // The exponent stays at g close to the target, reaches one far away and runs linearly between.
  if (dist < ImageFloat(base, kConst3724)) e = g;
  else if (dist > ImageFloat(base, kConst3264)) e = one;
  else e = std::fmaf((one - g) * (dist - ImageFloat(base, kConst3724)), ImageFloat(base, kConstADC), g);
  slots::FloatPower.Call(ctx, base, ImageFloat(base, kConst3720), e);
  const float a = FloatResult(ctx);
  slots::CrosshairAimUpdate.Call(ctx, base, tx, ty, a, item);
}
