// The crosshair and the hands' aim point follow the pad's target with a
// per-tick exponential smoothing; the hands aim through the second point.
#include <algorithm>
#include <cmath>

#include "core_vector/scalar.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
namespace {

// Turns the pad's target into two smoothed points, the visible crosshair and the point the hands
// aim through. PadAimHelperA and PadAimHelperB each choose two smoothing factors and pass them
// with the target to CrosshairAimUpdate. That routine moves both points, converts them to pane
// pixels, and turns the second into a view vector that it writes into both hand blocks. All
// results stay in the current player's record, so each call continues from the last.
constexpr uint32_t kNearExponent = 0x82423DF0;  // G
// The hand blocks start at 2336 in the player record and are 936 bytes apart, so the aim words are
// at 2796 for hand 0 and 3732 for hand 1.
constexpr uint32_t kHandAim = 2336 + 460;       // hand block +460
constexpr uint32_t kHandBlockBytes = 936;

RecordWords current(uint8_t* base) { return {base, CurrentPlayerAddress(base)}; }
float call_float(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot) {
  slot.Call(ctx, base);
  return FloatResult(ctx);
}

// The held item's own smoothing factor (its properties +60).
float item_factor(uint8_t* base) {
  const int32_t code = current(base).s(2344);
  const items::ItemTableEntry& entry = items::ItemEntry(base, code);
  const uint32_t record = entry.uses_default ? items::kDefaultItemProperties : uint32_t(entry.properties);
  return LoadF32(base, record + 60);
}

// Each tick closes (1 - factor) of the remaining distance. With a factor of 0.75, a value of 0 and
// a target of 1 it gives 0.25, then 0.4375. A factor of 0 jumps to the target and 1 stands still.
// Looping over the frame step keeps the speed the same when an update covers several ticks.
void smooth(uint8_t* base, const RecordWords& p, uint32_t offset, float tx, float ty, float factor) {
  const float keep = ImageFloat(base, kConstAD8) - factor;
  for (int32_t n = static_cast<int32_t>(Load32(base, tb::kFrameStep)); n > 0; --n) {
    p.f(offset, std::fmaf(tx - p.f(offset), keep, p.f(offset)));
    p.f(offset + 4, std::fmaf(ty - p.f(offset + 4), keep, p.f(offset + 4)));
  }
}

}  // namespace

TB_GUEST_FUNCTION(CrosshairAimUpdate) {
  const float tx = static_cast<float>(ctx.f1.f64), ty = static_cast<float>(ctx.f2.f64);
  const float a = static_cast<float>(ctx.f3.f64), b = static_cast<float>(ctx.f4.f64);
  const float one = ImageFloat(base, kConstAD8), h = ImageFloat(base, kImageHalf);
  const float w = call_float(ctx, base, slots::CurrentPlayerFloat4424);
  const float ht = call_float(ctx, base, slots::CurrentPlayerFloat4428);
  const RecordWords p = current(base);
  auto& pl = View<PlayerRecord>(base, p.address);
  p.f(4272, a);
  smooth(base, p, 4264, tx, ty, a);
  // Maps -1..1 onto the pane's size: 0 on a pane 640 wide gives 320.
  float sx = h * ((pl.crosshair[0] + one) * w), sy = ((pl.crosshair[1] + one) * ht) * h;
  // The clamp works in the pane's own pixels, before its left and top are added; done after, it
  // would be wrong for a pane that does not start at 0.
  const float low = ImageFloat(base, kImageThree), margin = ImageFloat(base, kConst30B4);
  if (sx < low) sx = low;
  else if (sx > w - margin) sx = w - margin;
  if (sy < low) sy = low;
  else if (sy > ht - margin) sy = ht - margin;
  const float left = call_float(ctx, base, slots::CurrentPlayerFloat4432);
  const float top = call_float(ctx, base, slots::CurrentPlayerFloat4436);
  pl.aim_point[0] = sx + left;
  pl.aim_point[1] = sy + top;

  // The second point has its own factor and is not clamped, so it may leave the pane while the
  // crosshair stays inside.
  p.f(4292, b);
  smooth(base, p, 4284, tx, ty, b);
  p.f(4276, ((pl.crosshair_copy[0] + one) * w) * h + left);
  p.f(4280, ((pl.crosshair_copy[1] + one) * ht) * h + top);

  // The view vector is written through a guest address, so its room must come from the guest
  // stack.
  GuestFrame frame(ctx, 16);
  const uint32_t d = frame.locals();
  CallWithFloats(ctx, base, slots::ScreenPointToViewVector, {p.address + 4276, d}, {ImageFloat(base, kConst371C)});
  const RecordWords q = current(base);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const uint32_t o = kHandAim + kHandBlockBytes * hand;
    const auto& aim = View<Vec3>(base, d);
    // The hand's own base word at +460 is added to x alone, so each hand aims from its own side
    // with the same y and z.
    q.f(o + 4, q.f(o) + aim.x);
    q.f(o + 8, aim.y);
    q.f(o + 12, aim.z);
  }
}

TB_GUEST_FUNCTION(PadAimHelperA) {
  const float tx = static_cast<float>(ctx.f1.f64), ty = static_cast<float>(ctx.f2.f64);
  const float a = static_cast<float>(ctx.f3.f64);
  // A larger factor moves more slowly, so taking the maximum keeps the hands' point from closing
  // in faster than the crosshair.
  CallWithFloats(ctx, base, slots::CrosshairAimUpdate, {}, {tx, ty, a, std::max(item_factor(base), a)});
}

TB_GUEST_FUNCTION(PadAimHelperB) {
  const float tx = static_cast<float>(ctx.f1.f64), ty = static_cast<float>(ctx.f2.f64);
  const float item = item_factor(base);
  const RecordWords p = current(base);
  auto& pl = View<PlayerRecord>(base, p.address);
  const float h = ImageFloat(base, kImageHalf);
  // Halving brings the -1..1 range to a span of 1: a target of 1 with the crosshair at -1 gives 1.
  const float dx = h * (tx - pl.crosshair[0]), dy = h * (ty - pl.crosshair[1]);
  CallWithFloats(ctx, base, slots::FloatSqrt, {}, {dx * dx + dy * dy});
  const float dist = FloatResult(ctx);
  const float g = ImageFloat(base, kNearExponent), one = ImageFloat(base, kConstAD8);
  float e;
  // The exponent is the near value at short distance, one at long distance and a straight ramp
  // between. When far, the power is therefore the base constant itself. The item's factor goes to
  // the hands' point unchanged here.
  if (dist < ImageFloat(base, kConst3724)) e = g;
  else if (dist > ImageFloat(base, kConst3264)) e = one;
  else e = std::fmaf((one - g) * (dist - ImageFloat(base, kConst3724)), ImageFloat(base, kConstADC), g);
  CallWithFloats(ctx, base, slots::FloatPower, {}, {ImageFloat(base, kConst3720), e});
  const float a = FloatResult(ctx);
  CallWithFloats(ctx, base, slots::CrosshairAimUpdate, {}, {tx, ty, a, item});
}
