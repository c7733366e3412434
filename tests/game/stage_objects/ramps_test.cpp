/*
 * Tests of stepping a value toward a target with limited acceleration, deceleration and top speed,
 * and of the same stepping for angles in degrees. The value and its speed sit side by side in
 * emulated memory, and each call reads and updates both, so a ramp over several frames is repeated
 * calls on the same two words. The fixture writes the constants the routines read and sets a frame
 * step of one tick, which single tests override.
 */
#include <cmath>

#include "world_records/world_records.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

class RampTest : public WorldBench {
 protected:
  static constexpr uint32_t kValue = kFixture, kSpeed = kFixture + 4;
  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kImageHalf, 0.5f);  // stopping distance v * v / (2 deceleration)
    WriteF32(kFullTurnRadians, 360.0f);
    WriteF32(kHalfTurn, 180.0f);
    WriteF32(kRampWrapLower, -180.0f);
    Ticks(1);
  }
  void Ticks(int32_t n) { WriteU32(kFrameStep, static_cast<uint32_t>(n)); }
  // Overwrites both words before the call, so it starts a new ramp and can't continue one.
  void Ramp(float value, float speed, float target, float accel, float decel, float largest) {
    WriteF32(kValue, value);
    WriteF32(kSpeed, speed);
    Call(slots::RampToTarget, {kValue, kSpeed}, {target, accel, decel, largest});
  }
  float value() const { return ReadF32(kValue); }
  float speed() const { return ReadF32(kSpeed); }
};

TEST_F(RampTest, OnTargetAtRestStaysWithTheSpeedOfOneReverseStep) {
  Ramp(5, 0, 5, 0.5f, 1, 4);
  EXPECT_EQ(value(), 5.0f);
  EXPECT_EQ(speed(), -0.5f);
}

TEST_F(RampTest, NoTickMovesNothing) {
  Ticks(0);
  Ramp(5, 1.5f, 50, 0.5f, 1, 4);
  EXPECT_EQ(value(), 5.0f);
  EXPECT_EQ(speed(), 1.5f);
}

TEST_F(RampTest, SpeedsUpHoldsTheLimitBrakesAndLandsExactly) {
  WriteF32(kValue, 0);
  WriteF32(kSpeed, 0);
  std::vector<float> speeds, values;
  for (int i = 0; i < 40 && value() != 100.0f; ++i) {
    // Called directly because Ramp would reset the value and speed that must carry over between
    // calls.
    Call(slots::RampToTarget, {kValue, kSpeed}, {100, 1, 2, 4});
    speeds.push_back(speed());
    values.push_back(value());
  }
  EXPECT_EQ(std::vector<float>(speeds.begin(), speeds.begin() + 6), (std::vector<float>{1, 2, 3, 4, 4, 4}));
  EXPECT_EQ(values.back(), 100.0f);
  EXPECT_LT(speeds.back(), 4.0f);  // braked before landing
  EXPECT_GE(speeds.back(), 2.0f);  // never below the creeping speed
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
}

TEST_F(RampTest, LargeFrameStepStopsOnceTheTargetIsReached) {
  Ticks(50);
  // Speeds of 1 and then 2 cover the distance of 3 in two ticks, which leaves most of the 50
  // unused.
  Ramp(0, 0, 3, 1, 1, 10);
  EXPECT_EQ(value(), 3.0f);
  const float landed_speed = speed();
  EXPECT_LE(landed_speed, 2.0f);  // later ticks would have reversed it
  EXPECT_GT(landed_speed, 0.0f);
}

TEST_F(RampTest, DownwardRampMirrorsAndReversesAMovingValue) {
  Ramp(10, 2, 0, 1, 1, 5);  // moving away: reverse by the deceleration first
  EXPECT_EQ(speed(), 1.0f);
  EXPECT_EQ(value(), 11.0f);
  // Stopping from speed 3 takes 9 / 2 = 4.5, more than the 1 left, so the speed drops to -2. A
  // full step would give 8, past the target, and the value lands on 9.
  Ramp(10, -3, 9, 1, 1, 5);  // braking inside the stopping distance
  EXPECT_EQ(value(), 9.0f);
  EXPECT_EQ(speed(), -2.0f);
}

TEST_F(RampTest, AnglesTurnTheShortWayAndStayWithinATurn) {
  struct Case {
    float angle, target, value;
  };
  // Each case is one tick from rest at speed 5. From 3 toward 340 the way is down through zero: 3
  // - 5 = -2, stored as 358. A gap of exactly 180 (10 to 190) turns downward, one of 179 upward.
  // Targets closer than 5 are hit exactly, even across zero, as from 358 to 2.
  const Case cases[] = {{350, 10, 355}, {10, 350, 5}, {2, 358, 358}, {3, 340, 358}, {100, 120, 105}, {3, 0.3f, 0.3f},
                        {358, 2, 2},     {355, 0, 0},    {355, 359.5f, 359.5f}, {358, 0.5f, 0.5f},
                        {10, 190, 5},    {10, 189, 15}};
  for (const Case& c : cases) {
    WriteF32(kValue, c.angle);
    WriteF32(kSpeed, 0);
    Call(slots::RampAngleToTarget, {kValue, kSpeed}, {c.target, 5, 5, 5});
    EXPECT_EQ(value(), c.value) << c.angle << " -> " << c.target;
    EXPECT_GE(value(), 0.0f);
    EXPECT_LT(value(), 360.0f);
  }
}

}  // namespace
