// The front-end cursor and the desktop pointer moving together, and the
// cursor's clamp to the visible window.
#include "game_hooks/game_hooks.h"
#include "rex/ui/keybinds.h"
#include "input_hook_bench.h"
#include "tb_hooks/menu_cursor.h"
#include "tb_hooks/menu_keys.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/later_screens.h"
#include "image_constants.h"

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
    WriteF32(tb::kFrontEndCursorX, x);
    WriteF32(tb::kFrontEndCursorX + 4, y);
  }
  float CursorX() { return ReadF32(tb::kFrontEndCursorX); }
  float CursorY() { return ReadF32(tb::kFrontEndCursorX + 4); }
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

// The frame tick moves the cursor with the desktop's pointer, the stage's
// mouse look on or off.
TEST_F(MenuPointer, TheTickMovesTheCursorWithThePointerWhateverTheMouseLook) {
  for (const char* look : {"true", "false"}) {
    SCOPED_TRACE(look);
    hooks::ResetInputHooksForTesting();
    Set("tb_mouselook_enable", look);
    Screen(7);
    Cursor(220, 165);
    input_.pointer = input::Point{100, 100};
    Tick();  // tracking starts at the cursor
    input_.pointer = input::Point{700, 300};
    Tick();
    EXPECT_FLOAT_EQ(CursorX(), (700.5f - 160) * 440 / 960);
    EXPECT_FLOAT_EQ(CursorY(), 300.5f * 330 / 720);
  }
}

// The script's first pointer is a move: tracking starts where it says.
TEST_F(MenuPointer, TheScriptsPointerStandsInForTheDesktops) {
  hooks::SetScriptPointer(700, 300);
  input_.window = false;
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_TRUE(input_.warps.empty());
  EXPECT_FLOAT_EQ(CursorX(), (700.5f - 160) * 440 / 960);
  EXPECT_FLOAT_EQ(CursorY(), 300.5f * 330 / 720);
  hooks::SetScriptPointer(160, 0);
  ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
  EXPECT_FLOAT_EQ(CursorX(), 0.5f * 440 / 960);
  EXPECT_FLOAT_EQ(CursorY(), 0.5f * 330 / 720) << "the script's screen is 1280 x 720";
}

// The stage grid: cells at x 60, 140 .. 380 and y 50, 120, 190, 260.
class StageGridKeys : public MenuPointer {
 protected:
  void SetUp() override {
    MenuPointer::SetUp();
    WriteU32(hooks::kCurrentScreen, 8);
    for (uint32_t c = 0; c < 5; ++c) WriteU32(kMenuGridColumnX + 4 * c, 60 + 80 * c);
    for (uint32_t r = 0; r < 4; ++r) WriteU32(kMenuGridRowY + 4 * r, 50 + 70 * r);
  }
  // One frame as the tick and the game's stick routine run it.
  void Frame(uint16_t dpad) {
    ASSERT_TRUE(hooks::MenuCursorFromPointer(base()));
    hooks::Pad0(base()).buttons = dpad;
    hooks::MenuPadStep(ctx(), base());
    ASSERT_FALSE(Call(slots::ClampMenuCursorY).stopped);
  }
  void ExpectCursor(float x, float y, const char* when) {
    EXPECT_EQ(CursorX(), x) << when;
    EXPECT_EQ(CursorY(), y) << when;
  }
};

TEST_F(StageGridKeys, KeysMoveThePickAfterTheMouseAndTheMouseTakesItBackWhenItMoves) {
  input_.pointer = input::Point{640, 360};
  Frame(0);
  input_.pointer = input::Point{465, 262};  // the mouse onto cell 6 (x 140, y 120)
  Frame(0);
  ASSERT_NEAR(CursorX(), 140, 1);
  ASSERT_NEAR(CursorY(), 120, 1);
  Frame(hooks::kPadRightButton);
  ExpectCursor(220, 120, "right");
  Frame(hooks::kPadRightButton);  // held: one step per press
  ExpectCursor(220, 120, "held");
  Frame(0);
  ExpectCursor(220, 120, "the still mouse leaves it");
  Frame(hooks::kPadRightButton);
  ExpectCursor(300, 120, "right again");
  Frame(hooks::kPadDownButton);
  ExpectCursor(300, 190, "down");
  Frame(0);
  input_.pointer = input::Point{465, 262};
  Frame(0);
  EXPECT_NEAR(CursorX(), 140, 1) << "the mouse moved";
}

TEST_F(StageGridKeys, StepsStopAtTheGridsEdgesAndTakeTheCellFromItsHalfWay) {
  struct Case {
    float x, y;
    uint16_t dpad;
    float want_x, want_y;
  } cases[] = {
      {380, 50, hooks::kPadRightButton, 380, 50},  // last column
      {60, 50, hooks::kPadLeftButton, 60, 50},     // first column
      {60, 50, hooks::kPadUpButton, 60, 50},       // first row
      {60, 260, hooks::kPadDownButton, 60, 260},   // last row
      {99.9f, 50, hooks::kPadRightButton, 140, 50},  // short of half-way: cell 0
      {100, 50, hooks::kPadRightButton, 220, 50},    // at half-way: cell 1
      {60, 155, hooks::kPadUpButton, 60, 120},       // y at half-way: row 2
  };
  for (const auto& c : cases) {
    hooks::ResetMenuKeysForTesting();
    Cursor(c.x, c.y);
    hooks::Pad0(base()).buttons = c.dpad;
    hooks::MenuPadStep(ctx(), base());
    EXPECT_EQ(CursorX(), c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(CursorY(), c.want_y) << c.x << "," << c.y;
  }
}

TEST_F(StageGridKeys, OtherScreensKeepTheirCursor) {
  WriteU32(hooks::kCurrentScreen, 7);
  hooks::Pad0(base()).buttons = hooks::kPadRightButton;
  hooks::MenuPadStep(ctx(), base());
  EXPECT_EQ(CursorX(), 220.0f);
  WriteU32(hooks::kCurrentScreen, 8);
  hooks::MenuPadStep(ctx(), base());  // still held from before: no press
  EXPECT_EQ(CursorX(), 220.0f);
}

// The main menu's rows at y 150, 180 .. with hits 24 high: a row's middle
// is 12 below its top, and it spans 15 either way of it.
class MainMenuKeys : public MenuPointer {
 protected:
  void SetUp() override {
    MenuPointer::SetUp();
    WriteU32(hooks::kCurrentScreen, 7);
    WriteU32(kMenuListX, 64);
    WriteU32(kMenuListY, 150);
    WriteU32(kMenuLineHeight, 30);
    WriteU32(fe::kMainMenuHitHeight, 24);
  }
};

TEST_F(MainMenuKeys, UpAndDownStepARowBesideTheListAndStopAtItsEnds) {
  struct Case {
    float y;
    uint16_t dpad;
    bool modifiers;
    float want_y;
  } cases[] = {
      {0, hooks::kPadDownButton, false, 192},       // above the list: from the first row
      {162, hooks::kPadUpButton, false, 162},       // the first row
      {252, hooks::kPadDownButton, false, 252},     // the last of four rows
      {252, hooks::kPadDownButton, true, 282},      // with the modifiers' row there are five
      {176.9f, hooks::kPadDownButton, false, 192},  // short of half-way: still the first row
      {177, hooks::kPadDownButton, false, 222},     // at half-way: the second
      {1000, hooks::kPadUpButton, false, 222},      // below them all: from the last
      {200, hooks::kPadRightButton, false, 200},    // sideways: nothing
  };
  for (const auto& c : cases) {
    hooks::ResetMenuKeysForTesting();
    WriteU32(kAnyModifierAvailable, c.modifiers ? 1 : 0);
    Cursor(300, c.y);
    hooks::Pad0(base()).buttons = c.dpad;
    hooks::MenuPadStep(ctx(), base());
    EXPECT_EQ(CursorY(), c.want_y) << c.y << " " << c.dpad;
    EXPECT_EQ(CursorX(), c.dpad == hooks::kPadRightButton ? 300.0f : 40.0f) << c.y << " " << c.dpad;
  }
  EXPECT_TRUE(input_.warps.empty()) << "the keys moved the cursor while no pointer was followed: none is moved";
}

// The lists the game picks by the pointer's height alone: a press puts the
// cursor at the middle of the next row's band, beside the list, and from
// above or below the list on the nearer end row.
class ListKeys : public MenuPointer {
 protected:
  void SetUp() override {
    MenuPointer::SetUp();
    WriteU32(kMultiplayerMenuTop, 20);
    WriteU32(kHostJoinMenuTop, 0);
    WriteF32(kOptionsMenuTop, 112.0f);
    WriteF32(kOptionsMenuRowHeight, 19.5f);
    WriteF32(kOptionsMenuX, 64.0f);
    WriteF32(kConstB84, 20.0f);
    WriteF32(kControlsMenuTop, 100.0f);
    WriteF32(kControlsRowHeight, 24.0f);
  }
};

TEST_F(ListKeys, UpAndDownStepTheRowsTheUpdatesPickAndStopAtTheEnds) {
  struct Case {
    int32_t screen;
    float y;
    uint16_t dpad;
    float want_x, want_y;
  } cases[] = {
      // The multiplayer menu's bands below 135 and 135 to 155.
      {27, 192, hooks::kPadUpButton, 26, 145},   // below: the last row
      {27, 145, hooks::kPadUpButton, 26, 125},
      {27, 125, hooks::kPadUpButton, 26, 125},   // the first row stays
      {27, 125, hooks::kPadDownButton, 26, 145},
      {27, 145, hooks::kPadDownButton, 26, 145},  // the last row stays
      {27, 0, hooks::kPadDownButton, 26, 125},   // above: the first row
      {27, 134.9f, hooks::kPadDownButton, 26, 145},  // nearer the first row
      {27, 135.1f, hooks::kPadUpButton, 26, 125},    // nearer the second
      {27, 115, hooks::kPadDownButton, 26, 145},     // half a row above the first: on it
      {27, 114.9f, hooks::kPadDownButton, 26, 125},  // past that: above the list
      {27, 155, hooks::kPadUpButton, 26, 125},       // half a row below the last: on it
      {27, 155.1f, hooks::kPadUpButton, 26, 145},    // past that: below the list
      // Host or join from its own top word (0 here).
      {28, 1000, hooks::kPadUpButton, 26, 125},
      {28, 125, hooks::kPadUpButton, 26, 105},
      // The options menu's ten rows, beside them as its start puts the cursor.
      {33, 222, hooks::kPadUpButton, 44, 199.75f},
      {33, 222, hooks::kPadDownButton, 44, 238.75f},
      {33, 229, hooks::kPadDownButton, 44, 238.75f},  // on row 5's lower edge, which is row 5's
      {33, 1000, hooks::kPadUpButton, 44, 297.25f},
      {33, 297.25f, hooks::kPadDownButton, 44, 297.25f},
      // The controls' five, at the options menu's x while its own reads 0.
      {34, 136, hooks::kPadDownButton, 40, 160},
      {34, 208, hooks::kPadDownButton, 40, 208},
      {34, 50, hooks::kPadRightButton, 220, 50},  // sideways: nothing
  };
  for (const auto& c : cases) {
    hooks::ResetMenuKeysForTesting();
    WriteU32(hooks::kCurrentScreen, static_cast<uint32_t>(c.screen));
    Cursor(220, c.y);
    hooks::Pad0(base()).buttons = c.dpad;
    hooks::MenuPadStep(ctx(), base());
    EXPECT_EQ(CursorX(), c.want_x) << c.screen << " " << c.y << " " << c.dpad;
    EXPECT_EQ(CursorY(), c.want_y) << c.screen << " " << c.y << " " << c.dpad;
  }
}

TEST_F(ListKeys, TheControlsOwnLabelXAndARowlessListPlaceNothingElse) {
  WriteU32(hooks::kCurrentScreen, 34);
  WriteF32(fe::kControlsLabelX, 80.0f);
  Cursor(220, 136);
  hooks::Pad0(base()).buttons = hooks::kPadUpButton;
  hooks::MenuPadStep(ctx(), base());
  EXPECT_EQ(CursorX(), 56.0f);
  EXPECT_EQ(CursorY(), 112.0f);
  // Rows of no height: the cursor stays.
  hooks::ResetMenuKeysForTesting();
  WriteF32(kControlsRowHeight, 0.0f);
  hooks::MenuPadStep(ctx(), base());
  EXPECT_EQ(CursorY(), 112.0f);
}

// The difficulty screen's rows as it draws them: their bars' tops at 178,
// 208, 238 and 268; the keys put the pointer at a row's middle (186 + 30r)
// at the screen's start x, over the open rows only.
class DifficultyKeys : public MenuPointer {
 protected:
  void SetUp() override {
    MenuPointer::SetUp();
    Screen(9);
    WriteU32(kSelectedStageRow, 0);
    WriteU32(kStageRows + 20, 5);  // the row's progress index
    WriteF32(kDifficultyHighlightX, 100.0f);
    Double(slots::StageAvailableState, [this](PPCContext& c, uint8_t*) {
      asked_ = c.r3.u32;
      c.r3.s64 = open_;
    });
  }
  int32_t open_ = 2;
  uint32_t asked_ = 0;
};

TEST_F(DifficultyKeys, UpAndDownStepAnOpenRowFromTheOneUnderThePointer) {
  struct Case {
    float y;
    uint16_t dpad;
    int32_t open;
    float want_y;
  } cases[] = {
      {186, hooks::kPadDownButton, 2, 216},    // row 0 to row 1
      {186, hooks::kPadUpButton, 2, 186},      // the first row
      {246, hooks::kPadDownButton, 2, 246},    // the last open row
      {207.9f, hooks::kPadDownButton, 3, 216}, // short of row 1's top: row 0
      {208, hooks::kPadDownButton, 3, 246},    // at row 1's top: row 1
      {267.9f, hooks::kPadDownButton, 3, 276}, // row 2, down to the custom row
      {300, hooks::kPadUpButton, 2, 216},      // below the open rows: from the last
      {300, hooks::kPadDownButton, 0, 186},    // one row open
      {300, hooks::kPadUpButton, -1, 186},     // none open: row 0 still
  };
  for (const auto& c : cases) {
    hooks::ResetMenuKeysForTesting();
    open_ = c.open;
    Cursor(300, c.y);
    hooks::Pad0(base()).buttons = c.dpad;
    hooks::MenuPadStep(ctx(), base());
    EXPECT_EQ(CursorY(), c.want_y) << c.y << " " << c.dpad << " open " << c.open;
    EXPECT_EQ(CursorX(), 100.0f) << c.y << " " << c.dpad;
  }
  EXPECT_EQ(asked_, 5u);
}

TEST_F(DifficultyKeys, SidewaysStaysAndWithoutAChosenStageOnlyRowZeroIsOpen) {
  Cursor(300, 216);
  hooks::Pad0(base()).buttons = hooks::kPadRightButton;
  hooks::MenuPadStep(ctx(), base());
  EXPECT_EQ(CursorX(), 300.0f);
  EXPECT_EQ(CursorY(), 216.0f);
  hooks::ResetMenuKeysForTesting();
  WriteU32(kSelectedStageRow, static_cast<uint32_t>(-1));
  hooks::Pad0(base()).buttons = hooks::kPadDownButton;
  hooks::MenuPadStep(ctx(), base());
  EXPECT_EQ(CursorY(), 186.0f);
}


// Return gives Start; on the lists the pointer picks, none of which reads
// Start, a press of it chooses as A does, on the screen it began on only. A
// pad's Start stays the game's.
class ReturnChooses : public MenuPointer {
 protected:
  // One tick of the pad poll with Return held or not, the pad holding `pad`.
  uint16_t Frame(int32_t screen, bool return_held, uint16_t pad = 0) {
    Screen(screen);
    input_.Hold(rex::ui::vk::kReturn, return_held);
    Tick(pad);
    return Pad0().buttons;
  }
};

TEST_F(ReturnChooses, OnTheListsReturnIsAAndElsewhereItStaysStart) {
  const uint16_t start = hooks::kPadStart, a = hooks::kPadA;
  for (int32_t screen : {7, 8, 9, 27, 28, 33, 34}) {
    EXPECT_EQ(Frame(screen, true), a) << screen;
    EXPECT_EQ(Frame(screen, true), a) << screen << ": held";
    EXPECT_EQ(Frame(screen, false), 0) << screen;
    EXPECT_EQ(Frame(screen, false, start), start) << screen << ": the pad's Start";
  }
  for (int32_t screen : {1, 5, 10, 11, 35}) {
    EXPECT_EQ(Frame(screen, true), start) << screen;
    Frame(screen, false);
  }
  Stage(20);
  EXPECT_EQ(Frame(7, true), start) << "a stage's screen word is no list";
}

TEST_F(ReturnChooses, APressBelongsToTheScreenItBeganOn) {
  const uint16_t start = hooks::kPadStart, a = hooks::kPadA;
  // Held from the title onto the main menu: Start, no choice.
  EXPECT_EQ(Frame(5, true), start);
  EXPECT_EQ(Frame(7, true), start);
  EXPECT_EQ(Frame(7, false), 0);
  // A choice on the difficulty screen, held onto the briefing: nothing there
  // until it is let go.
  EXPECT_EQ(Frame(9, true), a);
  EXPECT_EQ(Frame(11, true), 0);
  EXPECT_EQ(Frame(11, false), 0);
  EXPECT_EQ(Frame(11, true), start);
}

// The Return that started the stage, still held as it begins, would start
// the in-game menu's opening there: the stage takes Start only from a press
// of its own.
TEST_F(ReturnChooses, TheBriefingsPressHeldOntoTheStageGivesItNoStart) {
  const uint16_t start = hooks::kPadStart;
  EXPECT_EQ(Frame(11, true), start);
  Stage(9);
  EXPECT_EQ(Frame(12, true), 0) << "held over";
  EXPECT_EQ(Frame(12, true), 0) << "still held";
  EXPECT_EQ(Frame(12, false, start), start) << "the pad's Start";
  EXPECT_EQ(Frame(12, true), start) << "a press begun on the stage";
  EXPECT_EQ(Frame(12, true), start) << "held";
}

}  // namespace
}  // namespace tb::test
