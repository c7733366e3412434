// Action 15: going to a position along the stage's waypoints. The route is
// planned six waypoints at a time, short-cuts skip waypoints whose way is
// clear, and a straight approach takes over when the next point can be
// reached directly.
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/action_calls.h"
#include "characters/characters.h"
#include "game_menus/game_menus.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

constexpr uint8_t kActionGoTo = 15, kApproachMode = 6;
constexpr uint32_t kMover = 92, kMode = 89, kReplanTimer = 90, kTargetRoom = 56;
constexpr uint32_t kTickCounter = 132, kGiveUp = 156, kTurnRate = 160;
constexpr uint32_t kPreviousPosition = 188, kHandlerStamp = 200, kMoveStamp = 204;
constexpr uint32_t kPathMask = 16;
constexpr uint8_t kSkipStraightTests = 0x02;

int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kGameTime)); }
uint32_t position_of(const uint8_t* base, uint32_t chr) { return View<CharacterRecord>(base, chr).position; }
bool skips_straight_tests(const uint8_t* base, uint32_t chr) {
  return (Load8(base, position_of(base, chr) + 1) & kSkipStraightTests) != 0;
}
uint32_t slot_word(const uint8_t* base, uint32_t chr, uint32_t slot) {
  return Load32(base, chr + kRouteEntries + 4 * slot);
}
uint32_t waypoint_pad(const uint8_t* base, uint32_t waypoint) {
  return Load32(base, kSetupSections + 24) + kPadRecordSize * Load32(base, waypoint);
}

// A point the walk heads for: a route waypoint's pad or the final target.
struct Goal {
  uint32_t point;
  uint32_t room;
};
Goal goal_of(const uint8_t* base, uint32_t chr, uint32_t waypoint) {
  if (waypoint == 0) return {chr + kRouteFinalTarget, Load32(base, chr + kTargetRoom)};
  const uint32_t pad = waypoint_pad(base, waypoint);
  return {pad, Load32(base, pad + 40)};
}

// The next route point into `point` (three floats) and its room into `room`.
void next_point(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point, uint32_t room) {
  CallGuest(ctx, base, slots::CharacterWaypointTarget, {chr, point, room});
}
bool reachable(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point, uint32_t room) {
  return CallGuest(ctx, base, slots::CharacterRoomsOnLineOpen, {chr, point, room}) != 0;
}
bool passed_near(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point) {
  ctx.f1.f64 = F(base, kArrivalRadius);
  return CallGuest(ctx, base, slots::SegmentPassesNearPointXZ,
                   {chr + kPreviousPosition, position_of(base, chr) + 12, point}) != 0;
}
void replan(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  CallGuest(ctx, base, slots::CharacterGoToPosition,
            {chr, chr + kRouteFinalTarget, Load32(base, chr + kTargetRoom), Load8(base, chr + kMode)});
}
void stop_to_idle(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  CallGuest(ctx, base, slots::CharacterReturnToStand, {chr});
  Store32(base, chr + 64, 1);
}

// Both path tests from the character to the point: the line, then the corridor.
bool short_cut_clear(PPCContext& ctx, uint8_t* base, uint32_t chr, Goal to) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = position_of(base, chr);
  auto& p = View<PositionRecord>(base, pos);
  const uint32_t room = p.triangle;
  if (CallGuest(ctx, base, slots::CharacterLineClear, {chr, pos + 12, room, to.point, to.room, kPathMask}) == 0) {
    return false;
  }
  ctx.f1.f64 = c.radius * F(base, kConst3C6C);
  return CallGuest(ctx, base, slots::CharacterCorridorClear, {chr, pos + 12, room, to.point, to.room, kPathMask}) !=
         0;
}

void advance(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  CallGuest(ctx, base, slots::CharacterNextGoToWaypoint, {chr});
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

uint32_t go_to_position(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t target, uint32_t room, uint32_t mode) {
  auto& c = View<CharacterRecord>(base, chr);
  const bool same = static_cast<uint8_t>(c.action) == kActionGoTo && Load8(base, chr + kMode) == mode;
  const uint32_t pos = position_of(base, chr);
  auto& p = View<PositionRecord>(base, pos);
  const uint32_t from = CallGuest(ctx, base, slots::FindWaypointNearPoint, {pos + 12, p.triangle});
  const uint32_t to = CallGuest(ctx, base, slots::FindWaypointNearPoint, {target, room});
  if (from == 0 || to == 0) return 0;
  GuestFrame frame(ctx, 64);
  const uint32_t route = frame.locals(), point = frame.locals() + 32, point_room = frame.locals() + 48;
  const int32_t count = static_cast<int32_t>(
      CallGuest(ctx, base, slots::WaypointPathStep, {from, to, route, static_cast<uint32_t>(kRouteSlots)}));
  if (count <= 1) return 0;
  // The target may be the record's own copy of it (a re-plan): read it first.
  uint32_t goal[3];
  for (uint32_t k = 0; k < 3; ++k) goal[k] = Load32(base, target + 4 * k);
  ResetAction(ctx, base, chr);
  c.action = static_cast<int8_t>(kActionGoTo);
  for (uint32_t k = 0; k < 3; ++k) Store32(base, chr + kRouteFinalTarget + 4 * k, goal[k]);
  Store32(base, chr + kTargetRoom, room);
  Store32(base, chr + kRouteDestination, to);
  Store8(base, chr + kRouteIndex, 0);
  StoreF32(base, chr + kTurnRate, F(base, kConstA80));
  Store8(base, chr + kMode, static_cast<uint8_t>(mode));
  Store8(base, chr + 95, 0);
  Store32(base, chr + kGiveUp, 0xFFFFFFFF);
  Store32(base, chr + kTickCounter, RandomWord32(ctx, base) % 100);
  for (uint32_t k = 0; k < static_cast<uint32_t>(kRouteSlots); ++k) {
    Store32(base, chr + kRouteEntries + 4 * k, Load32(base, route + 4 * k));
  }
  next_point(ctx, base, chr, point, point_room);
  Store8(base, chr + kMover, 0);
  Store8(base, chr + kMover + 1, 0);
  Store8(base, chr + kMover + 2, 0);
  for (uint32_t k = 0; k < 12; k += 4) Store32(base, chr + kRouteTarget + k, Load32(base, point + k));
  Store16(base, chr + kReplanTimer, 0);
  c.ai_delay = 0;
  if (!same) {
    // A re-plan in the same mode keeps the walk cycle that is playing.
    const int8_t body = static_cast<int8_t>(c.body);
    const uint8_t body_class =
        Load8(base, kBodyModelTable + kBodyModelEntrySize * static_cast<uint32_t>(static_cast<int32_t>(body)) + 24);
    CallGuest(ctx, base, slots::CharacterRandomAnim, {chr, mode, body_class});
  }
  next_point(ctx, base, chr, point, point_room);
  if (!skips_straight_tests(base, chr) && reachable(ctx, base, chr, point, Load32(base, point_room))) {
    CallGuest(ctx, base, slots::CharacterAdjustRoot, {chr, chr + kMover, point});
  }
  return 1;
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(CharacterGoToPosition) {
  ctx.r3.u64 = go_to_position(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32 & 0xFF);
}

TB_GUEST_FUNCTION(CharacterRouteRefreshStep) {
  const uint32_t chr = ctx.r3.u32;
  if (Load8(base, chr + kMover) == kApproachMode) return;
  const uint32_t timer = Load16(base, chr + kReplanTimer);
  if (timer == 0) {
    // Armed, not counted: the first re-plan comes on a later run.
    const int32_t estimate = static_cast<int32_t>(CallGuest(ctx, base, slots::CharacterFramesToTarget, {chr}));
    const int32_t v = static_cast<int32_t>(kReplanBaseTicks + 2u * static_cast<uint32_t>(estimate));
    Store16(base, chr + kReplanTimer, v > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(v));
    return;
  }
  const uint32_t step = Load32(base, kFrameStep) & 0xFFFF;
  if (timer > step) {
    Store16(base, chr + kReplanTimer, static_cast<uint16_t>(timer - step));
  } else {
    replan(ctx, base, chr);
  }
}

TB_GUEST_FUNCTION(CharacterGoToStep) {
  const uint32_t chr = ctx.r3.u32;
  const uint32_t mover = chr + kMover;
  Store32(base, chr + kTickCounter, Load32(base, chr + kTickCounter) + 1);
  Store32(base, chr + kHandlerStamp, Load32(base, kGameTime));
  if (static_cast<int32_t>(Load32(base, chr + kMoveStamp)) < ticks(base) - kStaleMoveTicks) replan(ctx, base, chr);
  CallGuest(ctx, base, slots::CharacterRouteRefreshStep, {chr});

  GuestFrame frame(ctx, 32);
  const uint32_t point = frame.locals(), point_room = frame.locals() + 16;
  bool adjusted = false;
  if (Load8(base, mover) != kApproachMode &&
      static_cast<int32_t>(Load32(base, chr + kGiveUp)) + kApproachRetryTicks < ticks(base)) {
    next_point(ctx, base, chr, point, point_room);
    if (reachable(ctx, base, chr, point, Load32(base, point_room))) {
      adjusted = true;
      CallGuest(ctx, base, slots::CharacterAdjustRoot, {chr, mover, point});
    }
  }
  if (static_cast<int32_t>(Load32(base, kAiMovementGate)) >= kMovementGateLimit) {
    stop_to_idle(ctx, base, chr);
    return;
  }
  if (Load8(base, mover) == kApproachMode) {
    next_point(ctx, base, chr, point, point_room);
    const uint32_t room = Load32(base, point_room);
    if (adjusted || (!skips_straight_tests(base, chr) && reachable(ctx, base, chr, point, room))) {
      CallGuest(ctx, base, slots::CharacterAnimMoveSpeed, {chr});
      ctx.f1.f64 = FloatResult(ctx);
      CallGuest(ctx, base, slots::CharacterPathSegmentStep, {chr, mover, 0, point, room});
    } else {
      CallGuest(ctx, base, slots::CharacterSetGoToWaypoint, {chr});
      Store32(base, chr + kGiveUp, Load32(base, kGameTime));
    }
    return;
  }

  const uint32_t waypoint = slot_word(base, chr, Load8(base, chr + kRouteIndex));
  if (waypoint == 0) {
    if (passed_near(ctx, base, chr, chr + kRouteFinalTarget)) {
      stop_to_idle(ctx, base, chr);
      return;
    }
  } else if (passed_near(ctx, base, chr, waypoint_pad(base, waypoint))) {
    advance(ctx, base, chr);
  }

  // Short-cuts on two of the ten phases of the counter.
  const uint32_t phase = Load32(base, chr + kTickCounter) % 10;
  const uint32_t s = Load8(base, chr + kRouteIndex);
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

  const Goal goal = goal_of(base, chr, slot_word(base, chr, Load8(base, chr + kRouteIndex)));
  CallGuest(ctx, base, slots::CharacterMoveStep, {chr, goal.point, goal.room, mover});
}
