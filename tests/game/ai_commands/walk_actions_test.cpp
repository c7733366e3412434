// Patrols along stage paths, the go-to start at a pad, the end of a straight
// approach and the walk to a point.
#include <cmath>

#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "game/ai_commands/walk_bench.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/character_slots.h"
#include "characters/frame_update.h"

namespace {

using namespace tb;
using namespace tb::test;

// Four waypoints ten units apart on the line z = 5, joined once as an open route and once as a
// loop. The walk animation and the random draws are doubled. The approach and go-to fixtures below
// build on this one.
class PatrolTest : public WalkBench {
 protected:
  void SetUp() override {
    WalkBench::SetUp();
    for (float x : {5.0f, 15.0f, 25.0f, 35.0f}) points_.push_back(stage_.WaypointAt(x, 5));
    line_ = stage_.Route(1, points_, false);
    loop_ = stage_.Route(2, points_, true);
    // The layout has to be complete before Build; tests that add walls, doors or pads later call
    // Build again.
    Build();
    walk_ = &Double(slots::CharacterStartPatrolWalk);
    // Draws run 37, 74, 111 and so on: predictable, different each time and soon past 100, so a
    // start counter that must stay below 100 is tested with draws that exceed it.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = draws_++ * 37; });
  }
  uint32_t Pad(int32_t i) { return stage_.PadAddress(i); }
  uint32_t Start(int32_t route) { return Call(slots::AiStartPatrol, {kChr, stage_.RouteAddress(route)}).u32(); }

  std::vector<int32_t> points_;
  int32_t line_ = 0, loop_ = 0;
  uint32_t draws_ = 1;
  CallRecorder* walk_ = nullptr;
};

TEST_F(PatrolTest, StartTakesTheFirstNearWaypointOnTheCharactersOwnTriangle) {
  struct Case {
    float x, z;
    int32_t start;
    // From (11, 5) the squares are 36 to waypoint 0 and 16 to waypoint 1, both under 40, so the
    // triangle decides. From (14, 5) waypoint 0 is 81 away and out of range.
    float range = 40.0f;  // squared distance
  };
  // (14, 5): waypoint 1 on the same cell; (11, 5): waypoints 0 and 1 both
  // within range but only 1 shares the cell; (40, 35): none near. At (14, 5)
  // waypoint 1 is one away: a range of exactly 1 leaves it out.
  for (const Case& c : {Case{14, 5, 1}, Case{11, 5, 1}, Case{6, 4, 0}, Case{40, 35, 0}, Case{14, 5, 0, 1.0f},
                        Case{14, 5, 1, 1.01f}}) {
    WriteF32(kConst36E8, c.range);
    Place(c.x, c.z);
    // The previous case left the patrol action 14 behind; resetting it makes the check after Start
    // prove that this start set it.
    Chr().action = 1;
    ASSERT_EQ(Start(line_), 1u);
    EXPECT_EQ(Chr().action, 14);
    // Index 0 is also the fallback when no waypoint qualifies, which is what the (40, 35) case and
    // the range of exactly 1 end up with.
    EXPECT_EQ(ReadU32(kChr + 48), static_cast<uint32_t>(c.start)) << c.x;
    EXPECT_EQ(ReadVec(kChr + 60), ReadVec(Pad(c.start))) << "the first target is the start waypoint";
    EXPECT_EQ(ReadU32(kChr + 52), 1u);
    // +120 receives the game time when a straight approach is given up, so a fresh patrol begins
    // with -1 in place of a time.
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 120)), -1);
    // The patrol's step counter starts from a random draw reduced below 100.
    EXPECT_LT(ReadU32(kChr + 96), 100u);
  }
  EXPECT_EQ(walk_->count(), 6u);
}

TEST_F(PatrolTest, TwoWaypointsInRangeOnOneTriangleTakeTheFirstInListOrder) {
  // A fresh stage is needed so that the fixture's own waypoints do not take part.
  stage_ = RouteStage(8, 4, 10.0f);
  const int32_t a = stage_.WaypointAt(8, 5), b = stage_.WaypointAt(3, 5);
  const int32_t route = stage_.Route(3, {a, b}, false);
  Build();
  WriteF32(kConst36E8, 100.0f);
  // The squares are 16 to a and 1 to b, both under 100 and in the same cell. Index 0 winning shows
  // that the search stops at the first match and does not look for the nearest.
  Place(4, 5);  // nearer to b
  ASSERT_EQ(Start(route), 1u);
  EXPECT_EQ(ReadU32(kChr + 48), 0u);
}

TEST_F(PatrolTest, StarterRefusesWithoutARouteAndWhileDownOrFlinching) {
  Place(5, 5);
  EXPECT_EQ(Call(slots::AiStartPatrol, {kChr, 0}).u32(), 0u);
  // 6 has to stay last: the lines after the loop rely on that action still being set when the flag
  // is raised.
  for (int8_t action : {4, 5, 7, 6}) {
    Chr().action = action;
    EXPECT_EQ(Start(line_), 0u) << int(action);
    EXPECT_EQ(Chr().action, action);
  }
  // The flag lifts the refusal for action 6, which is still in place from the loop's last pass.
  Chr().flags20 = kMayLeaveFlinch;
  EXPECT_EQ(Start(line_), 1u);
  EXPECT_EQ(Chr().action, 14);
}

TEST_F(PatrolTest, StartHeadsStraightForTheWaypointWhenTheRoomsAreOpen) {
  Place(6, 6);
  // Makes the doubled room test report a clear way, which lets the start choose the direct
  // approach over the route walk.
  rooms_open_ = 1;
  Start(line_);
  ASSERT_EQ(adjust_->count(), 1u);
  EXPECT_EQ(adjust_->last().r[1], kChr + 56u);
  EXPECT_EQ(adjust_->last().r[2], Pad(0));
  EXPECT_EQ(open_->last().r[2], ReadU32(Pad(0) + 40)) << "the pad's triangle";
  // This bit switches the straight test off even though the rooms are open, so the adjust count
  // must not grow.
  WriteU8(kPos + 1, 0x02);  // no straight tests for this character
  Start(line_);
  EXPECT_EQ(adjust_->count(), 1u);

  // The approach itself: mode 6, nothing walked yet, the distance to cover.
  rex::ClearDouble(slots::CharacterAdjustRoot);
  Double(slots::ModelSetRootAngle);
  WriteU8(kPos + 1, 0);
  Start(line_);
  // Byte +56 is the mover's mode. +112 and +116 hold the distance walked and the length of the
  // segment, which the segment step later compares.
  EXPECT_EQ(ReadU8(kChr + 56), 6u);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 112), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 116), std::sqrt(2.0f)) << "from (6, 6) to (5, 5)";
}

// Arrives at each target in turn and notes the index the patrol moves to.
TEST_F(PatrolTest, PatrolsWalkBackAndForthOrRoundInOrder) {
  struct Case {
    int32_t route;
    std::vector<uint32_t> order;
  };
  // The open route turns at its ends without visiting an end twice (2, 3, 2), while the loop wraps
  // from 3 to 0.
  for (const Case& c : {Case{line_, {1, 2, 3, 2, 1, 0, 1, 2, 3}}, Case{loop_, {1, 2, 3, 0, 1, 2, 3, 0, 1}}}) {
    Place(5, 5);
    Chr().action = 1;
    Start(c.route);
    std::vector<uint32_t> seen;
    for (size_t step = 0; step < c.order.size(); ++step) {
      // The index has to be read before the step, since the step replaces it with the next target.
      ArriveAt(Pad(static_cast<int32_t>(ReadU32(kChr + 48))));
      Call(slots::CharacterPatrolStep, {kChr});
      seen.push_back(ReadU32(kChr + 48));
      EXPECT_EQ(move_->last().r[1], Pad(static_cast<int32_t>(seen.back()))) << "steers for the new waypoint";
      EXPECT_EQ(move_->last().r[3], kChr + 56u);
      // The stored target point must follow the index; if only one of them changed, the character
      // would steer for the old waypoint.
      EXPECT_EQ(ReadVec(kChr + 60), ReadVec(Pad(static_cast<int32_t>(seen.back()))));
    }
    EXPECT_EQ(seen, c.order);
  }
}

TEST_F(PatrolTest, StepCountsAndWalksOnWithoutArriving) {
  Place(5, 5);
  Start(line_);
  const uint32_t count = ReadU32(kChr + 96);
  Place(25, 5);  // walked from (24, 5), far from waypoint 0
  WriteF32(kChr + 188, 24.0f);
  WriteF32(kChr + 196, 5.0f);
  Call(slots::CharacterPatrolStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 48), 0u);
  // Each step adds one to this counter, which the door test below depends on.
  EXPECT_EQ(ReadU32(kChr + 96), count + 1);
  // +200 is stamped with the current game time on the step.
  EXPECT_EQ(ReadU32(kChr + 200), static_cast<uint32_t>(kNow));
  EXPECT_EQ(move_->last().r[1], Pad(0));
}

TEST_F(PatrolTest, StraightApproachRunsWhileReachableAndIsGivenUpOtherwise) {
  Place(6, 6);
  Start(line_);
  auto& segment = Double(slots::CharacterPathSegmentStep);
  // The mode is set by hand because the doubled adjust routine never writes it.
  WriteU8(kChr + 56, 6);
  rooms_open_ = 1;
  Call(slots::CharacterPatrolStep, {kChr});
  ASSERT_EQ(segment.count(), 1u);
  EXPECT_EQ(segment.last().r[1], kChr + 56u);
  EXPECT_EQ(segment.last().r[3], Pad(0));
  EXPECT_EQ(segment.last().r[4], ReadU32(Pad(0) + 40));
  EXPECT_FLOAT_EQ(static_cast<float>(segment.last().f[0]), 0.5f) << "travel of walk-cycle entry 0";
  // The two ways of moving exclude each other: a step that advances the straight approach does not
  // also steer along the route.
  EXPECT_EQ(move_->count(), 0u);

  // Closing the rooms in the middle of an approach makes the step drop it, store the time at +120
  // and set the mode back to 0.
  rooms_open_ = 0;
  Call(slots::CharacterPatrolStep, {kChr});
  EXPECT_EQ(segment.count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 120), static_cast<uint32_t>(kNow));
  EXPECT_EQ(ReadU8(kChr + 56), 0u) << "back to walking toward the patrol pad";

  // Given up just now: no new approach for 180 ticks.
  rooms_open_ = 1;
  // The rooms are open again, yet no time has passed since the stamp, so the segment step must not
  // be called.
  Call(slots::CharacterPatrolStep, {kChr});
  EXPECT_EQ(segment.count(), 1u);
  WriteU32(kGameTime, kNow + 181);
  Call(slots::CharacterPatrolStep, {kChr});
  EXPECT_EQ(segment.count(), 2u);
}

TEST_F(PatrolTest, ApproachEndThroughThePatrolStepPutsTheCharacterOnTheWaypoint) {
  Place(6, 6);
  // The segment step itself is left real here; only the routines that place the model are doubled.
  Start(line_);
  Double(slots::ModelSetRootPosition);
  Double(slots::CharacterGroundPlacement);
  Double(slots::PositionRefreshAfterMove);
  // A result of 1 means that nothing stands on the end point. With 0 the character would not be
  // put there.
  Double(slots::RoomObjectsClear, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  WriteU8(kChr + 56, 6);
  WriteF32(kChr + 112, 1.0f);  // walked
  // The end comes at 1.0 + 1.5 = 2.5, beyond the length of 1.5.
  WriteF32(kChr + 116, 1.5f);  // of the segment: 2 x 1.5 x 0.5 more ends it
  rooms_open_ = 1;
  Call(slots::CharacterPatrolStep, {kChr});
  EXPECT_EQ(ReadVec(kPos + 12), ReadVec(Pad(0)));
  EXPECT_EQ(ReadU32(kChr + 48), 1u);
  EXPECT_EQ(ReadVec(kChr + 60), ReadVec(Pad(1))) << "the next waypoint is the mover's point";
  // The next leg is offered as a straight approach within the same step, so the character does not
  // lose a frame at the waypoint.
  EXPECT_EQ(adjust_->last().r[2], Pad(1));
}

// The patrol's counter drives the steering's door check: with the real
// steering a door on the way opens on the run that brings the counter to 10.
TEST_F(PatrolTest, PatrolOpensADoorOnTheWayOnTheTenthCount) {
  stage_ = RouteStage(8, 4, 10.0f);
  // On the fresh stage the waypoints are numbered in the order they are made, which is why the
  // route can name them 0 to 3.
  for (float x : {5.0f, 15.0f, 25.0f, 35.0f}) stage_.WaypointAt(x, 5);
  const int32_t route = stage_.Route(1, {0, 1, 2, 3}, false);
  // The door stands at x = 20, between waypoint 1 at x = 15 and waypoint 2 at x = 25.
  const int32_t door = stage_.Door(20, 0, 20, 10);
  Build();
  // The fixture normally doubles the steering; it has to run for real here, since opening the door
  // is its work.
  rex::ClearDouble(slots::CharacterMoveStep);
  WriteF32(0x82004564, 100.0f);  // squared door distance
  WriteF32(0x820019BC, 6.2831853f);
  WriteF32(0x820036D0, 3.1415927f);
  for (rex::GuestFunctionSlot* slot : SlotList{&slots::CharacterTurnToPoint, &slots::AnimRampSpeed, &slots::CharacterAnimForAction,
                     &slots::CharacterRandomAnim}) {
    Double(*slot);
  }
  // The extents are returned through three guest pointers in r4, r5 and r6, so the double has to
  // store them in guest memory.
  Double(slots::CharacterExtentForPosition, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 1.0f);
    StoreF32(b, c.r5.u32, 5.0f);
    StoreF32(b, c.r6.u32, 0.0f);
  });
  Place(14, 5);
  ASSERT_EQ(Start(route), 1u);
  WriteU32(kChr + 48, 2);  // heading past the door for waypoint 2
  // Changing the index by hand leaves the old target point in the mover; this call brings the two
  // back in line.
  Call(slots::CharacterSetRouteTarget, {kChr});
  // Three units short of the door, a square of 9 against the limit of 100, so distance cannot be
  // what keeps the door shut.
  Place(17, 5);
  WriteF32(kChr + 188, 17.0f);
  WriteF32(kChr + 196, 5.0f);
  // Starting at 3, the six steps in the loop take the counter through 4 to 9 and the step after it
  // reaches 10.
  WriteU32(kChr + 96, 3);
  for (int run = 4; run < 10; ++run) {
    Call(slots::CharacterPatrolStep, {kChr});
    ASSERT_FALSE(stage_.DoorOpen(door)) << run;
  }
  Call(slots::CharacterPatrolStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 96), 10u);
  EXPECT_TRUE(stage_.DoorOpen(door));
}

// --- the end of a straight approach ---

class SegmentStepTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    Place(6, 6);
    Start(line_);
    // Doubling these only after Start means that their counts cover the segment steps alone.
    place_ = &Double(slots::ModelSetRootPosition);
    ground_ = &Double(slots::CharacterGroundPlacement);
    refresh_ = &Double(slots::PositionRefreshAfterMove);
    // Reads the member at call time, so a test can block or free the end point between steps.
    Double(slots::RoomObjectsClear, [this](PPCContext& c, uint8_t*) { c.r3.u64 = spot_free_; });
    route_target_ = &Double(slots::CharacterSetRouteTarget);
    go_to_target_ = &Double(slots::CharacterSetGoToWaypoint);
    // Walked distance and length, the same words that other tests address as +112 and +116 from
    // the character.
    WriteF32(kMover + 56, 0.0f);
    WriteF32(kMover + 60, 7.0f);
  }
  // The end pad serves as both the target point and, through its word at +40, the source of the
  // target triangle, so the two always agree.
  void Step(uint32_t end, float factor = 1.0f) {
    Call(slots::CharacterPathSegmentStep, {kChr, kMover, 0, end, ReadU32(end + 40)}, {factor});
  }
  static constexpr uint32_t kMover = kChr + 56;
  uint32_t spot_free_ = 1;
  CallRecorder *place_ = nullptr, *ground_ = nullptr, *refresh_ = nullptr;
  CallRecorder *route_target_ = nullptr, *go_to_target_ = nullptr;
};

TEST_F(SegmentStepTest, DistanceGrowsByTheFrameStepSpeedAndFactorUntilTheLength) {
  // Set to a nonzero value so that the step can be seen clearing it.
  WriteU8(kChr + 9, 2);
  Step(Pad(1), 1.0f);  // 2 x 1.5 x 1
  EXPECT_FLOAT_EQ(ReadF32(kMover + 56), 3.0f);
  EXPECT_EQ(ReadU8(kChr + 9), 0u);
  EXPECT_EQ(ReadU32(kChr + 204), static_cast<uint32_t>(kNow));
  for (int i = 0; i < 5; ++i) Step(Pad(1), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(kMover + 56), 3.0f) << "a zero factor never ends the segment";
  EXPECT_EQ(place_->count(), 0u);
  Step(Pad(1), 1.0f);
  EXPECT_EQ(place_->count(), 0u) << "6 < 7 still walking";
  EXPECT_FLOAT_EQ(ReadF32(kMover + 56), 6.0f);
  // 6 + 3 = 9 passes the length of 7, so this is the first step that places the character.
  Step(Pad(1), 1.0f);
  EXPECT_EQ(place_->count(), 1u);
}

TEST_F(SegmentStepTest, PatrolSegmentEndPutsTheCharacterOnThePointAndHeadsOn) {
  // 6.5 + 3 = 9.5 passes 7, so a single step is enough to end the segment.
  WriteF32(kMover + 56, 6.5f);
  Step(Pad(0));
  EXPECT_EQ(ReadVec(kPos + 12), ReadVec(Pad(0)));
  // The triangle must change along with the position; otherwise the character would stand on one
  // cell and be recorded on another.
  EXPECT_EQ(ReadU32(kPos + 24), ReadU32(Pad(0) + 40));
  EXPECT_NE(Chr().flags20.get() & kCharPutOnGround, 0u);
  ASSERT_EQ(place_->count(), 1u);
  // The model is placed from the character's updated position, so that position has to be written
  // first.
  EXPECT_EQ(place_->last().r[1], kPos + 12u);
  EXPECT_EQ((std::vector<uint64_t>{ground_->last().r[0], ground_->last().r[1], ground_->last().r[3]}),
            (std::vector<uint64_t>{kModel, kPos + 12u, kChr + 172u}));
  EXPECT_EQ(refresh_->count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 48), 1u) << "the index moved on";
  EXPECT_EQ(route_target_->count(), 1u);
  EXPECT_EQ(adjust_->last().r[1], kMover);
  EXPECT_EQ(adjust_->last().r[2], Pad(1));
}

TEST_F(SegmentStepTest, ABlockedSegmentEndLeavesTheCharacterAndStampsTheAction) {
  // The wall is half a unit from waypoint 1, too close for the character to stand on the point.
  stage_.Wall(14.5f, 0, 14.5f, 10);  // beside the end point at (15, 5)
  Build();
  struct Case {
    int8_t action;
    // The time goes to a different word for each action: +120 for the patrol and +156 for the
    // go-to.
    uint32_t stamp;
    int32_t end;  // waypoint 3 has no wall near: an object on its spot blocks
  };
  for (const Case& c : {Case{14, 120, 1}, Case{15, 156, 1}, Case{14, 120, 3}}) {
    Chr().action = c.action;
    // The third case has no wall nearby, so only the doubled object test can block it.
    spot_free_ = c.end == 3 ? 0 : 1;
    Place(6, 6);
    WriteF32(kMover + 56, 6.5f);
    WriteU32(kChr + c.stamp, 0);
    const uint32_t before = ReadU32(kChr + 48);
    Step(Pad(c.end));
    EXPECT_EQ(ReadVec(kPos + 12), (std::vector<float>{6, 0, 6}));
    // 6.5 + 3 would give 9.5; the distance is held at the segment's length.
    EXPECT_FLOAT_EQ(ReadF32(kMover + 56), 7.0f) << "counts as walked";
    EXPECT_EQ(ReadU32(kChr + c.stamp), static_cast<uint32_t>(kNow));
    EXPECT_EQ(ReadU32(kChr + 48), before);
  }
  // Two cases run with action 14 and one with 15, so each action restores its own kind of target.
  // The index does not move, and the character goes on walking toward the waypoint it could not
  // reach.
  EXPECT_EQ(route_target_->count(), 2u);
  EXPECT_EQ(go_to_target_->count(), 1u);
  EXPECT_EQ(place_->count(), 0u);
}

TEST_F(SegmentStepTest, GoToPathEndFacesAlongTheLastLegAndStands) {
  auto& stand = Double(slots::CharacterReturnToStand);
  auto& angle = Double(slots::ModelSetRootAngle);
  auto& next = Double(slots::CharacterNextGoToWaypoint);
  Chr().action = 15;
  // With +88 at 1 and a zero word at +68 the path has run out, so this segment is the last leg.
  WriteU32(kChr + 64, stage_.WaypointAddress(points_[0]));
  WriteU32(kChr + 68, 0);
  WriteU8(kChr + 88, 1);
  WriteF32(kMover + 56, 6.5f);
  Step(Pad(1));
  ASSERT_EQ(angle.count(), 1u);
  // From waypoint 0's pad (5, 5) to the end (15, 5): along +x.
  const float heading = Call(slots::AngleOfVector2, {}, {10.0, 0.0}).f32();
  EXPECT_FLOAT_EQ(static_cast<float>(angle.last().f[0]), heading);
  EXPECT_EQ(stand.count(), 1u);
  // The word that held a waypoint address now holds 1, so the second half of the test has to write
  // the address again.
  EXPECT_EQ(ReadU32(kChr + 64), 1u);
  EXPECT_EQ(next.count(), 0u);

  // More path: the next waypoint becomes the approach point.
  Chr().action = 15;
  WriteU32(kChr + 64, stage_.WaypointAddress(points_[2]));
  WriteU8(kChr + 88, 0);
  WriteF32(kMover + 56, 6.5f);
  Step(Pad(1));
  EXPECT_EQ(next.count(), 1u);
  EXPECT_EQ(stand.count(), 1u);
  // Only the second step heads on; the end of the path asked for no further approach.
  EXPECT_EQ(adjust_->count(), 1u);
}

// --- the go-to start at a pad ---

class GoToPadTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
      const auto f = [&c](unsigned i) { return static_cast<float>(c.fpr(i).f64); };
      if (stage_.FirstHit(f(1), f(2), f(3), f(4))) {
        c.r3.u64 = 0;
        return;
      }
      // r3 is the output pointer on entry and the result on return, so the triangle must be stored
      // before r3 is overwritten. A blocked line returns 0 and stores nothing.
      Store32(b, c.r3.u32, stage_.TriangleAt(f(3), f(4)));
      c.r3.u64 = 1;
    });
    Double(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32; });
    go_ = &Double(slots::CharacterGoToPosition, [this](PPCContext& c, uint8_t*) { c.r3.u64 = planned_; });
    WriteF32(0x82000A84, 1.0f);
    // Multiplied by the character's radius, this gives the distance of the front point from the
    // pad.
    WriteF32(kConst3254, 4.0f);
  }
  uint32_t Go(int32_t pad, uint32_t gait = 1) {
    return Call(slots::AiStartGoToPad, {kChr, static_cast<uint32_t>(pad), gait}).u32();
  }
  CallRecorder* go_ = nullptr;
  uint32_t planned_ = 1;
};

TEST_F(GoToPadTest, RefusalsChangeNothing) {
  const int32_t no_triangle = stage_.Pad(5, 0, 5);
  stage_.Wall(20, 0, 20, 40);
  // The pad faces +x, so its front point is at 18 + 4 = 22, while the wall stands at x = 20.
  const int32_t walled = stage_.Pad(18, 0, 5, {1, 0, 0});  // its front point lies past the wall
  Build();
  WriteU32(stage_.PadAddress(no_triangle) + 40, 0);
  EXPECT_EQ(Go(-1), 0u);
  EXPECT_EQ(Go(no_triangle), 0u);
  EXPECT_EQ(Go(walled), 0u);
  WriteU32(kAiMovementGate, 10);
  EXPECT_EQ(Go(points_[1]), 0u);
  // 9 is a gate value that lets the start through, so the next refusal can only come from action
  // 5.
  WriteU32(kAiMovementGate, 9);
  Chr().action = 5;
  EXPECT_EQ(Go(points_[1]), 0u);
  // Each refusal has to happen before planning, so the planner must not have been called at all.
  EXPECT_EQ(go_->count(), 0u);
}

TEST_F(GoToPadTest, PadFacingUpGoesToThePadItselfElseToItsFront) {
  // Both pads share one spot and differ only in direction, so the direction alone accounts for the
  // different destinations.
  const int32_t up = stage_.Pad(15, 0, 15, {0, 1, 0});
  const int32_t level = stage_.Pad(15, 0, 15, {1, 0, 0});
  Build();
  EXPECT_EQ(Go(up, 2), 1u);
  // The planner receives the pad's own address here, not a copy of its position.
  EXPECT_EQ(go_->last().r[1], stage_.PadAddress(up));
  EXPECT_EQ(go_->last().r[2], ReadU32(stage_.PadAddress(up) + 40));
  EXPECT_EQ(go_->last().r[3], 2u);

  EXPECT_EQ(Go(level, 0), 1u);
  // For a level pad the pointer leads to a computed point, not to the pad's record, so it is read
  // before another call can overwrite that memory.
  const uint32_t t = static_cast<uint32_t>(go_->last().r[1]);
  EXPECT_EQ(ReadVec(t), (std::vector<float>{19, 0, 15})) << "one radius x 4 along the pad's direction";
  EXPECT_EQ(go_->last().r[2], stage_.TriangleAt(19, 15));

  // A planner that finds no way makes the whole start report failure.
  planned_ = 0;
  EXPECT_EQ(Go(up), 0u);
}

// --- the walk to a point (action 13) ---

class MoveToPointTest : public WalkBench {
 protected:
  void SetUp() override {
    WalkBench::SetUp();
    Place(0, 0);
    Chr().action = 13;
    // A fresh stamp; one more than 60 ticks old would stop the walk on the first step.
    WriteU32(kChr + 204, kNow);
    WriteF32(kChr + 44, 50.0f);  // far ahead
    WriteF32(kChr + 56, 2.0f);
    WriteF32(kStopFraction, 0.5f);
    WriteF32(kPlayOnTicks, 8.0f);
    follow_ = &Double(slots::CharacterTurnToPoint);
    idle_ = &Double(slots::CharacterReturnToStand);
    play_ = &Double(slots::AnimRampSpeedToFrame);
    // Looks up animation_ on each call, so a test can switch the animation between steps.
    Double(slots::AnimCurrentAnimation, [this](PPCContext& c, uint8_t*) { c.r3.u64 = animation_; });
  }
  void Step() { Call(slots::CharacterMoveToPointStep, {kChr}); }
  uint32_t animation_ = kAnim;
  CallRecorder *follow_ = nullptr, *idle_ = nullptr, *play_ = nullptr;
};

TEST_F(MoveToPointTest, StoppingPlaysOnToTheNearerStoppingFrame) {
  struct Case {
    float current, target;
  };
  // 20 frames, fraction 0.5: up to frame 10 run on to 10, later to 20;
  // a negative frame counts from the end.
  for (const Case& c : {Case{4, 10}, Case{10, 10}, Case{12, 20}, Case{-15, 10}, Case{-2, 20}}) {
    // Negative frames are first counted back from 20: -15 becomes 5 and runs on to 10, while -2
    // becomes 18 and runs on to 20.
    WriteF32(kModel + 40, c.current);
    // A value of 1 in this byte asks for the stop. It is written again for each case so that every
    // one makes a fresh request.
    WriteU8(kChr + 9, 1);
    Step();
    EXPECT_FLOAT_EQ(static_cast<float>(play_->last().f[0]), c.target) << c.current;
    EXPECT_FLOAT_EQ(static_cast<float>(play_->last().f[1]), 8.0f);
    EXPECT_EQ(ReadU32(kChr + 64), 1u);
  }
  EXPECT_EQ(idle_->count(), 5u);
  // A step that stops does not turn toward the point as well.
  EXPECT_EQ(follow_->count(), 0u);
}

TEST_F(MoveToPointTest, StoppingRampsTheModelsOwnSpeedOntoTheFrame) {
  // With the real routine in place the checks can read what reaches the model: +72 keeps the speed
  // it had at +64, and +76 takes the 8 ticks.
  rex::ClearDouble(slots::AnimRampSpeedToFrame);
  WriteF32(tb::kImageTwo, 2.0f);
  WriteF32(tb::kConstA80, 0.0f);
  WriteF32(kModel + 40, 4.0f);
  WriteF32(kModel + 64, 1.0f);
  WriteU8(kChr + 9, 1);
  Step();  // on to frame 10 in 8 ticks: 2 x 6 / 8 + 1
  EXPECT_FLOAT_EQ(ReadF32(kModel + 68), 2.5f);
  EXPECT_FLOAT_EQ(ReadF32(kModel + 72), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(kModel + 76), 8.0f);
  EXPECT_EQ(idle_->count(), 1u);
}

TEST_F(MoveToPointTest, StopsOnAStaleStampOrWhenTheLastMovePassesThePoint) {
  // 61 ticks is just over the limit and stops the walk; at 60 it goes on and the idle count stays
  // at 1.
  WriteU32(kChr + 204, kNow - 61);
  Step();
  EXPECT_EQ(idle_->count(), 1u);
  WriteU32(kChr + 204, kNow - 60);
  Step();
  EXPECT_EQ(idle_->count(), 1u);
  EXPECT_EQ(follow_->last().r[1], kChr + 44u);
  EXPECT_EQ(follow_->last().r[2], 1u);
  // The turning routine keeps its rate in the character's own word at +64, so the rate carries
  // over from frame to frame.
  EXPECT_EQ(follow_->last().r[3], kChr + 64u);
  // Walked from (47, 0) to (53, 0) past the point (50, 0).
  WriteF32(kChr + 188, 47.0f);
  Place(53, 0);
  Step();
  EXPECT_EQ(idle_->count(), 2u);
}

// The walk turns with the walking gait's limits; facing the point clears its rate +64.
TEST_F(MoveToPointTest, TheWalkTurnsAtTheWalkingGaitAndArrivalClearsTheRate) {
  rex::ClearDouble(slots::CharacterTurnToPoint);
  WriteU32(kChr + 60, 3);
  // A rate that is not zero shows both outcomes: kept while still turning, cleared on arrival.
  WriteF32(kChr + 64, 0.7f);
  WriteF32(kModel + 164, 2.0f);
  WriteF32(tb::kFullTurnRadians, 6.2831855f);
  WriteF32(tb::kHalfTurn, 3.1415927f);
  WriteF32(0x82003748, 1.0f);  // the first angle band: the turn left (0.5) lies in it
  WriteF32(0x82006F98, 3.0f);  // the walking acceleration
  WriteF32(0x820045E4, 5.0f);  // its top rate in the first band
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  bool arrive = false;
  auto& approach = Double(slots::ObjectPartUpdate, [&arrive](PPCContext& c, uint8_t* b) {
    // Stands in for the easing step: it stores either an angle short of the target or the target
    // itself, which is how arrival is recognised.
    StoreF32(b, c.r3.u32, arrive ? static_cast<float>(c.f1.f64) : 1.25f);
  });
  auto& set = Double(slots::ModelSetRootAngle);
  Step();
  // Both limits are scaled by the model's 2.0 at +164: acceleration 3 x 2 = 6 and top rate 5 x 2 =
  // 10.
  EXPECT_EQ(approach.last().f[1], 6.0);
  EXPECT_EQ(approach.last().f[3], 10.0);
  EXPECT_EQ(approach.last().r[2], kChr + 64u);
  // 1.25 is still short of the heading 1.5, so the rate must survive for the next frame.
  EXPECT_FLOAT_EQ(ReadF32(kChr + 64), 0.7f);
  EXPECT_EQ(set.last().f[0], 1.25);
  arrive = true;
  Step();
  EXPECT_EQ(ReadF32(kChr + 64), 0.0f);
  EXPECT_EQ(set.last().f[0], 1.5);
}

TEST_F(MoveToPointTest, ReachGrowsOnlyOnceTheExpectedTimeRanOut) {
  WriteU32(kChr + 60, 3);
  Step();  // 3 - 2
  EXPECT_EQ(ReadU32(kChr + 60), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 56), 2.0f);
  // This step takes the time from 1 to -1 but does not yet widen the reach; growth begins with the
  // next step, which finds the time already negative.
  Step();
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 60)), -1);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 56), 2.0f);
  Step();  // 2 + 2 x 1.5 x entry 1 (0.75)
  EXPECT_FLOAT_EQ(ReadF32(kChr + 56), 4.25f);
  // The travel entry follows the animation being played, so the same frame step now adds 4.5 where
  // it added 2.25 before.
  animation_ = kSideWalkArmedAnim;
  Step();  // + 2 x 1.5 x entry 4 (1.5)
  EXPECT_FLOAT_EQ(ReadF32(kChr + 56), 8.75f);
  // The point is 50 units away and the reach is 8.75, so growing has not ended the walk.
  EXPECT_EQ(idle_->count(), 0u);
}

}  // namespace
