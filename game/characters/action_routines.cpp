// Small routines of the action handlers: route and patrol steps, frames to a
// target, the action's frame limit and blends by the character's rating.
#include <cmath>
#include <limits>

#include "character_models/character_models.h"
#include "characters/route_network.h"
#include "characters/characters.h"
#include "game_setup/game_setup.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// Does per-character sums and small state changes on a CharacterRecord in guest memory: stepping
// along a route, estimating the frames to a waypoint, finding an action's frame limit and scaling
// values by rating and difficulty. The two route routines choose the next point and clear the
// movement state, so the walk toward it starts afresh. Several callees leave their float in
// ctx.f1, so each result is copied out before the next call can overwrite it. Conversions to
// integers go through to_int_saturating, which gives infinities and NaN a defined result.
constexpr uint32_t kRouteCapacity = 6;
constexpr uint32_t kEarlyStopCount = 4;

// Float to 32-bit integer as the console converts: toward zero, saturating,
// NaN to the lowest value.
int32_t to_int_saturating(double v) {
  // NaN fails both range comparisons below, so without this test it would reach the cast, which
  // C++ leaves undefined for it.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

float difficulty_rate(PPCContext& ctx, uint8_t* base) {
  TB_CALL(AnimationRateForDifficulty);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

// With route_index 0, 1 or 2 the index moves up by one. At 3 the stored route is used up: a new
// one is planned from route[3] to the destination and the index goes back to 1.
TB_GUEST_SIGNED_FUNCTION(CharacterNextGoToWaypoint, uint32_t chr) {
  auto& go_to = View<CharacterRecord>(base, chr).go_to;
  const uint8_t index = go_to.route_index;
  if (index < 3) {
    go_to.route_index = index + 1;
  } else {
    // Walk three entries, then plan again from the third.
    go_to.route_index = 1;
    // The start is read with the local index, because route_index was already set back to 1. The
    // new route overwrites the entries in the record, at most six of them.
    slots::WaypointPathStep.Call(ctx, base, static_cast<uint32_t>(go_to.route[index]),
                                 static_cast<uint32_t>(go_to.destination), chr + kRouteEntries, static_cast<int32_t>(kRouteCapacity));
  }
  GuestFrame frame(ctx, 16);
  const uint32_t word = frame.locals();
  // The record already holds the new index and route when the target is looked up. The extra
  // output word goes to scratch space and is not read here.
  slots::CharacterWaypointTarget.Call(ctx, base, chr, chr + kRouteTarget, word);
  go_to.replan_timer = 0;
  go_to.route_state.mode = 0;
  go_to.route_state.attempts = 0;
  go_to.route_state.detour_set = 0;
}

// Finds the patrol's next point by following indexes: the step index picks a waypoint id from the
// path's list, the waypoint's first word picks a pad, and the pad's first three floats are the
// position. Step 2, for example, reads the id 8 bytes into the list.
TB_GUEST_SIGNED_FUNCTION(CharacterSetRouteTarget, uint32_t chr) {
  GuestFrame frame(ctx, 16);
  const uint32_t direction = frame.locals();
  auto& c = View<CharacterRecord>(base, chr);
  // RouteStepIndex gets the address of a copy, so whatever it does to the direction leaves the
  // patrol's own field as it was.
  Store32(base, direction, c.patrol.direction);
  const uint32_t idx = slots::RouteStepIndex.Call(ctx, base, chr, direction, 0);
  const uint32_t path = c.patrol.path;
  const uint32_t waypoint_id = Load32(base, Load32(base, path) + 4 * idx);
  const uint32_t waypoint = Load32(base, kSetupSections) + kWaypointRecordSize * waypoint_id;
  const uint32_t pad = Load32(base, kSetupSections + 24) + kPadRecordSize * Load32(base, waypoint);
  c.patrol.route.mode = 0;
  c.patrol.route.attempts = 0;
  c.patrol.route.detour_set = 0;
  for (uint32_t k = 0; k < 3; ++k) c.patrol.route.point[k] = LoadF32(base, pad + 4 * k);
}

// Uses the sum of the x and z distances, not the straight line: 3 across and 4 along count as 7,
// and at 0.5 units a frame that gives 14. A speed product of 0 yields the largest integer when
// there is distance left, and the lowest when there is none (0/0 is NaN).
TB_GUEST_SIGNED_FUNCTION(CharacterFramesToTarget, uint32_t chr) {
  const auto& rec = View<CharacterRecord>(base, chr);
  GuestFrame frame(ctx, 32);
  const uint32_t target = frame.locals(), word = frame.locals() + 16;
  auto& target_v = View<Vec3>(base, target);
  slots::AnimSpeedMagnitude.Call(ctx, base, rec.model.get());
  const float speed = static_cast<float>(ctx.f1.f64);
  slots::CharacterWaypointTarget.Call(ctx, base, chr, target, word);
  const auto& pos = View<PositionRecord>(base, rec.position.get());
  const float d = std::fabs(target_v.x - pos.x.get()) + std::fabs(target_v.z - pos.z.get());
  slots::CharacterAnimMoveSpeed.Call(ctx, base, chr);
  const float ground = static_cast<float>(ctx.f1.f64);
  const float frames = d / (ground * speed);
  return to_int_saturating(frames);
}

// Action 7 returns 1 without writing the output, so a caller must not take 1 alone as proof that a
// limit was stored. Action 10 writes the limit when it returns 1; other actions return 0.
TB_GUEST_SIGNED_FUNCTION(CharacterActionFrameLimit, uint32_t chr, uint32_t out) {
  const auto& rec = View<CharacterRecord>(base, chr);
  if (rec.action == 7) {
    return 1;
  }
  if (rec.action != 10) {
    return 0;
  }
  const uint32_t entry = rec.attack.entry;
  const auto& e = View<AttackAnimEntry>(base, entry);
  const float end = e.turn_until;
  if (Load32(base, kActionEndMargin) == 0)
    NoteUnplacedZero(kActionEndMargin, "kActionEndMargin, kEarlyStopAnimations",
                     "a guard's firing turn lasts to its entry's end, and no armed attack stops early");
  float limit = end - ImageFloat(base, kActionEndMargin);
  if (rec.attack.armed != 0) {
    const uint32_t offset = entry - kEarlyStopAnimations;
    // An armed attack qualifies when its entry lies exactly on one of the four table entries. The
    // lower bound has to be tested first, since the unsigned offset wraps for an address below the
    // table.
    if (entry < kEarlyStopAnimations || offset % kActionAnimEntrySize != 0 ||
        offset / kActionAnimEntrySize >= kEarlyStopCount) {
      return 0;
    }
    const float stop = e.end_frame;
    // An end_frame below turn_until replaces the margin-based limit outright: turn_until 40,
    // margin 10 and end_frame 35 give 35, not 30.
    if (stop < end) limit = stop;
  }
  const float current = slots::AnimCurrentFrame.Call(ctx, base, rec.model.get());
  // Written as a negation so that a NaN on either side also counts as past the limit.
  if (!(current < limit)) return 0;
  StoreF32(base, out, limit);
  return 1;
}

// Difficulty moves the rating toward 100 before the blend. Rating 60 at rate 0.5 becomes 80, so a
// = 10 and b = 20 give 18; rate 0 leaves the plain rating and rate 1 gives b.
TB_GUEST_SIGNED_FUNCTION(BlendByCharacterRating, uint32_t chr, float a, float b) {
  const float g = static_cast<float>(View<CharacterRecord>(base, chr).rating);
  const float r = difficulty_rate(ctx, base);
  // The full scale (100) and the percent scale (1/100) of the image.
  const float p = g + r * (ImageFloat(base, kConstB80) - g);
  return a + (p * (b - a)) * ImageFloat(base, kConstF40);
}

// Keeps the share of n that rating and difficulty leave over. For n = 50, rating 40 and rate 0.5,
// w is 30 and 50 * 30 / 100 keeps 15. The cut to whole numbers happens twice, in w and in the
// division, so reordering the sums changes results.
TB_GUEST_SIGNED_FUNCTION(ReduceByCharacterRating, uint32_t chr, int32_t n) {
  const int32_t g = View<CharacterRecord>(base, chr).rating;
  const float r = difficulty_rate(ctx, base);
  const int32_t w = to_int_saturating(static_cast<float>(r * static_cast<float>(100 - g)));
  // 32-bit wrap as the console multiplies; the division rounds toward zero.
  const int32_t kept = static_cast<int32_t>(static_cast<uint32_t>(n) * static_cast<uint32_t>(100 - g - w));
  return kept / 100;
}

TB_GUEST_SIGNED_FUNCTION(AiCommand90Step, uint32_t chr, float amount) {
  const float factor = static_cast<float>(slots::CharacterFactorForDifficulty.Call(ctx, base));
  auto& rec = View<CharacterRecord>(base, chr);
  // There is no lower bound: damage 3 with amount 4 and factor 2 ends at -5.
  rec.damage = rec.damage.get() - amount * factor;
}

