#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kValue = 0x40000000, kSpeed = 0x40000010;

class ApproachStepsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kFullTurnRadians, 6.2831855f);
  }
};

TEST_F(ApproachStepsTest, ValueAcceleratesHoldsItsTopSpeedAndBrakesOntoTheTarget) {
  struct Case {
    float value, speed, target, braking;
    int32_t ticks;
    float after, speed_after;
  };
  // Acceleration 1, top speed 3 throughout.
  const Case cases[] = {
      {0, 0, 10, 1, 0, 0, 0},       // no tick: nothing moves
      {0, 0, 10, 1, 1, 1, 1},       // from rest
      {0, 0, 10, 1, 3, 6, 3},       // 1 + 2 + 3, held at the top speed
      {0, 0, 10, 1, 4, 8, 2},       // 4.5 to stop with 4 left: brakes
      {0, 0, 10, 1, 20, 10, 2},     // a step past the target ends on it
      {5, -2, 10, 0.5f, 1, 3.5f, -1.5f},  // still going away: braking turns it
      {10, 0, 0, 1, 1, 9, -1},      // downward
  };
  for (const Case& k : cases) {
    WriteF32(kValue, k.value);
    WriteF32(kSpeed, k.speed);
    WriteU32(kFrameStep, static_cast<uint32_t>(k.ticks));
    Call(slots::SpeedApproachStep, {kValue, 0, kSpeed}, {k.target, 1.0, k.braking, 3.0});
    EXPECT_FLOAT_EQ(ReadF32(kValue), k.after) << k.value << " " << k.ticks;
    EXPECT_FLOAT_EQ(ReadF32(kSpeed), k.speed_after) << k.value << " " << k.ticks;
  }
}

TEST_F(ApproachStepsTest, AngleGoesTheShorterWayAndWraps) {
  // From 0.1 toward 6.2 is -0.18 across zero, not 6.1 forward.
  WriteF32(kValue, 0.1f);
  WriteF32(kSpeed, 0.0f);
  WriteU32(kFrameStep, 1);
  Call(slots::ObjectPartUpdate, {kValue, 0, kSpeed}, {6.2, 1.0, 1.0, 3.0});
  EXPECT_FLOAT_EQ(ReadF32(kValue), 6.2f);
  EXPECT_FLOAT_EQ(ReadF32(kSpeed), -1.0f);
  // A slow turn that crosses zero upward wraps into the turn.
  WriteF32(kValue, 6.2f);
  WriteF32(kSpeed, 0.0f);
  Call(slots::ObjectPartUpdate, {kValue, 0, kSpeed}, {1.0, 0.05, 0.05, 3.0});
  EXPECT_NEAR(ReadF32(kValue), 6.25f, 1e-5);
  WriteF32(kSpeed, 0.1f);
  Call(slots::ObjectPartUpdate, {kValue, 0, kSpeed}, {1.0, 0.05, 0.05, 3.0});
  EXPECT_NEAR(ReadF32(kValue), 6.25f + 0.15f - 6.2831855f, 1e-5);
}

}  // namespace
}  // namespace tb::test
