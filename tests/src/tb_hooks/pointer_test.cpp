// The front-end cursor and the desktop pointer moving together, and the
// cursor's clamp to the visible window.
#include "game_hooks/game_hooks.h"
#include "input_hook_bench.h"
#include "tb_hooks/menu_cursor.h"

namespace tb::test {
namespace {

class MenuPointer : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    Stage(90);
    Cursor(220, 165);
  }
  void Cursor(float x, float y) {
    WriteF32(hooks::kFrontEndCursorWords, x);
    WriteF32(hooks::kFrontEndCursorWords + 4, y);
  }
  float CursorX() { return ReadF32(hooks::kFrontEndCursorWords); }
  float CursorY() { return ReadF32(hooks::kFrontEndCursorWords + 4); }
};

TEST_F(MenuPointer, AWideWindowLetsTheCursorReachItsEdges) {
  input_.client = input::Size{2560, 1080};
  const hooks::ViewRect view = hooks::PresentedViewRect(2560, 1080);
  EXPECT_FLOAT_EQ(view.x0, 320);
  EXPECT_FLOAT_EQ(view.w, 1920);
  const hooks::ViewRect menu = hooks::MenuRect(view);
  EXPECT_FLOAT_EQ(menu.x0, 560);
  EXPECT_FLOAT_EQ(menu.w, 1440);
  Cursor(-500, 165);
  ASSERT_FALSE(Call(slots::ClampMenuCursorX).stopped);
  EXPECT_NEAR(CursorX(), -171.0f, 0.1f);
  Cursor(1000, 165);
  ASSERT_FALSE(Call(slots::ClampMenuCursorX).stopped);
  EXPECT_NEAR(CursorX(), 611.0f, 0.1f);
  input_.window = false;  // no window: the menu's own clamp
  Cursor(-500, 400);
  ASSERT_FALSE(Call(slots::ClampMenuCursorX).stopped);
  ASSERT_FALSE(Call(slots::ClampMenuCursorY).stopped);
  EXPECT_EQ(CursorX(), 2.0f);
  EXPECT_EQ(CursorY(), 328.0f);
}

TEST_F(MenuPointer, ThePointerPlacesTheCursorAndFollowsThePad) {
  input_.pointer = input::Point{100, 100};
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));  // tracking starts at the cursor
  ASSERT_EQ(input_.warps.size(), 1u);
  EXPECT_EQ(input_.warps[0], (input::Point{640, 360}));
  input_.pointer = input::Point{700, 300};
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_FLOAT_EQ(CursorX(), (700.5f - 160) * 440 / 960);
  EXPECT_FLOAT_EQ(CursorY(), 300.5f * 330 / 720);
  Cursor(CursorX() + 5, CursorY());  // the stick moves it a little: the pointer follows
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_EQ(input_.warps.size(), 2u);
}

TEST_F(MenuPointer, AJumpIsUndoneOnceAndStandsWhenRepeated) {
  input_.pointer = input::Point{640, 360};
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  Cursor(300, 100);
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_EQ(CursorX(), 220.0f);  // put back
  Cursor(300, 100);
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_EQ(CursorX(), 300.0f);  // insisted on: it stands
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_EQ(input_.warps.back(), (input::Point{160 + 300 * 960 / 440, 100 * 720 / 330}));
}

TEST_F(MenuPointer, AJumpRepeatedTooLateIsUndoneAgain) {
  input_.pointer = input::Point{640, 360};
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  Cursor(300, 100);
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  Cursor(300, 100);
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_EQ(CursorX(), 220.0f);
}

TEST_F(MenuPointer, AnUnusablePointerHandsTheCursorToTheMouseCounts) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool owns;
  } cases[] = {
      {"window behind", [this] { input_.foreground = false; }, false},
      {"PC menu open", [] { hooks::Shared().pc_menu_open = true; }, false},
      {"in a mission", [this] { Stage(20); }, false},
      {"pointer outside", [this] { input_.pointer = input::Point{-3, 10}; }, true},
      {"dragging the frame", [this] { input_.busy = true; }, true},
      {"mouse look off", [this] { Set("tb_mouselook_enable", "false"); }, false},  // last: it stays
  };
  for (const auto& c : cases) {
    hooks::ResetInputHooksForTesting();
    input::SetInputSource(&input_);
    input_ = {};
    input_.pointer = input::Point{640, 360};
    Stage(90);
    c.make();
    Cursor(220, 165);
    EXPECT_EQ(hooks::MenuCursorFromPointer(base()), c.owns) << c.what;
    EXPECT_TRUE(input_.warps.empty()) << c.what;
    EXPECT_EQ(CursorX(), 220.0f) << c.what;
    hooks::Shared().pc_menu_open = false;
  }
}

TEST_F(MenuPointer, TheScriptsPointerStandsInForTheDesktops) {
  hooks::SetScriptPointer(640, 360);
  input_.window = false;
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_TRUE(input_.warps.empty());
  hooks::SetScriptPointer(160, 0);
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_FLOAT_EQ(CursorX(), 0.5f * 440 / 960);
  EXPECT_FLOAT_EQ(CursorY(), 0.5f * 330 / 720) << "the script's screen is 1280 x 720";
}

}  // namespace
}  // namespace tb::test
