// The approach solver of the remote players' placement: one step along a
// line towards a target distance and speed, the speed's change and the
// speed itself bounded, never passing the target.
#include <cmath>
#include <limits>

#include "matchmaking/approach_solver.h"
#include "support/guest_bench.h"

namespace {

// The routine rewrites x and u in place, so Step puts both in guest memory, passes their
// addresses, and reads them back after the call.
class ApproachSolverTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kX = 0x40010000, kU = 0x40010004;
  // One step from (x, u); answers the new (x, u).
  std::pair<float, float> Step(float x, float u, float target, float target_speed, float slow, float up, float back,
                               float forward, float dt) {
    WriteF32(kX, x);
    WriteF32(kU, u);
    Call(tb::slots::OrthonormaliseVectors, {kX, kU}, {target, target_speed, slow, up, back, forward, 1.0, dt});
    return {ReadF32(kX), ReadF32(kU)};
  }
};

TEST_F(ApproachSolverTest, AStepBoundsTheChangeAndTheSpeedAndStopsAtTheTarget) {
  struct Case {
    const char* what;
    float x, u, target, target_speed, slow, up, back, forward, dt;
    float x_after, u_after;
  };
  // The speed changes first, then is bounded, then moves x. In the second case 30 may slow by only
  // 5, yet the forward bound still brings it to 10 at once. In the third, 5 slows to 4, a step of
  // 4 would pass the target at 1, so x stops at 1 and u becomes the target speed 0.25. Moving away
  // from the target, -3 gains 1, and x goes from 5 to 3.
  const Case cases[] = {
      {"speeds up by at most its limit", 0, 0, 100, 0, 10, 2, 50, 50, 1, 2, 2},
      {"never past the forward speed", 0, 30, 100, 0, 5, 20, 50, 10, 1, 10, 10},
      {"slows by at most its limit and lands on the target", 0, 5, 1, 0.25f, 1, 1, 10, 10, 1, 1, 0.25f},
      {"backwards: lands on the target too", 0, -5, -1, -0.25f, 1, 1, 10, 10, 1, -1, -0.25f},
      {"reaches the target exactly with the target speed", 0, 1, 1, 0.5f, 10, 10, 10, 10, 1, 1, 0.5f},
      {"half a step moves half as far", 0, 4, 100, 0, 10, 0, 50, 50, 0.5f, 2, 4},
      {"already at the target: held there with the target speed", 5, 0, 5, 0.5f, 10, 10, 10, 10, 1, 5, 0.5f},
      {"just short of it: the step lands on it", 4.5f, 0, 5, 0.5f, 10, 10, 10, 10, 1, 5, 0.5f},
      {"short of it with too little speed: closer, not there", 4.5f, 0, 5, 0.5f, 10, 0.125f, 10, 10, 1, 4.625f, 0.125f},
      {"at the target but moving away: slowed, not put back", 5, -3, 5, 0.5f, 10, 1, 10, 10, 1, 3, -2},
      {"backwards onto the target exactly: the target speed", 0, -1, -1, -0.25f, 10, 10, 10, 10, 1, -1, -0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [x, u] = Step(c.x, c.u, c.target, c.target_speed, c.slow, c.up, c.back, c.forward, c.dt);
    EXPECT_FLOAT_EQ(x, c.x_after);
    EXPECT_FLOAT_EQ(u, c.u_after);
  }
}

TEST_F(ApproachSolverTest, NoTimeOrABrokenStateLeavesBothAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A time step of 0 or a NaN in either input must leave both values as they were, including the
  // one that is still a number. NaN never equals itself, so the loop compares NaN-ness first and
  // equality only for real numbers.
  for (auto [x, u, dt] : {std::tuple{1.0f, 2.0f, 0.0f}, std::tuple{nan, 2.0f, 1.0f}, std::tuple{1.0f, nan, 1.0f}}) {
    const auto [x_after, u_after] = Step(x, u, 100, 0, 10, 10, 10, 10, dt);
    EXPECT_EQ(std::isnan(x_after), std::isnan(x));
    if (!std::isnan(x)) { EXPECT_EQ(x_after, x); }
    EXPECT_EQ(std::isnan(u_after), std::isnan(u));
    if (!std::isnan(u)) { EXPECT_EQ(u_after, u); }
  }
}

}  // namespace
