// The watch with the mouse: tab clicks, the weapon list, the sliders and
// right clicks, all as timed presses of pad 0.
#include "players/item_lists.h"
#include "front_end_setup/later_screens.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_menus/settings_page_hooks.h"
#include "player_control/scene_steps.h"
#include "stage_objects/objectives.h"
#include "input_hook_bench.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "render_text/text_bank.h"
#include "player_control/menu_text_draws.h"
#include "support/in_game_menu_values.h"
#include "synthetic_fonts.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_script.h"
#include "tb_hooks/watch_pointer.h"
#include "stage_objects/player_items.h"

namespace tb::test {
namespace {

namespace vk = rex::ui::vk;

class WatchPointer : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    WriteU32(kPauseWord, 1);  // the watch is up
    Tab(0);
    Virtual(640, 360);
    Tick();  // it opens with the button up
  }
  void Tab(int tab) { WriteU32(tb::kInGameMenuPage, static_cast<uint32_t>(tab)); }
  // The pointer at a point of the watch's virtual 1280 x 720 (a 1280 x 720
  // client shows the 4:3 watch stretched to 16:9).
  void Virtual(float vx, float vy) {
    input_.pointer = input::Point{static_cast<int>(std::lround((vx - 640) * 0.75f + 640)), static_cast<int>(vy)};
  }
  // The game's inventory count, answered by a double.
  void InventoryOf(uint32_t count) {
    inventory_ = count;
    Double(tb::slots::CountInventoryEntries, [this](PPCContext& c, uint8_t*) { c.r3.u64 = inventory_; });
  }
  uint32_t inventory_ = 0;

  // Frames of pad 0 as the tick leaves them, one letter per frame.
  std::string Frames(int n, const std::function<char()>& letter, const std::function<void()>& between = {}) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      Tick();
      out += letter();
      input_.Hold(vk::kLButton, false);
      input_.Hold(vk::kRButton, false);
      if (between) between();
    }
    return out;
  }
};

// With mouse look off as on: the menu's pointer is the mouse's.
TEST_F(WatchPointer, OpensWithThePointerShownAndClosesWithTheWatch) {
  EXPECT_TRUE(hooks::Shared().watch_open);
  WriteU32(kPauseWord, 0);
  Tick();
  EXPECT_FALSE(hooks::Shared().watch_open);
  Set("tb_mouselook_enable", "false");
  WriteU32(kPauseWord, 1);
  Tick();
  EXPECT_TRUE(hooks::Shared().watch_open);
  WriteU32(kPauseWord, 0);
  Tick();
  EXPECT_FALSE(hooks::Shared().watch_open);
}

// Next pages are the left trigger's (the game's 0x2000), earlier ones the
// right trigger's (its 0x20).
TEST_F(WatchPointer, AClickedTabIsReachedByTriggerPressesTowardsIt) {
  auto trigger = [&] { return Pad0().left_trigger == 255 ? 'L' : Pad0().right_trigger == 255 ? 'R' : '.'; };
  Virtual(409 + 2 * 116, 584);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(26, trigger), "LLLLLL......LLLLLL........");
  Tab(3);
  Virtual(294 + 1 * 174, 695);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(26, trigger), "RRRRRR......RRRRRR........");
  Virtual(294 + 3 * 174, 695);  // the tab shown
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(14, trigger), "..............");
}

// The game turns the page on a trigger's first frame; the press is let go
// the frame after, so the page turned to never reads it held (the options
// page's volume bars take held shoulder bits as slider steps).
TEST_F(WatchPointer, ATurnsTriggerIsLetGoOnceThePageTurns) {
  auto trigger = [&] { return Pad0().left_trigger == 255 ? 'L' : Pad0().right_trigger == 255 ? 'R' : '.'; };
  auto game_turns = [&] {
    const int32_t page = static_cast<int32_t>(ReadU32(tb::kInGameMenuPage));
    if (Pad0().left_trigger == 255) Tab((page + 1) % 5);
    if (Pad0().right_trigger == 255) Tab(page - 1);
  };
  Tab(2);
  Virtual(294 + 4 * 174, 695);  // the briefing's tab from the controls page
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(16, trigger, game_turns), "L......L........");
  EXPECT_EQ(ReadU32(tb::kInGameMenuPage), 4u);
  // Back to the controls goes on round the ring (4, 0, 1, 2): a turn back
  // would enter the options page on the right trigger.
  Virtual(344 + 2 * 149, 647);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(30, trigger, game_turns), "L......L......L...............");
  EXPECT_EQ(ReadU32(tb::kInGameMenuPage), 2u);
  // From the options page a turn back leaves it at once.
  Tab(3);
  Virtual(294 + 1 * 174, 695);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(16, trigger, game_turns), "R......R........");
  EXPECT_EQ(ReadU32(tb::kInGameMenuPage), 1u);
}

// A click or a right press made while a turn's presses play out is taken
// once they are over, at the point it was made.
TEST_F(WatchPointer, AClickOrBackDuringATurnIsTakenAfterIt) {
  auto press = [&] {
    return Pad0().left_trigger == 255 ? 'L' : Pad0().right_trigger == 255 ? 'R' : (Pad0().buttons & hooks::kPadB) ? 'B' : '.';
  };
  Virtual(409 + 2 * 116, 584);  // the controls tab from the main page
  input_.Hold(vk::kLButton);
  int frame = 0;
  auto click_tab_one = [&] {
    if (++frame != 2) return;
    Virtual(409 + 1 * 116, 584);
    input_.Hold(vk::kLButton);
  };
  // The page stays 0 here: the kept click turns towards tab 1 once free.
  EXPECT_EQ(Frames(30, press, click_tab_one), "LLLLLL......LLLLLL.......LLLLL");
  Frames(12, press);  // that turn plays out
  Virtual(409 + 1 * 116, 584);
  input_.Hold(vk::kLButton);
  frame = 0;
  auto right_press = [&] {
    if (++frame == 3) input_.Hold(vk::kRButton);
  };
  EXPECT_EQ(Frames(16, press, right_press), "LLLLLL.......BBB");
}

TEST_F(WatchPointer, AClickedWeaponIsSteppedToThenTaken) {
  Tab(1);
  WriteU32(tb::kItemPageCursor, 2);
  InventoryOf(10);
  Virtual(500, 488 + 3 * 36 + 10);  // three entries below the selection
  input_.Hold(vk::kLButton);
  std::vector<int> downs;  // the frames each down press begins on
  int a = 0;
  bool was_down = false;
  for (int frame = 0; frame < 120; ++frame) {
    Tick();
    input_.Hold(vk::kLButton, false);
    const bool down = (Pad0().buttons & hooks::kPadDownButton) != 0;
    if (down && !was_down) {  // the game steps its selection on the edge
      downs.push_back(frame);
      WriteU32(tb::kItemPageCursor, ReadU32(tb::kItemPageCursor) + 1);
    }
    was_down = down;
    if (Pad0().buttons & hooks::kPadA) ++a;
  }
  ASSERT_EQ(downs.size(), 3u);
  // A press (6 frames), its release (6), then 8 frames more before the
  // next step, so the game's list keeps up.
  EXPECT_EQ(downs[1] - downs[0], 21);
  EXPECT_EQ(downs[2] - downs[1], 21);
  EXPECT_EQ(a, 6);  // one press, held 6 frames
}

TEST_F(WatchPointer, AWeaponTheGameNeverReachesIsGivenUp) {
  Tab(1);
  WriteU32(tb::kItemPageCursor, 0);
  InventoryOf(10);
  Virtual(500, 488 + 10);
  WriteU32(tb::kItemPageCursor, 0);
  hooks::Shared().wheel_down = 3;  // the wheel aims at entry 3; the game stays at 0
  int downs = 0, a = 0;
  bool was_down = false;
  for (int frame = 0; frame < 1200; ++frame) {
    Tick();
    const bool down = (Pad0().buttons & hooks::kPadDownButton) != 0;
    downs += down && !was_down;
    was_down = down;
    a += (Pad0().buttons & hooks::kPadA) != 0;
  }
  EXPECT_EQ(downs, 40);
  EXPECT_EQ(a, 0);
}

// The weapon list's box picks rows up to each of its edges and no further,
// counted from the selection and within the inventory.
TEST_F(WatchPointer, TheWeaponListPicksRowsInsideItsBoxOnly) {
  WriteU32(tb::kItemPageCursor, 5);
  InventoryOf(10);
  struct Case {
    float vx, vy;
    int entry;
  } cases[] = {
      {380, 500, 5},  {379.5f, 500, -1}, {610, 500, 5},  {610.5f, 500, -1},  // left and right edges
      {500, 380, 2},  {500, 379.5f, -1}, {500, 640, 9},  {500, 640.5f, -1},  // top and bottom edges
      {500, 487, 4},  {500, 488, 5},     {500, 523, 5},  {500, 524, 6},      // a row is 36 high from 488
  };
  for (const auto& c : cases)
    EXPECT_EQ(hooks::WatchHitTest(ctx(), base(), 1, c.vx, c.vy), c.entry) << c.vx << " " << c.vy;
  // Rows before the first entry and past the inventory's last are none.
  WriteU32(tb::kItemPageCursor, 0);
  EXPECT_EQ(hooks::WatchHitTest(ctx(), base(), 1, 500, 487), -1);
  EXPECT_EQ(hooks::WatchHitTest(ctx(), base(), 1, 500, 488), 0);
  WriteU32(tb::kItemPageCursor, 6);
  EXPECT_EQ(hooks::WatchHitTest(ctx(), base(), 1, 500, 630), 9);
  EXPECT_EQ(hooks::WatchHitTest(ctx(), base(), 1, 500, 640), -1);
}

TEST_F(WatchPointer, TheVolumeSliderFollowsTheHeldButtonToItsEnd) {
  Tab(3);
  MakeSlot(0);
  WriteU8(kSlot + hooks::kSlotVolumeB, 40);
  Virtual(600, 110);
  input_.Hold(vk::kLButton);
  Tick();
  Virtual(1150, 110);  // dragged to the right end, still held
  std::string tail;
  for (int frame = 0; frame < 200; ++frame) {
    input_.Hold(vk::kLButton);
    Tick();
    const int volume = ReadU8(kSlot + hooks::kSlotVolumeB);
    if (Pad0().buttons & hooks::kPadRightButton)
      WriteU8(kSlot + hooks::kSlotVolumeB, static_cast<uint8_t>(std::min(255, volume + 3)));
    if (frame >= 190) tail += (Pad0().buttons & (hooks::kPadRightButton | hooks::kPadLeftButton)) ? 'P' : '.';
  }
  EXPECT_GE(ReadU8(kSlot + hooks::kSlotVolumeB), 247);
  EXPECT_EQ(tail, "..........");
}

TEST_F(WatchPointer, ARightClickOutsideTheWatchDoesNothing) {
  Virtual(-100, 360);
  input_.Hold(vk::kRButton);
  EXPECT_EQ(Frames(8, [&] { return Pad0().buttons & hooks::kPadB ? 'B' : '.'; }), "........");
  Virtual(640, 360);
  input_.Hold(vk::kRButton);
  EXPECT_EQ(Frames(8, [&] { return Pad0().buttons & hooks::kPadB ? 'B' : '.'; }), "BBBBBB..");
}

// The hooks' reset forgets the controls pages' row hooks, which may point
// into a screen that is gone by the next start.
TEST_F(WatchPointer, TheHooksResetForgetsTheControlsRows) {
  hooks::WatchRebindRows().count = [] { return 3; };
  hooks::WatchRebindRows().select = [](int) {};
  hooks::ResetInputHooksForTesting();
  input::SetInputSource(&input_);
  EXPECT_FALSE(hooks::WatchRebindRows().count);
  EXPECT_FALSE(hooks::WatchRebindRows().select);
}

TEST_F(WatchPointer, AScriptClickIsAtTheVirtualPointAsOnA1280By720Window) {
  input_.client = input::Size{2560, 1080};  // not what the click uses
  auto& script = hooks::Script();
  script.click_pending = true;
  script.click_x = (409 + 116 - 640) * 0.75f + 640;  // tab 1 on the strip, on 1280 x 720
  script.click_y = 584;
  EXPECT_EQ(Frames(7, [&] { return Pad0().left_trigger == 255 ? 'L' : '.'; }), "LLLLLL.");
}

// On the settled options page the pointer over a row past the header picks
// it, between x 320 and 900 of the view only.
TEST_F(WatchPointer, TheOptionsPageRowsPickBetweenTheirEnds) {
  auto& rows = hooks::WatchRebindRows();
  const hooks::RebindRows saved = rows;
  int selected = -1;
  rows = {.count = [] { return 5; }, .select = [&](int r) { selected = r; }};
  Tab(2);
  hooks::Shared().options_page_settled = true;
  const struct {
    int x, y, row;
  } cases[] = {{321, 206, 1},  {899, 206, 1},  {320, 206, -1}, {900, 206, -1},
               {600, 175, -1}, {600, 300, 4},  {600, 332, -1}};
  for (const auto& c : cases) {
    selected = -1;
    input_.pointer = input::Point{c.x, c.y};
    Tick();
    EXPECT_EQ(selected, c.row) << c.x << "," << c.y;
  }
  hooks::Shared().options_page_settled = false;
  rows = saved;
}

// A split-screen match's pause menu: the first view's player has paused, and
// the pointer picks among the rows of the selected row's group, at the rows'
// heights from the menu's first row and spacing below the middle of the
// player's view (a full view's at y 360), between 200 pixels left of its
// middle and 260 right of it (x 440 and 900).
class SplitPauseMenu : public WatchPointer {
 protected:
  static constexpr uint32_t kSecond = 0x40180000;
  void SetUp() override {
    WatchPointer::SetUp();
    WriteU32(kPauseWord, 0);
    PlayerRecordBuilder(base(), kPlayer).Slot(0);
    WriteU32(tb::kPlayerRecords, kPlayer);
    WriteU32(tb::kPlayerRecords + 4, kSecond);
    WriteU32(kSecond + kPlayerViewCornerWord, 0x00A00000);
    View<PlayerRecord>(base(), kPlayer).pause_word = 1;
    // Rows {entry, group}: a row of another group between the first two.
    const uint32_t rows[][2] = {{10, 1}, {20, 2}, {11, 1}, {12, 1}};
    for (uint32_t i = 0; i < 4; ++i) {
      WriteU32(kPauseOptionRows + 12 * i, rows[i][0]);
      WriteU32(kPauseOptionRows + 12 * i + 4, rows[i][1]);
    }
    WriteU32(kPauseOptionRowCount, 4);
    WriteU32(kPauseWindowRows, 6);
    WriteU32(kFirstRowY, 10);  // rows at (10 + 20k) * 3 + 373: 403, 463, 523
    WriteU32(kRowSpacing, 20);
    ViewAt(0, 0, 320, 240);
    Select(11);
  }
  void ViewAt(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    auto& p = View<PlayerRecord>(base(), kPlayer);
    p.view_left = left;
    p.view_top = top;
    p.view_width = width;
    p.view_height = height;
  }
  void Select(uint32_t entry) { WriteU32(kPlayer + hooks::kPlayerMenuSelection, entry); }
  uint32_t Selected() { return ReadU32(kPlayer + hooks::kPlayerMenuSelection); }
  void At(int x, int y) { input_.pointer = input::Point{x, y}; }
};

TEST_F(SplitPauseMenu, ThePointerOverARowOfTheGroupSelectsItAndAClickTakesIt) {
  const struct {
    int x, y;
    uint32_t selected;
  } cases[] = {
      {600, 403, 10}, {600, 463, 11}, {600, 523 + 18, 12}, {600, 523 - 18, 12}, {600, 523 + 19, 11},
      {440, 403, 10}, {439, 403, 11}, {900, 523, 12},      {901, 523, 11},      {600, 385, 10},
  };
  for (const auto& c : cases) {
    Select(11);
    At(c.x, c.y);
    Tick();
    EXPECT_EQ(Selected(), c.selected) << c.x << "," << c.y;
    EXPECT_TRUE(hooks::Shared().watch_open);
    At(0, 0);
    Tick();
  }
  // A click takes the row under it with one A press, held six frames, also
  // when the game moved the selection since the pointer last moved.
  At(600, 523);
  Tick();
  Select(11);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(16, [&] { return Pad0().buttons & hooks::kPadA ? 'A' : '.'; }), "AAAAAA..........");
  EXPECT_EQ(Selected(), 12u);
}

// The rows stand where the options page draws them: below the middle of a
// view of half the screen's height 180 pixels higher, beside the middle of
// a narrower one, and only those of the window the page scrolls to.
TEST_F(SplitPauseMenu, TheRowsAreThoseTheViewShowsWhereItShowsThem) {
  const struct {
    uint16_t width, height;
    uint32_t window, selected_before;
    int x, y;
    uint32_t selected;
  } cases[] = {
      {320, 120, 6, 11, 600, 403 - 180, 10}, {320, 120, 6, 11, 600, 523 - 180, 12},
      {320, 120, 6, 10, 600, 403, 10},       // the full view's row is none of the half's
      // A view 200 units wide: its labels from x 200 to 660.
      {200, 240, 6, 11, 200, 403, 10},       {200, 240, 6, 11, 199, 403, 11},
      {200, 240, 6, 11, 660, 403, 10},       {200, 240, 6, 11, 661, 403, 11},
      // A window of two rows with the last selected shows the second and
      // third rows in the first two places; the third place holds none,
      // nor the place above the first, where the first row would stand.
      {320, 240, 2, 12, 600, 403, 11},       {320, 240, 2, 12, 600, 463, 12},
      {320, 240, 2, 10, 600, 523, 10},       {320, 240, 2, 12, 600, 343, 12},
      {320, 240, 0, 10, 600, 403, 10},
  };
  for (const auto& c : cases) {
    ViewAt(0, 0, c.width, c.height);
    WriteU32(kPauseWindowRows, c.window);
    Select(c.selected_before);
    At(c.x, c.y);
    Tick();
    EXPECT_EQ(Selected(), c.selected) << c.width << "x" << c.height << " window " << c.window << " at " << c.x << ","
                                      << c.y;
    At(0, 0);
    Tick();
  }
}

TEST_F(SplitPauseMenu, OnlyTheTablesCountedRowsUpToSixtyFourArePicked) {
  const struct {
    uint32_t count, selected_before;
    int y;
    uint32_t selected;
    bool taken;
  } cases[] = {
      {1, 10, 403, 10, true},  {1, 10, 463, 10, false},  // one row: its own group
      {3, 11, 463, 11, true},  {3, 11, 523, 11, false},  // the fourth row is past the count
      {3, 12, 403, 12, false},                           // and so is its group
  };
  for (const auto& c : cases) {
    WriteU32(kPauseOptionRowCount, c.count);
    Select(c.selected_before);
    At(600, c.y);
    input_.Hold(vk::kLButton);
    const std::string presses = Frames(14, [&] { return Pad0().buttons & hooks::kPadA ? 'A' : '.'; });
    EXPECT_EQ(Selected(), c.selected) << c.count << " rows, y " << c.y;
    EXPECT_EQ(presses, c.taken ? "AAAAAA........" : "..............") << c.count << " rows, y " << c.y;
    At(0, 0);
    Tick();
  }
  // A count past the table's 64 rows reads 64 of them.
  for (uint32_t i = 0; i < 64; ++i) {
    WriteU32(kPauseOptionRows + 12 * i, 100 + i);
    WriteU32(kPauseOptionRows + 12 * i + 4, 5);
  }
  WriteU32(kPauseOptionRows + 12 * 64, 30);
  WriteU32(kPauseOptionRows + 12 * 64 + 4, 1);
  WriteU32(kPauseOptionRowCount, 65);
  Select(30);  // a selection only the 65th row holds: no group, no press
  At(600, 403);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(8, [&] { return Pad0().buttons & hooks::kPadA ? 'A' : '.'; }), "........");
  Select(163);  // the last row read
  At(600, 404);
  Tick();
  EXPECT_EQ(Selected(), 100u);
}

TEST_F(SplitPauseMenu, NoRowIsPickedWithoutASelectedRowInTheTableOrOutsideTheView) {
  Select(99);  // not a row of the table: no group
  At(600, 403);
  Tick();
  EXPECT_EQ(Selected(), 99u);
  Select(11);
  WriteU32(kPauseOptionRowCount, 0);
  At(600, 404);
  Tick();
  EXPECT_EQ(Selected(), 11u);
  WriteU32(kPauseOptionRowCount, 4);
  At(600, 800);  // below the view
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(8, [&] { return Pad0().buttons & hooks::kPadA ? 'A' : '.'; }), "........");
  EXPECT_EQ(Selected(), 11u);
  // Only the first view's player pauses this menu.
  View<PlayerRecord>(base(), kPlayer).pause_word = 0;
  At(600, 403);
  Tick();
  EXPECT_FALSE(hooks::Shared().watch_open);
  EXPECT_EQ(Selected(), 11u);
}

// A menu opened by a key opens on the game's row wherever the pointer
// stands (where the mouse look's capture left it, over another row): only
// the player's own move chooses, not the capture's last motion nor a warp.
TEST_F(SplitPauseMenu, AMenuOpensOnTheGamesRowAndThePointerChoosesOnlyOnceMoved) {
  auto& p = View<PlayerRecord>(base(), kPlayer);
  p.pause_word = 0;
  Tick();
  ASSERT_FALSE(hooks::Shared().watch_open);
  Select(11);
  At(600, 523);  // over row 12
  p.pause_word = 1;
  Tick();
  ASSERT_TRUE(hooks::Shared().watch_open);
  EXPECT_EQ(Selected(), 11u);
  Tick();
  EXPECT_EQ(Selected(), 11u);
  // Motion while the capture still holds the pointer, then a warp.
  input_.captured = true;
  At(600, 403);
  Tick();
  EXPECT_EQ(Selected(), 11u);
  input_.captured = false;
  Tick();
  EXPECT_EQ(Selected(), 11u);
  input_.WarpPointer(input::Point{600, 523});
  Tick();
  EXPECT_EQ(Selected(), 11u);
  At(600, 403);
  Tick();
  EXPECT_EQ(Selected(), 10u);
  // A pointer the source learns only after the menu opened is where it
  // starts from.
  p.pause_word = 0;
  Tick();
  input_.pointer.reset();
  Select(11);
  p.pause_word = 1;
  Tick();
  At(600, 523);
  Tick();
  EXPECT_EQ(Selected(), 11u);
  At(600, 524);
  Tick();
  EXPECT_EQ(Selected(), 12u);
}

// The watch of a game of one player the same: it opens on the row the
// game set, and a move of the mouse picks the row under it.
TEST_F(WatchPointer, TheWatchOpensOnTheGamesRowUnderAStillPointer) {
  WriteU32(kPauseWord, 0);
  Tick();
  WriteU32(tb::kInGameMenuRow, 0);
  Virtual(500, 332);  // over the third row (2)
  WriteU32(kPauseWord, 1);
  Tick();
  ASSERT_TRUE(hooks::Shared().watch_open);
  EXPECT_EQ(ReadU32(tb::kInGameMenuRow), 0u);
  Virtual(500, 296);
  Tick();
  EXPECT_EQ(ReadU32(tb::kInGameMenuRow), 1u);
}

// The wheel over the pages before the briefing steps their rows by pad
// presses, two at most a turn; over the briefing it presses nothing.
TEST_F(WatchPointer, TheWheelStepsTheRowsOfThePagesBeforeTheBriefing) {
  auto press = [&] {
    return (Pad0().buttons & hooks::kPadDownButton) ? 'D' : (Pad0().buttons & hooks::kPadUpButton) ? 'U' : '.';
  };
  hooks::Shared().wheel_down = 3;
  EXPECT_EQ(Frames(26, press), "DDDDDD......DDDDDD........");
  hooks::Shared().wheel_down = 1;
  EXPECT_EQ(Frames(14, press), "DDDDDD........");
  Tab(3);
  hooks::Shared().wheel_up = 1;
  EXPECT_EQ(Frames(14, press), "UUUUUU........");
  Tab(4);
  hooks::Shared().wheel_down = 1;
  EXPECT_EQ(Frames(14, press), "..............");
  EXPECT_EQ(hooks::Shared().wheel_down, 0);
}

// The controls page stays settled over the pages before it and over itself;
// a page past it, or one before it once it was shown, ends that.
TEST_F(WatchPointer, TheControlsPageStaysSettledUntilThePagesMoveOnFromIt) {
  auto& settled = hooks::Shared().options_page_settled;
  const struct {
    std::vector<int> tabs;
    bool settled;
  } cases[] = {{{1}, true}, {{0, 1, 2, 2}, true}, {{2, 1}, false}, {{2, 0}, false}, {{3}, false}, {{4}, false}};
  for (const auto& c : cases) {
    settled = false;
    Tab(0);
    Tick();  // forgets the controls page seen
    settled = true;
    for (int tab : c.tabs) {
      Tab(tab);
      Tick();
    }
    EXPECT_EQ(settled.load(), c.settled) << c.tabs.back();
  }
  settled = false;
}

// A click on a row of the main page selects it and takes it with one A.
TEST_F(WatchPointer, AClickOnAMainPageRowSelectsAndTakesIt) {
  WriteU32(tb::kInGameMenuRow, 0);
  Virtual(500, 260 + 36 * 2);
  input_.Hold(vk::kLButton);
  EXPECT_EQ(Frames(14, [&] { return Pad0().buttons & hooks::kPadA ? 'A' : '.'; }), "AAAAAA........");
  EXPECT_EQ(ReadU32(tb::kInGameMenuRow), 2u);
}

// A click on a choice of a chooser row selects the row and steps to the
// choice from the row's first: left once for each choice, then right as far
// as the one within 90 of the click; one further from every choice steps
// nothing.
TEST_F(WatchPointer, AClickedChoiceIsSteppedToFromTheFirst) {
  // One letter a press, from the frames each press begins on.
  auto presses = [&](int frames) {
    std::string out;
    char was = '.';
    Frames(frames, [&] {
      const uint16_t b = Pad0().buttons;
      const char now = (b & hooks::kPadLeftButton) ? 'L' : (b & hooks::kPadRightButton) ? 'R' : '.';
      if (now != '.' && was == '.') out += now;
      was = now;
      return now;
    });
    return out;
  };
  const struct {
    int tab;
    float vx, vy;
    uint32_t row_word, row;
    const char* presses;
  } cases[] = {
      {3, 803, 268 + 45 * 2, kOptionsPageRow, 5, "LL"},    {3, 1002, 268 + 45 * 2, kOptionsPageRow, 5, "LLR"},
      {3, 716, 268, kOptionsPageRow, 3, "LL"},             {3, 712, 268, kOptionsPageRow, 3, ""},
      {3, 1088, 268 + 45 * 7, kOptionsPageRow, 10, "LLR"}, {3, 1096, 268 + 45 * 7, kOptionsPageRow, 10, ""},
      {2, 936, 553, kInGameMenuFocus, 0, "LLLLRR"},        {2, 1104, 598 + 20, kInGameMenuFocus, 2, ""},
      {2, 1000, 598, kInGameMenuFocus, 2, "LLR"},          {3, 912, 268, kOptionsPageRow, 3, "LLR"},
      {3, 1092, 268, kOptionsPageRow, 3, "LLR"},
  };
  for (const auto& c : cases) {
    Tab(c.tab);
    WriteU32(c.row_word, 1);
    Virtual(c.vx, c.vy);
    input_.Hold(vk::kLButton);
    EXPECT_EQ(presses(80), c.presses) << c.tab << " " << c.vx << "," << c.vy;
    EXPECT_EQ(ReadU32(c.row_word), c.row) << c.tab << " " << c.vx << "," << c.vy;
  }
}

// A slider let go is let go for good: the next press on the other slider's
// row moves that one, towards its own end.
TEST_F(WatchPointer, ASliderLetGoLeavesTheNextPressToTheRowUnderIt) {
  Tab(3);
  MakeSlot(0);
  WriteU8(kSlot + hooks::kSlotVolumeB, 0);
  WriteU8(kSlot + hooks::kSlotVolumeA, 255);
  Virtual(600, 110);  // volume B's row
  input_.Hold(vk::kLButton);
  Tick();
  input_.Hold(vk::kLButton, false);
  Tick();
  Virtual(240, 175);  // volume A's row, at its left end
  input_.Hold(vk::kLButton);
  Tick();
  EXPECT_EQ(ReadU32(kOptionsPageRow), 1u);
  Tick();
  EXPECT_EQ(Pad0().buttons & (hooks::kPadLeftButton | hooks::kPadRightButton), hooks::kPadLeftButton);
}

// On the settled controls page, up and down (the pad's, or the left stick's
// from its threshold) step the selected row round the rows past the header,
// once a press; A, or Enter in the window in its place, begins the row's
// binding; the page's start and shoulders (and A under Enter) are kept from
// the game. While a key capture runs the pad is left alone.
TEST_F(WatchPointer, TheControlsPageRowsStepRoundAndBeginOnAOrEnter) {
  auto& rows = hooks::WatchRebindRows();
  int selected = 1, begun = -1;
  bool capturing = false;
  rows = {.count = [] { return 5; },
          .selected = [&] { return selected; },
          .select = [&](int r) { selected = r; },
          .active = [&] { return capturing; },
          .begin = [&](int r) { begun = r; }};
  Tab(2);
  hooks::Shared().options_page_settled = true;
  ASSERT_TRUE(hooks::Shared().watch_open);
  auto step = [&](uint16_t buttons, int16_t left_y = 0) {
    Pad0() = {};
    Pad0().buttons = buttons;
    Pad0().left_y = left_y;
    input::Input().TakeFrameKeys();
    hooks::WatchControlsTab(base());
    return Pad0().buttons;
  };
  const struct {
    int from;
    uint16_t buttons;
    int16_t left_y;
    int to;
  } cases[] = {
      {1, hooks::kPadUpButton, 0, 4},   {2, hooks::kPadUpButton, 0, 1},   {4, hooks::kPadDownButton, 0, 1},
      {3, hooks::kPadDownButton, 0, 4}, {2, 0, 16001, 1},                 {2, 0, 16000, 2},
      {2, 0, -16001, 3},                {2, 0, -16000, 2},                {2, hooks::kPadXButton, 0, 2},
  };
  for (const auto& c : cases) {
    step(0);
    selected = c.from;
    step(c.buttons, c.left_y);
    EXPECT_EQ(selected, c.to) << c.from << " " << c.buttons << " " << c.left_y;
  }
  step(0);
  selected = 2;
  step(hooks::kPadDownButton);
  step(hooks::kPadDownButton);  // held: one step
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(begun, -1);
  step(0);
  EXPECT_EQ(step(hooks::kPadA | hooks::kPadStart | hooks::kPadLb | hooks::kPadRb | hooks::kPadXButton),
            hooks::kPadA | hooks::kPadXButton);
  EXPECT_EQ(begun, 3);
  step(0);
  begun = -1;
  input_.Hold(vk::kReturn);
  EXPECT_EQ(step(hooks::kPadStart | hooks::kPadXButton), hooks::kPadXButton);
  EXPECT_EQ(begun, 3);
  step(0);
  begun = -1;
  input_.foreground = false;  // Enter elsewhere is not the page's
  EXPECT_EQ(step(hooks::kPadXButton), hooks::kPadXButton);
  EXPECT_EQ(begun, -1);
  input_.foreground = true;
  input_.Hold(vk::kReturn, false);
  step(0);
  capturing = true;
  EXPECT_EQ(step(hooks::kPadStart | hooks::kPadDownButton), hooks::kPadStart | hooks::kPadDownButton);
  EXPECT_EQ(selected, 3);
  hooks::Shared().options_page_settled = false;
}

TEST(WatchLayout, HitsAndChoicesOfTheTabs) {
  rex::PPCContext ctx{};
  struct Case {
    int tab;
    float vx, vy;
    int entry;
  } cases[] = {{2, 700, 553 + 20, 0}, {2, 700, 553 + 21, -1}, {2, 700, 598, 2}, {3, 230, 88, 0},
               {3, 229, 88, -1},      {3, 700, 200, 1},       {3, 700, 268 + 45 * 7, 10}, {4, 700, 360, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(hooks::WatchHitTest(ctx, nullptr, c.tab, c.vx, c.vy), c.entry) << c.tab << " " << c.vy;
  EXPECT_EQ(hooks::WatchClickTargets(2, 0).size(), 4u);
  EXPECT_EQ(hooks::WatchClickTargets(3, 10), (std::vector<float>{803, 1002}));
  EXPECT_TRUE(hooks::WatchClickTargets(3, 2).empty());
}

// The synthetic menu's main and controls pages, drawn with the words its
// image gives, put their rows where the watch pointer looks for them: on
// the 1280 x 720 window the player's 320 x 240 plane fills, each row's
// middle (a bar's, or a text's top plus half the small font's line) picks
// that row, along the whole bar, and the layout names lie at their clicks.
class SyntheticMenuRows : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    WriteInGameMenuPageWords(base());
    Double(slots::TextById, [](PPCContext& c, uint8_t*) {});  // the id stands for its text
    for (auto* s : SlotList{&slots::TextCreate, &slots::TextCreateSized, &slots::TextSetColour, &slots::TextSetDrawMode,
                    &slots::ObjectRelease, &slots::MeasureText, &slots::DrawMenuTextLines, &slots::AllObjectivesComplete,
                    &slots::DrawInGameMenuFrame, &slots::ViewAngleBlendRunning, &slots::KeyboardControlsHook,
                    &slots::ChangeOptionByIndex, &slots::DrawControlLayoutDiagram})
      Double(*s);
    Double(slots::TextSetPosition, [this](PPCContext& c, uint8_t*) {
      at_.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64)});
    });
    Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t* m) {
      at_.push_back({static_cast<float>(static_cast<int32_t>(rex::Load32(m, c.r3.u32))),
                     static_cast<float>(static_cast<int32_t>(rex::Load32(m, c.r4.u32)))});
    });
    Double(slots::DrawBox, [this](PPCContext& c, uint8_t*) {
      bars_.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64), static_cast<float>(c.f3.f64),
                       static_cast<float>(c.f4.f64)});
    });
  }
  // A point of the plane as the watch sees it on a 1280 x 720 window.
  static float Vx(float x) { return (4 * x - 640) / 0.75f + 640; }
  static float Vy(float y) { return 3 * y; }
  int Hit(int tab, float x, float y) { return hooks::WatchHitTest(ctx(), base(), tab, Vx(x), Vy(y)); }
  struct Point {
    float x, y;
  };
  struct Rect {
    float x0, y0, x1, y1;
  };
  std::vector<Point> at_;
  std::vector<Rect> bars_;
};

TEST_F(SyntheticMenuRows, TheMainPagesRowsLieUnderTheRowsThePointerPicks) {
  WriteU32(kInGameMenuRow, 0);
  Call(slots::MainPageListDraw);
  // The rows' bars, not the unit-high rules about the cursor's row.
  std::vector<Rect> bars;
  for (const Rect& b : bars_)
    if (b.y1 - b.y0 > 1.5f) bars.push_back(b);
  const int entries[] = {0, 1, 2, 5};
  ASSERT_EQ(bars.size(), std::size(entries));
  for (size_t i = 0; i < bars.size(); ++i) {
    const Rect& b = bars[i];
    const float middle = 0.5f * (b.y0 + b.y1);
    for (float x : {b.x0 + 1, 0.5f * (b.x0 + b.x1), b.x1 - 1}) EXPECT_EQ(Hit(0, x, middle), entries[i]) << i << " " << x;
    EXPECT_EQ(Hit(0, b.x0 - 6, middle), -1) << "left of the bars no row is picked";
  }
}

TEST_F(SyntheticMenuRows, TheControlsPagesRowsAndLayoutNamesLieWhereThePointerPicksThem) {
  WriteU32(kInGameMenuFocus, 0);
  Call(slots::DrawControlsPage, {0});
  // The layout label, its four names (measured 0 wide: at their centres),
  // the inversion row's label and its two choices.
  ASSERT_EQ(at_.size(), 8u);
  const float half_line = 0.5f * static_cast<float>(synth::SyntheticFontLineHeight(synth::SyntheticFontKind::kSmall));
  EXPECT_EQ(Hit(2, at_[0].x, at_[0].y + half_line), 0);
  EXPECT_EQ(Hit(2, at_[5].x, at_[5].y + half_line), 2);
  const auto targets = hooks::WatchClickTargets(2, 0);
  ASSERT_EQ(targets.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(Vx(at_[1 + i].x), targets[i], 90.0f) << i;
    EXPECT_EQ(Hit(2, at_[1 + i].x, at_[1 + i].y + half_line), 0) << i;
  }
}

}  // namespace
}  // namespace tb::test
