// The in-game menu's input: the stick latches, the main list's groups and
// items, the page ring, the option rows and sections, the option cycler and
// the level slider.
#include <algorithm>

#include "consolelib/user_services.h"
#include "game_items/hands.h"
#include "game_hooks/game_hooks.h"
#include "player_hands/player_hands.h"
#include "stage_words/stage_words.h"
#include "world_geometry/world_geometry.h"
#include "game_menus/in_game_menu_port_hooks.h"
#include "game_menus/menu_input.h"
#include "game_menus/menu_hooks.h"
#include "game_menus/menu_page_draws.h"
#include "stage_objects/player_items.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/item_lists.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "in_game_menu_bench.h"
#include "render_text/timed_overlay.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::InGameMenuBench;

class InGameMenuTest : public InGameMenuBench {
 protected:
  void SetUp() override {
    InGameMenuBench::SetUp();
    Stub(kSavePrimaryPlayerSettingsAddress, "SavePrimaryPlayerSettings");
    Stub(0x82183908, "PlayerSlotByPlayer", [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? kSlot : 0; });
    Install();
    WriteF32(kMenuPageTargetMain, 1.0f);
    WriteF32(kMenuPageTargetMid, 2.0f);
    WriteF32(kMenuPageTargetSide, 3.0f);
    DoubleReturning(slots::OptionsPageSettledHook, 0);
    Double(slots::OptionsScreenStateHook);
    WriteU32(kMenuStickReadyV, 1);
    WriteU32(kMenuStickReadyH, 1);
  }
  static constexpr uint32_t kSavePrimaryPlayerSettingsAddress = 0x82108EA8;
  static constexpr uint32_t kSlot = 0x42200000;
  int32_t Row() const { return static_cast<int32_t>(ReadU32(kInGameMenuRow)); }
  uint32_t Page() const { return ReadU32(kInGameMenuPage); }
  // One pass of the menu with these buttons pressed.
  void Pass(uint32_t pressed) {
    Press(pressed);
    Call(slots::InGameOptionsInput);
    Press(0);
  }
};

TEST_F(InGameMenuTest, AHeldStickMovesOnceUntilItComesBackToTheBand) {
  WriteU32(kInGameMenuRow, 1);
  Stick(1, 0.8f);
  Pass(0);
  EXPECT_EQ(Row(), 0);
  EXPECT_EQ(ReadU32(kMenuStickReadyV), 0u);
  Stick(1, 0.8f);
  Pass(0);
  Pass(0);
  EXPECT_EQ(Row(), 0) << "the held stick fires once";
  Stick(1, 0.0f);
  Pass(0);
  EXPECT_EQ(ReadU32(kMenuStickReadyV), 1u);
  Stick(1, 0.8f);
  Pass(0);
  EXPECT_EQ(Row(), 5) << "up from 0 wraps to the group's end";
}

TEST_F(InGameMenuTest, MainListMovesWrapInsideTheGroupAndSkipTheHiddenRows) {
  struct Case {
    int32_t from;
    uint32_t button;
    int32_t to;
  } cases[] = {{0, menu_pad::kUp, 5},   {5, menu_pad::kDown, 0}, {2, menu_pad::kDown, 5}, {5, menu_pad::kUp, 2},
               {9, menu_pad::kDown, 6}, {6, menu_pad::kUp, 9},   {11, menu_pad::kDown, 10}, {10, menu_pad::kUp, 11}};
  for (const Case& c : cases) {
    WriteU32(kInGameMenuRow, static_cast<uint32_t>(c.from));
    WriteU32(kMenuSubState, 0);
    Pass(c.button);
    EXPECT_EQ(Row(), c.to) << "from " << c.from;
  }
}

TEST_F(InGameMenuTest, SelectAndBackStepBetweenTheGroups) {
  WriteU32(kInGameMenuRow, 2);
  Pass(menu_pad::kSelect);
  EXPECT_EQ(Row(), 6);
  EXPECT_EQ(sounds_->count(), 0u) << "a group step is silent";
  EXPECT_EQ(Page(), 0u);
  Pass(menu_pad::kBack);
  EXPECT_EQ(Row(), 2);
  WriteU32(kInGameMenuRow, 10);
  Pass(menu_pad::kBack);
  EXPECT_EQ(Row(), 5);
  Pass(menu_pad::kBack);
  EXPECT_EQ(close_->count(), 1u) << "back in the first group closes the menu";
}

TEST_F(InGameMenuTest, PagesOpenFromTheListAndReturnToTheRowThatOpenedThem) {
  WriteU32(kInGameMenuRow, 7);
  Pass(menu_pad::kSelect);
  EXPECT_EQ(Page(), 4u);
  EXPECT_EQ(Sounds(kMenuPageSound), 1u);
  EXPECT_EQ(overlay_->count(), 1u);
  EXPECT_EQ(overlay_->last().f[0], ReadF32(kMenuPageTargetSide));
  Pass(menu_pad::kBack);
  EXPECT_EQ(Page(), 0u);
  EXPECT_EQ(Row(), 7) << "back from the objectives returns at 7";
  WriteU32(kInGameMenuPage, 4);
  WriteU32(kMenuReturnWord, 7);
  Pass(menu_pad::kNext);
  EXPECT_EQ(Page(), 0u);
  EXPECT_EQ(Row(), 2) << "the ring's way back shows the top level";
  EXPECT_EQ(ReadU32(kMenuReturnWord), 0u) << "and forgets the row to return to";
  WriteU32(kInGameMenuPage, 3);
  const size_t anims = overlay_->count();
  Pass(menu_pad::kPrevious);
  EXPECT_EQ(Page(), 2u);
  EXPECT_EQ(overlay_->count(), anims) << "options to controls is silent";
  Pass(menu_pad::kNext);
  EXPECT_EQ(Page(), 3u);
  EXPECT_EQ(overlay_->count(), anims);
}

// Each way into the item page puts its cursor on the item in hand, so the
// page's Start, which closes the menu, leaves that item in the hand; a row
// an earlier visit left would have gone into it.
TEST_F(InGameMenuTest, TheItemPageOpensOnTheItemInHand) {
  Player(0).Current();
  WriteF32(kItemPageRowCentre, 0.5f);
  auto& sync = Double(slots::SyncItemListSelection,
                      [](PPCContext&, uint8_t* b) { CurrentPlayerRecord(b).selected_position = 3; });
  auto& hands = Double(slots::ChangeHandItem);
  DoubleReturning(slots::PlayerHandWord, 7);
  Double(slots::ItemCodeAtListIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 3 ? 7 : 1; });
  const struct {
    const char* way;
    uint32_t page, row, keys;
  } ways[] = {{"main list row 1", 0, 1, menu_pad::kSelect},
              {"the main list's next page", 0, 0, menu_pad::kNext},
              {"the controls' previous page", 2, 0, menu_pad::kPrevious}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    WriteU32(kInGameMenuPage, w.page);
    WriteU32(kInGameMenuRow, w.row);
    WriteU32(kItemPageCursor, 0);
    WriteF32(kItemPagePosition, 0.5f);
    const size_t synced = sync.count();
    Pass(w.keys);
    ASSERT_EQ(Page(), 1u);
    EXPECT_EQ(sync.count(), synced + 1);
    EXPECT_EQ(ReadU32(kItemPageCursor), 3u);
    EXPECT_EQ(ReadF32(kItemPagePosition), 3.5f);
    Press(0x1000);  // Start, the resume
    Call(slots::ItemPageSelect);
    Press(0);
    EXPECT_EQ(hands.count(), 0u);
  }
}

TEST_F(InGameMenuTest, BothPageKeysOnTheMainListEndOnTheNextPage) {
  Pass(menu_pad::kPrevious | menu_pad::kNext);
  EXPECT_EQ(Page(), 1u);
  EXPECT_EQ(Sounds(kMenuPageSound), 2u);
}

TEST_F(InGameMenuTest, QuitAsksForTheFrontEndAndSavesTheSettings) {
  auto& request = Double(slots::RequestFrontEndStage);
  WriteU32(kInGameMenuRow, 11);
  Pass(menu_pad::kSelect);
  EXPECT_EQ(request.count(), 1u);
  EXPECT_EQ(ReadU32(kQuitToFrontEnd), 1u);
  EXPECT_EQ(Count("SavePrimaryPlayerSettings"), 1u);
}

// Select on each row of the main list: the page it opens with the overlay's
// target (1 main, 2 mid, 3 side; 0 none), or the row it steps to.
TEST_F(InGameMenuTest, SelectOnEachRowOpensItsPageOrStepsToItsGroup) {
  uint32_t signed_in = 1;
  auto& signin = Double(slots::__imp__XamUserGetSigninState, [&](PPCContext& c, uint8_t*) { c.r3.u64 = signed_in; });
  auto& system_ui = Double(slots::SystemUiRequestHook);
  Double(slots::GetMenuPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  pad_ = 2;
  const struct {
    int32_t row;
    uint32_t page;
    int32_t row_after;
    float target;
    uint32_t closes, text_entry, options_row;
  } cases[] = {
      {0, 0, 0, 0, 1, 0xCD, 0xCD},  {1, 1, 1, 3, 0, 0xCD, 0xCD}, {2, 0, 6, 0, 0, 0xCD, 0xCD},
      {3, 0, 3, 0, 0, 0xCD, 0xCD},  {4, 0, 4, 0, 0, 0xCD, 0xCD}, {5, 0, 10, 0, 0, 0xCD, 0xCD},
      {6, 5, 6, 3, 0, 0, 0xCD},     {7, 4, 7, 3, 0, 0xCD, 0xCD}, {8, 2, 8, 2, 0, 0xCD, 0xCD},
      {9, 3, 9, 2, 0, 0xCD, 0},     {10, 0, 5, 0, 0, 0xCD, 0xCD},
  };
  for (const auto& c : cases) {
    WriteU32(kInGameMenuPage, 0);
    WriteU32(kInGameMenuRow, static_cast<uint32_t>(c.row));
    WriteU32(kTextPageEntry, 0xCD);
    WriteU32(kOptionsPageRow, 0xCD);
    overlay_->calls.clear();
    close_->calls.clear();
    Pass(menu_pad::kSelect);
    EXPECT_EQ(Page(), c.page) << "row " << c.row;
    EXPECT_EQ(Row(), c.row_after) << "row " << c.row;
    ASSERT_EQ(overlay_->count(), c.target != 0 ? 1u : 0u) << "row " << c.row;
    if (c.target != 0) { EXPECT_EQ(overlay_->last().f[0], c.target) << "row " << c.row; }
    EXPECT_EQ(close_->count(), c.closes) << "row " << c.row;
    EXPECT_EQ(ReadU32(kTextPageEntry), c.text_entry) << "row " << c.row;
    EXPECT_EQ(ReadU32(kOptionsPageRow), c.options_row) << "row " << c.row;
  }
  // Row 4 asks for the system's sign-in screen only for a signed-in user.
  ASSERT_EQ(signin.count(), 1u);
  EXPECT_EQ(signin.last().r[0], 2u);
  ASSERT_EQ(system_ui.count(), 1u);
  EXPECT_EQ(system_ui.last().r[0], 2u);
  signed_in = 0;
  WriteU32(kInGameMenuRow, 4);
  Pass(menu_pad::kSelect);
  EXPECT_EQ(signin.count(), 2u);
  EXPECT_EQ(system_ui.count(), 1u);
}

// The page keys of every page after the main list: where each one leads and
// the words it resets on the way (a page change also clears the
// horizontal latch).
TEST_F(InGameMenuTest, ThePageKeysOfEachPageLeadAroundTheRingAndBack) {
  using namespace menu_pad;
  constexpr uint32_t kKept = 0xCD;
  const struct {
    uint32_t page, key, page_after;
    int32_t row;
    uint32_t return_word, options_row, stick_h, focus;
    float target;
  } cases[] = {
      {1, kPrevious, 0, 2, 0, kKept, 0, 1, 1},  // the ring's way back shows the top level
      {1, kNext, 2, 7, kKept, kKept, 0, 1, 2},
      {1, kBack, 0, 1, 0, kKept, 0, 1, 1},
      {2, kPrevious, 1, 7, kKept, kKept, 0, 1, 3},
      {2, kNext, 3, 7, kKept, 0, 0, 1, 0},
      {2, kBack, 0, 8, 0, kKept, 0, 1, 1},
      {3, kPrevious, 2, 7, kKept, 2, 0, 0, 0},
      {3, kNext, 4, 7, kKept, 2, 0, 1, 3},
      {3, kBack, 0, 9, 0, 2, 0, 1, 1},
      {4, kPrevious, 3, 7, kKept, 0, 0, 1, 2},
      {4, kNext, 0, 2, 0, kKept, 0, 1, 1},
      {4, kBack, 0, 7, 0, kKept, 0, 1, 1},
      {5, kPrevious, 0, 6, 0, kKept, 0, 1, 1},
      {5, kNext, 0, 6, 0, kKept, 0, 1, 1},
      {5, kBack, 0, 6, 0, kKept, 0, 1, 1},
      {5, kSelect, 5, 7, kKept, kKept, 1, 1, 0},  // not a page key
  };
  for (const auto& c : cases) {
    WriteU32(kInGameMenuPage, c.page);
    WriteU32(kInGameMenuRow, 7);
    WriteU32(kMenuReturnWord, kKept);
    WriteU32(kOptionsPageRow, c.page == 3 ? 2 : kKept);  // row 2 takes no row input
    WriteU32(kMenuStickReadyH, 1);
    WriteU32(kInGameMenuFocus, 1);
    overlay_->calls.clear();
    Pass(c.key);
    const std::string at = "page " + std::to_string(c.page) + " key " + std::to_string(c.key);
    EXPECT_EQ(Page(), c.page_after) << at;
    EXPECT_EQ(Row(), c.row) << at;
    EXPECT_EQ(ReadU32(kMenuReturnWord), c.return_word) << at;
    EXPECT_EQ(ReadU32(kOptionsPageRow), c.options_row) << at;
    EXPECT_EQ(ReadU32(kMenuStickReadyH), c.stick_h) << at;
    EXPECT_EQ(ReadU32(kInGameMenuFocus), c.focus) << at;
    ASSERT_EQ(overlay_->count(), c.target != 0 ? 1u : 0u) << at;
    if (c.target != 0) { EXPECT_EQ(overlay_->last().f[0], c.target) << at; }
  }
  // The top level keeps rows 0 to 5 and shows row 2 for the groups below.
  for (int32_t row : {5, 6}) {
    WriteU32(kInGameMenuPage, 4);
    WriteU32(kInGameMenuRow, static_cast<uint32_t>(row));
    Pass(menu_pad::kNext);
    EXPECT_EQ(Row(), row == 5 ? 5 : 2) << row;
  }
}

// The inventory page ignores the ring's keys while an item is being edited
// but still goes back; an open sub-state takes every key.
TEST_F(InGameMenuTest, TheInventoryPagesKeysWaitForTheEditAndTheSubState) {
  bool editing = true;
  Double(slots::ItemViewEditMode, [&](PPCContext& c, uint8_t*) { c.r3.u64 = editing; });
  for (uint32_t key : {menu_pad::kPrevious, menu_pad::kNext}) {
    WriteU32(kInGameMenuPage, 1);
    Pass(key);
    EXPECT_EQ(Page(), 1u) << key;
  }
  Pass(menu_pad::kBack);
  EXPECT_EQ(Page(), 0u);
  EXPECT_EQ(Row(), 1);
  editing = false;
  WriteU32(kMenuSubState, 1);
  for (uint32_t key : {menu_pad::kPrevious, menu_pad::kNext, menu_pad::kBack}) {
    WriteU32(kInGameMenuPage, 1);
    Pass(key);
    EXPECT_EQ(Page(), 1u) << key;
  }
  EXPECT_EQ(overlay_->count(), 1u);
}

// The controls page passes the pad to its item list only with the focus on
// it, and a focus of 2 is reset; close shuts the menu from any page.
TEST_F(InGameMenuTest, TheControlsPagesFocusPicksItsInputAndCloseWorksOnEveryPage) {
  auto& items = Double(slots::ControlsPageItemInput);
  auto& reset = Double(slots::OptionsFocusReset);
  for (uint32_t focus : {0u, 1u, 2u}) {
    WriteU32(kInGameMenuPage, 2);
    WriteU32(kInGameMenuFocus, focus);
    Pass(0);
    EXPECT_EQ(items.count(), focus == 0 ? 1u : 0u) << focus;
    EXPECT_EQ(reset.count(), focus == 2 ? 1u : 0u) << focus;
    items.calls.clear();
    reset.calls.clear();
  }
  for (uint32_t page : {0u, 1u, 4u, 5u}) {
    close_->calls.clear();
    WriteU32(kInGameMenuPage, page);
    Pass(menu_pad::kClose);
    EXPECT_EQ(close_->count(), 1u) << page;
  }
}

TEST_F(InGameMenuTest, OptionRowsSkipRowTwoAndWrapAtTheHooksLastRow) {
  WriteU32(kInGameMenuPage, 3);
  struct Case {
    int32_t from;
    uint32_t button;
    int32_t to;
  } cases[] = {{0, menu_pad::kUp, kOptionsLastRow}, {1, menu_pad::kUp, 0},  {1, menu_pad::kDown, 3},
               {3, menu_pad::kUp, 1},               {10, menu_pad::kDown, 0}, {0, menu_pad::kDown, 1},
               {5, 0, 5}};
  for (const Case& c : cases) {
    WriteU32(kOptionsPageRow, static_cast<uint32_t>(c.from));
    WriteU32(kMenuStickReadyV, 1);
    Pass(c.button);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kOptionsPageRow)), c.to) << "from " << c.from;
  }
  // Row 10 stays put on the next pass: up from row 0 does not bounce back.
  WriteU32(kOptionsPageRow, 0);
  Pass(menu_pad::kUp);
  Pass(0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kOptionsPageRow)), kOptionsLastRow);
}

TEST_F(InGameMenuTest, ObjectiveSectionsFormARingAndSectionZeroTakesBothMoves) {
  struct Case {
    const rex::GuestFunctionSlot* step;
    uint32_t button;
    uint32_t to;
  } cases[] = {{&slots::BriefingSection1Input, menu_pad::kDown, 2},
               {&slots::BriefingSection1Input, menu_pad::kUp, 0},
               {&slots::BriefingObjectivesInput, menu_pad::kDown, 0},
               {&slots::MenuSectionMove0, menu_pad::kUp, 4},
               {&slots::MenuSectionMove0, menu_pad::kUp | menu_pad::kDown, 1},
               {&slots::MenuSectionMove3, menu_pad::kDown, 4},
               {&slots::MenuSectionMove2, 0, 9}};
  for (const Case& c : cases) {
    WriteU32(kMenuSection, 9);
    WriteU32(kMenuStickReadyV, 1);
    WriteU32(kMenuSubState, 1);
    Press(c.button);
    Call(*c.step);
    EXPECT_EQ(ReadU32(kMenuSection), c.to);
    // A move clears the vertical latch and the sub-state; no move keeps them.
    const uint32_t kept = c.button == 0 ? 1u : 0u;
    EXPECT_EQ(ReadU32(kMenuStickReadyV), kept) << "to " << c.to;
    EXPECT_EQ(ReadU32(kMenuSubState), kept) << "to " << c.to;
  }
}

// The controls sub-page hands the focus back to the row list on a vertical
// move, and only while no sub-state is open.
TEST_F(InGameMenuTest, AVerticalMoveOnTheControlsSubPageGivesTheFocusBack) {
  struct Case {
    uint32_t button, sub_state, focus, ready;
  } cases[] = {{menu_pad::kUp, 0, 0, 0}, {menu_pad::kDown, 0, 0, 0}, {menu_pad::kUp, 1, 2, 1},
               {menu_pad::kDown, 1, 2, 1}, {0, 0, 2, 1}, {menu_pad::kLeft, 0, 2, 1}};
  for (const Case& c : cases) {
    WriteU32(kInGameMenuFocus, 2);
    WriteU32(kMenuStickReadyV, 1);
    WriteU32(kMenuSubState, c.sub_state);
    Press(c.button);
    Call(slots::OptionsFocusReset);
    EXPECT_EQ(ReadU32(kInGameMenuFocus), c.focus) << "button " << c.button << " sub-state " << c.sub_state;
    EXPECT_EQ(ReadU32(kMenuStickReadyV), c.ready) << "button " << c.button << " sub-state " << c.sub_state;
  }
}

// The item list of the controls page gives the focus to the page's rows on
// a vertical move outside a sub-state, unless the port's page has settled
// in its place.
TEST_F(InGameMenuTest, AVerticalMoveOnTheControlsItemsGivesTheFocusToTheRows) {
  uint32_t settled = 0;
  Double(slots::OptionsPageSettledHook, [&](PPCContext& c, uint8_t*) { c.r3.u64 = settled; });
  struct Case {
    uint32_t button, sub_state, settled, focus, ready;
  } cases[] = {{menu_pad::kUp, 0, 0, 2, 0},  {menu_pad::kDown, 0, 0, 2, 0}, {menu_pad::kUp, 1, 0, 0, 1},
               {menu_pad::kDown, 0, 1, 0, 1}, {menu_pad::kUp, 0, 2, 2, 0},  {0, 0, 0, 0, 1},
               {menu_pad::kLeft, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    WriteU32(kInGameMenuFocus, 0);
    WriteU32(kMenuStickReadyV, 1);
    WriteU32(kMenuSubState, c.sub_state);
    settled = c.settled;
    Press(c.button);
    Call(slots::ControlsPageItemInput);
    EXPECT_EQ(ReadU32(kInGameMenuFocus), c.focus) << "button " << c.button << " sub-state " << c.sub_state;
    EXPECT_EQ(ReadU32(kMenuStickReadyV), c.ready) << "button " << c.button << " sub-state " << c.sub_state;
  }
}

// The overlay's zoom of each page: the main list's, the side pages' (1, 4,
// 5) and the middle pages' (2, 3); a page past the ring uses the main one.
TEST_F(InGameMenuTest, EachPageHasItsOverlayFactor) {
  const float expected[] = {1, 3, 2, 2, 3, 3, 1};
  for (uint32_t page = 0; page < 7; ++page) {
    WriteU32(kInGameMenuPage, page);
    EXPECT_EQ(Call(slots::MenuPageFactor).f32(), expected[page]) << page;
  }
}

class OptionCyclerTest : public InGameMenuTest {
 protected:
  void SetUp() override {
    InGameMenuTest::SetUp();
    DoubleReturning(slots::UserIndexForPlayer, 0);
    DoubleReturning(slots::OptionsCentreDotHook, 0);
    DoubleReturning(slots::PrimaryPlayerSlot, kSlot);
    // The slot's option bits, read back as the option's value.
    Double(slots::GetPlayerOptionByIndex, [this](PPCContext& c, uint8_t*) {
      const uint32_t i = c.r4.u32;
      c.r3.u64 = i == 8 ? (Bit(11) ? 2 : Bit(10) ? 1 : 0) : i == 9 ? (Bit(13) ? 1 : Bit(12) ? 2 : 0) : Bit(kBits[i]);
    });
    set_ = &Double(slots::SetPlayerOptionBit, [this](PPCContext& c, uint8_t*) {
      bits_ = c.r5.u32 ? bits_ | (1u << c.r4.u32) : bits_ & ~(1u << c.r4.u32);
    });
  }
  static constexpr uint32_t kBits[8] = {3, 4, 5, 6, 7, 8, 9, 18};
  uint32_t Bit(uint32_t b) const { return (bits_ >> b) & 1; }
  uint32_t Value(uint32_t index) { return Call(slots::GetPlayerOptionByIndex, {1, index}).u32(); }
  // The values three select presses step through from 0.
  std::vector<uint32_t> Cycle(uint32_t index, bool three_valued) {
    WriteU16(kOptionThirdValueFlags + 8 * index, three_valued ? 1 : 0);
    bits_ = 0;
    std::vector<uint32_t> seen{Value(index)};
    for (int i = 0; i < 3; ++i) {
      Press(menu_pad::kSelect);
      Call(slots::ChangeOptionByIndex, {1, index});
      seen.push_back(Value(index));
    }
    return seen;
  }
  uint32_t bits_ = 0;
  CallRecorder* set_ = nullptr;
};

TEST_F(OptionCyclerTest, SelectTogglesATwoValuedOptionAndCyclesAThreeValuedOne) {
  EXPECT_EQ(Cycle(0, false), (std::vector<uint32_t>{0, 1, 0, 1}));
  EXPECT_EQ(set_->last().r[1], 3u) << "index 0 is option bit 3";
  EXPECT_EQ(Sounds(kMenuOptionSound), 3u);
  EXPECT_EQ(Cycle(8, true), (std::vector<uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(Cycle(9, true), (std::vector<uint32_t>{0, 1, 2, 0}));
}

TEST_F(OptionCyclerTest, AValueTwoOfABitOptionClearsTheBit) {
  WriteU16(kOptionThirdValueFlags + 8 * 7, 1);
  bits_ = 1u << 18;
  Press(menu_pad::kRight);
  Call(slots::ChangeOptionByIndex, {1, 7});
  EXPECT_EQ(set_->last().r[1], 18u);
  EXPECT_EQ(set_->last().r[2], 0u);
}

TEST_F(OptionCyclerTest, NoChangeMeansNoSoundAndNoWrite) {
  bits_ = 1u << 5;
  Press(menu_pad::kRight);
  Call(slots::ChangeOptionByIndex, {1, 2});
  bits_ = 0;
  Press(menu_pad::kLeft);
  Call(slots::ChangeOptionByIndex, {1, 2});
  EXPECT_EQ(set_->count(), 0u);
  EXPECT_EQ(sounds_->count(), 0u);
}

TEST_F(OptionCyclerTest, ValueTwoOfTheTriStatesKeepsOnlyItsOwnBit) {
  WriteU16(kOptionThirdValueFlags + 8 * 8, 1);
  WriteU16(kOptionThirdValueFlags + 8 * 9, 1);
  bits_ = 1u << 10;
  Press(menu_pad::kRight);
  Call(slots::ChangeOptionByIndex, {1, 8});
  EXPECT_EQ(bits_, 1u << 11);
  bits_ = 1u << 13;
  Call(slots::ChangeOptionByIndex, {1, 9});
  EXPECT_EQ(bits_, 1u << 12);
}

// A bit option is written to the player's own slot; a player without one
// changes nothing but still hears the change.
TEST_F(OptionCyclerTest, ABitOptionGoesToThePlayersSlotAndNoSlotWritesNothing) {
  Press(menu_pad::kSelect);
  Call(slots::ChangeOptionByIndex, {1, 0});
  ASSERT_EQ(set_->count(), 1u);
  EXPECT_EQ(set_->last().r[0], kSlot);
  EXPECT_EQ(set_->last().r[2], 1u);
  WriteU32(kMenuStickReadyH, 1);
  Call(slots::ChangeOptionByIndex, {0, 0});  // player 0 has no slot
  EXPECT_EQ(set_->count(), 1u);
  EXPECT_EQ(Sounds(kMenuOptionSound), 2u);
  EXPECT_EQ(ReadU32(kMenuStickReadyH), 0u);
}

class LevelSliderTest : public InGameMenuTest {
 protected:
  static constexpr uint32_t kLevel = 0x42100000;
  uint32_t Adjust(uint32_t level) {
    WriteU16(kLevel, static_cast<uint16_t>(level));
    Call(slots::AdjustMenuLevel, {kLevel});
    return ReadU16(kLevel);
  }
};

TEST_F(LevelSliderTest, StickAndButtonsMoveTheLevelInsideItsRange) {
  struct Case {
    float stick;
    uint32_t held;
    uint32_t from, to;
  } cases[] = {{50, 0, 1000, 1768},  {100, 0, 1000, 2536}, {-21, 0, 1000, 975}, {20, 0, 1000, 1000},
               {-20, 0, 1000, 1000}, {0, 0, 40000, 32767}, {0, 0x222, 500, 0},  {0, 0x111, 32000, 32767},
               {0, menu_pad::kRaise, 1000, 2024}, {0, menu_pad::kLower, 3000, 1976},
               {-100, 0, 3000, 1464}};
  for (const Case& c : cases) {
    axis_[0] = c.stick;
    Hold(c.held);
    EXPECT_EQ(Adjust(c.from), c.to) << "stick " << c.stick;
  }
}

TEST_F(LevelSliderTest, TheVolumeByteIsReadHalvedAndStoredDoubled) {
  View<PlayerSlot>(base(), kSlot).settings.volume_a = 200;
  DoubleReturning(slots::PrimaryPlayerSlot, kSlot);
  auto& store = Double(slots::SetPlayerVolumeA);
  auto& apply = Double(slots::SetSoundEffectsVolume);
  auto& boxes = Double(slots::DrawBox);
  Call(slots::VolumeSliderPage);
  ASSERT_EQ(store.count(), 1u);
  EXPECT_EQ(store.last().r[1], 200u) << "untouched, 25600 goes back as 200";
  EXPECT_EQ(apply.last().r[0], 25600u);
  EXPECT_EQ(boxes.count(), 2u);
  WriteU32(kOptionsPageRow, 1);
  Hold(menu_pad::kRaise);
  View<PlayerSlot>(base(), kSlot).settings.volume_a = 254;
  Call(slots::VolumeSliderPage);
  EXPECT_EQ(store.last().r[1], 254u) << "the top level 0x7FFF keeps the game's byte 127";
}

// The bar is filled to the level's share in a colour that follows it: red
// and blue from one ramp, green from another, alpha 0xE0; the rest of the
// bar in the empty colour.
TEST_F(LevelSliderTest, TheFilledBarsColourAndLengthFollowTheLevel) {
  View<PlayerSlot>(base(), kSlot).settings.volume_a = 200;  // read halved: level 25600
  DoubleReturning(slots::PrimaryPlayerSlot, kSlot);
  Double(slots::SetPlayerVolumeA);
  Double(slots::SetSoundEffectsVolume);
  auto& boxes = Double(slots::DrawBox);
  WriteF32(kStickFloatFactor, 1.0f / 65536);   // the share 0.390625
  WriteF32(kSliderRedScale, 128);
  WriteF32(kInGameOptionsLabelX, 10);          // red and blue 60
  WriteF32(0x82003DA0, -64);
  WriteF32(kViewFadeWidthScale, 200);          // green 175
  WriteF32(0x824246E8, 100);                   // left
  WriteF32(0x824246EC, 256);                   // width
  WriteF32(0x824246F0, 12);                    // height
  WriteF32(0x824246F4, 40);                    // top
  Call(slots::VolumeSliderPage);
  ASSERT_EQ(boxes.count(), 2u);
  const auto& filled = boxes.calls[0];
  EXPECT_EQ(filled.r[0], 0x3CAF3CE0u);
  EXPECT_EQ(std::vector<double>(filled.f, filled.f + 4), (std::vector<double>{100, 40, 200, 52}));
  const auto& rest = boxes.calls[1];
  EXPECT_EQ(rest.r[0], 0x204020E0u);
  EXPECT_EQ(std::vector<double>(rest.f, rest.f + 4), (std::vector<double>{200, 40, 356, 52}));
}

TEST_F(LevelSliderTest, WithoutAPrimarySlotNothingIsStored) {
  DoubleReturning(slots::PrimaryPlayerSlot, 0);
  auto& store = Double(slots::SetPlayerVolumeA);
  Double(slots::SetSoundEffectsVolume);
  Double(slots::DrawBox);
  Call(slots::VolumeSliderPage);
  EXPECT_EQ(store.count(), 0u);
}

TEST_F(InGameMenuTest, OpeningStartsOnTheListOrTheObjectives) {
  auto& synced = Double(slots::SyncItemListSelection);
  WriteU32(kMenuSubState, 1);
  Call(slots::OpenInGameMenu, {1});
  EXPECT_EQ(synced.count(), 1u) << "the item list follows the selection";
  EXPECT_EQ(Page(), 4u);
  EXPECT_EQ(ReadU32(kMenuSection), 4u);
  EXPECT_EQ(ReadU32(kMenuSubState), 0u);
  Call(slots::OpenInGameMenu, {0});
  EXPECT_EQ(Page(), 0u);
}

TEST_F(InGameMenuTest, StaticBurstPlaysItsSoundBelow152) {
  ScriptRandom({1, 11, 0, 12});  // 23 and 24 above 128
  Call(slots::MenuStaticBurst);
  EXPECT_EQ(ReadU32(kMenuFlicker), 151u);
  Call(slots::MenuStaticBurst);
  EXPECT_EQ(ReadU32(kMenuFlicker), 152u);
  EXPECT_EQ(Sounds(kMenuStaticSound), 1u);
}

TEST_F(InGameMenuTest, ScanLineRunsDownAndWraps) {
  WriteU32(kMenuScanlinePosition, static_cast<uint32_t>(-342));
  Pass(0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kMenuScanlinePosition)), 342);
  Pass(0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kMenuScanlinePosition)), 338);
  EXPECT_EQ(ReadU32(kMenuScanlineAlpha), 0u);
}

TEST_F(InGameMenuTest, ScanLineQuadSpansTheRadiusAndSaturatesBeyondIt) {
  constexpr uint32_t kOut = 0x83000000;
  struct Case {
    float radius_squared;
    int32_t position;
    float x;
  };
  for (const Case& c : {Case{116964.0f, 0, 342.0f}, Case{0.0f, 100, -2147483648.0f}}) {
    SCOPED_TRACE(c.position);
    WriteF32(0x82003D78, c.radius_squared);
    WriteU32(kMenuScanlinePosition, static_cast<uint32_t>(c.position));
    Call(slots::MenuScanlineQuad, {kOut});
    EXPECT_EQ(ReadF32(kOut), c.x == 342.0f ? -342.0f : c.x);
    EXPECT_EQ(ReadF32(kOut + 28), c.x);
    EXPECT_EQ(ReadF32(kOut + 8), static_cast<float>(c.position));
    EXPECT_EQ(ReadF32(kOut + 3 * 28 + 8), static_cast<float>(c.position + 4));
  }
}

TEST_F(InGameMenuTest, ScanLineQuadIsGreenAtTheLinesAlpha) {
  constexpr uint32_t kOut = 0x83000000;
  WriteF32(0x82003D78, 116964.0f);
  WriteU32(kMenuScanlinePosition, 0);
  WriteU32(kMenuScanlineAlpha, 0x5A);
  for (uint32_t i = 0; i < 4 * 28; ++i) WriteU8(kOut + i, 0xEE);
  Call(slots::MenuScanlineQuad, {kOut});
  for (uint32_t v = 0; v < 4; ++v) {
    const auto& vertex = View<MenuVertex>(base(), kOut + 28 * v);
    EXPECT_EQ(vertex.colour[0], 0) << v;
    EXPECT_EQ(vertex.colour[1], 160) << v;
    EXPECT_EQ(vertex.colour[2], 0) << v;
    EXPECT_EQ(vertex.colour[3], 0x5A) << v;
    EXPECT_EQ(vertex.word12, 0u) << v;
  }
}

TEST_F(InGameMenuTest, ATimedOverlayStopsThePass) {
  DoubleReturning(slots::TimedOverlayActive, 1);
  WriteU32(kMenuStickReadyV, 0);
  WriteU32(kMenuScanlinePosition, 100);
  Pass(menu_pad::kClose);
  EXPECT_EQ(ReadU32(kMenuStickReadyV), 0u);
  EXPECT_EQ(ReadU32(kMenuScanlinePosition), 100u);
  EXPECT_EQ(close_->count(), 0u);
}

}  // namespace

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::InGameMenuBench;

class ItemPageTest : public InGameMenuBench {
 protected:
  void SetUp() override {
    InGameMenuBench::SetUp();
    Install();
    Player(0).Current();
    DoubleReturning(slots::CountInventoryEntries, 5);
  }
};

TEST_F(ItemPageTest, TheListOffsetEasesToItsTargetWithoutOvershoot) {
  std::vector<int32_t> seen{0};
  for (int i = 0; i < 6; ++i) {
    Call(slots::ItemPageInput);
    seen.push_back(static_cast<int32_t>(ReadU32(kItemPageScroll)));
    EXPECT_EQ(ReadU32(kItemPageScrollSettled), 0u);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 9, 15, 19, 21, 23, 24}));
  Call(slots::ItemPageInput);
  EXPECT_EQ(ReadU32(kItemPageScrollSettled), 1u);
}

// The position is held between the list's first row and the centre of its
// last, the cursor follows it, and it then drifts toward the cursor's row.
TEST_F(ItemPageTest, ThePositionStaysOnTheListAndDriftsToTheCursorsRow) {
  WriteF32(0x82003D38, 0.5f);  // a row's centre
  WriteF32(kConst19B8, 0.0f);  // the first row's top
  WriteF32(kConst3724, 0.25f);  // the drift
  WriteF32(0x82003D6C, 0.75f);  // drifts down above the row by this
  WriteF32(0x82003844, 0.25f);  // and up below its centre by this
  const struct {
    int32_t entries, cursor;
    float position;
    int32_t cursor_after;
    float position_after;
  } cases[] = {
      {5, 0, -1.0f, 0, 0.25f},  // above the list: back to its top, then drifts in
      {5, 0, 0.1f, 0, 0.35f},   // on the first row
      {5, 2, 2.5f, 2, 2.5f},    // at the row's centre: stays
      {5, 2, 2.9f, 2, 2.65f},   // far into the row: drifts back
      {5, 2, 2.75f, 2, 2.75f},  // on the bound past the centre: stays
      {5, 2, 2.25f, 2, 2.25f},  // on the bound before the centre: stays
      {5, 2, 2.125f, 2, 2.375f},  // before the bound: drifts on
      {5, 4, 6.0f, 4, 4.5f},    // below the list: the last row's centre
      {0, 0, 0.0f, 0, 0.25f},   // an empty list keeps the first row
  };
  for (const auto& c : cases) {
    DoubleReturning(slots::CountInventoryEntries, static_cast<uint64_t>(c.entries));
    WriteU32(kItemPageCursor, static_cast<uint32_t>(c.cursor));
    WriteF32(kItemPagePosition, c.position);
    Call(slots::ItemPageInput);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kItemPageCursor)), c.cursor_after) << c.position << " of " << c.entries;
    EXPECT_FLOAT_EQ(ReadF32(kItemPagePosition), c.position_after) << c.position << " of " << c.entries;
  }
}

// The moves of the list position (no drift here): a press or a held button
// steps by the page's step, a full push too and a small push glides by the
// push's share of a row; a stick past the band steps a whole row once per
// push. Sub-states and the item view's edit mode take no moves.
TEST_F(ItemPageTest, ButtonsAndSticksMoveThePositionAndTheCursorFollows) {
  WriteF32(0x82424684, 0.25f);  // the page's step
  WriteF32(0x82003D38, 0.5f);   // a row's centre
  WriteF32(kConst19B8, 0.0f);
  WriteF32(kConst3724, 0.0f);   // no drift
  WriteF32(kConst3D74, 0.9f);   // full push up
  WriteF32(0x82003D70, -0.9f);  // full push down
  WriteF32(kConstC28, 0.1f);    // a small push up from here
  WriteF32(0x82000C24, -0.1f);  // a small push down up to here
  WriteF32(kSliderScale, 1.0f);
  bool editing = false;
  Double(slots::ItemViewEditMode, [&](PPCContext& c, uint8_t*) { c.r3.u64 = editing; });
  const struct {
    const char* what;
    uint32_t pressed, held;
    double axis1, axis5;
    int32_t cursor;
    uint32_t sub_state, stick_held;
    bool edit;
    int32_t cursor_after;
    float position_after;
    uint32_t stick_held_after;
  } cases[] = {
      {"press up", menu_pad::kUp, 0, 0, 0, 2, 0, 0, false, 2, 2.25f, 0},
      {"press down", menu_pad::kDown, 0, 0, 0, 2, 0, 0, false, 2, 2.75f, 0},
      {"hold up", 0, menu_pad::kUp, 0, 0, 2, 0, 0, false, 2, 2.25f, 0},
      {"hold down", 0, menu_pad::kDown, 0, 0, 2, 0, 0, false, 2, 2.75f, 0},
      {"press up on the first row", menu_pad::kUp, 0, 0, 0, 0, 0, 0, false, 0, 0.5f, 0},
      {"press down on the last row", menu_pad::kDown, 0, 0, 0, 4, 0, 0, false, 4, 4.5f, 0},
      {"press up in a sub-state", menu_pad::kUp, 0, 0, 0, 2, 1, 0, false, 2, 2.5f, 0},
      {"press up while editing", menu_pad::kUp, 0, 0, 0, 2, 0, 0, true, 2, 2.5f, 0},
      {"full push up", 0, 0, 0.95, 0, 2, 0, 0, false, 1, 1.5f, 1},
      {"full push up held", 0, 0, 0.95, 0, 2, 0, 1, false, 2, 2.25f, 1},
      {"full push down held", 0, 0, -0.95, 0, 2, 0, 1, false, 2, 2.75f, 1},
      {"small push up", 0, 0, 0.2, 0, 2, 0, 0, false, 2, 2.4f, 0},
      {"small push up on the first row", 0, 0, 0.2, 0, 0, 0, 0, false, 0, 0.5f, 0},
      {"small push down", 0, 0, -0.2, 0, 2, 0, 0, false, 2, 2.6f, 0},
      {"small push down on the last row", 0, 0, -0.2, 0, 4, 0, 0, false, 4, 4.5f, 0},
      {"small push in a sub-state", 0, 0, 0.2, 0, 2, 1, 0, false, 2, 2.5f, 0},
      {"other stick up", 0, 0, 0, 0.5, 2, 0, 0, false, 1, 1.5f, 1},
      {"other stick down", 0, 0, 0, -0.5, 2, 0, 0, false, 3, 3.5f, 1},
      {"other stick down on the last row", 0, 0, 0, -0.5, 4, 0, 0, false, 4, 4.5f, 1},
      {"other stick up on the first row", 0, 0, 0, 0.5, 0, 0, 0, false, 0, 0.5f, 1},
      {"other stick up in a sub-state", 0, 0, 0, 0.5, 2, 1, 0, false, 2, 2.5f, 1},
      {"other stick up held", 0, 0, 0, 0.5, 2, 0, 1, false, 2, 2.5f, 1},
      {"small push up at its lower bound", 0, 0, 0.1, 0, 2, 0, 0, false, 2, 2.5f, 0},
      {"small push up at the full push, stick held", 0, 0, 0.9, 0, 2, 0, 1, false, 2, 2.5f, 1},
      {"small push up on the second row", 0, 0, 0.2, 0, 1, 0, 0, false, 1, 1.4f, 0},
      {"small push down at its upper bound", 0, 0, -0.1, 0, 2, 0, 0, false, 2, 2.5f, 0},
      {"small push down at the full push, stick held", 0, 0, -0.9, 0, 2, 0, 1, false, 2, 2.5f, 1},
      {"small push down on the row before the last", 0, 0, -0.2, 0, 3, 0, 0, false, 3, 3.6f, 0},
      {"other stick up on the second row", 0, 0, 0, 0.5, 1, 0, 0, false, 0, 0.5f, 1},
      {"other stick down on the row before the last", 0, 0, 0, -0.5, 3, 0, 0, false, 4, 4.5f, 1},
  };
  for (const auto& c : cases) {
    Press(c.pressed);
    Hold(c.held);
    axis_[1] = c.axis1;
    axis_[5] = c.axis5;
    editing = c.edit;
    WriteU32(kMenuSubState, c.sub_state);
    WriteU32(kItemPageStickHeld, c.stick_held);
    WriteU32(kItemPageCursor, static_cast<uint32_t>(c.cursor));
    WriteF32(kItemPagePosition, static_cast<float>(c.cursor) + 0.5f);
    Call(slots::ItemPageInput);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kItemPageCursor)), c.cursor_after) << c.what;
    EXPECT_FLOAT_EQ(ReadF32(kItemPagePosition), c.position_after) << c.what;
    EXPECT_EQ(ReadU32(kItemPageStickHeld), c.stick_held_after) << c.what;
  }
}

// The list's row height is 14 in the variant, 12 otherwise: the scroll's
// target puts the cursor's row third from the top.
TEST_F(ItemPageTest, TheScrollTargetPutsTheCursorsRowThirdInEitherRowHeight) {
  for (uint32_t variant : {0u, 1u}) {
    WriteU32(kVariantMode, variant);
    WriteU32(kItemPageCursor, 4);
    WriteF32(kItemPagePosition, 4.5f);
    WriteF32(0x82003D38, 0.5f);
    Call(slots::ItemPageInput);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kItemPageScrollTarget)), variant != 0 ? -28 : -24);
  }
}

TEST_F(ItemPageTest, TakingTheItemAlreadyInHandWithStartDoesNothing) {
  DoubleReturning(slots::ItemCodeAtListIndex, 7);
  DoubleReturning(slots::PlayerHandWord, 7);
  auto& hands = Double(slots::ChangeHandItem);
  Press(0x1000);
  Call(slots::ItemPageSelect);
  EXPECT_EQ(hands.count(), 0u);
  EXPECT_EQ(sounds_->count(), 0u);
  Press(0x8000);
  Call(slots::ItemPageSelect);
  ASSERT_EQ(hands.count(), 2u);
  EXPECT_EQ(hands.calls[0].r[1], 7u);
  EXPECT_EQ(hands.calls[1].r[1], 0u) << "hand 1 is emptied";
  EXPECT_EQ(ReadU32(kItemPageSelectTimer), 10u);
}

}  // namespace

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::InGameMenuBench;

class MenuMeshTest : public InGameMenuBench {
 protected:
  static constexpr uint32_t kRecords = 0x42600000;
  void SetUp() override {
    InGameMenuBench::SetUp();
    Install();
    batch_ = &Double(slots::ImmediateBatchVertex, [this](PPCContext& c, uint8_t*) {
      order_.push_back((c.r3.u32 - kRecords) / 28);
    });
    begin_ = &Double(slots::ImmediateBatchBeginFlat);
    Double(slots::ImmediateBatchFinish);
  }
  uint32_t Green(uint32_t record) const { return ReadU8(kRecords + 28 * record + 25); }
  std::vector<uint32_t> order_;
  CallRecorder* batch_ = nullptr;
  CallRecorder* begin_ = nullptr;
};

TEST_F(MenuMeshTest, TheOpenPagesTabIsLitAndALargerPageLightsNone) {
  Call(slots::HighlightMenuQuads, {2, kRecords});
  EXPECT_EQ(Green(7), 112u);
  EXPECT_EQ(Green(8), 240u);
  EXPECT_EQ(Green(11), 240u);
  WriteU32(kMenuSubState, 1);
  Call(slots::HighlightMenuQuads, {0, kRecords});
  EXPECT_EQ(Green(0), 160u);
  EXPECT_EQ(Green(8), 112u);
  // Page 5, the last, lights the four records after the tabs'.
  WriteU32(kMenuSubState, 0);
  Call(slots::HighlightMenuQuads, {5, kRecords});
  for (uint32_t r = 20; r < 24; ++r) EXPECT_EQ(Green(r), 240u) << r;
  EXPECT_EQ(Green(19), 112u);
  WriteU8(kRecords + 28 * 24 + 25, 7);
  Call(slots::HighlightMenuQuads, {6, kRecords});
  EXPECT_EQ(ReadU8(kRecords + 28 * 24 + 25), 7u) << "nothing past the flicker quad is written";
}

TEST_F(MenuMeshTest, QuadsFollowEachOtherAndDrawAsTwoTriangles) {
  const uint32_t end = Call(slots::BuildMenuQuad, {kRecords, 125, 0, 100, 20, static_cast<uint32_t>(-299), 310}).u32();
  EXPECT_EQ(end, kRecords + 4 * 28);
  EXPECT_EQ(ReadF32(kRecords), -174.0f);
  EXPECT_EQ(ReadF32(kRecords + 8), 310.0f);
  EXPECT_EQ(ReadF32(kRecords + 3 * 28), -74.0f);
  EXPECT_EQ(ReadF32(kRecords + 3 * 28 + 8), 330.0f);
  Call(slots::DrawFlatQuad, {1, 2, kRecords});
  EXPECT_EQ(order_, (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(begin_->last().r[2], 2u);
}

// A quad built over stale records leaves none of the old bytes in them:
// every vertex is flat (y, u, v zero) with the tab colour.
TEST_F(MenuMeshTest, AQuadOverStaleRecordsWritesEveryField) {
  WriteF32(kConstA80, 0.0f);
  rex::FillBytes(base(), kRecords, 0xA5, 4 * 28);
  Call(slots::BuildMenuQuad, {kRecords, 10, 20, 5, 7, 0, 0});
  const float xs[4] = {10, 10, 15, 15}, zs[4] = {20, 27, 20, 27};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint32_t r = kRecords + 28 * i;
    EXPECT_EQ(ReadF32(r), xs[i]);
    EXPECT_EQ(ReadF32(r + 4), 0.0f);
    EXPECT_EQ(ReadF32(r + 8), zs[i]);
    EXPECT_EQ(ReadU32(r + 12), 0u);
    EXPECT_EQ(ReadF32(r + 16), 0.0f);
    EXPECT_EQ(ReadF32(r + 20), 0.0f);
    EXPECT_EQ(ReadU32(r + 24), 0x207020F0u);
  }
}

TEST_F(MenuMeshTest, AFaceMeshHasEighteenRecordsAndTheStripReadsNoMore) {
  WriteF32(kHalfTurn, 3.14159265f);
  const uint32_t guard = kRecords + 18 * 28;
  WriteU32(guard, 0xDEADBEEF);
  Call(slots::BuildMenuMesh, {kRecords, 30, 0, 0}, {10.0});
  EXPECT_EQ(ReadU32(guard), 0xDEADBEEFu);
  Call(slots::BuildMenuMesh, {kRecords, 30, 0, 1}, {10.0});
  EXPECT_NE(ReadU32(guard), 0xDEADBEEFu) << "the centre record comes first";
  Call(slots::DrawMenuTriangles, {1, 2, kRecords, 0, 0});
  EXPECT_EQ(order_.size(), 48u);
  EXPECT_EQ(*std::max_element(order_.begin(), order_.end()), 17u);
}


// The fan form of the face: eighteen triangles around record 1, the
// closing one first, the ring walked backwards, then the piece between
// the first two.
TEST_F(MenuMeshTest, TheFanDrawsEighteenTrianglesAroundTheCentreRecord) {
  Call(slots::DrawMenuTriangles, {1, 2, kRecords, 0, 1});
  ASSERT_EQ(begin_->count(), 1u);
  EXPECT_EQ(begin_->last().r[0], 1u);
  EXPECT_EQ(begin_->last().r[1], 2u);
  EXPECT_EQ(begin_->last().r[2], 18u);
  EXPECT_EQ(order_, (std::vector<uint32_t>{17, 1, 18,                                    //
                                           15, 1, 17, 16, 18, 1, 13, 1, 15, 14, 16, 1,  //
                                           11, 1, 13, 12, 14, 1, 9,  1, 11, 10, 12, 1,  //
                                           7,  1, 9,  8,  10, 1, 5,  1, 7,  6,  8,  1,  //
                                           3,  1, 5,  4,  6,  1, 1,  1, 3,  2,  4,  1,  //
                                           2,  3, 1}));
  order_.clear();
  Call(slots::DrawMenuTriangles, {1, 2, kRecords, 0, 0});
  EXPECT_EQ(begin_->last().r[2], 16u);
  EXPECT_EQ(std::vector<uint32_t>(order_.begin(), order_.begin() + 12),
            (std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5}));
}

// With no ring points the mesh is the centre record alone.
TEST_F(MenuMeshTest, AMeshOfNoPointsIsItsCentreAlone) {
  for (uint32_t r = 0; r < 2; ++r) WriteU32(kRecords + 28 * r + 24, 0xDEADBEEF);
  Call(slots::BuildMenuMesh, {kRecords, 0, 0, 1}, {10.0});
  EXPECT_EQ(ReadU32(kRecords + 24), 0x002100B0u) << "the centre's colour";
  EXPECT_EQ(ReadU32(kRecords + 28 + 24), 0xDEADBEEFu);
}

}  // namespace
