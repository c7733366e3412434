#include <cmath>

#include "support/unplaced_notes.h"
#include "game/active_objects/object_step_bench.h"
#include "active_objects/machines.h"
#include "active_objects/active_things_update.h"
#include "active_objects/world_list.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

class ObjectUpdateTest : public ObjectStepBench {
 protected:
  int32_t Step(uint32_t thing) { return Call(slots::UpdateActiveObject, {thing}).s32(); }
  uint32_t State(uint32_t thing) const { return ReadU32(Owner(thing) + 100); }
  int32_t Age(uint32_t motion) const { return static_cast<int32_t>(ReadU32(motion + 224)); }
};

TEST_F(ObjectUpdateTest, EntryRemovesDefersOrGoesOnByTheStateBits) {
  struct Case {
    uint32_t state;
    int32_t result;
    uint32_t state_after;
    size_t removals, view_tests;
  } cases[] = {
      {0x84, 1, 0x84, 1, 0},  // removal wins over motion
      {0x80, 3, 0x88, 0, 0},  // first step of a walk: deferred
      {0x88, 0, 0x80, 0, 1},  // the deferred second step does the work
      {0x0C, 1, 0x0C, 1, 0},
      {0x00, 0, 0x00, 0, 1},
  };
  int32_t index = 1;
  for (const Case& c : cases) {
    const uint32_t thing = Object(index++, 2, 0);
    if ((c.state & kObjectLoose) != 0) Motion(thing, 0, kMoveFlight);
    WriteU32(Owner(thing) + 100, c.state);
    WriteU8(Owner(thing) + 2, 0x04);
    WriteU8(thing + 1, kPositionFlagDrawn | kPositionFlagInWorld);
    log.Clear();
    EXPECT_EQ(Step(thing), c.result) << c.state;
    EXPECT_EQ(State(thing), c.state_after) << c.state;
    EXPECT_EQ(log.Count("RemoveObject"), c.removals) << c.state;
    EXPECT_EQ(log.Count("ModelRefreshSubtreeSelectors"), c.view_tests) << c.state;
    if (c.removals == 1) {
      const auto call = log.Calls("RemoveObject")[0];
      EXPECT_EQ(call.r[0], Owner(thing));
      EXPECT_EQ(call.r[1], 0u);
      EXPECT_EQ(call.r[2], 0x04u);
    }
    if (c.result == 3) {
      EXPECT_EQ(ReadU8(thing + 1), kPositionFlagInWorld);
    }
  }
}

TEST_F(ObjectUpdateTest, AnObjectInMotionIsSteppedAfterEveryOtherThingOfTheWalk) {
  std::vector<uint32_t> tested;
  Double(slots::PositionVisibleTest, [&](PPCContext& c, uint8_t*) {
    tested.push_back(c.r3.u32);
    c.r3.u64 = 1;
  });
  Double(slots::StageStateTick);
  Double(slots::CompactRoomLists);
  Double(slots::ReleaseObjectLinks);
  const uint32_t a = Object(1, 2), moving = Object(2, 2), c = Object(3, 2);
  const uint32_t m = Motion(moving, 0, kMoveFlight);
  Call(slots::UpdateActiveThings);
  EXPECT_EQ(tested, (std::vector<uint32_t>{c, a, moving}));
  EXPECT_EQ(Age(m), 1);
  EXPECT_EQ(State(moving) & kObjectDeferred, 0u);
  EXPECT_EQ(log.Count("MatrixMultiplyRepeat"), 1u);
}

TEST_F(ObjectUpdateTest, MotionRunsOnlyInTheOwningPass) {
  struct Case {
    int players;
    int thrower;  // -1 none
    std::vector<int> moving_passes;
  } cases[] = {
      {1, -1, {0}}, {1, 0, {0}}, {2, -1, {0}}, {2, 1, {1}}, {3, 1, {1}}, {3, -1, {0}}, {3, 2, {2}},
  };
  for (const Case& c : cases) {
    Players(c.players, 0);
    const uint32_t thing = Object(1, 2);
    const uint32_t m = Motion(thing, 0, kMoveFlight);
    if (c.thrower >= 0) WriteU32(m + 136, Body(c.thrower));
    std::vector<int> moved;
    for (int pass = 0; pass < c.players; ++pass) {
      Pass(pass);
      const int32_t age = Age(m);
      EXPECT_EQ(Step(thing), 3);
      EXPECT_EQ(Step(thing), 0);
      if (Age(m) != age) moved.push_back(pass);
    }
    EXPECT_EQ(moved, c.moving_passes) << c.players << " players, thrower " << c.thrower;
  }
}

TEST_F(ObjectUpdateTest, AThrowerWhoIsNoPlayerLeavesTheMotionToTheFirstPass) {
  Players(3, 0);
  const uint32_t stranger = PutPosition(base(), 600, {kThingCharacter});
  const uint32_t thing = Object(1, 2);
  const uint32_t m = Motion(thing, 0, kMoveFlight);
  WriteU32(m + 136, stranger);
  std::vector<int> moved;
  for (int pass = 0; pass < 3; ++pass) {
    Pass(pass);
    const int32_t age = Age(m);
    Step(thing);
    Step(thing);
    if (Age(m) != age) moved.push_back(pass);
  }
  EXPECT_EQ(moved, (std::vector<int>{0}));
}

TEST_F(ObjectUpdateTest, DrawingDecision) {
  const uint32_t mount = Object(1, 45);
  Double(slots::GetAltControlRecord, [mount](PPCContext& c, uint8_t*) { c.r3.u64 = mount; });
  struct Case {
    uint8_t kind;
    uint32_t state, setup;
    uint32_t view;
    bool drawn;
  } cases[] = {
      {45, kObjectNotDrawn, 0, 0, true},               // the operated mount
      {2, kObjectNotDrawn, kObjectDrawnByPrePass, 0, true},
      {2, kObjectNotDrawn, 0, 1, false},
      {2, 0, kObjectNeverDrawn, 1, false},
      {2, 0, 0, 1, true},
      {2, 0, 0, 0, false},
  };
  int32_t index = 2;
  for (const Case& c : cases) {
    const uint32_t thing = c.kind == 45 ? mount : Object(index++, c.kind);
    WriteU32(Owner(thing) + 100, c.state);
    WriteU32(Owner(thing) + 12, c.setup);
    visible = c.view;
    log.Clear();
    EXPECT_EQ(Step(thing), 0);
    EXPECT_EQ((ReadU8(thing + 1) & kPositionFlagDrawn) != 0, c.drawn) << int(c.kind) << " " << c.state;
    EXPECT_EQ(log.Count("ModelRefreshSubtreeSelectors"), c.drawn ? 1u : 0u);
  }
}

TEST_F(ObjectUpdateTest, DrawnObjectGetsItsViewMatrixAndDepthFromTheFramePool) {
  const uint32_t item = Object(1, 8, 0, 3), single = Object(2, 8, 0, 1);
  const uint32_t o = Owner(item);
  WriteF32(o + 88, 1);
  WriteF32(o + 92, 2);
  WriteF32(o + 96, -7);
  WriteF32(kViewMatrix + 56, 3);  // the view moves z by 3
  WriteU32(ObjectAt(1) + 0x200 + 12, 0xDEAD0000);
  EXPECT_EQ(Step(item), 0);
  const uint32_t parts = ReadU32(ObjectAt(1) + 0x200 + 12);
  EXPECT_EQ(parts, kFramePool);
  EXPECT_FLOAT_EQ(ReadF32(parts + 48), 1);
  EXPECT_FLOAT_EQ(ReadF32(parts + 56), -4);
  EXPECT_FLOAT_EQ(ReadF32(item + 28), 4);
  for (uint32_t k = 1; k < 3; ++k)
    for (uint32_t e = 0; e < 16; ++e) EXPECT_EQ(ReadF32(parts + 64 * k + 4 * e), e % 5 == 0 ? 1.0f : 0.0f);
  // One part: matrix 0 only, the next allocation follows right after it.
  EXPECT_EQ(Step(single), 0);
  EXPECT_EQ(ReadU32(ObjectAt(2) + 0x200 + 12), kFramePool + 3 * 64);
  EXPECT_EQ(pool_next, kFramePool + 4 * 64);
  // A spent pool leaves the object undrawn with its earlier array.
  pool_spent = true;
  EXPECT_EQ(Step(item), 0);
  EXPECT_EQ(ReadU8(item + 1) & kPositionFlagDrawn, 0);
  EXPECT_EQ(ReadU32(ObjectAt(1) + 0x200 + 12), kFramePool);
}

TEST_F(ObjectUpdateTest, ColourFadesAnEighthRoundedUpInTheOwningPassOnly) {
  Players(2, 0);
  const uint32_t thing = Object(1, 2), o = Owner(thing);
  const uint8_t colour[4] = {100, 100, 0, 200}, target[4] = {96, 104, 255, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    WriteU8(o + 120 + i, colour[i]);
    WriteU8(o + 124 + i, target[i]);
  }
  Pass(1);
  Step(thing);
  EXPECT_EQ(ReadU8(o + 121), 100);
  Pass(0);
  Step(thing);
  const uint8_t expected[4] = {100, 101, 32, 175};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU8(o + 120 + i), expected[i]) << i;
}

TEST_F(ObjectUpdateTest, LandingDamageComesOnceWithARandomSpread) {
  const uint32_t thing = Object(1, 2, kObjectLandingDamage | (2u << 17));
  randoms = {3, 0x40000000};  // R = 1 + 0x80000000: U just above one half
  EXPECT_EQ(Step(thing), 0);
  ASSERT_EQ(log.Count("DamageObject"), 1u);
  const auto call = log.Calls("DamageObject")[0];
  EXPECT_EQ(call.r[0], Owner(thing));
  EXPECT_EQ(call.r[2], thing + 12);
  EXPECT_EQ(call.r[3], 0u);
  EXPECT_EQ(call.r[4], 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(call.f[0]), 10.0f + 0.5f * 0.5f);
  EXPECT_EQ(State(thing), 2u << 17);
  Step(thing);
  EXPECT_EQ(log.Count("DamageObject"), 1u);
}

// On a player's copy the landing's damage words read 0: a landing deals
// nothing, and says so once.
TEST_F(ObjectUpdateTest, WithoutItsDamageWordsALandingDealsNothing) {
  UnplacedNotes notes;
  WriteF32(kImageImpact, 0.0f);
  WriteF32(kImageLift, 0.0f);
  const uint32_t thing = Object(1, 2, kObjectLandingDamage);
  randoms = {3, 0x40000000};
  Step(thing);
  ASSERT_EQ(log.Count("DamageObject"), 1u);
  EXPECT_EQ(log.Calls("DamageObject")[0].f[0], 0.0);
  EXPECT_EQ(notes.About("kImageLift"), "kImageImpact, kImageLift read 0: a thrown object's landing deals it no damage");
}

TEST_F(ObjectUpdateTest, RoomSwitchSetsItsLevelAndHidesItsRoomWithOnePlayer) {
  int32_t level = 77;
  std::vector<double> args;
  Double(slots::PlayerDistanceLevel, [&](PPCContext& c, uint8_t*) {
    args = {c.f1.f64, c.f2.f64, c.f3.f64};
    c.r3.u64 = static_cast<uint32_t>(level);
  });
  std::vector<uint32_t> flags;
  Double(slots::PositionVisibleTest, [&](PPCContext& c, uint8_t*) {
    flags.push_back(c.r6.u32);
    c.r3.u64 = 1;
  });
  const uint32_t thing = Object(1, 47), o = Owner(thing);
  WriteU32(o + 128, 5);
  WriteU32(o + 132, static_cast<uint32_t>(-3));
  WriteF32(o + 144, 0.25f);
  WriteU32(o + 140, 6);
  Step(thing);
  EXPECT_EQ(ReadU32(o + 136), 77u);
  EXPECT_EQ(args, (std::vector<double>{5.0, -3.0, 0.25}));
  EXPECT_EQ(flags, (std::vector<uint32_t>{0}));
  ASSERT_EQ(log.Count("SetPortalOpen"), 1u);
  EXPECT_EQ(log.Calls("SetPortalOpen")[0].r[0], 6u);
  Players(2, 0);
  Step(thing);
  EXPECT_EQ(log.Count("SetPortalOpen"), 1u);
  // Other kinds keep the drawing-test flag.
  Step(Object(2, 2));
  EXPECT_EQ(flags.back(), 1u);
}

TEST_F(ObjectUpdateTest, ChildrenAreSteppedLastFirstAndDroppedInTheOwningPass) {
  const uint32_t carrier = Object(1, 2);
  std::vector<uint32_t> kids;
  for (int32_t i = 2; i <= 3; ++i) {
    const uint32_t child = PutPosition(base(), i, {kThingObject, ObjectAt(i)});
    PutObject(base(), ObjectAt(i), {2, child, ObjectAt(i) + 0x200});
    Call(slots::AttachChildPosition, {child, carrier});
    kids.push_back(child);
  }
  Step(carrier);
  const auto drops = log.Calls("DropObject");
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].r[0], kids[1]);
  EXPECT_EQ(drops[1].r[0], kids[0]);
  Players(2, 1);
  Step(carrier);
  EXPECT_EQ(log.Count("DropObject"), 2u);
}

}  // namespace

namespace {

using namespace tb;
using namespace tb::test;

class ObjectPartsTest : public ObjectStepBench {
 protected:
  // Entry k of the object's part list: a node whose data holds its offset.
  void PartNode(uint32_t thing, uint32_t entry, float x, float y, float z) {
    const uint32_t o = Owner(thing), node = o + 0x300 + 0x20 * entry;
    WriteU32(o + 0x2C0 + 4 * entry, node);
    WriteU32(node + 4, node + 8);
    WriteF32(node + 8, x);
    WriteF32(node + 12, y);
    WriteF32(node + 16, z);
  }
  float Part(uint32_t k, uint32_t element) const { return ReadF32(kFramePool + 64 * k + 4 * element); }
};

TEST_F(ObjectPartsTest, PartsHangOnTheirNodesOffsetsAndFollowTheObject) {
  const uint32_t thing = Object(1, 12, 0, 3);
  WriteF32(Owner(thing) + 88, 10);
  PartNode(thing, 0, 1, 2, 3);
  PartNode(thing, 1, 0, 0, 0);
  WriteU32(Owner(thing) + 0x2C0 + 4, 0);  // no node at entry 1: part 2 untouched
  PartNode(thing, 2, 7, 7, 7);            // beyond the model's three parts
  for (uint32_t e = 0; e < 16; ++e) WriteF32(kFramePool + 128 + 4 * e, 9.0f);
  Call(slots::UpdateActiveObject, {thing});
  EXPECT_FLOAT_EQ(Part(1, 12), 11);
  EXPECT_FLOAT_EQ(Part(1, 13), 2);
  EXPECT_FLOAT_EQ(Part(1, 14), 3);
  EXPECT_FLOAT_EQ(Part(2, 0), 9.0f);
  EXPECT_EQ(pool_next, kFramePool + 3 * 64);
}

TEST_F(ObjectPartsTest, MountTurnsItsSwivelAndTiltPartsTheOtherWay) {
  constexpr float kTurn = 6.28318548f;
  WriteF32(kFullTurnRadians, kTurn);
  WriteF32(kImageMountPartAngle, 0.25f);
  const uint32_t mount = Object(1, 45, 0, 5);
  for (uint32_t e = 0; e < 4; ++e) PartNode(mount, e, 0, 0, 0);
  WriteF32(Owner(mount) + 204, 0.5f);
  WriteF32(Owner(mount) + 200, 0.75f);
  Call(slots::UpdateActiveObject, {mount});
  // Y rotations: row 0 = (cos, 0, -sin); X rotation: row 1 = (0, cos, sin).
  EXPECT_NEAR(Part(1, 0), std::cos(kTurn - 0.5f), 1e-5);
  EXPECT_NEAR(Part(1, 2), -std::sin(kTurn - 0.5f), 1e-5);
  EXPECT_FLOAT_EQ(Part(2, 0), 1.0f);
  EXPECT_NEAR(Part(3, 5), std::cos(kTurn - 0.75f), 1e-5);
  EXPECT_NEAR(Part(3, 6), std::sin(kTurn - 0.75f), 1e-5);
  EXPECT_NEAR(Part(4, 2), -std::sin(0.25f), 1e-5);
}

}  // namespace

namespace {

using namespace tb;
using namespace tb::test;

class ObjectKindStepsTest : public ObjectStepBench {
 protected:
  void TearDown() override {
    SetObjectKindSteps(13, {AutomaticGunStep, nullptr, AutomaticGunParts, AutomaticGunFire});
    SetObjectKindSteps(6, {AlarmCameraStep, nullptr, AlarmCameraParts, nullptr});
    ObjectStepBench::TearDown();
  }
  static inline std::vector<std::string>* seen = nullptr;
};

TEST_F(ObjectKindStepsTest, KindStepsRunInEveryPassAndTheirOwningWorkInTheOwningPassOnly) {
  std::vector<std::string> calls;
  seen = &calls;
  SetObjectKindSteps(13, {[](ObjectFrame&) { seen->push_back("step"); }, nullptr,
                          [](ObjectFrame&) { seen->push_back("parts"); },
                          [](ObjectFrame& f) { seen->push_back(f.owning ? "owning" : "not owning"); }});
  Players(3, 0);
  const uint32_t gun = Object(1, 13);
  for (int pass = 0; pass < 3; ++pass) {
    Pass(pass);
    Call(slots::UpdateActiveObject, {gun});
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"step", "parts", "owning", "step", "parts", "step", "parts"}));
  seen = nullptr;
}

TEST_F(ObjectKindStepsTest, AKindWithoutItsStepStandsStillAndSaysSoOnce) {
  LogCapture capture;
  SetObjectKindSteps(6, {});
  const uint32_t camera = Object(1, 6);
  EXPECT_EQ(Call(slots::UpdateActiveObject, {camera}).s32(), 0);
  EXPECT_EQ(Call(slots::UpdateActiveObject, {camera}).s32(), 0);
  size_t said = 0;
  for (const auto& line : capture.lines())
    if (line.find("kind 6 has no frame step") != std::string::npos) ++said;
  EXPECT_LE(said, 1u);  // once per program: an earlier test may have said it already
  EXPECT_NE(ReadU8(camera + 1) & kPositionFlagDrawn, 0);
}

}  // namespace
