#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "characters/character_slots.h"
#include "core_matrix/matrix.h"
#include "rex/thread.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/route_stage.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kStageAt = 0x3A000000;
constexpr uint32_t kChr = 0x3B000000, kPos = 0x3B001000, kModel = 0x3B002000;
constexpr uint32_t kA = 0x3B003000, kB = 0x3B003010, kT = 0x3B003020, kS = 0x3B003030, kQ = 0x3B003040;
constexpr uint32_t kDest = 0x3B003050;
constexpr uint32_t kState = kChr + 92;  // the go-to action's route state
constexpr uint32_t kStandA = 0x82C77DD8, kWalkAnim = 0x82C00100;
constexpr float kPi = 3.14159265f;

struct P3 {
  float x, y, z;
};

// A character of radius 2 on a 10 x 10 grid of 10-unit cells (100 x 100),
// the collision queries answered by the grid. Side factors are 0.5, the probe
// length is twice the radius; headings and arc cosines use host maths.
class SteeringStageTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    stage_ = std::make_unique<RouteStage>(10, 10, 10.0f);
    WriteF32(0x820019BC, 2 * kPi);
    WriteF32(0x820036D0, kPi);
    WriteF32(0x820037C8, 0.5f);
    WriteF32(0x82003C6C, 0.5f);
    WriteF32(kCharNearWidthFactor, 0.5f);
    WriteF32(kCharFarWidthFactor, 0.5f);
    WriteF32(0x8200374C, 1.0f);
    WriteF32(0x82006FA0, 2.0f);
    WriteF32(0x82003254, 1.0f);
    WriteF32(0x82004564, 100.0f);
    WriteF32(0x8200378C, 0.25f);
    WriteF32(0x82000A84, 1.0f);
    WriteF32(0x82004548, 1.5f);
    WriteF32(0x82003264, 0.75f);
    WriteF32(0x82003894, 0.5f);
    WriteU32(kGameTime, 777);
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteF32(kChr + 36, 2.0f);
    WriteU8(kChr + 7, 15);
    WriteU8(kChr + 89, 1);
    WriteU32(kModel + 32, kWalkAnim);
    WriteU8(kPos, 3);
    WriteU32(kPos + 8, kChr);
  }
  void Build() {
    stage_->Write(base(), kStageAt);
    for (auto& [slot, body] : RouteStageDoubles(*stage_)) Double(*slot, body);
    Double(slots::CharacterExtentForPosition, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 2.0f);
      StoreF32(b, c.r5.u32, 5.0f);
      StoreF32(b, c.r6.u32, 0.0f);
    });
    Double(slots::CharacterExtentForPosition, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 2.0f);
      StoreF32(b, c.r5.u32, 5.0f);
      StoreF32(b, c.r6.u32, 0.0f);
    });
    Double(slots::CharacterSetCollidable, [this](PPCContext& c, uint8_t*) { collidable_.push_back(c.r4.u32); });
    Double(slots::AngleFromCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::acos(static_cast<float>(c.f1.f64)); });
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
      float a = std::atan2(static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64));
      if (a < 0) a += 2 * kPi;
      c.f1.f64 = a;
    });
    turn_ = &Double(slots::CharacterTurnToPoint,
                    [this](PPCContext& c, uint8_t* b) { StoreF32(b, c.r6.u32, turn_rate_); });
    ramp_ = &Double(slots::AnimRampSpeed);
    stand_ = &Double(slots::CharacterAnimForAction,
                     [](PPCContext& c, uint8_t* b) { Store32(b, Load32(b, c.r3.u32 + 28) + 32, kStandA); });
    patrol_walk_ = &Double(slots::CharacterStartPatrolWalk,
                           [](PPCContext& c, uint8_t* b) { Store32(b, Load32(b, c.r3.u32 + 28) + 32, kWalkAnim); });
    random_walk_ = &Double(slots::CharacterRandomAnim,
                           [](PPCContext& c, uint8_t* b) { Store32(b, Load32(b, c.r3.u32 + 28) + 32, kWalkAnim); });
  }
  void Put(float x, float z) {
    WriteF32(kPos + 12, x);
    WriteF32(kPos + 16, 0);
    WriteF32(kPos + 20, z);
    WriteU32(kPos + 24, stage_->TriangleAt(x, z));
  }
  void WritePt(uint32_t a, P3 p) {
    WriteF32(a, p.x);
    WriteF32(a + 4, p.y);
    WriteF32(a + 8, p.z);
  }
  P3 ReadPt(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  void SetStack(unsigned position, uint32_t v) {
    rex::Store64(base(), StackArgumentSlot(kStackBase + kStackSize - rex::kGuestStackTopReserve, position), v);
  }
  uint32_t Corridor(P3 s, P3 t, float run_past, uint32_t mask = 31) {
    WritePt(kS, s);
    WritePt(kT, t);
    SetStack(9, mask);
    return Call(slots::CharacterCorridorToWaypoint, {kChr, kS, stage_->TriangleAt(s.x, s.z), kT, kA, kB},
                {run_past, 2.0})
        .u32();
  }
  uint32_t Detour(uint32_t side, uint32_t check, uint32_t store, float length) {
    SetStack(10, 31);
    SetStack(11, store);
    return Call(slots::DetourSideProbe, {kChr, kA, side, kQ, 0, check, kDest, kState}, {length, -2.0}).u32();
  }
  void Step() {
    Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
    WriteU32(kState + 40, ReadU32(kState + 40) + 1);
  }
  uint8_t State() const { return ReadU8(kState); }
  // A fresh route state: state 0, counter 1 (no door check on the first call).
  void ResetState() {
    for (uint32_t k = 0; k < 56; k += 4) WriteU32(kState + k, 0);
    WriteU32(kState + 40, 1);
  }

  std::unique_ptr<RouteStage> stage_;
  std::vector<uint32_t> collidable_;
  float turn_rate_ = 0;
  CallRecorder *turn_ = nullptr, *ramp_ = nullptr, *stand_ = nullptr, *patrol_walk_ = nullptr,
               *random_walk_ = nullptr;
};

void ExpectPoint(P3 got, float x, float z) {
  EXPECT_NEAR(got.x, x, 1e-4f);
  EXPECT_NEAR(got.z, z, 1e-4f);
}

TEST_F(SteeringStageTest, CorridorToWaypointOnTheSameSpotTestsNothing) {
  Build();
  WritePt(kA, {-9, -9, -9});
  EXPECT_EQ(Corridor({20, 0, 20}, {20, 4, 20}, -2), 1u);
  EXPECT_TRUE(collidable_.empty());
  ExpectPoint(ReadPt(kA), -9, -9);
}

TEST_F(SteeringStageTest, CorridorToWaypointHandsBackTheBlockingEdge) {
  struct Case {
    const char* name;
    std::vector<StageSegment> walls;
    uint32_t clear;
    P3 a, b;  // expected edge ends (x, z)
  };
  // From (20, 50) toward (80, 50): the direction is +x, the first side
  // (+n) lies toward -z. Walls: across the way; on the -z side only (the
  // centre line is clear); one on each side at the same reach (the +z side
  // wins the tie); the +z side met first; a post near the waypoint itself.
  const Case cases[] = {
      {"open", {}, 1, {}, {}},
      {"across", {{50, 40, 50, 60}}, 0, {50, 0, 40}, {50, 0, 60}},
      {"one side", {{50, 47, 50, 48.5f}}, 0, {50, 0, 47}, {50, 0, 48.5f}},
      {"tie", {{50, 47, 50, 48.5f}, {50, 51.5f, 50, 53}}, 0, {50, 0, 51.5f}, {50, 0, 53}},
      {"earlier", {{60, 47, 60, 48.5f}, {40, 51.5f, 40, 53}}, 0, {40, 0, 51.5f}, {40, 0, 53}},
      {"spot", {{81, 45, 81, 55}}, 0, {81, 0, 45}, {81, 0, 55}},
  };
  WriteF32(0x820037C8, 1.0f);  // side lines a full radius (2) out
  WriteF32(0x82003C6C, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage_ = std::make_unique<RouteStage>(10, 10, 10.0f);
    for (const auto& w : c.walls) stage_->Wall(w.x0, w.z0, w.x1, w.z1);
    Build();
    collidable_.clear();
    EXPECT_EQ(Corridor({20, 0, 50}, {80, 0, 50}, -2), c.clear);
    EXPECT_EQ(collidable_, (std::vector<uint32_t>{0, 1}));
    if (c.clear) continue;
    // Ends come back with the second on the positive side of the way.
    ExpectPoint(ReadPt(kA), c.a.x, c.a.z);
    ExpectPoint(ReadPt(kB), c.b.x, c.b.z);
  }
}

TEST_F(SteeringStageTest, DetourPointGrazesTheCircleOnTheChosenSide) {
  Build();
  Put(20, 50);
  WritePt(kDest, {90, 0, 50});
  // P at distance 10 straight ahead (+x), L = 5: the tangent point lies 60
  // degrees around the circle, on side 1 toward -z, on side 0 toward +z.
  for (uint32_t side : {1u, 0u}) {
    WritePt(kA, {30, 1, 50});
    for (uint32_t k = 0; k < 56; k += 4) WriteU32(kState + k, 0);
    ASSERT_EQ(Detour(side, 1, 0, 5.0f), 1u) << side;
    const P3 n = ReadPt(kState + 4);
    const float sign = side == 1 ? -1.0f : 1.0f;
    EXPECT_NEAR(n.x, 30 - 2.5f, 1e-3f);
    EXPECT_NEAR(n.z, 50 + sign * 5 * std::sqrt(3.0f) / 2, 1e-3f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(ReadU8(kState + 2), 1);
    EXPECT_EQ(ReadU8(kState + 3), 0);
  }
  // As the steer point, and with P closer than L: the fixed angle (1 rad).
  WritePt(kA, {23, 0, 50});
  ASSERT_EQ(Detour(1, 0, 1, 5.0f), 1u);
  const P3 n = ReadPt(kState + 44);
  EXPECT_NEAR(n.x, 23 - std::cos(1.0f) * 5, 1e-3f);
  EXPECT_NEAR(n.z, 50 - std::sin(1.0f) * 5, 1e-3f);
  EXPECT_EQ(ReadU8(kState + 3), 1);
}

TEST_F(SteeringStageTest, DetourStoresNothingWhenItsWaysAreBlocked) {
  stage_->Wall(24, 40, 24, 60);   // across the way to the detour point
  stage_->Wall(60, 45, 60, 100);  // between the point beside B and the destination
  Build();
  Put(20, 50);
  WritePt(kDest, {90, 0, 70});
  for (uint32_t k = 0; k < 56; k += 4) WriteU32(kState + k, 0);
  WritePt(kA, {30, 0, 50});
  EXPECT_EQ(Detour(1, 0, 0, 5.0f), 0u);
  // The corridor test put the wall's ends in its outputs (P and Q on side 1).
  ExpectPoint(ReadPt(kA), 24, 40);
  ExpectPoint(ReadPt(kQ), 24, 60);
  // Past the first wall, reachable, but the destination is not visible from it.
  Put(30, 50);
  WritePt(kA, {40, 0, 50});
  EXPECT_EQ(Detour(0, 0, 0, 5.0f), 1u);
  for (uint32_t k = 0; k < 56; k += 4) WriteU32(kState + k, 0);
  WritePt(kA, {40, 0, 50});
  EXPECT_EQ(Detour(0, 1, 0, 5.0f), 0u);
  EXPECT_EQ(ReadU8(kState + 2), 0);
  ExpectPoint(ReadPt(kState + 4), 0, 0);
}

TEST_F(SteeringStageTest, ClearWayAlternatesBetweenTestingAndFollowing) {
  Build();
  Put(20, 50);
  WritePt(kDest, {80, 0, 50});
  ResetState();
  Step();
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(ReadU8(kState + 2), 1);
  ExpectPoint(ReadPt(kState + 4), 80, 50);
  for (int i = 0; i < 4; ++i) {
    Step();
    EXPECT_EQ(State(), i % 2 == 0 ? 0 : 4);
    EXPECT_EQ(ReadU8(kState + 3), 1);
    ExpectPoint(ReadPt(kState + 44), 80, 50);
  }
}

TEST_F(SteeringStageTest, UnreachableDestinationEndsAsWaypointAndSteerPoint) {
  Build();
  Double(slots::CorridorDetourTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  struct Probe {
    uint32_t check, destination, mask, store;
  };
  std::vector<Probe> probes;
  Double(slots::DetourSideProbe, [&probes](PPCContext& c, uint8_t* b) {
    probes.push_back({c.r8.u32, c.r9.u32, StackArgument(b, c, 10), StackArgument(b, c, 11)});
    c.r3.u64 = 0;
  });
  Put(20, 50);
  WritePt(kDest, {80, 0, 50});
  ResetState();
  WritePt(kState + 4, {1, 0, 1});
  const std::vector<int> want = {1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 0};
  std::vector<int> got;
  for (size_t i = 0; i < want.size(); ++i) {
    Step();
    got.push_back(State());
    // Until the machine gives up, the steer point follows the old waypoint.
    if (i + 1 < want.size()) ExpectPoint(ReadPt(kState + 44), 1, 1);
  }
  EXPECT_EQ(got, want);
  ExpectPoint(ReadPt(kState + 4), 80, 50);
  ExpectPoint(ReadPt(kState + 44), 80, 50);
  EXPECT_EQ(ReadU8(kState + 2), 0);
  EXPECT_EQ(ReadU8(kState + 3), 0);
  // Two probes per searching call: beside the destination first, then not.
  ASSERT_EQ(probes.size(), 24u);
  for (size_t i = 0; i < probes.size(); ++i) {
    const bool first_round = i < 12;
    EXPECT_EQ(probes[i].check, first_round ? 1u : 0u) << i;
    EXPECT_EQ(probes[i].destination, first_round ? kDest : 0u) << i;
    EXPECT_EQ(probes[i].mask, 16u) << i;
    EXPECT_EQ(probes[i].store, 0u) << i;
  }
}

TEST_F(SteeringStageTest, DetourLeadsAroundTheWall) {
  // A wall across the way, its ends at z = 10 and z = 45; a second case
  // puts it there only once the character follows its waypoint.
  for (const bool from_the_start : {true, false}) {
    SCOPED_TRACE(from_the_start);
    stage_ = std::make_unique<RouteStage>(10, 10, 10.0f);
    if (from_the_start) stage_->Wall(50, 10, 50, 45);
    Build();
    Put(20, 30);
    WritePt(kDest, {80, 0, 30});
    ResetState();
    if (!from_the_start) {
      Step();
      ASSERT_EQ(State(), 4);
      stage_->Wall(50, 10, 50, 45);
    }
    constexpr float kStride = 1.0f;
    // The root motion: a stride per call toward the steer point, refused
    // through a wall.
    bool arrived = false;
    for (int i = 0; i < 800 && !arrived; ++i) {
      Step();
      const P3 at = ReadPt(kPos + 12), steer = ReadPt(kState + 44);
      const float dx = steer.x - at.x, dz = steer.z - at.z, d = std::hypot(dx, dz);
      if (d > 0.01f) {
        const float k = std::min(kStride, d) / d;
        const float nx = at.x + dx * k, nz = at.z + dz * k;
        if (!stage_->FirstHit(at.x, at.z, nx, nz)) Put(nx, nz);
      }
      const P3 now = ReadPt(kPos + 12);
      arrived = std::hypot(now.x - 80, now.z - 30) < 1.0f;
    }
    EXPECT_TRUE(arrived) << ReadF32(kPos + 12) << ", " << ReadF32(kPos + 20);
  }
}

TEST_F(SteeringStageTest, DoorIsOpenedOnEveryTenthCallWhenNear) {
  struct Case {
    int32_t counter;
    float x;             // the character's x; the door's middle is at (50, 50)
    uint32_t flags12;    // of the door object
    bool opened;
  };
  const Case cases[] = {
      {0, 45, 0, true},  {10, 45, 0, true}, {20, 45, 0, true},  {-10, 45, 0, true},
      {5, 45, 0, false}, {15, 45, 0, false}, {-5, 45, 0, false},
      {10, 40, 0, false},                   // squared distance exactly the limit
      {10, 45, 0x20000000, false},          // not a door to open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    stage_ = std::make_unique<RouteStage>(10, 10, 10.0f);
    const int32_t door = stage_->Door(50, 40, 50, 60, c.flags12);
    Build();
    Put(c.x, 50);
    WritePt(kDest, {80, 0, 50});
    ResetState();
    WriteU8(kState, 9);  // a state that does nothing
    WriteU8(kState + 3, 1);
    WritePt(kState + 44, {80, 0, 50});
    WriteU32(kState + 40, static_cast<uint32_t>(c.counter));
    WriteU16(kChr + 90, 0x55);
    Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
    EXPECT_EQ(stage_->DoorOpen(door), c.opened);
    EXPECT_EQ(ReadU16(kChr + 90), c.opened ? 0 : 0x55);
  }
}

TEST_F(SteeringStageTest, CharacterStopsAtADoorThenWalksOnOnceItIsOpen) {
  stage_->Door(50, 40, 50, 60);
  Build();
  Put(45, 50);
  ResetState();
  WriteU8(kState, 9);
  WriteU8(kState + 3, 1);
  WritePt(kState + 44, {80, 0, 50});
  WriteU32(kState + 40, 10);
  WriteU8(kChr + 15, 3);
  WriteU8(0x82729038 + 36 * 3, 7);  // the body's head class
  Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
  ASSERT_EQ(stand_->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(stand_->last().f[0]), 0.25f);
  EXPECT_EQ(ReadU32(kChr + 204), 777u);
  EXPECT_EQ(random_walk_->count(), 0u);

  // Ten calls on, the door is open: the walk starts again and the wide mask
  // flag goes.
  WriteU16(kChr + 18, 0x0010);
  WriteU32(kState + 40, 20);
  Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
  ASSERT_EQ(random_walk_->count(), 1u);
  EXPECT_EQ(random_walk_->last().r[1], 1u);  // gait
  EXPECT_EQ(random_walk_->last().r[2], 7u);  // head class
  EXPECT_EQ(ReadU16(kChr + 18), 0u);
  EXPECT_EQ(stand_->count(), 1u);

  // In a patrol the walk is the patrol's own.
  WriteU8(kChr + 7, 14);
  WriteU32(kModel + 32, kStandA);
  WriteU32(kState + 40, 30);
  Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
  EXPECT_EQ(patrol_walk_->count(), 1u);
  EXPECT_EQ(random_walk_->count(), 1u);
}

TEST_F(SteeringStageTest, TurningPicksTheRateFieldAndTheWalkSpeed) {
  Build();
  Put(20, 50);
  struct Case {
    int8_t action;
    uint8_t gait;
    uint32_t flags20;
    float rate;
    float speed;  // 0: no speed change
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {14, 1, 0, 0.0f, 0},          // patrol: +124, no speed
      {15, 1, 0, 0.0f, 1.0f},       // walking straight
      {15, 1, 0, 0.3f, 0.5f},       // walking and turning
      {15, 2, 0, 0.0f, 1.0f},       // running straight
      {15, 2, 0x00080000, 0.0f, 1.5f},
      {15, 2, 0, 0.3f, 0.75f},
      {15, 2, 0, nan, 0.75f},       // unordered counts as turning
      {15, 0, 0, 0.0f, 0},          // neither gait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.action} << " gait " << int{c.gait} << " rate " << c.rate);
    ResetState();
    WriteU8(kState, 9);
    WriteU8(kChr + 7, static_cast<uint8_t>(c.action));
    WriteU8(kChr + 89, c.gait);
    WriteU32(kChr + 20, c.flags20);
    turn_rate_ = c.rate;
    const size_t turns = turn_->count(), ramps = ramp_->count();
    Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
    ASSERT_EQ(turn_->count(), turns + 1);
    EXPECT_EQ(turn_->last().r[1], kState + 44);
    EXPECT_EQ(turn_->last().r[2], c.action == 14 ? 0u : c.gait);
    EXPECT_EQ(turn_->last().r[3], kChr + (c.action == 14 ? 124u : 160u));
    if (c.speed == 0) {
      EXPECT_EQ(ramp_->count(), ramps);
    } else {
      ASSERT_EQ(ramp_->count(), ramps + 1);
      EXPECT_EQ(ramp_->last().r[0], kModel);
      EXPECT_FLOAT_EQ(static_cast<float>(ramp_->last().f[0]), c.speed);
      EXPECT_EQ(ramp_->last().f[1], 0.0);
    }
  }
}

TEST_F(SteeringStageTest, TheTurnRoutineSteersAtTheSteerPointAndItsRatePicksTheSpeed) {
  Build();
  rex::ClearDouble(slots::CharacterTurnToPoint);
  // Facing heading 0 (+z); the steer point lies straight ahead or to the side (+x).
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  Double(slots::ModelSetRootAngle);
  bool reach = true;
  float target = -1;
  Double(slots::ObjectPartUpdate, [&](PPCContext& c, uint8_t* b) {
    target = static_cast<float>(c.f1.f64);
    if (reach) StoreF32(b, c.r3.u32, target);  // the facing reached the heading
  });
  Put(20, 50);
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead);
    reach = ahead;
    ResetState();
    WriteU8(kState, 9);
    WriteU8(kState + 3, 1);
    WritePt(kState + 44, ahead ? P3{20, 0, 70} : P3{40, 0, 50});
    WriteF32(kChr + 160, 0.3f);
    const size_t ramps = ramp_->count();
    Call(slots::CharacterMoveStep, {kChr, kDest, 0, kState});
    EXPECT_NEAR(target, ahead ? 0.0f : kPi / 2, 1e-5f);
    ASSERT_EQ(ramp_->count(), ramps + 1);
    // Reached: the turn routine zeroes the rate and the walk goes at full speed.
    EXPECT_FLOAT_EQ(static_cast<float>(ramp_->last().f[0]), ahead ? 1.0f : 0.5f);
  }
}

}  // namespace
