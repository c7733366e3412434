// The script's keys and mouse as SDL events, read back from SDL's own queue
// as the app's message loop reads them.
#include "tb_hooks/script_input_hookup.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "tb_input/scripted_input.h"

namespace tb::hooks {
namespace {

// The queue belongs to SDL and outlives a test, so key events left in it are flushed before each
// one; otherwise the counts below could include them.
class ScriptKeyEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  // Removes the queued key events in order, so a second call returns only what was pushed since.
  // Events outside the key range stay in the queue.
  std::vector<SDL_KeyboardEvent> Keys() {
    std::vector<SDL_KeyboardEvent> out;
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) out.push_back(e.key);
    return out;
  }
};

TEST_F(ScriptKeyEvents, AKnownNameGoesDownAndUpWithItsScancode) {
  EXPECT_TRUE(PushScriptKey("Return", true));
  EXPECT_TRUE(PushScriptKey("Return", false));
  EXPECT_TRUE(PushScriptKey("W", true));
  const auto keys = Keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].type, SDL_KEYDOWN);
  EXPECT_EQ(keys[0].state, SDL_PRESSED);
  EXPECT_EQ(keys[0].keysym.sym, SDLK_RETURN);
  EXPECT_EQ(keys[0].keysym.scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(keys[1].type, SDL_KEYUP);
  EXPECT_EQ(keys[1].state, SDL_RELEASED);
  EXPECT_EQ(keys[2].keysym.sym, SDLK_w);
  EXPECT_EQ(keys[2].keysym.scancode, SDL_SCANCODE_W);
}

TEST_F(ScriptKeyEvents, AnUnknownNameQueuesNothing) {
  EXPECT_FALSE(PushScriptKey("NoSuchKey", true));
  EXPECT_FALSE(PushScriptKey("NoSuchKey", false));
  EXPECT_TRUE(Keys().empty());
}

// Adds a scripted pointer at (100, 700), near the bottom left, so that short moves reach the
// edges. The base set-up runs first because the flush here needs SDL's events started.
class ScriptMouseEvents : public ScriptKeyEvents {
 protected:
  void SetUp() override {
    ScriptKeyEvents::SetUp();
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP);
    ResetScriptMouseForTesting();
    input_.pointer = input::Point{100, 700};
    input::SetInputSource(&input_);
  }
  void TearDown() override {
    // The source is a member of this fixture, so it is unhooked before the fixture is destroyed.
    input::SetInputSource(nullptr);
    ResetScriptMouseForTesting();
    ScriptKeyEvents::TearDown();
  }
  // The range covers motion, button down and button up in the order they were queued.
  std::vector<SDL_Event> Mouse() {
    std::vector<SDL_Event> out;
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP) == 1) out.push_back(e);
    return out;
  }
  input::ScriptedInput input_;
};

// From the pointer the window last saw; the place stops at the client
// area's edges while the motion keeps what the mouse did, and the buttons
// held ride along with it.
TEST_F(ScriptMouseEvents, MovesStartAtThePointerAndStopAtTheEdges) {
  EXPECT_TRUE(PushScriptButton(SDL_BUTTON_LEFT, true));
  EXPECT_TRUE(PushScriptMotion(-150, 30));
  EXPECT_TRUE(PushScriptMotion(40, -5));
  EXPECT_TRUE(PushScriptButton(SDL_BUTTON_LEFT, false));
  EXPECT_TRUE(PushScriptButton(SDL_BUTTON_RIGHT, true));
  // This button is refused and queues nothing, so the six calls leave five events.
  EXPECT_FALSE(PushScriptButton(SDL_BUTTON_X1, true));
  const auto events = Mouse();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].type, SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(events[0].button.button, SDL_BUTTON_LEFT);
  EXPECT_EQ(events[0].button.state, SDL_PRESSED);
  EXPECT_EQ(events[0].button.x, 100);
  EXPECT_EQ(events[0].button.y, 700);
  // The first move aims at (100 - 150, 700 + 30) = (-50, 730) and stops at (0, 719). The second
  // starts from that stopped place, giving (40, 714); counted from -50, x would have stayed at 0.
  struct Motion {
    int x, y, xrel, yrel;
    uint32_t state;
  } motions[] = {{0, 719, -150, 30, SDL_BUTTON_LMASK}, {40, 714, 40, -5, SDL_BUTTON_LMASK}};
  for (int i = 0; i < 2; ++i) {
    const auto& m = events[1 + i].motion;
    EXPECT_EQ(events[1 + i].type, SDL_MOUSEMOTION) << i;
    EXPECT_EQ(m.x, motions[i].x) << i;
    EXPECT_EQ(m.y, motions[i].y) << i;
    EXPECT_EQ(m.xrel, motions[i].xrel) << i;
    EXPECT_EQ(m.yrel, motions[i].yrel) << i;
    EXPECT_EQ(m.state, motions[i].state) << i;
  }
  EXPECT_EQ(events[3].type, SDL_MOUSEBUTTONUP);
  EXPECT_EQ(events[3].button.state, SDL_RELEASED);
  EXPECT_EQ(events[3].button.x, 40);
  EXPECT_EQ(events[4].button.button, SDL_BUTTON_RIGHT);
}

// The first move ends at x 105. The pointer then changes without a warp, which is ignored, so the
// second reaches 110 and not 305. After the warp to (500, 200) the third gives (490, 210).
TEST_F(ScriptMouseEvents, AfterTheProgramWarpsThePointerTheMouseGoesOnFromThere) {
  EXPECT_TRUE(PushScriptMotion(5, 5));
  input_.pointer = input::Point{300, 300};  // the window saw more motion: ours still counts
  EXPECT_TRUE(PushScriptMotion(5, 5));
  input_.WarpPointer({500, 200});
  EXPECT_TRUE(PushScriptMotion(-10, 10));
  const auto events = Mouse();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].motion.x, 110);
  EXPECT_EQ(events[2].motion.x, 490);
  EXPECT_EQ(events[2].motion.y, 210);
}

// A move of (1, 1) ending at (641, 361) shows a start at (640, 360).
TEST_F(ScriptMouseEvents, WithoutAPointerTheMouseStartsInTheMiddle) {
  input_.pointer.reset();
  EXPECT_TRUE(PushScriptMotion(1, 1));
  const auto events = Mouse();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].motion.x, 641);
  EXPECT_EQ(events[0].motion.y, 361);
}

}  // namespace
}  // namespace tb::hooks
