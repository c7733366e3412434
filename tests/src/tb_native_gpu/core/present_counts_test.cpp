#include "tb_native_gpu/core/present_counts.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The renderer's clock is the system's steady one in milliseconds: a reading
// lies between two taken around it.
TEST(MonotonicMsTest, ReadsTheSteadyClockInMilliseconds) {
  auto steady_ms = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  const double before = steady_ms();
  const double now = tb::native::MonotonicMs();
  const double after = steady_ms();
  EXPECT_GE(now, before - 0.001);
  EXPECT_LE(now, after + 0.001);
}

}  // namespace
