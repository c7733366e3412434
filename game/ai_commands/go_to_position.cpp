// Action 15: going to a position along the stage's waypoints. The route is
// planned six waypoints at a time, short-cuts skip waypoints whose way is
// clear, and a straight approach takes over when the next point can be
// reached directly.
#include "ai_commands/ai_commands.h"
#include "characters/route_network.h"
#include "character_models/character_models.h"
#include "characters/action_calls.h"
#include "characters/characters.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"
#include "active_objects/proximity.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// kApproachMode is the value of the route state's mode byte while the character walks straight at
// a point. In that mode the route is neither refreshed on a timer nor walked waypoint by waypoint.
constexpr uint8_t kActionGoTo = 15, kApproachMode = 6;
// Addresses of the route state and the move's start handed to the steering calls.
constexpr uint32_t kMover = offsetof(CharacterRecord, go_to.route_state);
constexpr uint32_t kPreviousPosition = offsetof(CharacterRecord, previous_root);
constexpr uint32_t kPathMask = 16;
constexpr uint8_t kSkipStraightTests = 0x02;

int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kGameTime)); }
uint32_t position_of(const uint8_t* base, uint32_t chr) { return View<CharacterRecord>(base, chr).position; }
// The bit lies in byte 1 of the position record. It suppresses the direct test when a route is
// planned and while an approach is running.
bool skips_straight_tests(const uint8_t* base, uint32_t chr) {
  return (Load8(base, position_of(base, chr) + 1) & kSkipStraightTests) != 0;
}
uint32_t slot_word(const uint8_t* base, uint32_t chr, uint32_t slot) {
  return View<CharacterRecord>(base, chr).go_to.route[slot];
}
// The first word of a waypoint is the index of its pad in the pad table, so index 3 gives the
// table's start plus three record sizes.
uint32_t waypoint_pad(const uint8_t* base, uint32_t waypoint) {
  return Load32(base, kSetupSections + 24) + kPadRecordSize * Load32(base, waypoint);
}

// A point the walk heads for: a route waypoint's pad or the final target.
struct Goal {
  uint32_t point;
  uint32_t room;
};
Goal goal_of(const uint8_t* base, uint32_t chr, uint32_t waypoint) {
  auto& c = View<CharacterRecord>(base, chr);
  // Slot value 0 marks the end of the planned route. The goal is then the final target stored in
  // the character record, with its own room.
  if (waypoint == 0) return {chr + kRouteFinalTarget, c.go_to.target_room};
  const uint32_t pad = waypoint_pad(base, waypoint);
  const auto& pad_rec = View<StagePad>(base, pad);
  return {pad, pad_rec.floor};
}

// The next route point into `point` (three floats) and its room into `room`.
void next_point(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point, uint32_t room) {
  slots::CharacterWaypointTarget.Call(ctx, base, chr, point, room);
}
bool reachable(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point, uint32_t room) {
  return slots::CharacterRoomsOnLineOpen.Call(ctx, base, chr, point, room) != 0;
}
// Tests the whole stretch from the previous root position to the present one, so a long step that
// jumps across the arrival radius still counts as an arrival.
bool passed_near(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point) {
  return slots::SegmentPassesNearPointXZ.Call(ctx, base, chr + kPreviousPosition, position_of(base, chr) + 12, point,
                                              F(base, kArrivalRadius)) != 0;
}
// Plans again to the stored target with the stored gait, so go_to_position finds the same action
// and mode and lets the walk animation run on.
void replan(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  slots::CharacterGoToPosition.Call(ctx, base, chr, chr + kRouteFinalTarget,
                                    static_cast<uint32_t>(c.go_to.target_room), c.go_to.gait);
}
void stop_to_idle(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  slots::CharacterReturnToStand.Call(ctx, base, chr);
  c.stand.look_around = 1;
}

// Both path tests from the character to the point: the line, then the corridor.
bool short_cut_clear(PPCContext& ctx, uint8_t* base, uint32_t chr, Goal to) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = position_of(base, chr);
  auto& p = View<PositionRecord>(base, pos);
  const uint32_t room = p.triangle;
  if (slots::CharacterLineClear.Call(ctx, base, chr, pos + 12, room, to.point, to.room, kPathMask) == 0) {
    return false;
  }
  // The corridor is tested once the thin line is clear, with a half-width or width derived from
  // the character's radius, so that a gap open to a line can still be refused to a body.
  return slots::CharacterCorridorClear.Call(ctx, base, chr, pos + 12, room, to.point, to.room, kPathMask,
                                            c.radius * F(base, kConst3C6C)) !=
         0;
}

void advance(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  slots::CharacterNextGoToWaypoint.Call(ctx, base, chr);
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// Plans a route and makes it the character's action. It returns 0 when either end has no waypoint
// near it or the path has fewer than two waypoints. The record is untouched up to that point, so
// after a failure the character's present action goes on.
uint32_t go_to_position(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t target, uint32_t room, uint32_t mode) {
  auto& c = View<CharacterRecord>(base, chr);
  // Must be worked out before the reset and the writes below, which replace both values it
  // compares.
  const bool same = static_cast<uint8_t>(c.action) == kActionGoTo && c.go_to.gait == mode;
  const uint32_t pos = position_of(base, chr);
  auto& p = View<PositionRecord>(base, pos);
  const uint32_t from = slots::FindWaypointNearPoint.Call(ctx, base, pos + 12, static_cast<uint32_t>(p.triangle));
  const uint32_t to = slots::FindWaypointNearPoint.Call(ctx, base, target, room);
  if (from == 0 || to == 0) return 0;
  GuestFrame frame(ctx, 64);
  // The 64 guest bytes hold the planned waypoints from 0, the three floats of the next point from
  // 32 and its room at 48.
  const uint32_t route = frame.locals(), point = frame.locals() + 32, point_room = frame.locals() + 48;
  const int32_t count = static_cast<int32_t>(
      slots::WaypointPathStep.Call(ctx, base, from, to, route, static_cast<int32_t>(kRouteSlots)));
  if (count <= 1) return 0;
  // The target may be the record's own copy of it (a re-plan): read it first.
  float goal[3];
  for (uint32_t k = 0; k < 3; ++k) goal[k] = LoadF32(base, target + 4 * k);
  ResetAction(ctx, base, chr);
  c.action = static_cast<int8_t>(kActionGoTo);
  for (uint32_t k = 0; k < 3; ++k) c.go_to.final_target[k] = goal[k];
  c.go_to.target_room = room;
  c.go_to.destination = to;
  c.go_to.route_index = 0;
  c.turn_rate = F(base, kConstA80);
  c.go_to.gait = static_cast<uint8_t>(mode);
  c.go_to.route_state.steer_set = 0;
  c.blocked_stamp = -1;
  // A random start from 0 to 99 puts characters that set out together in different phases, so
  // their short-cut tests do not all fall on the same step.
  c.go_to.route_state.counter = RandomWord32(ctx, base) % 100;
  for (uint32_t k = 0; k < static_cast<uint32_t>(kRouteSlots); ++k) {
    c.go_to.route[k] = Load32(base, route + 4 * k);
  }
  // Takes just the character, so it has to come after the route, its index and the final target
  // are in the record.
  next_point(ctx, base, chr, point, point_room);
  c.go_to.route_state.mode = 0;
  c.go_to.route_state.attempts = 0;
  c.go_to.route_state.detour_set = 0;
  for (uint32_t k = 0; k < 3; ++k) c.go_to.route_state.point[k] = LoadF32(base, point + 4 * k);
  // Zero means not armed; the next CharacterRouteRefreshStep outside approach mode computes the
  // interval.
  c.go_to.replan_timer = 0;
  c.ai_delay = 0;
  if (!same) {
    // A re-plan in the same mode keeps the walk cycle that is playing.
    const int8_t body = static_cast<int8_t>(c.body);
    const uint8_t body_class =
        Load8(base, kBodyModelTable + kBodyModelEntrySize * static_cast<uint32_t>(static_cast<int32_t>(body)) + 24);
    slots::CharacterRandomAnim.Call(ctx, base, chr, static_cast<int32_t>(mode), body_class);
  }
  next_point(ctx, base, chr, point, point_room);
  if (!skips_straight_tests(base, chr) && reachable(ctx, base, chr, point, Load32(base, point_room))) {
    slots::CharacterAdjustRoot.Call(ctx, base, chr, chr + kMover, point);
  }
  return 1;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(CharacterGoToPosition, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  // The gait is stored as a byte. Cutting the argument first keeps the comparison with the stored
  // gait true for a value such as 0x102, which is kept as 2.
  return go_to_position(ctx, base, arg1, arg2, arg3, arg4 & 0xFF);
}

// Plans the route again at intervals that grow with the estimated way left: an estimate of 40 adds
// 80 ticks to the base. The sum is capped at 0xFFFF to fit the 16-bit timer.
TB_GUEST_SIGNED_FUNCTION(CharacterRouteRefreshStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  if (c.go_to.route_state.mode == kApproachMode) return;
  const uint32_t timer = c.go_to.replan_timer;
  if (timer == 0) {
    // Armed, not counted: the first re-plan comes on a later run.
    const int32_t estimate = static_cast<int32_t>(static_cast<uint32_t>(slots::CharacterFramesToTarget.Call(ctx, base,
                                                                                                            chr)));
    const int32_t v = static_cast<int32_t>(kReplanBaseTicks + 2u * static_cast<uint32_t>(estimate));
    c.go_to.replan_timer = v > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(v);
    return;
  }
  const uint32_t step = Load32(base, kFrameStep) & 0xFFFF;
  // The strict comparison keeps the countdown from reaching 0, which would mean not armed. With a
  // step of 2, a timer of 5 goes to 3, then 1, then plans again. Success resets the timer to 0; a
  // failed plan leaves it, so the next run tries again.
  if (timer > step) {
    c.go_to.replan_timer = static_cast<uint16_t>(timer - step);
  } else {
    replan(ctx, base, chr);
  }
}

// One step of the walk. The route is renewed first, then a straight approach is tried, then the
// movement gate may end the action. What remains is either a step of the approach or a step along
// the route, with arrival and short-cuts handled before the move.
TB_GUEST_SIGNED_FUNCTION(CharacterGoToStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t mover = chr + kMover;
  c.go_to.route_state.counter = c.go_to.route_state.counter + 1;
  c.stamp200 = Load32(base, kGameTime);
  if (static_cast<int32_t>(c.stamp204) < ticks(base) - kStaleMoveTicks) replan(ctx, base, chr);
  slots::CharacterRouteRefreshStep.Call(ctx, base, chr);

  GuestFrame frame(ctx, 32);
  const uint32_t point = frame.locals(), point_room = frame.locals() + 16;
  bool adjusted = false;
  // After a blocked approach the straight test rests for kApproachRetryTicks. A new plan sets the
  // stamp to -1, which lifts that wait.
  if (Load8(base, mover) != kApproachMode &&
      static_cast<int32_t>(c.blocked_stamp) + kApproachRetryTicks < ticks(base)) {
    next_point(ctx, base, chr, point, point_room);
    if (reachable(ctx, base, chr, point, Load32(base, point_room))) {
      adjusted = true;
      slots::CharacterAdjustRoot.Call(ctx, base, chr, mover, point);
    }
  }
  if (static_cast<int32_t>(Load32(base, kAiMovementGate)) >= kMovementGateLimit) {
    stop_to_idle(ctx, base, chr);
    return;
  }
  // The mode is read again from the record because the calls above can have changed it during this
  // step.
  if (Load8(base, mover) == kApproachMode) {
    next_point(ctx, base, chr, point, point_room);
    const uint32_t room = Load32(base, point_room);
    // `adjusted` means the point was found reachable earlier in this same step, so the test is not
    // repeated.
    if (adjusted || (!skips_straight_tests(base, chr) && reachable(ctx, base, chr, point, room))) {
      // Leaves the speed as the float result that the next line reads, so no other call may come
      // between the two.
      slots::CharacterAnimMoveSpeed.Call(ctx, base, chr);
      slots::CharacterPathSegmentStep.Call(ctx, base, chr, mover, 0u, point, room, FloatResult(ctx));
    } else {
      // The way is no longer open: the walk goes back to waypoints, and the stamp starts the wait
      // before the next straight attempt.
      slots::CharacterSetGoToWaypoint.Call(ctx, base, chr);
      c.blocked_stamp = Load32(base, kGameTime);
    }
    return;
  }

  const uint32_t waypoint = slot_word(base, chr, c.go_to.route_index);
  // With no waypoints left, arrival at the final target ends the action. Arrival at a waypoint
  // moves on to the next and the step continues.
  if (waypoint == 0) {
    if (passed_near(ctx, base, chr, chr + kRouteFinalTarget)) {
      stop_to_idle(ctx, base, chr);
      return;
    }
  } else if (passed_near(ctx, base, chr, waypoint_pad(base, waypoint))) {
    advance(ctx, base, chr);
  }

  // Short-cuts on two of the ten phases of the counter.
  const uint32_t phase = c.go_to.route_state.counter % 10;
  // Read after the possible advance above, so the short-cuts start from the waypoint that is now
  // current.
  const uint32_t s = c.go_to.route_index;
  // Phase 5 looks two slots ahead and phase 0 one. At counter 25 with index 1 and slots 1 and 2
  // filled, the way to slot 3 is tested, or to the final target if slot 3 is 0; if clear, two
  // advances skip both waypoints.
  if (phase == 5) {
    if (slot_word(base, chr, s) != 0 && slot_word(base, chr, s + 1) != 0 &&
        short_cut_clear(ctx, base, chr, goal_of(base, chr, slot_word(base, chr, s + 2)))) {
      advance(ctx, base, chr);
      advance(ctx, base, chr);
    }
  } else if (phase == 0) {
    if (slot_word(base, chr, s) != 0 &&
        short_cut_clear(ctx, base, chr, goal_of(base, chr, slot_word(base, chr, s + 1)))) {
      advance(ctx, base, chr);
    }
  }

  // The index is read once more because a short-cut may have moved it, and the move must head for
  // the new goal.
  const Goal goal = goal_of(base, chr, slot_word(base, chr, c.go_to.route_index));
  slots::CharacterMoveStep.Call(ctx, base, chr, goal.point, goal.room, mover);
}
