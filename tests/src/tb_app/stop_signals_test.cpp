// Ctrl+C and SIGTERM reach the app's way out once; a second one, or one
// before the app set its way out, ends the process as the signal would.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <future>

#include "tb_app/stop_signals.h"

namespace {

[[noreturn]] void wait_for_ever() {
  std::promise<void> never;
  never.get_future().wait();
  std::_Exit(9);
}

TEST(StopSignalsDeathTest, TheFirstSignalGoesToTheAppsWayOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          tb::InstallStopSignals();
          tb::SetStopRequestCallback([](int s) { std::_Exit(s == SIGINT ? 20 : s == SIGTERM ? 21 : 22); });
          ::raise(signal);
          wait_for_ever();
        },
        ::testing::ExitedWithCode(signal == SIGINT ? 20 : 21), "");
  }
}

TEST(StopSignalsDeathTest, WithoutAWayOutOrTheSecondTimeTheSignalEndsTheGame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tb::InstallStopSignals();
        ::raise(SIGTERM);
        wait_for_ever();
      },
      ::testing::KilledBySignal(SIGTERM), "");
  // The way out is slow (it saves first): a second Ctrl+C does not wait.
  EXPECT_EXIT(
      {
        tb::InstallStopSignals();
        tb::SetStopRequestCallback([](int) {});
        ::raise(SIGINT);
        ::raise(SIGINT);
        wait_for_ever();
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
