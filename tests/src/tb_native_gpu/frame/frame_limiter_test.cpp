// The frame limiter's maths and its hook, with a fake sleep in place of the
// thread's timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "game_hooks/frame_sleep_hook.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "support/descriptor_zero.h"
#include "tb_native_gpu/frame/frame_limiter.h"

namespace {

using tb::native::LimiterSleepTicks;

TEST(FrameLimiterMaths, SleepsUntilTheMarginBeforeTheBoundary) {
  struct Case {
    uint64_t now, start, rate, ticks;
  } cases[] = {
      {1010000, 1000000, 1000000, 5166},  // period 16,666, remaining 6,666
      {1015166, 1000000, 1000000, 0},     // remaining exactly the margin
      {1015165, 1000000, 1000000, 1},
      {999999, 1000000, 1000000, 0},      // the clock's base moved back
      {1016666, 1000000, 1000000, 0},     // at the boundary
      {1020000, 1000000, 1000000, 0},     // past it
      {1000000, 1000000, 6000060, 0},     // a clock too fast to pace by
      {1000000, 1000000, 6000000, 98500},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LimiterSleepTicks(c.now, c.start, c.rate), c.ticks) << c.now << " " << c.start << " " << c.rate;
}

// At a display's own rate the frame is longer than 1/60 s and slept whole.
TEST(FrameLimiterMaths, AnOwnVblankRateSetsTheFrame) {
  EXPECT_EQ(LimiterSleepTicks(1010000, 1000000, 1000000, 59.94), 16683u - 10000u);
  EXPECT_EQ(LimiterSleepTicks(1016670, 1000000, 1000000, 59.94), 13u);  // past 1/60 s, not yet 1/59.94
  EXPECT_EQ(LimiterSleepTicks(1010000, 1000000, 1000000, 60.0), 5166u);  // 60 keeps the margin
  EXPECT_EQ(LimiterSleepTicks(1010000, 1000000, 1000000, 0.0), 5166u);
}

class FrameLimiterHook : public tb::test::NativeFixture {
 protected:
  static constexpr uint32_t kStartWord = 0x40001000, kRateWord = 0x40001008;
  void SetUp() override {
    NativeFixture::SetUp();
    tb::native::SetLimiterSleeperForTesting([this](uint64_t ns) {
      sleeps_.push_back(ns);
      return true;
    });
  }
  void TearDown() override {
    tb::native::SetLimiterSleeperForTesting({});
    NativeFixture::TearDown();
  }
  // As the main loop calls it: the clock value, then the addresses of the
  // frame start and the clock rate.
  void CallHook(uint64_t now, uint64_t start, uint64_t rate) {
    rex::Store64(base(), kStartWord, start);
    rex::Store64(base(), kRateWord, rate);
    auto result = Call(tb::slots::frame_limiter_sleep, {now, kStartWord, kRateWord});
    EXPECT_FALSE(result.stopped);
  }
  std::vector<uint64_t> sleeps_;
};

TEST_F(FrameLimiterHook, SleepsOnlyWhileTheNativeRendererDraws) {
  active_ = false;
  CallHook(1010000, 1000000, 1000000);
  EXPECT_TRUE(sleeps_.empty());
  active_ = true;
  CallHook(1010000, 1000000, 1000000);
  CallHook(1020000, 1000000, 1000000);
  CallHook(2000, 0, 6000000);  // 96,500 ticks at 6 MHz
  EXPECT_EQ(sleeps_, (std::vector<uint64_t>{5166000, 16083333}));
}

// The open timer descriptors of this process.
size_t OpenTimers() {
  size_t timers = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string() == "anon_inode:[timerfd]") ++timers;
  }
  return timers;
}

TEST(FrameLimiterTimer, TheThreadTimerSleepsAndIsKept) {
  EXPECT_TRUE(tb::native::SleepOnThreadTimer(1000));
  EXPECT_TRUE(tb::native::SleepOnThreadTimer(1000));
}

// A thread's timer is its own and goes with it.
TEST(FrameLimiterTimer, AThreadsTimerIsClosedWhenTheThreadEnds) {
  const size_t before = OpenTimers();
  size_t during = 0;
  std::thread sleeper([&] {
    EXPECT_TRUE(tb::native::SleepOnThreadTimer(1000));
    during = OpenTimers();
  });
  sleeper.join();
  EXPECT_EQ(during, before + 1);
  EXPECT_EQ(OpenTimers(), before);
  // So is one that took descriptor 0, as in a program started without its
  // standard input.
  tb::test::DescriptorZeroFreed zero;
  std::thread on_zero([] { EXPECT_TRUE(tb::native::SleepOnThreadTimer(1000)); });
  on_zero.join();
  EXPECT_TRUE(tb::test::DescriptorZeroFreed::Free());
  EXPECT_EQ(OpenTimers(), before);
}

}  // namespace
