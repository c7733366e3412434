// Going to a position: planning, the walk along the route with its re-plans
// of at most six waypoints, short-cuts, the straight approach and the re-plan
// timer.
#include <algorithm>

#include "core_random/core_random.h"
#include "characters/route_network.h"
#include "game_menus/game_menus.h"
#include "stage_objects/setup_records.h"
#include "unplaced_values/built_in_block.h"
#include "game/ai_commands/walk_bench.h"
#include "game_state.h"
#include "characters/characters.h"
#include "ai_commands/sight_room_commands.h"

namespace {

using namespace tb;
using namespace tb::test;

// Waypoint i stands at x = 5 + 10 i, so the last is at 135 and the target at x = 138 lies just
// beyond it.
constexpr int32_t kLine = 14;  // waypoints along z = 5, 10 apart

// Go plans a walk from waypoint 0 to the target and Step runs the walking code once. The path
// tests and, outside the real-plan class, the route search are doubles steered by the fields
// below, so a test changes an answer by setting a field before the next call.
class GoToTest : public WalkBench {
 protected:
  void SetUp() override {
    WalkBench::SetUp();
    stage_ = RouteStage(16, 2, 10.0f);
    for (int32_t i = 0; i < kLine; ++i) stage_.WaypointAt(5.0f + 10.0f * static_cast<float>(i), 5);
    if (real_plan_)
      for (int32_t i = 0; i + 1 < kLine; ++i) stage_.Link(i, i + 1);
    Build();
    // The nearest waypoint along the line.
    near_ = &Double(slots::FindWaypointNearPoint, [this](PPCContext& c, uint8_t* b) {
      if (no_waypoint_) {
        c.r3.u64 = 0;
        return;
      }
      const float x = LoadF32(b, c.r3.u32);
      // Rounds to the nearest waypoint: x = 138 gives 13.3 + 0.5, cut to 13. The clamp below keeps
      // points beyond either end of the line on its first or last waypoint.
      int32_t i = static_cast<int32_t>((x - 5.0f) / 10.0f + 0.5f);
      i = std::clamp(i, 0, kLine - 1);
      c.r3.u64 = stage_.WaypointAddress(i);
    });
    if (real_plan_) OneGroup();
    // Routes along the line: [from, ..., to, 0] within the capacity.
    if (!real_plan_) plan_ = &Double(slots::WaypointPathStep, [this](PPCContext& c, uint8_t* b) {
      const int32_t from = Index(c.r3.u32), to = Index(c.r4.u32);
      const uint32_t buffer = c.r5.u32, capacity = c.r6.u32;
      uint32_t n = 0;
      const int32_t dir = to >= from ? 1 : -1;
      // One slot is kept free for the closing 0: with a capacity of 6, a route from waypoint 0
      // takes waypoints 0 to 4 and the 0, and the answer is 6.
      for (int32_t i = from; n + 1 < capacity; i += dir) {
        Store32(b, buffer + 4 * n++, stage_.WaypointAddress(i));
        if (i == to) break;
      }
      Store32(b, buffer + 4 * n, 0);
      // An answer of 1 stands for a route made of the end mark alone, which planning has to
      // refuse.
      c.r3.u64 = single_point_route_ ? 1 : n + 1;
    });
    anim_ = &Double(slots::CharacterRandomAnim);
    idle_ = &Double(slots::CharacterReturnToStand);
    line_ = &Double(slots::CharacterLineClear, [this](PPCContext& c, uint8_t*) { c.r3.u64 = line_clear_; });
    corridor_ =
        &Double(slots::CharacterCorridorClear, [this](PPCContext& c, uint8_t*) { c.r3.u64 = corridor_clear_; });
    Double(slots::CharacterAnimMoveSpeed, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
    // A fixed 7 makes the starting run counter at +132 predictable, which matters because the
    // short-cut tests depend on its phase.
    Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
    Place(5, 5);
    WriteU32(kChr + 204, kNow);
    WriteF32(kTarget, 138.0f);
    WriteF32(kTarget + 8, 5.0f);
    Chr().action = 1;
  }
  // The whole line as one waypoint group, with no neighbour groups.
  void OneGroup() {
    constexpr uint32_t kGroups = 0x3B800000, kNoGroups = kGroups + 0x100, kMembers = kGroups + 0x200;
    WriteU32(kGroups, kNoGroups);
    WriteU32(kGroups + 4, kMembers);
    WriteU32(kGroups + 8, 0xFFFFFFFF);
    WriteU32(kGroups + 12, 0);
    WriteU32(kNoGroups, 0xFFFFFFFF);
    for (int32_t i = 0; i < kLine; ++i) WriteU32(kMembers + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(i));
    WriteU32(kMembers + 4 * kLine, 0xFFFFFFFF);
    WriteU32(kSetupSections + 4, kGroups);
  }
  int32_t Index(uint32_t waypoint) const {
    return static_cast<int32_t>((waypoint - stage_.WaypointAddress(0)) / kWaypointRecordSize);
  }
  uint32_t Go(uint32_t mode = 1) {
    return Call(slots::CharacterGoToPosition, {kChr, kTarget, stage_.TriangleAt(138, 5), mode}).u32();
  }
  void Step() { Call(slots::CharacterGoToStep, {kChr}); }
  // Route slot i of six, in words +64 to +84 of the character; a 0 ends the route.
  uint32_t Slot(uint32_t i) { return ReadU32(kChr + 64 + 4 * i); }

  static constexpr uint32_t kTarget = 0x3B004000;
  // real_plan_ is read in SetUp, so a test body is too late to change it; the other two are looked
  // up at each call.
  bool no_waypoint_ = false, single_point_route_ = false, real_plan_ = false;
  uint32_t line_clear_ = 0, corridor_clear_ = 0;
  int32_t ticks_ = 0;
  // plan_ stays null when the real route search is used, so tests of that class must not look at
  // it.
  CallRecorder *near_ = nullptr, *plan_ = nullptr, *anim_ = nullptr, *idle_ = nullptr;
  CallRecorder *line_ = nullptr, *corridor_ = nullptr;
};

TEST_F(GoToTest, PlanningFailsWithoutWaypointsOrARouteAndChangesNothing) {
  no_waypoint_ = true;
  EXPECT_EQ(Go(), 0u);
  no_waypoint_ = false;
  single_point_route_ = true;
  EXPECT_EQ(Go(), 0u);
  EXPECT_EQ(Chr().action, 1);
  EXPECT_EQ(anim_->count(), 0u);
}

TEST_F(GoToTest, PlanningEntersActionFifteenWithTheFirstSixSlots) {
  // A re-plan timer left over from before; if kept, it would set off a re-plan in the middle of
  // the new walk.
  WriteU16(kChr + 90, 77);
  WriteU8(kChr + 93, 5);  // detour attempts of an earlier walk
  WriteU8(kChr + 94, 1);  // and its detour and steering point
  WriteU8(kChr + 95, 1);
  ASSERT_EQ(Go(2), 1u);
  EXPECT_EQ(Chr().action, 15);
  EXPECT_EQ(ReadVec(kChr + 44), (std::vector<float>{138, 0, 5}));
  EXPECT_EQ(ReadU32(kChr + 56), stage_.TriangleAt(138, 5));
  EXPECT_EQ(ReadU32(kChr + 60), stage_.WaypointAddress(kLine - 1)) << "the waypoint nearest the target";
  EXPECT_EQ(ReadU8(kChr + 89), 2u);
  // With -1 here the straight approach may be tried at once; later the word holds the time when
  // one was given up.
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 156)), -1);
  EXPECT_EQ(ReadU32(kChr + 132), 15u) << "(2 x 7 + (7 & 1)) mod 100";
  EXPECT_EQ(plan_->last().r[3], 6u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Slot(i), stage_.WaypointAddress(static_cast<int32_t>(i)));
  EXPECT_EQ(Slot(5), 0u);
  EXPECT_EQ(ReadVec(kChr + 96), ReadVec(stage_.PadAddress(0))) << "the mover heads for slot 0";
  EXPECT_EQ(ReadU16(kChr + 90), 0u);
  EXPECT_EQ(ReadU8(kChr + 93), 0u) << "no detour tried yet";
  EXPECT_EQ(ReadU8(kChr + 94), 0u);
  EXPECT_EQ(ReadU8(kChr + 95), 0u);
  EXPECT_EQ(adjust_->count(), 0u) << "rooms closed";
}

// The plan with the real route search over the stage's waypoint graph.
class GoToPlanTest : public GoToTest {
 protected:
  // Set in the constructor because the test framework builds the object before it calls SetUp.
  GoToPlanTest() { real_plan_ = true; }
};

TEST_F(GoToPlanTest, ARealRouteStartsActionFifteenInTheOwnSlots) {
  ASSERT_EQ(Go(2), 1u);
  EXPECT_EQ(Chr().action, 15);
  // Six slots: the first five waypoints of the line and the end.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Slot(i), stage_.WaypointAddress(static_cast<int32_t>(i))) << i;
  EXPECT_EQ(Slot(5), 0u);
}

TEST_F(GoToTest, ReplansInTheSameModeKeepTheWalkAnimation) {
  // The walk cycle comes from the body's entry: its byte +24, between non-zero neighbours.
  Chr().body = 2;
  const uint32_t entry = kBodyModelTable + 2 * kBodyModelEntrySize;
  WriteU8(entry + 23, 0x5A);
  WriteU8(entry + 24, 3);
  WriteU8(entry + 25, 0xA5);
  Go(1);
  // Same mode while already walking: the running cycle is kept, since starting it anew would set
  // it back at each re-plan.
  Go(1);
  EXPECT_EQ(anim_->count(), 1u);
  EXPECT_EQ(anim_->last().r[1], 1u);
  EXPECT_EQ(anim_->last().r[2], 3u);
  Go(2);
  EXPECT_EQ(anim_->count(), 2u);
}

TEST_F(GoToTest, StraightApproachStartsWhenReachableUnlessTheCharacterSkipsTheTests) {
  rooms_open_ = 1;
  Go();
  ASSERT_EQ(adjust_->count(), 1u);
  EXPECT_EQ(adjust_->last().r[1], kChr + 92u);
  EXPECT_EQ(ReadVec(static_cast<uint32_t>(adjust_->last().r[2])), ReadVec(stage_.PadAddress(0)));
  // Bit 0x02 marks a character that skips the path tests; the action goes back to 1 so that the
  // next Go counts as a fresh start.
  WriteU8(kPos + 1, 0x02);
  Chr().action = 1;
  Go();
  EXPECT_EQ(adjust_->count(), 1u);
  // In the approach each run asks again about the line from the character to its point.
  WriteU8(kPos + 1, 0);
  Chr().action = 1;
  Go();
  ASSERT_EQ(ReadU8(kChr + 92), 6u);
  auto& segment = Double(slots::CharacterPathSegmentStep);
  // Counted from here, because planning may have asked the same question before.
  const size_t asked = open_->count();
  Step();
  ASSERT_EQ(open_->count(), asked + 1);
  EXPECT_EQ(open_->last().r[0], kChr);
  EXPECT_EQ(ReadVec(static_cast<uint32_t>(open_->last().r[1])), ReadVec(stage_.PadAddress(0)));
  EXPECT_EQ(segment.count(), 1u);
}

// Walks the whole line, arriving at each point the steering is asked for.
TEST_F(GoToTest, WalkFollowsTheRouteReplanningAtMostSixWaypointsAtATime) {
  ASSERT_EQ(Go(), 1u);
  std::vector<int32_t> visited;  // waypoint numbers, -1 for the target
  // The limit of 40 runs turns a walk that gets stuck into a failed check in place of an endless
  // loop.
  for (int run = 0; run < 40 && idle_->count() == 0; ++run) {
    WriteU32(kGameTime, static_cast<uint32_t>(kNow + run));
    Step();
    if (idle_->count() != 0) break;
    const uint32_t goal = static_cast<uint32_t>(move_->last().r[1]);
    // A goal address of +44 in the character is the target itself; others are pad records of 44
    // bytes, so the distance from pad 0 over 44 is the waypoint's number.
    const int32_t id = goal == kChr + 44 ? -1 : static_cast<int32_t>((goal - stage_.PadAddress(0)) / 44);
    if (visited.empty() || visited.back() != id) visited.push_back(id);
    ArriveAt(goal);
  }
  std::vector<int32_t> expected;
  // Waypoint 0 is missing because the character stands on it when the walk begins.
  for (int32_t i = 1; i < kLine; ++i) expected.push_back(i);
  expected.push_back(-1);
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(idle_->count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 64), 1u) << "stands with the look-around switch";
  // A full plan holds five waypoints and the next begins at slot 3: 0 to 4, 3 to 7, 6 to 10, 9 to
  // 13, which makes four plans for the line.
  ASSERT_GE(plan_->count(), 4u);
  for (const RecordedCall& c : plan_->calls) EXPECT_LE(c.r[3], 6u);
  // Re-plans start at the waypoint of slot 3 and fill the record's slots.
  EXPECT_EQ(plan_->calls[1].r[0], stage_.WaypointAddress(3));
  EXPECT_EQ(plan_->calls[1].r[2], kChr + 64u);
}

// On the program's own arrival radius a step that ends 15 short of each pad
// and of the target counts as arriving; one that ends 25 short does not.
TEST_F(GoToTest, TheProgramsArrivalRadiusTakesAStepNearThePadAsArriving) {
  // Zeroed first, so a radius found afterwards was put there by the built-in block.
  WriteU32(kArrivalRadius, 0);
  ApplyBuiltInBlock(base());
  for (const float short_by : {15.0f, 25.0f}) {
    // The recorder outlives the pass; an old call in it would end the next walk before its first
    // step.
    idle_->calls.clear();
    WriteU32(kChr + 204, kNow);
    Place(5, 5);
    ASSERT_EQ(Go(), 1u);
    std::vector<int32_t> visited;
    for (int run = 0; run < 40 && idle_->count() == 0; ++run) {
      WriteU32(kGameTime, static_cast<uint32_t>(kNow + run));
      WriteU32(kChr + 204, static_cast<uint32_t>(kNow + run));
      Step();
      if (idle_->count() != 0) break;
      const uint32_t goal = static_cast<uint32_t>(move_->last().r[1]);
      const int32_t id = goal == kChr + 44 ? -1 : static_cast<int32_t>((goal - stage_.PadAddress(0)) / 44);
      if (visited.empty() || visited.back() != id) visited.push_back(id);
      const float x = ReadF32(goal), z = ReadF32(goal + 8);
      // The last position is 2 short of the new one, so the run sees a step towards the goal that
      // stops short_by before it.
      WriteF32(kChr + 188, x - short_by - 2.0f);
      WriteF32(kChr + 192, 0.0f);
      WriteF32(kChr + 196, z);
      Place(x - short_by, z);
    }
    EXPECT_EQ(idle_->count(), short_by < 20 ? 1u : 0u) << short_by;
    EXPECT_EQ(visited.size() > 1, short_by < 20) << short_by;
  }
}

TEST_F(GoToTest, ShortCutsSkipWaypointsOnTwoPhasesWhenBothPathTestsPass) {
  struct Case {
    // The phases: 4 becomes 5 and tests the point two slots ahead, 9 becomes 10 and tests the next
    // slot, 2 becomes 3 and tests nothing.
    uint32_t counter_before;  // the run adds 1
    uint32_t slots;           // non-zero slots from 0
    uint32_t line, corridor;
    uint8_t index;
    int32_t tested;  // waypoint of the test point, -1 the target, -2 none
  };
  // With two slots filled the point two ahead is the target, so index 2 is reached; with one
  // filled it would lie past the target and no test is made. At counter 10 the same single slot
  // leads to the target.
  for (const Case& c : {Case{4, 4, 1, 1, 2, 2}, Case{4, 4, 1, 0, 0, 2}, Case{4, 2, 1, 1, 2, -1},
                        Case{4, 1, 1, 1, 0, -2}, Case{9, 4, 1, 1, 1, 1}, Case{9, 1, 1, 1, 1, -1},
                        Case{2, 4, 1, 1, 0, -2}}) {
    Chr().action = 1;
    Go();
    for (uint32_t i = 0; i < 6; ++i) {
      // Slots get waypoints 4, 5 and on, so the tested slot n is pad n + 4.
      WriteU32(kChr + 64 + 4 * i, i < c.slots ? stage_.WaypointAddress(static_cast<int32_t>(i) + 4) : 0);
    }
    WriteU8(kChr + 88, 0);
    Place(5, 15);  // away from every point
    // Last position equal to the present one: there is no movement that could count as reaching a
    // point, so a change of index comes from the short-cut.
    WriteF32(kChr + 188, 5.0f);
    WriteF32(kChr + 196, 15.0f);
    WriteU32(kChr + 132, c.counter_before);
    line_clear_ = c.line;
    corridor_clear_ = c.corridor;
    const size_t lines = line_->count(), corridors = corridor_->count();
    Step();
    EXPECT_EQ(ReadU8(kChr + 88), c.index) << c.counter_before << " " << c.slots;
    if (c.tested == -2) {
      EXPECT_EQ(line_->count(), lines);
      continue;
    }
    ASSERT_EQ(line_->count(), lines + 1);
    const uint32_t point = c.tested == -1 ? kChr + 44 : stage_.PadAddress(c.tested + 4);
    EXPECT_EQ(line_->last().r[3], point);
    EXPECT_EQ(line_->last().r[1], kPos + 12u);
    EXPECT_EQ(line_->last().r[5], 16u);
    if (c.line != 0) {
      ASSERT_EQ(corridor_->count(), corridors + 1);
      EXPECT_EQ(corridor_->last().r[3], point);
      EXPECT_FLOAT_EQ(static_cast<float>(corridor_->last().f[0]), 3.0f) << "radius x the short-cut factor";
    }
  }
}

TEST_F(GoToTest, RefreshTimerArmsCountsDownAndReplans) {
  Go();
  auto& estimate = Double(slots::CharacterFramesToTarget, [this](PPCContext& c, uint8_t*) { c.r3.s64 = ticks_; });
  // A timer of 0 is armed from the estimate (50 gives 400, 40000 is held at the 16-bit limit
  // 0xFFFF); a running one drops by 2, so 5 becomes 3, while 2 and 1 both end at 0 and re-plan.
  // Mode 6, the straight approach, arms nothing.
  struct Case {
    uint16_t timer;
    int32_t estimate;
    uint8_t mode;
    uint16_t after;
    bool replans;
  };
  // The frame step is 2.
  for (const Case& c : {Case{0, 50, 0, 400, false}, Case{0, 40000, 0, 0xFFFF, false}, Case{5, 0, 0, 3, false},
                        Case{2, 0, 0, 0, true}, Case{1, 0, 0, 0, true}, Case{0, 50, 6, 0, false}}) {
    WriteU16(kChr + 90, c.timer);
    WriteU8(kChr + 92, c.mode);
    ticks_ = c.estimate;
    const size_t plans = plan_->count();
    Call(slots::CharacterRouteRefreshStep, {kChr});
    EXPECT_EQ(ReadU16(kChr + 90), c.after) << c.timer << " " << c.estimate;
    EXPECT_EQ(plan_->count(), plans + (c.replans ? 1 : 0));
  }
  EXPECT_EQ(estimate.count(), 2u);
}

TEST_F(GoToTest, MovementGateStandsTheCharacter) {
  Go();
  WriteU32(kAiMovementGate, 10);
  Step();
  EXPECT_EQ(idle_->count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 64), 1u);
  EXPECT_EQ(move_->count(), 0u);
}

TEST_F(GoToTest, StraightApproachOfACharacterThatSkipsTheTestsLastsOneRun) {
  Go();
  auto& segment = Double(slots::CharacterPathSegmentStep);
  WriteU8(kPos + 1, 0x02);
  // Opened after Go, so the plan itself did not already start the approach.
  rooms_open_ = 1;
  Step();  // the retry window is open: the approach starts and runs once
  ASSERT_EQ(segment.count(), 1u);
  EXPECT_EQ(segment.last().r[1], kChr + 92u);
  EXPECT_FLOAT_EQ(static_cast<float>(segment.last().f[0]), 0.5f) << "the walk cycle's travel";
  Step();  // no new approach while in it; the skip flag gives it up
  EXPECT_EQ(segment.count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 156), static_cast<uint32_t>(kNow));
  EXPECT_EQ(ReadU8(kChr + 92), 0u);
  // The clock has not moved since the approach was given up at kNow, so the wait is still running.
  Step();  // and none for 180 ticks
  EXPECT_EQ(segment.count(), 1u);
  EXPECT_EQ(adjust_->count(), 1u);
}

TEST_F(GoToTest, PadStarterPlansTheWalkToThePad) {
  rex::ClearDouble(slots::FindWaypointNearPoint);  // the stage's own waypoint search
  WriteF32(0x82000A84, 1.0f);
  // Passes the pad number through unchanged, so number 13 is the pad of the last waypoint.
  Double(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32; });
  const uint32_t pad = stage_.PadAddress(kLine - 1);
  WriteF32(pad + 16, 1.0f);  // facing up: the pad itself
  ASSERT_EQ(Call(slots::AiStartGoToPad, {kChr, static_cast<uint32_t>(kLine - 1), 2}).u32(), 1u);
  EXPECT_EQ(Chr().action, 15);
  EXPECT_EQ(ReadVec(kChr + 44), ReadVec(pad));
  EXPECT_EQ(ReadU32(kChr + 56), ReadU32(pad + 40));
  EXPECT_EQ(ReadU8(kChr + 89), 2u);
  EXPECT_EQ(ReadU32(kChr + 60), stage_.WaypointAddress(kLine - 1));
  EXPECT_EQ(Slot(0), stage_.WaypointAddress(0));
}

}  // namespace
