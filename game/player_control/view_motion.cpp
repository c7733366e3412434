// The hands' sway along their random control points, the view vector filter
// and the motion cycle of the player's motion model.
#include <cmath>

#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "player_control/player_frame.h"
#include "player_control/held_item_setup.h"
#include "player_control/view_motion.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "game_state.h"

using namespace tb;
namespace {

// Turns the current player's movement into view motion: a sway parameter for each hand, smoothed
// view vectors and a choice between two animation cycles. The filters are accumulators advanced
// once per tick of the integer frame step and scaled on output. SetViewSmoothing and
// SmoothViewVectors share one such accumulator, and CycleAnimSelect leaves in motion_anim the
// table index that PlayerControlModelStep reads.
constexpr uint32_t kCycleEntryBytes = 24;
float k(const uint8_t* base, uint32_t low) { return ImageFloat(base, 0x82000000u | low); }
int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, tb::kFrameStep)); }
// A field lies at n * 24 + offset, so entry(base, 1, 12) reads 36 bytes into the table. As used
// below, offset 0 holds the animation word, 4 and 8 the start and end frames, 12 a speed scale and
// 20 a speed limit.
float entry(const uint8_t* base, int32_t n, uint32_t offset) {
  return LoadF32(base, kMotionTable + kCycleEntryBytes * static_cast<uint32_t>(n) + offset);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(HandSwayStep, float rate, float speed, float look, float turn) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8), unit = k(base, 0x0A84);
  const float s = std::fabs(look);
  PlayerRecord* p = &CurrentPlayerRecord(base);

  const float upper = k(base, 0x3720), lower = k(base, 0x368C);
  float v;
  if (speed > upper) v = one;
  else if (speed > lower) v = (one - std::cos(k(base, 0x37CC) * (speed - lower))) * upper + k(base, 0x325C);
  else v = lower;
  // The field first holds the raw target, the largest of three candidates. The filter below reads
  // it from here and then overwrites it with the smoothed value.
  p->sway_amplitude = v;
  const float from_speed = k(base, 0x36C0) * p->speed_value;
  if (from_speed > p->sway_amplitude) p->sway_amplitude = from_speed;
  if (s * unit > p->sway_amplitude) p->sway_amplitude = s * unit;

  const float decay = k(base, 0x37C8), gain = k(base, 0x37C4);
  // With no ticks the accumulator stays put and the output is still rebuilt from it. A decay of
  // 0.5 and a steady target of 2 would settle at 4, so the gain has to be 1 - decay for the output
  // to reach the target.
  for (int32_t n = ticks(base); n > 0; --n)
    p->amplitude_accumulator = std::fmaf(p->amplitude_accumulator, decay, p->sway_amplitude);
  p->sway_amplitude = gain * p->amplitude_accumulator;

  float driven = rate;
  if (k(base, 0x19B0) * s > driven) driven = k(base, 0x19B0) * s;
  for (int32_t n = ticks(base); n > 0; --n) p->rate_accumulator = std::fmaf(p->rate_accumulator, decay, driven);
  const float r = p->rate_accumulator * gain;
  const float step = LoadF32(base, tb::kFrameStepFloat);
  const float d0 = r * step;

  float t0 = p->hands[0].sway_t + d0;
  // Each segment hand 0 completes is counted in word4400, because hand 1 takes its position from
  // hand 0 and may still be on the previous segment.
  while (t0 >= one) {
    slots::HandRandomSlotRefill.Call(ctx, base, 0u);
    p = &CurrentPlayerRecord(base);
    t0 -= one;
    p->word4400 = p->word4400 + 1;
  }

  p->drift_timer = p->drift_timer + step;
  if (p->drift_timer > k(base, 0x3688)) {
    p->drift_timer = zero;
    const uint32_t r1 = slots::RandomInt.Call(ctx, base);
    const uint32_t r2 = slots::RandomInt.Call(ctx, base);
    // Bit 0 comes from the first draw and the higher bits from the second: draws of 5 and 3 give 1
    // + 6 = 7. Swapping the two calls would change the result.
    const float random = static_cast<float>((r1 & 1) + 2 * r2);
    p = &CurrentPlayerRecord(base);
    p->phase_drift = (random * k(base, 0x36CC) - unit) * k(base, 0x37C0);
  }
  float u = p->hand1_phase;
  // The drift applies only while hand 1 would still move forward. With d0 at 0.01 and a drift of
  // -0.02 the sum is negative, so the phase holds.
  if (p->phase_drift + d0 > zero) u = u + p->phase_drift;
  const float band_low = k(base, 0x36DC), band_high = k(base, 0x368C);
  // After the two outer clamps, a phase strictly inside the band is moved to one of its edges,
  // chosen by its sign, so the stored phase does not rest between them.
  if (u > unit) u = unit;
  else if (u < k(base, 0x19B8)) u = k(base, 0x19B8);
  else if (u > band_low && u < band_high) u = u > zero ? band_low : band_high;
  p->hand1_phase = u;

  // If hand 0 has just wrapped to 0.05 with a count of 1 and u is -0.2, w is 0.85 and hand 1 stays
  // on its old segment. Once t0 reaches 0.25, w is 1.05: hand 1 refills, drops to 0.05 and takes
  // the count back to 0.
  float w = static_cast<float>(p->word4400) + u + t0;
  while (w >= one) {
    slots::HandRandomSlotRefill.Call(ctx, base, 1u);
    p = &CurrentPlayerRecord(base);
    w -= one;
    p->word4400 = p->word4400 - 1;
  }
  const float turn_offset = k(base, 0x37BC) * turn, look_offset = k(base, 0x37B8) * look;
  p->hands[0].sway_t = t0;
  p->hands[0].turn_offset = turn_offset;
  p->hands[0].look_offset = look_offset;
  p->hands[1].sway_t = w;
  p->hands[1].turn_offset = turn_offset;
  p->hands[1].look_offset = look_offset;
}

TB_GUEST_SIGNED_FUNCTION(PlayerControlModelStep) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const int32_t n = pl.motion_anim;
  if (n < 0) {
    return ImageFloat(base, kConstA80);
  }
  const float base_rate = std::fmaf(pl.speed_value, k(base, 0x38A0), k(base, 0x2EE8));
  slots::AnimSpeedMagnitude.Call(ctx, base, player + static_cast<uint32_t>(offsetof(PlayerRecord, view_anim_model)));
  const float a = static_cast<float>(ctx.f1.f64);
  if (!(a > ImageFloat(base, kConstA80))) {
    return base_rate;
  }
  // The speed becomes a fraction of the cycle: 0.5 over frames 4 to 24 gives 0.025. The larger of
  // this and the movement rate is returned.
  const float ratio = a / (entry(base, n, 8) - entry(base, n, 4));
  return base_rate > ratio ? base_rate : ratio;
}

TB_GUEST_SIGNED_FUNCTION(SmoothViewVectors, uint32_t forward, uint32_t up) {
  auto& p = CurrentPlayerRecord(base);
  const float alpha = p.view_smoothing, keep = ImageFloat(base, kConstAD8) - alpha;
  const uint32_t inputs[2] = {forward, up};
  // Seeding with input / keep starts the filter at its resting point. For alpha 0.75 and input 2
  // the seed is 8, a tick gives 8 * 0.75 + 2 = 8, and the output is 8 * 0.25 = 2. Alpha must not
  // be one, as keep is a divisor.
  if (p.smoothing_restart != 0) {
    for (uint32_t v = 0; v < 2; ++v)
      for (uint32_t i = 0; i < 3; ++i) p.vector_accum[v][i] = LoadF32(base, inputs[v] + 4 * i) / keep;
    p.smoothing_restart = 0;
  }
  for (int32_t n = ticks(base); n > 0; --n) {
    for (uint32_t v = 0; v < 2; ++v)
      for (uint32_t i = 0; i < 3; ++i) {
        p.vector_accum[v][i] = std::fmaf(p.vector_accum[v][i], alpha, LoadF32(base, inputs[v] + 4 * i));
      }
  }
  for (uint32_t v = 0; v < 2; ++v)
    for (uint32_t i = 0; i < 3; ++i) p.smoothed_vectors[v][i] = p.vector_accum[v][i] * keep;
}

TB_GUEST_SIGNED_FUNCTION(SetViewSmoothing, float next) {
  auto& p = CurrentPlayerRecord(base);
  if (next == p.view_smoothing) return;
  const float one = ImageFloat(base, kConstAD8);
  // Rescaling keeps the output continuous when the factor changes: an accumulator of 8 at keep
  // 0.25 becomes 4 at keep 0.5, and both give 2. The new factor must not be one.
  const float old_keep = one - p.view_smoothing, new_keep = one - next;
  for (uint32_t v = 0; v < 2; ++v)
    for (uint32_t i = 0; i < 3; ++i) p.vector_accum[v][i] = (p.vector_accum[v][i] * old_keep) / new_keep;
  p.view_smoothing = next;
}

TB_GUEST_SIGNED_FUNCTION(CycleAnimSelect, float speed) {
  const float q = entry(base, 1, 12) * speed;
  int32_t pick = -1;
  // The first entry whose limit covers q wins, so the entry with the lower limit has to come
  // first. When neither does, the running animation and its speed are left as they are.
  for (int32_t n = 0; n < 2 && pick < 0; ++n) {
    if (q <= entry(base, n, 20) * entry(base, n, 12)) pick = n;
  }
  if (pick < 0) return;
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const uint32_t model = player + static_cast<uint32_t>(offsetof(PlayerRecord, view_anim_model));
  const float unit = k(base, 0x0A84);
  const int32_t old = pl.motion_anim;
  if (pick != old) {
    float start = ImageFloat(base, kConstA80);
    // The position within the cycle carries over: frame 20 of 10 to 30 is phase 0.5, which becomes
    // frame 70 of 40 to 100.
    if (old >= 0) {
      const float phase = (pl.view_anim_model.current.frame - entry(base, old, 4)) / (entry(base, old, 8) - entry(base, old, 4));
      start = phase * (entry(base, pick, 8) - entry(base, pick, 4)) + entry(base, pick, 4);
    }
    const uint32_t mirror = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(pl.view_anim_model.mirror)));
    slots::AnimStart.Call(ctx, base, model, Load32(base, kMotionTable + kCycleEntryBytes * static_cast<uint32_t>(pick)),
                          mirror, start, unit, k(base, 0x389C));
    slots::AnimSetLoop.Call(ctx, base, model, entry(base, pick, 4), ImageFloat(base, kConstA80));
    slots::AnimSetEndFrame.Call(ctx, base, model, entry(base, pick, 8));
    slots::AnimSetEndCallback.Call(ctx, base, model, slots::ToggleCurrentPlayerByte1764.guest_address());
    CurrentPlayerRecord(base).motion_anim = pick;
  }
  // Runs even when the cycle is unchanged, so speed follows each call without restarting the
  // animation.
  slots::AnimRampSpeed.Call(ctx, base, model, (q / entry(base, pick, 12)) * unit, ImageFloat(base, kConstA80));
}

TB_GUEST_SIGNED_FUNCTION(CycleAnimSetSpeed, float x) {
  slots::AnimRampSpeed.Call(ctx, base,
                            CurrentPlayerAddress(base) + static_cast<uint32_t>(offsetof(PlayerRecord, view_anim_model)), k(base, 0x0A84) * x, ImageFloat(base, kConstA80));
}
