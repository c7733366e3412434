// tb_debug_frame_floor_ms holds each frame to its floor: what is left of it
// since the last frame is slept, nothing once a frame took that long.
#include <gtest/gtest.h>

#include <vector>

#include "tb_hooks/frame_floor.h"

namespace {

using namespace std::chrono;
using tb::hooks::HoldFrameFloor;

class FrameFloorTest : public testing::Test {
 protected:
  void SetUp() override {
    tb::hooks::SetFrameFloorSleepForTesting([this](nanoseconds d) { slept_.push_back(duration_cast<milliseconds>(d).count()); });
  }
  void TearDown() override { tb::hooks::SetFrameFloorSleepForTesting(nullptr); }
  std::vector<int64_t> slept_;
  steady_clock::time_point t0_ = steady_clock::time_point{} + hours(1);
};

TEST_F(FrameFloorTest, TheFirstFrameAndAFloorOfZeroSleepNothing) {
  HoldFrameFloor(300, t0_);
  HoldFrameFloor(0, t0_ + milliseconds(10));
  EXPECT_TRUE(slept_.empty());
}

TEST_F(FrameFloorTest, WhatIsLeftOfTheFloorIsSleptAndTheNextFrameCountsFromItsEnd) {
  struct Step {
    int64_t after_ms, slept_ms;  // since the last frame's end
  };
  HoldFrameFloor(300, t0_);
  auto last = t0_;
  for (const Step& s : {Step{100, 200}, Step{299, 1}, Step{300, -1}, Step{450, -1}}) {
    slept_.clear();
    const auto now = last + milliseconds(s.after_ms);
    HoldFrameFloor(300, now);
    if (s.slept_ms < 0) {
      EXPECT_TRUE(slept_.empty()) << s.after_ms;
      last = now;
    } else {
      ASSERT_EQ(slept_.size(), 1u) << s.after_ms;
      EXPECT_EQ(slept_[0], s.slept_ms) << s.after_ms;
      last = now + milliseconds(s.slept_ms);
    }
  }
}

}  // namespace
