// The script's keys as SDL key events, read back from SDL's own queue as
// the app's message loop reads them.
#include "tb_hooks/script_input_hookup.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace tb::hooks {
namespace {

class ScriptKeyEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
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

}  // namespace
}  // namespace tb::hooks
