// While a StopSignals lives, Ctrl-C, SIGTERM and SIGHUP are its own; the
// handlers there before come back for each of them when it goes.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace tb::launcher::platform {
namespace {

void program_handler(int) {}

TEST(StopSignalsTest, TheEarlierHandlersComeBackForEachSignal) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction mine = {};
  mine.sa_handler = program_handler;
  sigemptyset(&mine.sa_mask);
  struct sigaction before[3];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::sigaction(signals[i], &mine, &before[i]), 0);
  {
    StopSignals stop;
    for (const int signal : signals) {
      struct sigaction now = {};
      ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
      EXPECT_NE(now.sa_handler, &program_handler) << signal << " is not the stop flag's";
    }
  }
  for (const int signal : signals) {
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &program_handler) << signal << " did not come back";
  }
  for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &before[i], nullptr);
}

}  // namespace
}  // namespace tb::launcher::platform
