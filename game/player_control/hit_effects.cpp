// The two timed effects of a hit on the player: the screen tint that holds
// the game while it runs, and the health display that shows the values from
// before the hit and then after it. Also the two ways in: a hit from a
// direction and armour from a picked-up object.
#include <cmath>
#include <limits>

#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/pad_response.h"
#include "player_control/player_hits.h"
#include "player_control/player_update.h"
#include "player_control/hit_effects.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "active_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

float F(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

int32_t RowFromHealth(const uint8_t* base, const PlayerRecord& p) {
  if (Load32(base, kHitIndexScale) == 0)
    NoteUnplacedZero(kHitIndexScale, "kHitIndexScale", "every hit takes the hit tables' first row");
  const float v = p.health * F(base, kHitIndexScale);
  int32_t index;
  if (std::isnan(v)) {
    index = 0;
  } else if (v >= 2147483647.0f) {
    index = std::numeric_limits<int32_t>::max();
  } else if (v <= -2147483648.0f) {
    index = std::numeric_limits<int32_t>::min();
  } else {
    index = static_cast<int32_t>(v);
  }
  return index > 7 ? 7 : (index < 0 ? 0 : index);
}

void Hold(PPCContext& ctx, uint8_t* base, uint32_t clear) {
  slots::ChangeCurrentPlayerFlagsA.Call(ctx, base, 8u, clear);
  slots::ChangeCurrentPlayerFlagsB.Call(ctx, base, 16u, clear);
  PlayerRecord& p = CurrentPlayerRecord(base);
  const uint32_t global = Load32(base, kGlobalPlayerFlags);
  if (clear == 0) {
    p.flag_word_c |= kHitHoldBit;
    Store32(base, kGlobalPlayerFlags, global | kHitHoldBit);
  } else {
    p.flag_word_c &= ~kHitHoldBit;
    Store32(base, kGlobalPlayerFlags, global & ~kHitHoldBit);
  }
  slots::ChangeGameFlagBits.Call(ctx, base, 8u, clear);
}

// The timers rest below the ramp start: at the player record's start value
// where the off value reads 0 (at 0 a hit's tint started again every other
// step, held the game each time and kept the player from firing for good).
float ramp_off(const uint8_t* base) {
  return UnplacedFloatOr(base, kRampOff, F(base, kImageMinusOne), "kRampOff",
                         "the hit effects end at the timers' rest value, the player record's start");
}

void EndTint(PPCContext& ctx, uint8_t* base) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  p.hit_tint_timer = ramp_off(base);
  for (int c = 0; c < 3; ++c) p.tint_colour[c] = 255;
  p.tint_alpha = F(base, kRampStart);
  if (p.death_state == 0) Hold(ctx, base, 1);
}

void TintStep(PPCContext& ctx, uint8_t* base, uint32_t player) {
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  const float start = F(base, kRampStart);
  if (p().hit_tint_timer < start || std::isnan(p().hit_tint_timer)) return;
  if (p().hit_tint_timer == start) {
    Hold(ctx, base, 0);
    p().hit_tint_index = RowFromHealth(base, p());
  }
  if (p().death_state != 0) {
    EndTint(ctx, base);  // a downed player keeps the hold
    return;
  }
  // Without its rows (a player's copy) the tint has no colour, strength or
  // length: it ends at once.
  if (UnplacedDataMissing(base, kHitTintTable, 8 * 44, "kHitTintTable",
                          "a hit tints the view no colour and does not hold the game")) {
    EndTint(ctx, base);
    return;
  }
  const float t = p().hit_tint_timer;
  const HitTintRow& row = View<HitTintRow>(base, kHitTintTable + 44u * static_cast<uint32_t>(p().hit_tint_index));
  if (row.hold_time < t && row.tint_end < t) {
    EndTint(ctx, base);
    return;
  }
  if (!(row.tint_start > t) && !(t > row.tint_end)) {
    const float d = t - row.tint_start, length = row.tint_end - row.tint_start, rise = row.rise_time;
    const float strength = d < rise ? row.peak * d / rise : row.peak * (length - d) / (length - rise);
    for (int c = 0; c < 3; ++c) p().tint_colour[c] = row.colour[c].get();
    p().tint_alpha = strength;
  }
  const float step = p().menu_state == 0 ? F(base, kFrameStepFloat) : F(base, kMenuTimeStep);
  p().hit_tint_timer = t + step;
}

void DisplayStep(uint8_t* base, PlayerRecord& p) {
  const float start = F(base, kRampStart);
  if (p.hit_display_timer < start || std::isnan(p.hit_display_timer)) return;
  if (p.hit_display_timer == start) p.hit_display_index = RowFromHealth(base, p);
  if (p.death_state != 0) {
    p.hit_display_timer = ramp_off(base);
    return;
  }
  UnplacedDataMissing(base, kHitDisplayTable, 8 * 12, "kHitDisplayTable",
                      "a hit shows the health and armour after it at once");
  const float t = p.hit_display_timer;
  const HitDisplayRow& row = View<HitDisplayRow>(base, kHitDisplayTable + 12u * static_cast<uint32_t>(p.hit_display_index));
  const float begin = static_cast<float>(row.start.get()), change = static_cast<float>(row.change.get());
  const float end = static_cast<float>(row.end.get());
  if (begin <= t && t <= change) {
    p.shown_health = p.health_before.get();
    p.shown_armour = p.armour_before.get();
    p.hit_display_timer = t + F(base, kFrameStepFloat);
  } else if (begin <= t && t <= end) {
    p.shown_health = p.health.get();
    p.shown_armour = p.armour.get();
    p.hit_display_timer = t + F(base, kFrameStepFloat);
  } else {
    p.hit_display_timer = ramp_off(base);
  }
}

}  // namespace

TB_GUEST_FUNCTION(PlayerHitEffectsStep) {
  const uint32_t player = CurrentPlayerAddress(base);
  TintStep(ctx, base, player);
  DisplayStep(base, View<PlayerRecord>(base, player));
}

// Floats at positions 1 and 2 leave r3 and r4 empty on both sides.
TB_GUEST_SIGNED_FUNCTION(PlayerTakeHitChecked, uint32_t, uint32_t, uint32_t attacker, uint32_t armour_first,
                         float amount, float angle) {
  slots::PlayerTakeHit.Call(ctx, base, amount, std::sin(angle), std::cos(angle), static_cast<int32_t>(attacker),
                            armour_first);
}

TB_GUEST_FUNCTION(ObjectPlayerRecordCopy) {
  const float amount = static_cast<float>(ctx.f1.f64);
  const uint32_t stats = Load32(base, kMissionStats);
  auto& s = View<PlayerStatsRecord>(base, stats);
  s.float_64 = s.float_64 + amount;
  const uint32_t player = CurrentPlayerAddress(base);
  View<PlayerRecord>(base, player).armour = amount;
  ctx.f1.f64 = amount;
  CallGuest(ctx, base, slots::tb_pick_up, {player});
  // The port's pick-up display (ObjectRecordCopyHook, also PickUpDisplayHook):
  // with no second player the hit display shows the new armour.
  if (PlayerRecordAddress(base, 1) == 0 && PlayerRecordAddress(base, 2) == 0 && PlayerRecordAddress(base, 3) == 0) {
    PlayerRecord& p = View<PlayerRecord>(base, player);
    p.armour_before = amount;
    p.health_before = p.health.get();
    p.hit_display_timer = 0.0f;
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_player_take_hit_checked{tb::ActiveObjectsCallsUp().player_take_hit_checked,
                                                        tb::slots::PlayerTakeHitChecked};
const tb::UpperRoutineFill fill_object_player_record_copy{tb::ActiveObjectsCallsUp().object_player_record_copy,
                                                          tb::slots::ObjectPlayerRecordCopy};
}  // namespace
