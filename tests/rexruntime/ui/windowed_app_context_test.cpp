// The UI thread's queue: work handed over runs on the UI thread's next pass,
// and once the final pass has run nothing more is taken.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "rex/ui/windowed_app_context.h"

namespace {

class CountingContext : public rex::ui::WindowedAppContext {
 public:
  void QuitFromUIThread() override {}
  int wakes = 0;

 protected:
  void NotifyUILoopOfPendingFunctions() override { ++wakes; }
};

TEST(WindowedAppContextTest, QueuedWorkRunsOnThePassAndNothingIsTakenAfterTheFinalOne) {
  CountingContext context;
  std::vector<std::string> ran;
  EXPECT_TRUE(context.CallInUIThread([&] { ran.push_back("now"); }));
  EXPECT_EQ(ran, std::vector<std::string>{"now"}) << "on the UI thread it runs at once";
  EXPECT_EQ(context.wakes, 0);

  EXPECT_TRUE(context.CallInUIThreadDeferred([&] {
    ran.push_back("first");
    context.CallInUIThreadDeferred([&] { ran.push_back("queued by the first"); });
  }));
  std::thread other([&] { EXPECT_TRUE(context.CallInUIThread([&] { ran.push_back("other thread"); })); });
  other.join();
  EXPECT_EQ(context.wakes, 2);
  EXPECT_EQ(ran.size(), 1u) << "nothing runs before the pass";
  EXPECT_TRUE(context.HasPendingFunctions());
  context.ExecutePendingFunctionsFromUIThread();
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "first", "other thread", "queued by the first"}));
  EXPECT_FALSE(context.HasPendingFunctions());

  // A pass that is not the final one still takes work.
  EXPECT_TRUE(context.CallInUIThreadDeferred([&] { ran.push_back("after a pass"); }));
  context.ExecutePendingFunctionsFromUIThread(true);
  EXPECT_EQ(ran.back(), "after a pass");
  const int wakes = context.wakes;
  EXPECT_FALSE(context.CallInUIThreadDeferred([&] { ran.push_back("too late"); }));
  EXPECT_FALSE(context.HasPendingFunctions());
  EXPECT_EQ(context.wakes, wakes) << "a refused call wakes nobody";
  context.ExecutePendingFunctionsFromUIThread();
  EXPECT_EQ(ran.back(), "after a pass");
}

// When no video driver starts, not even the stand-in the context falls back
// to, the context is not initialised and says so.
TEST(WindowedAppContextTest, AContextWithNoVideoDriverIsNotInitialised) {
  const char* before = std::getenv("SDL_VIDEODRIVER");
  const std::string kept = before ? before : "";
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  {
    rex::ui::SDLWindowedAppContext context;
    EXPECT_FALSE(context.Initialize());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
  if (before) ::setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
