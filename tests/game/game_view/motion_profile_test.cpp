#include <gtest/gtest.h>

#include <cmath>

#include "tb_pch/math_types.h"
#include "game_view/game_view.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

struct Motion {
  float p, v;   // position and velocity before the step
  float g, u;   // target and end speed
  float da, ad, vmax;
  float t;      // time step
  float speed_tolerance = 0.01f, distance_tolerance = 0.01f;
};

struct Step {
  const char* name;
  Motion in;
  float p, v;  // after the step
};

Motion Mirrored(Motion m) {
  m.p = -m.p;
  m.v = -m.v;
  m.g = -m.g;
  m.u = -m.u;
  return m;
}

class MotionProfileTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kPosition = 0x82F40000;
  static constexpr uint32_t kVelocity = 0x82F40010;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kImageHalf, 0.5f);
    WriteF32(tb::kImageTwo, 2.0f);
    WriteF32(tb::kImageMinusOne, -1.0f);
  }
  std::pair<float, float> Run(const Motion& m) {
    WriteF32(kPosition, m.p);
    WriteF32(kVelocity, m.v);
    // r4 is not an argument: a stray value there must not matter.
    auto result = Call(tb::slots::MotionProfileStep, {kPosition, 0xFFFFFFFF, kVelocity},
                       {m.g, m.u, m.da, m.ad, m.vmax, m.speed_tolerance, m.distance_tolerance, m.t});
    EXPECT_FALSE(result.stopped);
    return {ReadF32(kPosition), ReadF32(kVelocity)};
  }
};

const Step kSteps[] = {
    {"inside both tolerances snaps to target and end speed",
     {9.995f, 0.505f, 10, 0.5f, 2, 2, 5, 0.1f}, 10, 0.5f},
    {"an end speed below minus the top speed is clamped to it before the snap",
     {9.995f, -5, 10, -5.5f, 2, 2, 5, 0.1f}, 10, -5},
    {"a speed off by exactly its tolerance still snaps",
     {9.9375f, 0.75f, 10, 0.5f, 2, 2, 5, 0.01f, 0.25f, 0.1f}, 10, 0.5f},
    {"a step that ends exactly on the target above the end speed goes on",
     {0, 2, 0.75f, 0.875f, 2, 2, 2, 0.5f, 0.25f, 0.01f}, 0.75f, 1},
    {"moving away, still braking at the end of the step",
     {0, -2, 10, 0, 1, 1, 5, 1}, -1.5f, -1},
    {"moving away, brakes to rest and speeds up with the rest of the step",
     {0, -2, 10, 0, 4, 4, 5, 1}, 0, 2},
    {"moving away, brakes to rest, then plans from where it stopped: 6.5 on, too far to turn at a peak",
     {0, -2, 6, 0, 4, 4, 5, 3}, 5.995f, 0.2f},
    {"speeding up towards a peak below top speed",
     {0, 0, 10, 0, 2, 2, 10, 1}, 1, 2},
    {"the same from a start off the origin",
     {2, 0, 12, 0, 2, 2, 10, 1}, 3, 2},
    {"reaches top speed and cruises within the step",
     {0, 0, 100, 0, 2, 2, 4, 3}, 8, 4},
    {"cruises to the braking point, then brakes for the rest of the step",
     {0, 4, 10, 0, 2, 2, 4, 2}, 7.75f, 3},
    {"an end speed the distance cannot reach: speeds up to it, then goes on past",
     {0, 0, 1, 4, 2, 2, 10, 3}, 7, 2},
    {"end speed of top speed: no braking distance, cruises",
     {0, 5, 10, 5, 4, 4, 5, 1}, 5, 5},
    {"end speed of top speed: arrives at full speed",
     {0, 5, 10, 5, 4, 4, 5, 3}, 10, 5},
    {"end speed of top speed: arrives at full speed when the step is long enough to stop",
     {0, 5, 10, 5, 4, 4, 5, 5}, 10, 5},
    {"end speed above top speed is clamped to it",
     {0, 5, 10, 9, 4, 4, 5, 3}, 10, 5},
    {"slowing down, end speed not yet reached",
     {0, 2, 1, 0, 2, 2, 2, 0.25f}, 0.4375f, 1.5f},
    {"slowing down, end speed reached exactly at the step's end",
     {0, 2, 1, 0, 2, 2, 2, 1}, 1, 0},
    {"passing the target with the end speed within tolerance arrives",
     {0, 3, 1, 2.2f, 2, 2, 3, 1, 0.1f}, 1, 2.2f},
    {"passing the target too fast goes on past it",
     {0, 3, 1, 0, 2, 2, 3, 1}, 2, 1},
    {"a speed a little above the top speed is cut to it and cruises",
     {0, 2.5f, 10, 0, 1, 1, 2, 1}, 2, 2},
    {"a distance of exactly its tolerance still snaps",
     {9.75f, 0.5f, 10, 0.5f, 2, 2, 5, 0.1f, 0.01f, 0.25f}, 10, 0.5f},
    {"just past the distance tolerance at the end speed: speeds up",
     {9.5f, 0.5f, 10, 0.5f, 2, 2, 5, 0.1f}, 9.56f, 0.7f},
    {"within the distance tolerance but too fast: slows down past the target",
     {9.995f, 1, 10, 0.5f, 2, 2, 5, 0.1f}, 10.085f, 0.8f},
    {"an end speed below zero ahead is raised to zero",
     {0, 2, 1, -0.5f, 2, 2, 2, 1}, 1, 0},
    {"moving away, still braking at the end of the step, at a rate other than one",
     {0, -4, 10, 0, 2, 2, 5, 1}, -3, -2},
    {"moving away, brakes to rest, speeds up to a peak and slows down within the step",
     {0, -2, 0.1f, 0, 4, 4, 5, 1}, -0.0508066565f, 1.0983868f},
    {"close behind the target, too fast to speed up: slows down at once",
     {9.9f, 0.8f, 10, 0, 2, 2, 5, 0.1f}, 9.96999931f, 0.6f},
    {"just below top speed: speeds up to it and cruises",
     {0, 4.5f, 100, 0, 2, 2, 5, 1}, 4.9375f, 5},
    {"a distance just short of a full-speed profile: turns at a peak below top speed",
     // Peak sqrt(15) after sqrt(15) / 2, then slowing for the rest: 2 sqrt(15) - 6.
     {0, 0, 7.5f, 0, 2, 2, 4, 3}, 6.7379003f, 1.7459669f},
    {"an end speed the distance just cannot reach: speeds up to it and goes on past",
     {0, 0, 1, 3, 2, 2, 10, 3}, 4.5f, 0},
    {"a peak just within reach above the end speed",
     {0, 0, 1, 1, 2, 2, 10, 1}, 0.912277639f, 1.1622777f},
    {"passing the target at the step's end with the speed off: goes on past",
     {0, 3, 2, 0, 2, 2, 3, 1.5f}, 2.25f, 0},
    {"passing the target with the end speed off by exactly its tolerance arrives",
     {0, 3, 2, 0.75f, 2, 2, 3, 1.5f, 0.25f}, 2, 0.75f},
};

TEST_F(MotionProfileTest, Steps) {
  for (const Step& s : kSteps) {
    auto [p, v] = Run(s.in);
    EXPECT_NEAR(p, s.p, 1e-5f) << s.name;
    EXPECT_NEAR(v, s.v, 1e-5f) << s.name;
  }
}

TEST_F(MotionProfileTest, ATargetBehindIsTheMirrorOfTheSameMotionForwards) {
  for (const Step& s : kSteps) {
    auto [p, v] = Run(Mirrored(s.in));
    EXPECT_EQ(p, -s.p) << s.name;
    EXPECT_NEAR(v, -s.v, 1e-5f) << s.name;
  }
}

TEST_F(MotionProfileTest, OnTheTargetTheMotionIsTakenForwards) {
  // A distance of zero is not mirrored: the sign of the velocity alone says
  // whether the motion goes on past the target or comes back to it.
  const Step cases[] = {
      {"moving on past it: slows at the deceleration", {10, 3, 10, 0, 1, 2, 5, 1}, 12, 1},
      {"moving away from it: brakes, comes back and arrives", {0, -0.5f, 0, 0, 2, 2, 5, 1}, 0, 0},
      // No room ahead to reach the end speed: the slowing step runs on
      // backwards, as the game's routine does.
      {"at rest short of the end speed", {0, 0, 0, 0.5f, 2, 2, 5, 1}, -1, -2},
  };
  for (const Step& s : cases) {
    auto [p, v] = Run(s.in);
    EXPECT_NEAR(p, s.p, 1e-5f) << s.name;
    EXPECT_NEAR(v, s.v, 1e-5f) << s.name;
  }
}

TEST_F(MotionProfileTest, BrakingToRestExactlyAtTheStepsEndLeavesNoSpeed) {
  // The time to rest as the step's length rounds a bit below -v / da, so the
  // time left after the braking is a hair below zero: nothing more moves.
  const Motion m{0, -1.25f, 10, 0, 6.25f, 6.25f, 5, 0x1.999998p-3f};
  for (const Motion& in : {m, Mirrored(m)}) {
    auto [p, v] = Run(in);
    EXPECT_NEAR(std::fabs(p), 0.125f, 1e-6f);
    EXPECT_EQ(v, 0.0f);
  }
}

TEST_F(MotionProfileTest, ArrivingBehindAtAnEndSpeedOfZeroLeavesAPlainZeroVelocity) {
  // Mirrored, the end speed of zero becomes minus zero; it is kept as it is
  // (not raised to zero), so the velocity mirrored back is plus zero.
  Run({0, -2, -1, 0.0f, 2, 2, 2, 1});
  EXPECT_EQ(ReadF32(kPosition), -1.0f);
  EXPECT_EQ(ReadU32(kVelocity), 0u);
}

TEST_F(MotionProfileTest, NoTimeLeavesPositionAndVelocityAlone) {
  for (float t : {0.0f, -1.0f, -0.0f}) {
    Run({3, 4, 10, 0, 2, 2, 5, t});
    EXPECT_EQ(ReadF32(kPosition), 3.0f) << t;
    EXPECT_EQ(ReadF32(kVelocity), 4.0f) << t;
    // Inside both tolerances too: no snap to the target without time.
    Run({9.995f, 0.505f, 10, 0.5f, 2, 2, 5, t});
    EXPECT_EQ(ReadF32(kPosition), 9.995f) << t;
    EXPECT_EQ(ReadF32(kVelocity), 0.505f) << t;
  }
}

TEST_F(MotionProfileTest, SmallStepsFromRestArriveAtTheTargetWithoutPassingIt) {
  Motion m{0, 0, 10, 0, 2, 2, 10, 1.0f / 30};
  float peak = 0;
  int steps = 0;
  for (; steps < 400 && !(m.p == m.g && m.v == m.u); ++steps) {
    std::tie(m.p, m.v) = Run(m);
    ASSERT_LE(m.p, m.g) << steps;
    peak = std::max(peak, m.v);
  }
  EXPECT_EQ(m.p, 10.0f);
  EXPECT_EQ(m.v, 0.0f);
  // Half the way speeding up at 2, half slowing down at 2: sqrt(20) at the top
  // and sqrt(20) seconds in all.
  EXPECT_LE(peak, std::sqrt(20.0f) + 1e-4f);
  EXPECT_NEAR(steps / 30.0f, std::sqrt(20.0f), 0.1f);
}

}  // namespace
