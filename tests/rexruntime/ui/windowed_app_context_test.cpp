// The UI thread's queue: work handed over runs on the UI thread's next pass,
// and once the final pass has run nothing more is taken.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"
#include "support/guest_bench.h"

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

class KeyCount : public rex::ui::WindowInputListener {
 public:
  void OnKeyDown(rex::ui::KeyEvent&) override { ++downs; }
  int downs = 0;
};

// A key event reaches the window it names and no other; one naming no window
// of the context reaches none while there is more than one.
TEST(WindowedAppContextTest, AnEventReachesOnlyTheWindowItNames) {
  rex::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto first = rex::ui::Window::Create(context, "first", 64, 48);
  auto second = rex::ui::Window::Create(context, "second", 64, 48);
  ASSERT_TRUE(first && second);
  KeyCount first_keys, second_keys;
  first->AddInputListener(&first_keys, 0);
  second->AddInputListener(&second_keys, 0);
  context.PumpOnce(0);  // whatever the windows' creation queued
  const auto press = [&](uint32_t window_id) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = window_id;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    context.PumpOnce(0);
  };
  press(SDL_GetWindowID(first->sdl_window()));
  press(SDL_GetWindowID(second->sdl_window()));
  press(SDL_GetWindowID(second->sdl_window()));
  EXPECT_EQ(first_keys.downs, 1);
  EXPECT_EQ(second_keys.downs, 2);
  press(0xFFFF);
  EXPECT_EQ(first_keys.downs + second_keys.downs, 3);
  first->RemoveInputListener(&first_keys);
  second->RemoveInputListener(&second_keys);
}

// SDL's user events are a process-wide count that never comes back, so the
// start that finds none left runs in a process of its own: it fails, says
// why, and leaves the video subsystem it had started down again.
TEST(WindowedAppContextDeathTest, AStartWithNoUserEventLeftStopsTheVideoItStarted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tb::test::LogCapture log;
        while (SDL_RegisterEvents(1) != static_cast<uint32_t>(-1)) {
        }
        rex::ui::SDLWindowedAppContext context;
        const bool started = context.Initialize();
        std::fprintf(stderr, "started=%d video=%u told=%d\n", int(started), SDL_WasInit(SDL_INIT_VIDEO),
                     int(log.Contains("no user event left")));
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "started=0 video=0 told=1");
}

}  // namespace
