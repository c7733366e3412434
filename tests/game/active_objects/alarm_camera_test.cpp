// Alarm cameras: sight (range, blindness, field of view, line of sight), the
// alarm after the sight time, the sweep between the two targets and the
// head's part matrix, run through the object frame step.
#include <cmath>
#include <numbers>

#include "support/unplaced_notes.h"
#include "active_objects/machines.h"
#include "core_matrix/matrix.h"
#include "tb_pch/math_types.h"
#include "object_step_bench.h"
#include "unplaced_values/built_in_block.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr float kPi = 3.14159265f;

class AlarmCameraTest : public ObjectStepBench {
 protected:
  void SetUp() override {
    ObjectStepBench::SetUp();
    // Turns of 8 keep the angle sums exact, so the bounds can be hit exactly.
    WriteF32(kFullTurnRadians, 8.0f);
    WriteF32(kHalfTurn, 4.0f);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageCameraSightTime, 10.0f);
    WriteF32(kDifficultyFactors, 0.5f);  // sight time 5 ticks
    WriteF32(kImageCameraViewLow, -0.5f);
    WriteF32(kImageCameraViewHigh, 0.25f);
    WriteF32(kImageCameraSweepAccel, 0.01f);
    WriteF32(kImageCameraBrake, 10.0f);
    WriteU32(kFrameStep, 2);
    WriteU32(kStageStateA, 0);
    Double(slots::AngleOfVector2, [this](PPCContext& c, uint8_t*) {
      angle_args.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64)});
      c.f1.f64 = angle;
    });
    Double(slots::SetPlayerPositionEnabled, [this](PPCContext& c, uint8_t*) {
      events.push_back(c.r4.u32 == 0 ? "body out" : "body in");
    });
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      events.push_back("line");
      line_word = Load32(b, c.r3.u32);
      for (unsigned i = 0; i < 8; ++i) line_floats[i] = static_cast<float>(c.fpr(1 + i).f64);
      line_slot = StackArgument(b, c, 10);
      c.r3.u64 = clear;
    });
    camera = Object(1, 6, 0, 2);
    o = Owner(camera);
    WriteU32(camera + 24, 0x1234);  // ground triangle
    // Head yaw 1 (base 0, sweep 1): a player at angle half a turn + 1 is at relative angle 0.
    WriteF32(o + 196, 0.0f);
    WriteF32(o + 204, 1.0f);
    WriteF32(o + 208, 1.0f);
    WriteF32(o + 200, 1.0f);  // resting at its target
    WriteF32(o + 220, 0.05f);
    angle = 5.0f;  // head yaw 1 -> relative 0
  }
  uint32_t Seen() const { return ReadU32(o + 224); }
  // A blind camera at rest on -1, bound for 1 next.
  void BlindAtRestBetweenOnes() {
    WriteU32(o + 8, kCameraBlind);
    WriteF32(o + 204, 1.0f);
    WriteF32(o + 208, -1.0f);
    WriteF32(o + 200, -1.0f);
    WriteU32(o + 212, 1);
    WriteF32(o + 216, 0.0f);
  }
  void Step() { Call(slots::UpdateActiveObject, {camera}); }

  uint32_t camera = 0, o = 0;
  float angle = 0.0f;
  uint32_t clear = 1;
  std::vector<std::pair<float, float>> angle_args;
  std::vector<std::string> events;
  uint32_t line_word = 0, line_slot = 0;
  float line_floats[8] = {};
};

TEST_F(AlarmCameraTest, ThePlayerIsWatchedOnlyInRangeInViewInClearSightAndWhenTheCameraSees) {
  struct Case {
    const char* name;
    uint32_t flags8;
    float range, relative;
    uint32_t clear;
    bool line_tested;
    uint32_t seen;
  };
  const Case cases[] = {
      {"ahead, clear", 0, 0.0f, 0.0f, 1, true, 2},
      {"unlimited range reaches 100 away", 0, -1.0f, 0.0f, 1, true, 2},
      {"range 150 reaches 100 away", 0, 150.0f, 0.0f, 1, true, 2},
      {"range 50 does not", 0, 50.0f, 0.0f, 1, false, 0},
      {"blind", kCameraBlind, 0.0f, 0.0f, 1, false, 0},
      {"line blocked", 0, 0.0f, 0.0f, 0, true, 0},
      {"on the lower bound", 0, 0.0f, -0.5f, 1, true, 2},
      {"on the upper bound", 0, 0.0f, 0.25f, 1, true, 2},
      {"past the lower bound", 0, 0.0f, -0.51f, 1, false, 0},
      {"past the upper bound", 0, 0.0f, 0.26f, 1, false, 0},
      // Relative angles are taken into (-half, half]: just under a full turn is just below 0.
      {"wrapped from a full turn", 0, 0.0f, 8.0f - 0.125f, 1, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteU32(o + 8, c.flags8);
    WriteF32(o + 232, c.range);
    WriteU32(o + 224, 0);
    angle = 5.0f + c.relative;
    clear = c.clear;
    events.clear();
    Step();
    EXPECT_EQ(Seen(), c.seen);
    EXPECT_EQ(!events.empty(), c.line_tested);
    EXPECT_EQ(ReadU32(kStageStateA), 0u);
  }
}

TEST_F(AlarmCameraTest, TheLineRunsFromTheCameraToThePlayerWithTheBodyTakenOutOfItAndACopyOfTheGround) {
  WriteF32(o + 88, 4.0f);
  WriteF32(o + 96, 6.0f);
  WriteF32(camera + 12, 4.0f);
  WriteF32(camera + 20, 6.0f);
  WriteF32(Body(0) + 20, 30.0f);
  Step();
  ASSERT_EQ(angle_args.size(), 1u);
  EXPECT_FLOAT_EQ(angle_args[0].first, 96.0f);
  EXPECT_FLOAT_EQ(angle_args[0].second, 24.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"body out", "line", "body in"}));
  EXPECT_EQ(line_word, 0x1234u);
  EXPECT_EQ(ReadU32(camera + 24), 0x1234u);
  const float want[8] = {4.0f, 6.0f, 100.0f, 30.0f, 3.0f, 3.0f, 0.0f, 1.0f};
  for (unsigned i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(line_floats[i], want[i]) << i;
  EXPECT_EQ(line_slot, 27u);
}

// On a player's copy the contact height reads 0: the sight line runs at
// the floor, and says so once.
TEST_F(AlarmCameraTest, WithoutTheContactHeightTheSightLineRunsAtTheFloor) {
  UnplacedNotes notes;
  WriteF32(kImageContact, 0.0f);
  Step();
  Step();
  EXPECT_FLOAT_EQ(line_floats[4], 0.0f);
  EXPECT_FLOAT_EQ(line_floats[5], 0.0f);
  EXPECT_EQ(notes.About("kImageContact"), "kImageContact reads 0: an alarm camera's line of sight runs at floor height");
}

TEST_F(AlarmCameraTest, TheAlarmIsRaisedInTheStepThatReachesTheSightTimeAndAnAlarmOnStaysAsItIs) {
  Step();
  Step();
  EXPECT_EQ(Seen(), 4u);
  EXPECT_EQ(ReadU32(kStageStateA), 0u);
  Step();  // 6 >= 5
  EXPECT_EQ(ReadU32(kStageStateA), 1u);
  EXPECT_EQ(Seen(), 0u);

  WriteU32(kStageStateA, 7);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(ReadU32(kStageStateA), 7u);
  EXPECT_EQ(Seen(), 0u);

  // Leaving the view keeps the count.
  Step();
  angle = 0.0f;
  Step();
  EXPECT_EQ(Seen(), 2u);
}

TEST_F(AlarmCameraTest, AHugeSightTimeSaturatesInsteadOfWrapping) {
  WriteF32(kImageCameraSightTime, 1e30f);
  WriteU32(o + 224, 0x7FFFFF00u);
  Step();
  EXPECT_EQ(ReadU32(kStageStateA), 0u);
}

TEST_F(AlarmCameraTest, ASwitchedOffCameraNeitherWatchesNorSweeps) {
  WriteU32(o + 8, kCameraSwitchedOff);
  WriteF32(o + 200, 0.0f);
  Step();
  EXPECT_EQ(Seen(), 0u);
  EXPECT_TRUE(events.empty());
  EXPECT_FLOAT_EQ(ReadF32(o + 200), 0.0f);
}

TEST_F(AlarmCameraTest, TheHeadSweepsBackAndForthArrivingAtEachTargetWithinItsTopSpeed) {
  BlindAtRestBetweenOnes();
  std::vector<uint32_t> selectors;
  int steps = 0;
  float low_speed_braking = 1.0f;
  for (; steps < 2000 && selectors.size() < 3; ++steps) {
    const uint32_t before = ReadU32(o + 212);
    const float x = ReadF32(o + 200);
    Step();
    const float v = ReadF32(o + 216);
    EXPECT_LE(v, 0.05f + 1e-6f);
    EXPECT_GE(ReadF32(o + 200), -1.0f);
    EXPECT_LE(ReadF32(o + 200), 1.0f);
    if (ReadU32(o + 212) != before) {
      selectors.push_back(ReadU32(o + 212));
      EXPECT_FLOAT_EQ(ReadF32(o + 200), before == 1 ? 1.0f : -1.0f);
      EXPECT_FLOAT_EQ(v, 0.0f);
    } else if (std::fabs(x) > 0.9f && v != 0.0f) {
      low_speed_braking = std::min(low_speed_braking, v);
    }
  }
  EXPECT_EQ(selectors, (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_GE(low_speed_braking, 0.01f - 1e-7f);

  // Equal targets hold the head still.
  WriteF32(o + 204, 0.5f);
  WriteF32(o + 208, 0.5f);
  WriteF32(o + 200, 0.5f);
  Step();
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 200), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(o + 216), 0.0f);
}

// The head brakes once its stopping distance (speed squared times the brake)
// reaches the target, the tie included, on either way; short of it, it speeds up.
TEST_F(AlarmCameraTest, TheHeadBrakesFromWhereItsStoppingDistanceReachesTheTarget) {
  BlindAtRestBetweenOnes();
  WriteF32(kImageCameraSweepAccel, 0.25f);
  WriteF32(kImageCameraBrake, 1.0f);
  WriteU32(kFrameStep, 1);
  WriteF32(kFrameStepFloat, 1.0f);
  WriteF32(o + 204, 4.0f);
  WriteF32(o + 208, -4.0f);
  WriteF32(o + 220, 4.0f);
  struct Case {
    uint32_t side;  // 1: bound for 4, 0: for -4
    float speed, after;
  };
  for (const Case& c : {Case{1, 2.0f, 1.75f}, Case{0, 2.0f, 1.75f}, Case{1, 1.5f, 1.75f}, Case{0, 1.5f, 1.75f},
                        Case{1, 2.25f, 2.0f}}) {
    WriteF32(o + 200, 0.0f);
    WriteU32(o + 212, c.side);
    WriteF32(o + 216, c.speed);
    Step();
    EXPECT_EQ(ReadF32(o + 216), c.after) << c.side << " " << c.speed;
    EXPECT_EQ(ReadF32(o + 200), c.side == 1 ? c.after : -c.after) << c.side << " " << c.speed;
  }
}

TEST_F(AlarmCameraTest, TheHeadIsTurnedByTheSweepOnItsBaseAndPlacedAtItsNodeInTheWorld) {
  // Base matrix: identity with a lift the node placement replaces.
  for (uint32_t i = 0; i < 16; ++i) WriteF32(o + 132 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  WriteF32(o + 132 + 52, 9.0f);
  const uint32_t list = o + 0x2C0, node = o + 0x300, offset = o + 0x340;
  WriteU32(list, node);
  WriteU32(node + 4, offset);
  WriteF32(offset, 1.0f);
  WriteF32(offset + 4, 2.0f);
  WriteF32(offset + 8, 3.0f);
  WriteF32(o + 88, 10.0f);
  WriteF32(o + 92, 20.0f);
  WriteF32(o + 96, 30.0f);
  WriteF32(kFullTurnRadians, 2 * kPi);
  const float w = -0.5f;  // drawn as a full turn less 0.5
  WriteF32(o + 200, w);
  WriteF32(o + 204, w);
  WriteF32(o + 208, w);
  Step();
  const uint32_t part = ReadU32(o + 0x200 + 12) + 64;
  ASSERT_NE(part, 64u);
  EXPECT_NEAR(ReadF32(part + 0), std::cos(w), 1e-3);
  EXPECT_NEAR(ReadF32(part + 8), -std::sin(w), 1e-3);
  EXPECT_NEAR(ReadF32(part + 32), std::sin(w), 1e-3);
  EXPECT_FLOAT_EQ(ReadF32(part + 20), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(part + 48), 11.0f);
  EXPECT_FLOAT_EQ(ReadF32(part + 52), 22.0f);
  EXPECT_FLOAT_EQ(ReadF32(part + 56), 33.0f);
}

// On the program's own values the camera sees a 60-degree field, raises the
// alarm after a second in sight at a factor of 1, and sweeps from one target
// to the other and back, arriving on each.
TEST_F(AlarmCameraTest, OnTheProgramsValuesTheCameraWatchesItsFieldAndSweeps) {
  for (uint32_t word : {kImageCameraViewLow, kImageCameraViewHigh, kImageCameraSightTime, kImageCameraSweepAccel,
                        kImageCameraBrake})
    WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  const float pi = std::numbers::pi_v<float>;
  WriteF32(kFullTurnRadians, 2 * pi);
  WriteF32(kHalfTurn, pi);
  WriteF32(kDifficultyFactors, 1.0f);
  WriteU32(kFrameStep, 1);
  WriteF32(kFrameStepFloat, 1.0f);
  struct Case {
    float relative;
    bool seen;
  };
  for (const Case& c : {Case{0.0f, true}, Case{0.5f, true}, Case{-0.5f, true}, Case{0.55f, false},
                        Case{-0.55f, false}}) {
    WriteU32(kStageStateA, 0);
    WriteU32(o + 224, 0);
    angle = 1.0f + pi + c.relative;  // the head at 1
    for (int tick = 1; tick <= 60; ++tick) {
      Step();
      if (tick == 59) {
        EXPECT_EQ(ReadU32(kStageStateA), 0u) << c.relative;
      }
    }
    EXPECT_EQ(ReadU32(kStageStateA), c.seen ? 1u : 0u) << c.relative;
  }
  // The sweep between -1 and 1 at its top speed of 0.05.
  BlindAtRestBetweenOnes();
  std::vector<uint32_t> sides;
  int steps = 0;
  for (; steps < 1000 && sides.size() < 2; ++steps) {
    const uint32_t before = ReadU32(o + 212);
    Step();
    if (ReadU32(o + 212) != before) {
      sides.push_back(ReadU32(o + 212));
      EXPECT_FLOAT_EQ(ReadF32(o + 200), before == 1 ? 1.0f : -1.0f);
    }
  }
  EXPECT_EQ(sides, (std::vector<uint32_t>{0, 1}));
  EXPECT_LT(steps, 300);  // 2 at up to 0.05 a tick, some 140 ticks a way
}

}  // namespace
