#include <memory>

#include "characters/characters.h"
#include "support/guest_bench.h"
#include "support/route_stage.h"
#include "stage_objects/setup_records.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kStageAt = 0x3A000000;
constexpr uint32_t kWalker = 0x3B000000, kWalkerPos = 0x3B001000, kWalkerModel = 0x3B002000;
constexpr uint32_t kPoint = 0x3B003000, kOut = 0x3B003010, kWord = 0x3B003020;

// A walker on a 10 x 4 grid of 10-unit cells, all room 1 unless a test says
// otherwise; the collision queries answer from the grid.
class WaypointStageTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    stage_ = std::make_unique<RouteStage>(10, 4, 10.0f);
    WriteU32(kWalker + 24, kWalkerPos);
    WriteU32(kWalker + 28, kWalkerModel);
    WriteU32(kWalkerPos + 8, kWalker);
  }
  void Build() {
    stage_->Write(base(), kStageAt);
    for (auto& [slot, body] : RouteStageDoubles(*stage_)) Double(*slot, body);
    InstallFunctionTable();
  }
  void PutWalker(float x, float z) {
    WriteF32(kWalkerPos + 12, x);
    WriteF32(kWalkerPos + 20, z);
    WriteU32(kWalkerPos + 24, stage_->TriangleAt(x, z));
  }
  void WritePoint(uint32_t a, float x, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, 0);
    WriteF32(a + 8, z);
  }
  uint32_t NearPoint(float x, float z, float from_x, float from_z) {
    WritePoint(kPoint, x, z);
    return Call(slots::FindWaypointNearPoint, {kPoint, stage_->TriangleAt(from_x, from_z)}).u32();
  }
  std::unique_ptr<RouteStage> stage_;
};

TEST_F(WaypointStageTest, WaypointForTriangleIsTheFirstOnItsPad) {
  const int32_t a = stage_->WaypointAt(5, 5);
  const int32_t b = stage_->WaypointAt(15, 5);
  stage_->WaypointAt(16, 6);  // same cell as b, later in the list
  Build();
  EXPECT_EQ(Call(slots::FindWaypointForTriangle, {stage_->TriangleAt(5, 5)}).u32(), stage_->WaypointAddress(a));
  EXPECT_EQ(Call(slots::FindWaypointForTriangle, {stage_->TriangleAt(15, 5)}).u32(), stage_->WaypointAddress(b));
  EXPECT_EQ(Call(slots::FindWaypointForTriangle, {stage_->TriangleAt(95, 35)}).u32(), 0u);
  EXPECT_EQ(Call(slots::TriangleHasWaypoint, {stage_->TriangleAt(15, 5)}).u32(), 1u);
  EXPECT_EQ(Call(slots::TriangleHasWaypoint, {stage_->TriangleAt(95, 35)}).u32(), 0u);

  // An end marker first, or no list at all: nothing is found.
  WriteU32(stage_->WaypointAddress(0), 0xFFFFFFFFu);
  EXPECT_EQ(Call(slots::FindWaypointForTriangle, {stage_->TriangleAt(15, 5)}).u32(), 0u);
  WriteU32(kSetupSections, 0);
  EXPECT_EQ(Call(slots::FindWaypointForTriangle, {stage_->TriangleAt(5, 5)}).u32(), 0u);

  // A list that has lost its end marker (zero words: pad 0 over and over)
  // is walked no further than the plain pad numbers go.
  constexpr uint32_t kEndless = 0x3C000000;
  WriteU32(kSetupSections, kEndless);
  EXPECT_EQ(Call(slots::FindWaypointForTriangle, {stage_->TriangleAt(15, 5)}).u32(), 0u);
}

TEST_F(WaypointStageTest, NearPointTakesTheLastNeighbourCloserThanTheFoundWaypoint) {
  // Point at (50, 35). Found waypoint w at distance 5; neighbours at 3 and 2.
  const int32_t w = stage_->WaypointAt(50, 30);
  const int32_t three = stage_->Waypoint(stage_->Pad(53, 0, 35));
  const int32_t two = stage_->Waypoint(stage_->Pad(50, 0, 37));
  const int32_t lone = stage_->WaypointAt(85, 5);
  stage_->LinkOneWay(w, three);
  stage_->LinkOneWay(w, two);
  Build();
  // The search starts in w's own cell, so w is found first.
  EXPECT_EQ(NearPoint(50, 35, 50, 30), stage_->WaypointAddress(two));
  // Listed the other way round, the distance-3 one is the last closer one.
  WriteU32(Load32(base(), stage_->WaypointAddress(w) + 4), static_cast<uint32_t>(two));
  WriteU32(Load32(base(), stage_->WaypointAddress(w) + 4) + 4, static_cast<uint32_t>(three));
  EXPECT_EQ(NearPoint(50, 35, 50, 30), stage_->WaypointAddress(three));
  // A neighbour list that starts with its end marker: the waypoint itself.
  EXPECT_EQ(NearPoint(85, 15, 85, 5), stage_->WaypointAddress(lone));
}

TEST_F(WaypointStageTest, NearPointSearchesOutwardAroundWallsAndAnswersNoneWhenCutOff) {
  // A wall boxes in the left two columns, except through row 3; the grid's
  // cells make loops everywhere, so the search must not revisit.
  stage_->Wall(20, 0, 20, 30);
  const int32_t far = stage_->WaypointAt(95, 5);
  Build();
  EXPECT_EQ(NearPoint(5, 5, 5, 5), stage_->WaypointAddress(far));
  EXPECT_EQ(stage_->searches, 1);

  // Close the gap in row 3 too: the waypoint cannot be reached.
  auto closed = std::make_unique<RouteStage>(10, 4, 10.0f);
  closed->Wall(20, 0, 20, 40);
  closed->WaypointAt(95, 5);
  stage_ = std::move(closed);
  Build();
  EXPECT_EQ(NearPoint(5, 5, 5, 5), 0u);
}

TEST_F(WaypointStageTest, NearPointPassesOverLinksThatLeadNowhere) {
  const int32_t w = stage_->WaypointAt(5, 5);
  const int32_t near = stage_->WaypointAt(15, 5);
  // A number past the list's end, then no end marker: the walk stops after
  // as many entries as there are waypoints.
  stage_->SetNeighbours(w, {7, near});
  Build();
  const uint32_t list = Load32(base(), stage_->WaypointAddress(w) + 4);
  WriteU32(list + 8, 7);
  WriteU32(list + 12, 7);
  EXPECT_EQ(NearPoint(14, 5, 5, 5), stage_->WaypointAddress(near));
  // No neighbour list at all.
  WriteU32(stage_->WaypointAddress(w) + 4, 0);
  EXPECT_EQ(NearPoint(14, 5, 5, 5), stage_->WaypointAddress(w));
}

TEST_F(WaypointStageTest, RoomsOnLineOpenCountsAndClosedRooms) {
  // Twenty columns of one room each in row 0; rooms 30 and 31 below.
  auto wide = std::make_unique<RouteStage>(21, 2, 10.0f);
  for (int c = 0; c < 21; ++c) wide->SetRooms(c, 0, c, 0, static_cast<uint8_t>(c + 1));
  wide->SetRooms(0, 1, 10, 1, 30);
  wide->SetRooms(11, 1, 20, 1, 31);
  wide->CloseRoom(31);
  wide->Wall(50, 10, 50, 20);
  stage_ = std::move(wide);
  const int32_t pad19 = stage_->Pad(185, 0, 5), pad20 = stage_->Pad(195, 0, 5);
  const int32_t pad_in_30 = stage_->Pad(95, 0, 15), pad_in_31 = stage_->Pad(115, 0, 15);
  const int32_t behind_wall = stage_->Pad(55, 0, 15);
  Build();
  struct Case {
    int32_t pad;
    float from_x, from_z;
    uint32_t open;
  };
  const Case cases[] = {
      {pad19, 5, 5, 1},          // 19 rooms
      {pad20, 5, 5, 0},          // 20 rooms count as blocked
      {pad_in_30, 55, 15, 1},    // one open room
      {pad_in_31, 55, 15, 0},    // ends in a closed room
      {behind_wall, 45, 15, 0},  // the walk does not reach the target
  };
  for (const Case& c : cases) {
    PutWalker(c.from_x, c.from_z);
    const uint32_t pad = stage_->PadAddress(c.pad);
    EXPECT_EQ(Call(slots::CharacterRoomsOnLineOpen, {kWalker, pad, ReadU32(pad + 40)}).u32(), c.open) << c.pad;
  }
}

TEST_F(WaypointStageTest, RouteStepsTurnOrWrapAtTheEnds) {
  const int32_t w[4] = {stage_->WaypointAt(5, 5), stage_->WaypointAt(15, 5), stage_->WaypointAt(25, 5),
                        stage_->WaypointAt(35, 5)};
  const int32_t open = stage_->Route(1, {w[0], w[1], w[2], w[3]}, false);
  const int32_t ring = stage_->Route(2, {w[0], w[1], w[2], w[3]}, true);
  Build();
  struct Case {
    int32_t route;
    int32_t index;
    uint32_t dir;
    int32_t steps;
    int32_t want_index;
    uint32_t want_dir;
  };
  const Case cases[] = {
      {open, 3, 1, 1, 2, 0},   // past the end: back to the last point but one
      {open, 0, 0, 1, 1, 1},   // before the start: forward again
      {open, 1, 1, 1, 2, 1},   // plain step
      {ring, 0, 0, 1, 3, 0},   // backward from 0 wraps to count - 1
      {ring, 3, 1, 1, 0, 1},   // forward onto the end marker wraps to 0
      {open, 3, 1, -2, 1, 0},  // negative count: the direction turns first
      {open, 2, 1, 0, 2, 1},   // no steps
      {open, 1, 1, 5, 0, 0},   // bounces off the far end
  };
  for (const Case& c : cases) {
    WriteU32(kWalker + 44, stage_->RouteAddress(c.route));
    WriteU32(kWalker + 48, static_cast<uint32_t>(c.index));
    WriteU32(kWord, c.dir);
    EXPECT_EQ(Call(slots::RouteStepIndex, {kWalker, kWord, static_cast<uint64_t>(static_cast<int64_t>(c.steps))})
                  .s32(),
              c.want_index)
        << c.route << " " << c.index << " " << c.steps;
    EXPECT_EQ(ReadU32(kWord), c.want_dir);
    EXPECT_EQ(ReadU32(kWalker + 48), static_cast<uint32_t>(c.index));
  }
}

TEST_F(WaypointStageTest, RoutePadIsThePadOfTheCurrentPointAndChangesNothing) {
  const int32_t a = stage_->WaypointAt(5, 5), b = stage_->WaypointAt(15, 5);
  stage_->Route(1, {b, a}, false);
  Build();
  WriteU32(kWalker + 44, stage_->RouteAddress(0));
  WriteU32(kWalker + 48, 1);
  WriteU32(kWalker + 52, 1);
  const uint32_t pad = Call(slots::CharacterRoutePad, {kWalker}).u32();
  EXPECT_EQ(pad, stage_->PadAddress(ReadU32(stage_->WaypointAddress(a))));
  EXPECT_EQ(ReadU32(kWalker + 48), 1u);
  EXPECT_EQ(ReadU32(kWalker + 52), 1u);
}

TEST_F(WaypointStageTest, PatrolTargetHeadsForThePadOfTheCurrentRoutePoint) {
  const int32_t a = stage_->WaypointAt(5, 5), b = stage_->Waypoint(stage_->Pad(15, 2, 25));
  stage_->Route(1, {a, b}, false);
  Build();
  WriteU32(kWalker + 44, stage_->RouteAddress(0));
  WriteU32(kWalker + 48, 1);
  WriteU32(kWalker + 52, 1);
  Call(slots::CharacterSetRouteTarget, {kWalker});
  EXPECT_EQ(ReadF32(kWalker + 60), 15.0f);
  EXPECT_EQ(ReadF32(kWalker + 64), 2.0f);
  EXPECT_EQ(ReadF32(kWalker + 68), 25.0f);
  EXPECT_EQ(ReadU32(kWalker + 52), 1u);
}

TEST_F(WaypointStageTest, GoToWaypointIsThePathStepOrTheFinalTarget) {
  const int32_t w = stage_->Waypoint(stage_->Pad(25, 3, 15));
  Build();
  WriteU8(kWalker + 88, 1);
  WriteU32(kWalker + 64 + 4, stage_->WaypointAddress(w));
  Call(slots::CharacterWaypointTarget, {kWalker, kOut, kWord});
  EXPECT_EQ(ReadF32(kOut), 25.0f);
  EXPECT_EQ(ReadF32(kOut + 4), 3.0f);
  EXPECT_EQ(ReadF32(kOut + 8), 15.0f);
  EXPECT_EQ(ReadU32(kWord), stage_->TriangleAt(25, 15));

  // Path word 0: the final target +44..+52 and its room word +56.
  WriteU32(kWalker + 64 + 4, 0);
  WritePoint(kWalker + 44, 7, 9);
  WriteU32(kWalker + 56, 0x1234);
  for (uint32_t k = 90; k < 96; ++k) WriteU8(kWalker + k, 0xEE);
  Call(slots::CharacterSetGoToWaypoint, {kWalker});
  EXPECT_EQ(ReadF32(kWalker + 96), 7.0f);
  EXPECT_EQ(ReadF32(kWalker + 104), 9.0f);
  EXPECT_EQ(ReadU16(kWalker + 90), 0u);
  EXPECT_EQ(ReadU8(kWalker + 92) | ReadU8(kWalker + 93) | ReadU8(kWalker + 94), 0);
  EXPECT_EQ(ReadU8(kWalker + 95), 0xEE);
}

TEST_F(WaypointStageTest, MoveSpeedFollowsTheAnimationBeingPlayed) {
  WriteF32(kWalkerModel + 20, 2.0f);
  WriteF32(0x82006F5C, 0.5f);
  for (uint32_t k = 0; k < 9; ++k) WriteF32(0x83062BD0 + 4 * k, static_cast<float>(10 + k));
  struct Case {
    uint32_t anim;
    float factor;
  };
  const Case cases[] = {{0x82C7BE84, 12}, {0x82C7BEE8, 11}, {0x82C7F60C, 15}, {0x82C7F5B4, 14},
                        {0x82C8004C, 13}, {0x82C80368, 17}, {0x82C8030C, 16}, {0x82C00000, 10}};
  for (const Case& c : cases) {
    WriteU32(kWalkerModel + 32, c.anim);
    EXPECT_EQ(Call(slots::CharacterAnimMoveSpeed, {kWalker}).f32(), c.factor) << std::hex << c.anim;
  }
}

TEST_F(WaypointStageTest, AimAngleIsClampedAndSplitBySelectors) {
  constexpr uint32_t kEntry = 0x3B004000;
  WriteF32(kEntry + 48, 0.5f);   // upper limit
  WriteF32(kEntry + 52, -0.25f);  // lower limit
  WriteF32(kEntry + 64, 2.0f);   // scale of positive angles
  WriteF32(kEntry + 68, 4.0f);   // scale of negative angles
  struct Case {
    uint32_t entry, r5, r6;
    float angle;
    float want336, want340, want344;
  };
  const Case cases[] = {
      {0, 0, 0, 0.75f, 0.75f, 0.0f, 0.0f},           // no entry: unclamped, zero scaled part
      {kEntry, 0, 0, 0.75f, 0.5f, 1.0f, 0.25f},      // above the upper limit
      {kEntry, 0, 0, -0.5f, -0.25f, -1.0f, -0.25f},  // below the lower limit
      {kEntry, 0, 1, 0.25f, 0.5f, 0.25f, 0.0f},      // r6 set, r5 clear: swapped
      {kEntry, 1, 1, 0.25f, 0.25f, 0.25f, 0.0f},     // both set: the clamped angle twice
  };
  for (const Case& c : cases) {
    Call(slots::CharacterApplyAimAngle, {kWalker, c.entry, c.r5, c.r6}, {c.angle});
    EXPECT_EQ(ReadF32(kWalker + 336), c.want336) << c.angle << " " << c.r5 << c.r6;
    EXPECT_EQ(ReadF32(kWalker + 340), c.want340) << c.angle << " " << c.r5 << c.r6;
    EXPECT_EQ(ReadF32(kWalker + 344), c.want344) << c.angle << " " << c.r5 << c.r6;
  }
}

}  // namespace
