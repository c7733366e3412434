// The window layer's events as its loop sees them. The window opens on SDL's
// off-screen driver (asked for by name); the window system's events are put
// into SDL's queue as a driver would put them there.
#include "ui/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/environment_override.h"

namespace tb::launcher::ui {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = Window::Create({"events", 64, 48}, &error);
    ASSERT_TRUE(window_) << error;
    Event opened;
    while (window_->WaitEvent(opened, 0)) {
    }
  }

  void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }
  void PushWindowEvent(Uint8 what, Uint32 window_id) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = window_id;
    ev.window.event = what;
    Push(ev);
  }
  // `file` is handed over to the window, which frees it as SDL's drops ask.
  void PushDrop(Uint32 type, const char* file = nullptr) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ev.drop.file = file ? SDL_strdup(file) : nullptr;
    ev.drop.windowID = window_->id();
    Push(ev);
  }

  // The next event, if any. SDL ends each round of polling with a mark a
  // read stops at, so a round that ends at once is tried again.
  bool Next(Event& event) { return window_->WaitEvent(event, 0) || window_->WaitEvent(event, 0); }

  tb::test::EnvironmentOverride driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<Window> window_;
};

TEST_F(WindowEventsTest, CloseAndPointerMovesOfThisWindow) {
  Event event;
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE, window_->id() + 1);
  EXPECT_FALSE(Next(event)) << "another window's close is not ours";

  PushWindowEvent(SDL_WINDOWEVENT_CLOSE, window_->id());
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::Close);

  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window_->id();
  motion.motion.x = 12;
  motion.motion.y = 34;
  Push(motion);
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::MouseMove);
  EXPECT_EQ(event.x, 12);
  EXPECT_EQ(event.y, 34);
}

TEST_F(WindowEventsTest, ADropHandsOverEveryFileInOrder) {
  Event event;
  PushDrop(SDL_DROPBEGIN);
  PushDrop(SDL_DROPFILE, "/games/a.bin");
  PushDrop(SDL_DROPFILE, "/games/b c.bin");
  PushDrop(SDL_DROPCOMPLETE);
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::Drop);
  EXPECT_EQ(event.paths, (std::vector<std::string>{"/games/a.bin", "/games/b c.bin"}));

  // Without its begin and end a drop comes one file at a time.
  PushDrop(SDL_DROPFILE, "/games/d.bin");
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::Drop);
  EXPECT_EQ(event.paths, (std::vector<std::string>{"/games/d.bin"}));

  // A drop of text only brings no files and no event.
  PushDrop(SDL_DROPBEGIN);
  PushDrop(SDL_DROPTEXT, "some words");
  PushDrop(SDL_DROPCOMPLETE);
  EXPECT_FALSE(Next(event));
}

}  // namespace
}  // namespace tb::launcher::ui
