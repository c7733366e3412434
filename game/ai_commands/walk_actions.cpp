// The walking actions' starters and steps: patrols along a stage path
// (action 14), the go-to start at a pad, the walk to a point of action 13 and
// the end of a straight approach, where the character is put on the point.
#include <cmath>

#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "character_models/character_models.h"
#include "characters/action_calls.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "characters/frame_update.h"
#include "core_matrix/matrix.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"
#include "active_objects/proximity.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// The approach mode is compared with the byte at the start of a mover's route state, which
// CharacterPatrolStep reads directly at the mover's address.
constexpr uint8_t kActionMoveToPoint = 13, kActionPatrol = 14, kActionGoTo = 15, kApproachMode = 6;
// Addresses of the route state and the move's start handed to the steering calls.
constexpr uint32_t kPatrolMover = offsetof(CharacterRecord, patrol.route);
constexpr uint32_t kPreviousPosition = offsetof(CharacterRecord, previous_root);
constexpr uint8_t kSkipStraightTests = 0x02;  // flag byte +1 of the position record
constexpr uint32_t kGroundPending = 0x00000001;
constexpr uint32_t kSegmentEndMask = 31;

std::shared_ptr<spdlog::logger> log() { return rex::GetLogger("game"); }

int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kGameTime)); }
// Returns the guest address of the position record, not a position. The three coordinates start 12
// bytes into that record, which is why callers add 12.
uint32_t position_of(const uint8_t* base, uint32_t chr) { return View<CharacterRecord>(base, chr).position; }
// While this flag is set, CharacterStartPatrol skips its adjust_root call, and CharacterPatrolStep
// drops an approach that was not begun in the same step.
bool skips_straight_tests(const uint8_t* base, uint32_t chr) {
  return (Load8(base, position_of(base, chr) + 1) & kSkipStraightTests) != 0;
}

// The first word of a waypoint record is a pad number. Number 3 gives the address three pad
// records past the start of the pad section.
uint32_t waypoint_pad(const uint8_t* base, uint32_t waypoint) {
  return Load32(base, kSetupSections + 24) + kPadRecordSize * Load32(base, waypoint);
}
// The pad of entry `index` of a stage path's waypoint list.
uint32_t path_pad(const uint8_t* base, uint32_t path, int32_t index) {
  // The path's first word points to a list of 4-byte waypoint numbers, so index 2 reads the word
  // at list + 8. The index isn't checked against the list's end here.
  const uint32_t number = Load32(base, Load32(base, path) + 4 * static_cast<uint32_t>(index));
  return waypoint_pad(base, Load32(base, kSetupSections) + kWaypointRecordSize * number);
}

// The patrol index moved by `steps` along the direction word at `direction`.
int32_t patrol_step(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t direction, int32_t steps) {
  // The index isn't an argument, so the callee takes it from the character's record. The direction
  // goes in by address and can be rewritten, so the callers that really advance pass the record's
  // own word.
  return static_cast<int32_t>(
      static_cast<uint32_t>(slots::RouteStepIndex.Call(ctx, base, chr, direction, static_cast<int32_t>(steps))));
}
// The current patrol index, the direction word left as it is.
int32_t patrol_index(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  GuestFrame frame(ctx, 16);
  // The callee gets a scratch copy of the direction, so a turn at the path's end lands in the
  // frame and not in the record.
  Store32(base, frame.locals(), c.patrol.direction);
  return patrol_step(ctx, base, chr, frame.locals(), 0);
}

bool rooms_open(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point, uint32_t room) {
  return slots::CharacterRoomsOnLineOpen.Call(ctx, base, chr, point, room) != 0;
}
// The mover's mode can differ after this call, so CharacterPatrolStep reads the mode byte again
// instead of relying on an earlier test.
void adjust_root(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t mover, uint32_t point) {
  slots::CharacterAdjustRoot.Call(ctx, base, chr, mover, point);
}
// Tests the stretch between the previous and the current root position, not just the current
// point, so a long step that jumps over the point still counts as an arrival.
bool passed_near(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point, float radius) {
  return slots::SegmentPassesNearPointXZ.Call(ctx, base, chr + kPreviousPosition, position_of(base, chr) + 12, point,
                                              radius) != 0;
}
// The 0 fills a parameter that CharacterPathSegmentStep ignores. The factor scales how much
// distance the step adds.
void approach(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t mover, uint32_t point, uint32_t room,
              float factor) {
  slots::CharacterPathSegmentStep.Call(ctx, base, chr, mover, 0u, point, room, factor);
}
void stop_to_idle(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  slots::CharacterReturnToStand.Call(ctx, base, chr);
  // Written after the call, so nothing the return to stand puts into the stand fields can replace
  // it.
  c.stand.look_around = 1;
}

}  // namespace
}  // namespace tb

// Returns 1 when the patrol was started and 0 when it was refused. The null path and busy
// character tests belong here, because CharacterStartPatrol reads the path at once and makes
// neither test.
TB_GUEST_SIGNED_FUNCTION(AiStartPatrol, uint32_t chr, uint32_t path) {
  if (path == 0 || !CharacterFreeForAction(base, chr)) {
    return 0;
  }
  slots::CharacterStartPatrol.Call(ctx, base, chr, path);
  return 1;
}

// Picks the starting waypoint, resets the patrol state, starts the walk, and then tries to go
// straight for the first pad. The caller must pass a valid path and a character that may change
// its action.
TB_GUEST_SIGNED_FUNCTION(CharacterStartPatrol, uint32_t chr, uint32_t path) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = position_of(base, chr);
  auto& p = View<PositionRecord>(base, pos);
  const uint32_t triangle = p.triangle;
  const float x = p.x, z = p.z;
  // This is compared with dx² + dz², so it is a squared distance: a value of 100 would mean 10
  // units.
  const float range = F(base, kConst36E8);
  // The first waypoint on the character's own triangle and near it.
  int32_t start = -1;
  const uint32_t list = Load32(base, path);
  // A negative entry ends the list. The first waypoint that qualifies is taken, even if a later
  // one is nearer.
  for (int32_t k = 0; static_cast<int32_t>(Load32(base, list + 4 * static_cast<uint32_t>(k))) >= 0; ++k) {
    const uint32_t pad = path_pad(base, path, k);
    const uint32_t pad_triangle = View<StagePad>(base, pad).floor.get();
    const auto& at = View<StagePad>(base, pad);
    const float dx = at.position[0] - x, dz = at.position[2] - z;
    // The pad's triangle must be non-zero, or a character whose triangle is 0 would match pads
    // that have no floor. Height plays no part in the distance.
    if (pad_triangle != 0 && pad_triangle == triangle && dx * dx + dz * dz < range) {
      start = k;
      break;
    }
  }
  if (start < 0) {
    start = 0;
    log()->debug("Patrol: character {} is near none of its path's waypoints; it starts at the first",
                 View<CharacterRecord>(base, chr).id.get() + 1);
  }
  for (uint32_t hand = 0; hand < 2; ++hand) {
    if (const uint32_t object = HeldItem(ctx, base, chr, hand); object != 0) {
      slots::ObjectModelKindCheck.Call(ctx, base, object, 0u);
    }
  }
  const float zero = F(base, kConstA80);
  // Path, index and direction have to be in the record before patrol_index is called below, since
  // RouteStepIndex works from the record.
  c.patrol.path = path;
  c.patrol.index = static_cast<uint32_t>(start);
  c.aim_target[1] = zero;
  c.aim_blend = 10;
  c.aim_target[0] = zero;
  c.patrol.direction = 1;
  c.aim_target[2] = zero;
  c.aim_target[3] = zero;
  c.action = static_cast<int8_t>(kActionPatrol);
  c.patrol.turn_rate = zero;
  c.patrol.route.steer_set = 0;
  // Read as signed this is -1, so the retry test in CharacterPatrolStep, give_up +
  // kApproachRetryTicks < now, behaves as if an approach was given up just before tick 0.
  c.patrol.give_up = 0xFFFFFFFF;
  // The door check runs on every tenth count: the start spreads characters over the phases.
  c.patrol.route.counter = RandomWord32(ctx, base) % 100;
  const uint32_t target = path_pad(base, path, patrol_index(ctx, base, chr));
  // Mode 0 differs from kApproachMode, so the patrol begins with ordinary steering unless
  // adjust_root below changes it.
  c.patrol.route.mode = 0;
  c.patrol.route.attempts = 0;
  c.patrol.route.detour_set = 0;
  // The route keeps its own copy of the pad's position as the point to steer to.
  for (uint32_t k = 0; k < 3; ++k) c.patrol.route.point[k] = LoadF32(base, target + 4 * k);
  c.ai_delay = 0;
  slots::CharacterStartPatrolWalk.Call(ctx, base, chr);
  // The pad is worked out again because the walk's start was handed the whole character record and
  // may have changed it.
  const uint32_t pad = path_pad(base, path, patrol_index(ctx, base, chr));
  // The flag is tested first, so the line test over the rooms isn't made for a character that
  // skips straight approaches.
  if (!skips_straight_tests(base, chr) && rooms_open(ctx, base, chr, pad, View<StagePad>(base, pad).floor.get())) {
    adjust_root(ctx, base, chr, chr + kPatrolMover, pad);
  }
}

namespace tb {
namespace {

// Returns 1 only if CharacterGoToPosition accepted the target. A negative request, a busy
// character, a closed movement gate, an unknown pad, a pad without a floor triangle or an
// unreachable front point gives 0.
uint32_t start_go_to_pad(PPCContext& ctx, uint8_t* base, uint32_t chr, int32_t requested, uint32_t gait) {
  auto& c = View<CharacterRecord>(base, chr);
  if (requested < 0 || !CharacterFreeForAction(base, chr)) return 0;
  // This gate is one global word, so at the limit it refuses go-to starts from this routine for
  // any character.
  if (static_cast<int32_t>(Load32(base, kAiMovementGate)) >= kMovementGateLimit) return 0;
  const int32_t number = static_cast<int32_t>(
      slots::AiPadNumber.Call(ctx, base, chr, static_cast<uint32_t>(requested)));
  const uint32_t pad = PadAddress(base, number);
  auto& pad_rec = View<StagePad>(base, pad);
  if (pad == 0) return 0;
  const uint32_t triangle = pad_rec.floor;
  if (triangle == 0) return 0;
  uint32_t started = 0;
  // The y part of the pad's direction decides the target. Below the threshold the character is
  // sent in front of the pad; a pad that points more steeply upward is itself the target.
  if (pad_rec.front[1] < F(base, kImageHalf)) {
    // A point in front of the pad, one scaled body radius along its direction.
    const float r = c.radius, scale = F(base, kConst3254);
    GuestFrame frame(ctx, 32);
    const uint32_t target = frame.locals(), word = frame.locals() + 16;
    for (uint32_t k = 0; k < 12; k += 4) {
      const float along = LoadF32(base, pad + 12 + k) * r;
      // With the pad at x = 100, direction x = 1, radius 30 and a scale of 1.5, the target's x is
      // 145. The scaling and the addition are rounded once together, so splitting the fma can
      // change the last bits.
      StoreF32(base, target + k, std::fma(along, scale, LoadF32(base, pad + k)));
    }
    // The floor walk gets this word by address, starting from the pad's triangle. It is read back
    // below as the triangle of the target point, so the walk has to come first.
    Store32(base, word, triangle);
    const auto& t = View<Vec3>(base, target);
    if (slots::CollisionWalkTilesPlain.Call(ctx, base, word, static_cast<float>(pad_rec.position[0]),
                                            static_cast<float>(pad_rec.position[2]), static_cast<float>(t.x), static_cast<float>(t.z)) == 0) {
      log()->debug("Go-to: the point in front of pad {} cannot be reached over the floor", number);
      return 0;
    }
    started = slots::CharacterGoToPosition.Call(ctx, base, chr, target, Load32(base, word), gait);
  } else {
    started = slots::CharacterGoToPosition.Call(ctx, base, chr, pad, triangle, gait);
  }
  return started != 0 ? 1 : 0;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(AiStartGoToPad, uint32_t arg1, int32_t arg2, uint32_t arg3) {
  return start_go_to_pad(ctx, base, arg1, arg2, arg3);
}

// Advances a straight segment by distance alone and leaves the root where it is until the length
// is used up. Then the character is put exactly on the end point and the next leg is prepared, or,
// if the end is occupied, the route is planned again.
TB_GUEST_SIGNED_FUNCTION(CharacterPathSegmentStep, uint32_t chr, uint32_t mover, uint32_t, uint32_t end,
                         uint32_t end_triangle, double float1) {
  auto& m = View<RouteMoveState>(base, mover);
  auto& c = View<CharacterRecord>(base, chr);
  const float factor = static_cast<float>(float1);
  // CharacterMoveToPointStep reads both this result and the time stamp: a result of 1 or an old
  // stamp makes it stop.
  c.move_result = 0;
  c.stamp204 = Load32(base, kGameTime);
  const uint32_t model = Model(base, chr);
  // The speed comes back in the floating-point result register, so FloatResult must be read before
  // another call can overwrite it.
  slots::AnimSpeedMagnitude.Call(ctx, base, model);
  const float step = LoadF32(base, kFrameStepFloat) * FloatResult(ctx);
  // With a frame step of 1, a speed of 0.5 and a factor of 2, a walked distance of 9 becomes 10.
  const float walked = std::fma(step, factor, m.walked);
  m.walked = walked;
  if (walked < m.length) return;

  // The character's own collision is switched off so that the tests at the end point don't hit the
  // character itself. Both branches below must reach the call at the bottom that switches it on
  // again, so don't return early from here on.
  slots::CharacterSetCollidable.Call(ctx, base, chr, 0u);
  GuestFrame frame(ctx, 32);
  const uint32_t word = frame.locals(), point = frame.locals() + 16;
  // The disc test takes the triangle by address, and the value left in this word is what the
  // object test and the position record use afterwards.
  Store32(base, word, end_triangle);
  const auto& e = View<Vec3>(base, end);
  // A negative result means that the disc of the character's radius fits at the end point.
  const bool clear = static_cast<int32_t>(slots::CollisionDiscTest.Call(ctx, base, word, static_cast<float>(e.x),
                                                                        static_cast<float>(e.z), static_cast<float>(c.radius),
                                                                          F(base, kConstA80), F(base, kConstAD8),
                                                                          kSegmentEndMask)) < 0;
  // Kept in a local, so a call below that changes the character's action cannot change which
  // branch is taken.
  const uint8_t action = static_cast<uint8_t>(c.action);
  if (clear && slots::RoomObjectsClear.Call(ctx, base, end, Load32(base, word)) != 0) {
    const uint32_t pos = position_of(base, chr);
    auto& p = View<PositionRecord>(base, pos);
    // Triangle and coordinates are replaced together, before the model and the ground placement
    // use them; otherwise the new point would be paired with the old floor.
    p.triangle = Load32(base, word);
    for (uint32_t k = 0; k < 12; k += 4) Store32(base, pos + 12 + k, Load32(base, end + k));
    c.flags20 |= kGroundPending;
    slots::ModelSetRootPosition.Call(ctx, base, model, pos + 12);
    slots::CharacterGroundPlacement.Call(ctx, base, model, pos + 12, pos + 12, chr + 172);
    slots::PositionRefreshAfterMove.Call(ctx, base, chr);
    if (action == kActionPatrol) {
      // The index moves first, because the new route target and the pad fetched after it depend on
      // it.
      c.patrol.index = static_cast<uint32_t>(patrol_step(ctx, base, chr, chr + 52, 1));
      slots::CharacterSetRouteTarget.Call(ctx, base, chr);
      const uint32_t pad = slots::CharacterRoutePad.Call(ctx, base, chr);
      adjust_root(ctx, base, chr, mover, pad);
    } else if (action == kActionGoTo) {
      const uint32_t slot = c.go_to.route_index;
      // A zero entry marks the end of the route, so the point just reached was the destination and
      // not a waypoint.
      if (c.go_to.route[slot] == 0) {
        // In slot 0 there is no earlier waypoint to take a direction from, so the character keeps
        // its angle.
        if (slot != 0) {
          // Face along the last leg: from the waypoint before the end to here.
          const uint32_t q = waypoint_pad(base, c.go_to.route[slot - 1]);
          auto& q_rec = View<StagePad>(base, q);
          slots::AngleOfVector2.Call(ctx, base, p.x - q_rec.position[0], p.z - q_rec.position[2]);
          slots::ModelSetRootAngle.Call(ctx, base, model, FloatResult(ctx));
        }
        slots::CharacterReturnToStand.Call(ctx, base, chr);
        c.stand.look_around = 1;
      } else {
        slots::CharacterNextGoToWaypoint.Call(ctx, base, chr);
        // Fills both frame locals with the next target; only the point is passed on to
        // adjust_root.
        slots::CharacterWaypointTarget.Call(ctx, base, chr, point, word);
        adjust_root(ctx, base, chr, mover, point);
      }
    }
  } else {
    // Blocked: the segment counts as walked and the mover re-plans from its target.
    m.walked = m.length;
    if (action == kActionPatrol) {
      // The stamp keeps CharacterPatrolStep from trying another straight approach until
      // kApproachRetryTicks have passed.
      c.patrol.give_up = Load32(base, kGameTime);
      slots::CharacterSetRouteTarget.Call(ctx, base, chr);
    } else {
      c.blocked_stamp = Load32(base, kGameTime);
      slots::CharacterSetGoToWaypoint.Call(ctx, base, chr);
    }
  }
  slots::CharacterSetCollidable.Call(ctx, base, chr, 1u);
}

// Runs a patrol in one of two ways: a straight approach measured by CharacterPathSegmentStep, or
// ordinary steering with an arrival test. Each call may first switch from steering to the approach
// when the way to the pad is open.
TB_GUEST_SIGNED_FUNCTION(CharacterPatrolStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t path = c.patrol.path;
  uint32_t pad = path_pad(base, path, patrol_index(ctx, base, chr));
  c.patrol.route.counter = c.patrol.route.counter + 1;
  c.stamp200 = Load32(base, kGameTime);
  const uint32_t mover = chr + kPatrolMover;
  bool adjusted = false;
  // If the wait were 60 ticks, an approach given up at tick 600 could be tried again from tick
  // 661. The cheap tests stand before the room test.
  if (Load8(base, mover) != kApproachMode &&
      static_cast<int32_t>(c.patrol.give_up) + kApproachRetryTicks < ticks(base) &&
      rooms_open(ctx, base, chr, pad, View<StagePad>(base, pad).floor.get())) {
    adjusted = true;
    adjust_root(ctx, base, chr, mover, pad);
  }
  // The mode is read again because adjust_root may just have changed it; the approach then starts
  // in this same step.
  if (Load8(base, mover) == kApproachMode) {
    // After an adjustment the rooms were found open a moment ago, so the tests aren't repeated.
    if (adjusted || (!skips_straight_tests(base, chr) && rooms_open(ctx, base, chr, pad, View<StagePad>(base, pad).floor.get()))) {
      approach(ctx, base, chr, mover, pad, View<StagePad>(base, pad).floor.get(), LoadF32(base, kWalkCycleTravel));
    } else {
      // The way is no longer open, so the approach is given up and the route gets its target
      // again.
      c.patrol.give_up = Load32(base, kGameTime);
      slots::CharacterSetRouteTarget.Call(ctx, base, chr);
    }
    // During an approach the segment step decides on arrival itself, so the near-point test below
    // must not run as well.
    return;
  }
  if (passed_near(ctx, base, chr, pad, F(base, kArrivalRadius))) {
    c.patrol.index = static_cast<uint32_t>(patrol_step(ctx, base, chr, chr + 52, 1));
    slots::CharacterSetRouteTarget.Call(ctx, base, chr);
    // The move step below needs the new waypoint's pad; the old address would send the character
    // back to the point just passed.
    pad = slots::CharacterRoutePad.Call(ctx, base, chr);
  }
  slots::CharacterMoveStep.Call(ctx, base, chr, pad, View<StagePad>(base, pad).floor.get(), mover);
}

// Steers to the point until it is reached, the move reports a result of 1, or the segment stamp
// grows old, and then eases the walk into a stand.
TB_GUEST_SIGNED_FUNCTION(CharacterMoveToPointStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  const int32_t now = ticks(base);
  c.stamp200 = static_cast<uint32_t>(now);
  // An old stamp204 means that the move has not been advanced for more than kStaleMoveTicks.
  const bool stale = static_cast<int32_t>(c.stamp204) < now - kStaleMoveTicks;
  const float reach = c.move_to_point.reach;
  const bool stop = c.move_result == 1 || stale || passed_near(ctx, base, chr, chr + 44, reach);
  if (stop) {
    // Play the walk cycle on to the nearer of its two stopping frames.
    float current = CurrentFrame(ctx, base, model);
    const uint32_t animation = slots::AnimCurrentAnimation.Call(ctx, base, model);
    const float frames = static_cast<float>(View<AnimationHead>(base, animation).frame_count.get());
    // A negative frame is brought into the cycle by adding its length, so that it can be compared
    // with the stopping frame.
    if (current < F(base, kConstA80)) current += frames;
    UnplacedDataMissing(base, kStopFraction, 8, "kStopFraction, kPlayOnTicks",
                        "a guard's walk stops on the cycle's first frame at once");
    float first = frames * F(base, kStopFraction);
    if (first < F(base, kConstA80)) first += frames;
    // With 30 frames and a first stop at 12, frame 20 plays on to 30 and frame 5 to 12, so the
    // animation always runs forward to its stop.
    slots::AnimRampSpeedToFrame.Call(ctx, base, model, current > first ? frames : first, F(base, kPlayOnTicks));
    stop_to_idle(ctx, base, chr);
    return;
  }
  slots::CharacterTurnToPoint.Call(ctx, base, chr, chr + 44, 1, chr + 64);
  const int32_t left = static_cast<int32_t>(c.move_to_point.ticks_left);
  if (left > 0) {
    // The countdown may pass below zero. The next step then finds no time left and starts to widen
    // the reach.
    c.move_to_point.ticks_left = static_cast<uint32_t>(left - static_cast<int32_t>(Load32(base, kFrameStep)));
    return;
  }
  // Past the expected walking time the reach grows by the walk cycle's travel.
  slots::AnimSpeedMagnitude.Call(ctx, base, model);
  const float speed = FloatResult(ctx);
  const bool armed = slots::AnimCurrentAnimation.Call(ctx, base, model) == kSideWalkArmedAnim;
  const float travel = LoadF32(base, kWalkCycleTravel + 4 * (armed ? 4 : 1));
  // A reach of 10 with a frame step of 1, a speed of 0.5 and a travel of 4 becomes 12. The growth
  // repeats on later steps, so a character that circles its point finally counts as having
  // arrived.
  c.move_to_point.reach = c.move_to_point.reach + LoadF32(base, kFrameStepFloat) * speed * travel;
}
