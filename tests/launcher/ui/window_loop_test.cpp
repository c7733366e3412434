// The loop every launcher window runs, over a real window on SDL's off-screen
// driver: a burst of events costs one paint once the queue is drained, an
// expose asks for a paint and goes no further, and a wait that ends without an
// event hands nothing to the window's logic.
#include "ui/window_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/environment_override.h"

namespace tb::launcher::ui {
namespace {

TEST(WindowLoopTest, EventsGoToTheLogicAndOnePaintFollowsTheDrainedQueue) {
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "offscreen"};
  std::string error;
  std::unique_ptr<Window> window = Window::Create({"loop", 64, 48}, &error);
  ASSERT_TRUE(window) << error;
  Event opened;
  while (window->WaitEvent(opened, 0) || window->WaitEvent(opened, 0)) {
  }

  SDL_Event expose;
  SDL_zero(expose);
  expose.type = SDL_WINDOWEVENT;
  expose.window.windowID = window->id();
  expose.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&expose), 1) << SDL_GetError();
  const Poster post = window->MakePoster();
  PostOnKnock(post, 1)();
  PostOnKnock(post, 2)();

  bool dirty = false;
  bool done = false;
  int redraws = 0;
  std::vector<std::string> seen;  // what the logic was handed, and each paint, in order
  WindowLoop loop;
  loop.closed = [&] { return done; };
  loop.dirty = [&] { return dirty; };
  loop.redraw = [&] {
    ++redraws;
    dirty = true;
  };
  loop.paint = [&] {
    seen.push_back("paint");
    dirty = false;
    done = seen.size() >= 2 && seen[seen.size() - 2] == "posted 2";
  };
  loop.dispatch = [&](Event& event) {
    if (event.type == EventType::Posted && event.message) {
      seen.push_back("posted " + std::to_string(event.message->code));
      if (event.message->code == 2) dirty = true;  // the last event asks for a paint
      return;
    }
    seen.push_back("event of kind " + std::to_string(static_cast<int>(event.type)));
  };
  RunWindowLoop(*window, loop);

  EXPECT_EQ(redraws, 1);
  // The expose is a paint asked for, not an event for the logic; a paint may
  // come once the queue runs dry before the posts are read.
  std::vector<std::string> handed;
  for (const std::string& s : seen) {
    if (s != "paint") handed.push_back(s);
  }
  EXPECT_EQ(handed, (std::vector<std::string>{"posted 1", "posted 2"}));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), "paint");
  EXPECT_EQ(seen[seen.size() - 2], "posted 2");
}

TEST(WindowLoopTest, AKnockPostsItsCodeEachTimeItIsCalled) {
  std::vector<int> codes;
  const Poster poster = [&](std::unique_ptr<Message> message) { codes.push_back(message ? message->code : -1); };
  const std::function<void()> knock = PostOnKnock(poster, 7);
  knock();
  knock();
  EXPECT_EQ(codes, (std::vector<int>{7, 7}));
}

}  // namespace
}  // namespace tb::launcher::ui
