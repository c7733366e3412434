// The hands' sway along their random control points, the view vector filter
// and the motion cycle of the player's motion model.
#include <cmath>

#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "game_state.h"

using namespace tb;
namespace {

// Keeps per-frame motion state in the current player's record, using running sums that are
// multiplied by a decay factor and fed the input once per tick, then scaled when read.
// HandSwayStep moves both hands along their control points. SmoothViewVectors filters the view
// vectors with the factor that SetViewSmoothing changes. CycleAnimSelect picks one of two motion
// table entries and stores it in motion_anim, from which PlayerControlModelStep derives a rate.
constexpr uint32_t kCycleEntryBytes = 24;
constexpr uint32_t kHandBlocks = 2336, kHandBlockBytes = 936;

// Binds to whichever player is current at the time of the call, so the sway step fetches it again
// after its guest calls.
RecordWords current(uint8_t* base) { return {base, CurrentPlayerAddress(base)}; }
float k(const uint8_t* base, uint32_t low) { return ImageFloat(base, 0x82000000u | low); }
// Signed, so a count of zero or less skips the filter loops and leaves the running sums as they
// were.
int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, tb::kFrameStep)); }
float entry(const uint8_t* base, int32_t n, uint32_t offset) {
  return LoadF32(base, kMotionTable + kCycleEntryBytes * static_cast<uint32_t>(n) + offset);
}
// Hand 1's phase, for example, is at 2336 + 936 + 420 = 3692 in the player record.
uint32_t hand(const RecordWords& p, uint32_t n, uint32_t offset) { return kHandBlocks + kHandBlockBytes * n + offset; }

}  // namespace

TB_GUEST_FUNCTION(HandSwayStep) {
  const float rate = static_cast<float>(ctx.f1.f64), speed = static_cast<float>(ctx.f2.f64);
  const float look = static_cast<float>(ctx.f3.f64), turn = static_cast<float>(ctx.f4.f64);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8), unit = k(base, 0x0A84);
  const float s = std::fabs(look);
  RecordWords p = current(base);

  const float upper = k(base, 0x3720), lower = k(base, 0x368C);
  float v;
  if (speed > upper) v = one;
  else if (speed > lower) v = (one - std::cos(k(base, 0x37CC) * (speed - lower))) * upper + k(base, 0x325C);
  else v = lower;
  p.f(4216, v);
  const float from_speed = k(base, 0x36C0) * p.f(700);
  if (from_speed > p.f(4216)) p.f(4216, from_speed);
  if (s * unit > p.f(4216)) p.f(4216, s * unit);

  const float decay = k(base, 0x37C8), gain = k(base, 0x37C4);
  // +4216 holds the raw target up to here. The sum absorbs it once per tick, and the scaled sum
  // then replaces it as the smoothed value.
  for (int32_t n = ticks(base); n > 0; --n) p.f(4408, std::fmaf(p.f(4408), decay, p.f(4216)));
  p.f(4216, gain * p.f(4408));

  float driven = rate;
  if (k(base, 0x19B0) * s > driven) driven = k(base, 0x19B0) * s;
  for (int32_t n = ticks(base); n > 0; --n) p.f(4404, std::fmaf(p.f(4404), decay, driven));
  const float r = p.f(4404) * gain;
  const float step = LoadF32(base, tb::kFrameStepFloat);
  const float d0 = r * step;

  // The new phase stays local until both refill loops are done. Each whole unit passed refills
  // hand 0's points and adds one to +4400, the count of steps hand 1 has yet to match.
  float t0 = p.f(hand(p, 0, 420)) + d0;
  while (t0 >= one) {
    CallGuest(ctx, base, slots::HandRandomSlotRefill, {0});
    p = current(base);
    t0 -= one;
    p.s(4400, p.s(4400) + 1);
  }

  p.f(4396, p.f(4396) + step);
  if (p.f(4396) > k(base, 0x3688)) {
    p.f(4396, zero);
    const uint32_t r1 = CallGuest(ctx, base, slots::RandomInt, {});
    const uint32_t r2 = CallGuest(ctx, base, slots::RandomInt, {});
    // r1 gives the lowest bit and r2 the bits above it, so swapping the two draws would change the
    // result.
    const float random = static_cast<float>((r1 & 1) + 2 * r2);
    p = current(base);
    p.f(4392, (random * k(base, 0x36CC) - unit) * k(base, 0x37C0));
  }
  float u = p.f(4388);
  // Hand 1's offset drifts only while drift plus this frame's advance stays above zero, so the
  // drift cannot by itself push that hand's phase backwards.
  if (p.f(4392) + d0 > zero) u = u + p.f(4392);
  const float band_low = k(base, 0x36DC), band_high = k(base, 0x368C);
  if (u > unit) u = unit;
  else if (u < k(base, 0x19B8)) u = k(base, 0x19B8);
  else if (u > band_low && u < band_high) u = u > zero ? band_low : band_high;
  p.f(4388, u);

  // Hand 1's phase is hand 0's plus the offset and the unmatched steps. With t0 0.25, count 1 and
  // offset -0.5 it is 0.75, so nothing is refilled; at t0 0.5 it reaches 1.0, refills once and
  // returns the count to 0. A positive offset can take the count below zero, which keeps the sum
  // continuous.
  float w = static_cast<float>(p.s(4400)) + u + t0;
  while (w >= one) {
    CallGuest(ctx, base, slots::HandRandomSlotRefill, {1});
    p = current(base);
    w -= one;
    p.s(4400, p.s(4400) - 1);
  }
  const float turn_offset = k(base, 0x37BC) * turn, look_offset = k(base, 0x37B8) * look;
  p.f(hand(p, 0, 420), t0);
  p.f(hand(p, 0, 436), turn_offset);
  p.f(hand(p, 0, 440), look_offset);
  p.f(hand(p, 1, 420), w);
  p.f(hand(p, 1, 436), turn_offset);
  p.f(hand(p, 1, 440), look_offset);
}

// Returns in f1 the larger of a base rate taken from +700 and the animation speed divided by the
// entry's frame span, or zero when no entry is selected. A speed of zero or less gives the base
// rate.
TB_GUEST_FUNCTION(PlayerControlModelStep) {
  const RecordWords p = current(base);
  auto& pl = View<PlayerRecord>(base, p.address);
  const int32_t n = pl.motion_anim;
  if (n < 0) {
    ctx.f1.f64 = ImageFloat(base, kConstA80);
    return;
  }
  const float base_rate = std::fmaf(p.f(700), k(base, 0x38A0), k(base, 0x2EE8));
  CallGuest(ctx, base, slots::AnimSpeedMagnitude, {p.address + 1728});
  const float a = static_cast<float>(ctx.f1.f64);
  if (!(a > ImageFloat(base, kConstA80))) {
    ctx.f1.f64 = base_rate;
    return;
  }
  const float ratio = a / (entry(base, n, 8) - entry(base, n, 4));
  ctx.f1.f64 = base_rate > ratio ? base_rate : ratio;
}

TB_GUEST_FUNCTION(SmoothViewVectors) {
  const uint32_t forward = ctx.r3.u32, up = ctx.r4.u32;
  const RecordWords p = current(base);
  const float alpha = p.f(1556), keep = ImageFloat(base, kConstAD8) - alpha;
  const uint32_t inputs[2] = {forward, up};
  // After a reset the sums start at their steady state, so the output equals the input at once.
  // With factor 0.75 and input 3 the sum is 12, a tick gives 12 * 0.75 + 3 = 12, and the output is
  // 12 * 0.25 = 3.
  if (p.u(1544) != 0) {
    for (uint32_t v = 0; v < 2; ++v)
      for (uint32_t i = 0; i < 3; ++i) p.f(1620 + 12 * v + 4 * i, LoadF32(base, inputs[v] + 4 * i) / keep);
    p.u(1544, 0);
  }
  for (int32_t n = ticks(base); n > 0; --n) {
    for (uint32_t v = 0; v < 2; ++v)
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t o = 1620 + 12 * v + 4 * i;
        p.f(o, std::fmaf(p.f(o), alpha, LoadF32(base, inputs[v] + 4 * i)));
      }
  }
  for (uint32_t i = 0; i < 6; ++i) p.f(1584 + 4 * i, p.f(1620 + 4 * i) * keep);
}

TB_GUEST_FUNCTION(SetViewSmoothing) {
  const float next = static_cast<float>(ctx.f1.f64);
  const RecordWords p = current(base);
  if (next == p.f(1556)) return;
  const float one = ImageFloat(base, kConstAD8);
  const float old_keep = one - p.f(1556), new_keep = one - next;
  // Rescaling keeps sum times (1 - factor) unchanged, so the view does not jump. Going from 0.5 to
  // 0.75 turns a sum of 6 into 12, and both read as 3.
  for (uint32_t i = 0; i < 6; ++i) p.f(1620 + 4 * i, (p.f(1620 + 4 * i) * old_keep) / new_keep);
  p.f(1556, next);
}

TB_GUEST_FUNCTION(CycleAnimSelect) {
  const float speed = static_cast<float>(ctx.f1.f64);
  const float q = entry(base, 1, 12) * speed;
  int32_t pick = -1;
  // The first entry whose limit covers q wins, so entry 0 is preferred. If neither does, the
  // running animation and its speed stay untouched.
  for (int32_t n = 0; n < 2 && pick < 0; ++n) {
    if (q <= entry(base, n, 20) * entry(base, n, 12)) pick = n;
  }
  if (pick < 0) return;
  const RecordWords p = current(base);
  auto& pl = View<PlayerRecord>(base, p.address);
  const uint32_t model = p.address + 1728;
  const float unit = k(base, 0x0A84);
  const int32_t old = pl.motion_anim;
  if (pick != old) {
    float start = ImageFloat(base, kConstA80);
    if (old >= 0) {
      // Carries the position within the cycle over to the new entry: frame 15 of 10..30 is phase
      // 0.25, which becomes frame 50 of 40..80. The frame is read before AnimStart sets a new one.
      const float phase = (p.f(1768) - entry(base, old, 4)) / (entry(base, old, 8) - entry(base, old, 4));
      start = phase * (entry(base, pick, 8) - entry(base, pick, 4)) + entry(base, pick, 4);
    }
    const uint32_t mirror = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(View<PlayerRecord>(base, p.address).view_anim_model.mirror)));
    CallWithFloats(ctx, base, slots::AnimStart,
                   {model, Load32(base, kMotionTable + kCycleEntryBytes * static_cast<uint32_t>(pick)), mirror},
                   {start, unit, k(base, 0x389C)});
    CallWithFloats(ctx, base, slots::AnimSetLoop, {model}, {entry(base, pick, 4), ImageFloat(base, kConstA80)});
    CallWithFloats(ctx, base, slots::AnimSetEndFrame, {model}, {entry(base, pick, 8)});
    CallGuest(ctx, base, slots::AnimSetEndCallback, {model, slots::ToggleCurrentPlayerByte1764.guest_address()});
    CurrentPlayerRecord(base).motion_anim = pick;
  }
  // Runs on every successful pick, changed or not. Dividing by the entry's own +12 matches the
  // playback to the speed; for entry 1 this reduces to speed times unit.
  CallWithFloats(ctx, base, slots::AnimRampSpeed, {model},
                 {(q / entry(base, pick, 12)) * unit, ImageFloat(base, kConstA80)});
}

// Sets the playback speed without choosing an entry or applying the entry's +12 scale.
TB_GUEST_FUNCTION(CycleAnimSetSpeed) {
  const float x = static_cast<float>(ctx.f1.f64);
  CallWithFloats(ctx, base, slots::AnimRampSpeed, {current(base).address + 1728},
                 {k(base, 0x0A84) * x, ImageFloat(base, kConstA80)});
}
