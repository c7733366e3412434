// The capture rule on its 15 ms timer, driven by a clock the test steps,
// against a scripted input source.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/periodic_thread.h"
#include "tb_input/scripted_input.h"

namespace tb::input {
namespace {

using namespace std::chrono_literals;

// The steady clock's sleep ends at once on a signal already stopped, and a
// sleep of nothing ends as slept through.
TEST(PeriodicThread, TheSteadyClockSleepsThroughOrStopsOnTheSignal) {
  StopSignal signal;
  EXPECT_TRUE(SteadyTimerClock().Sleep(signal, TimerClock::Duration::zero()));
  signal.stopped = true;
  EXPECT_FALSE(SteadyTimerClock().Sleep(signal, std::chrono::hours(1)));
}

TEST(PeriodicThread, TicksOncePerPeriodOfItsClock) {
  FakeTimerClock clock;
  std::atomic<int> ticks{0};
  PeriodicThread thread;
  ASSERT_TRUE(thread.Start(15ms, [&] { ++ticks; }, clock));
  ASSERT_TRUE(clock.WaitForSleeps(1));
  EXPECT_EQ(ticks, 1);  // the first at once
  clock.Advance(10ms);
  clock.Advance(4ms);
  EXPECT_EQ(ticks, 1);
  clock.Advance(1ms);
  ASSERT_TRUE(clock.WaitForSleeps(2));
  EXPECT_EQ(ticks, 2);
  // A second start while it runs keeps the one thread; a stopped one starts again.
  std::atomic<int> others{0};
  EXPECT_TRUE(thread.Start(15ms, [&] { ++others; }, clock));
  clock.Advance(15ms);
  ASSERT_TRUE(clock.WaitForSleeps(3));
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(others, 0);
  thread.Stop();
  EXPECT_FALSE(thread.running());
  ASSERT_TRUE(thread.Start(15ms, [&] { ++others; }, clock));
  ASSERT_TRUE(clock.WaitForSleeps(4));
  EXPECT_EQ(others, 1);
  thread.Stop();
  // A thread gone leaves no sleeper with the clock: moving it on touches none.
  auto gone = std::make_unique<PeriodicThread>();
  ASSERT_TRUE(gone->Start(15ms, [] {}, clock));
  ASSERT_TRUE(clock.WaitForSleeps(5));
  gone.reset();
  EXPECT_EQ(clock.sleepers(), 0u);
  clock.Advance(15ms);
}

class CaptureRule : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks::ResetInputHooksForTesting();
    SetInputSource(&input_);
  }
  void TearDown() override {
    hooks::ResetInputHooksForTesting();  // stops the timer first
    SetInputSource(nullptr);
  }
  // One more period; the rule has run when the timer sleeps again.
  void Period() {
    clock_.Advance(15ms);
    ASSERT_TRUE(clock_.WaitForSleeps(++sleeps_));
  }
  FakeTimerClock clock_;
  ScriptedInput input_;
  int sleeps_ = 1;
};

TEST_F(CaptureRule, CapturesWhileMouseLookMayActAndLetsGoOtherwise) {
  hooks::StartMouseThreadForTesting(clock_);
  ASSERT_TRUE(clock_.WaitForSleeps(1));
  EXPECT_TRUE(input_.captured);
  hooks::Shared().watch_open = true;  // the watch pointer needs the cursor
  Period();
  EXPECT_FALSE(input_.captured);
  hooks::Shared().watch_open = false;
  input_.busy = true;  // a button held outside the client area
  Period();
  EXPECT_FALSE(input_.captured);
  input_.busy = false;
  Period();
  EXPECT_TRUE(input_.captured);
  input_.foreground = false;
  Period();
  EXPECT_EQ(input_.capture_changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CaptureRule, TheMenuLetsGoAtOnceAndDropsTheCounts) {
  hooks::StartMouseThreadForTesting(clock_);
  ASSERT_TRUE(clock_.WaitForSleeps(1));
  hooks::TakeMouseMotion(5, 7);
  EXPECT_EQ(hooks::Shared().mouse_dx, 5);
  hooks::SetMenuOpen(true);
  EXPECT_FALSE(input_.captured);
  EXPECT_EQ(hooks::Shared().mouse_dx, 0);
  hooks::TakeMouseMotion(5, 7);  // nothing counts while it is open
  hooks::TakeMouseWheel(1);
  EXPECT_EQ(hooks::Shared().mouse_dy, 0);
  EXPECT_EQ(hooks::Shared().wheel_up, 0);
  hooks::SetMenuOpen(false);
  EXPECT_TRUE(input_.captured);
  EXPECT_TRUE(hooks::Shared().wait_release);
}

TEST_F(CaptureRule, TheWheelCountsWithMouseLookOffAtMostFourSteps) {
  hooks::TakeMouseMotion(0, 0);  // the setting is read once, at the first motion
  hooks::Shared().mouse_look = false;
  for (int i = 0; i < 6; ++i) hooks::TakeMouseWheel(-1);
  EXPECT_EQ(hooks::Shared().wheel_down, 4);
  hooks::TakeMouseMotion(3, 3);
  EXPECT_EQ(hooks::Shared().mouse_dx, 0);
}

}  // namespace
}  // namespace tb::input
