// The multiplayer menu's defaults and the set-up hub: pads joining and
// leaving, the items' hover and choices, START against the game type's range,
// and the match start's random stage and mode entry.
#include <algorithm>

#include "match_setup_bench.h"

namespace {

using namespace tb;
using namespace tb::mp;

class SetupHubTest : public tb::test::MatchSetupBench {
 protected:
  // The multiplayer menu's defaults, then the hub's enter.
  void Enter() {
    Call(slots::InitMultiplayerSetup);
    Call(slots::FrontEndScreen15Enter);
  }
  void Hub(float x, float y, uint32_t pressed = 0) { Update(slots::FrontEndScreen15Update, x, y, pressed); }
  int32_t Hovered() const {
    for (uint32_t k = 0; k < 8; ++k)
      if (ReadU32(kSetupItemHover + 4 * k) != 0) return static_cast<int32_t>(k);
    return -1;
  }
  static float RowY(uint32_t item) { return 100.0f + 20.0f * static_cast<float>(item + 1) + 5.0f; }
};

TEST_F(SetupHubTest, EnteringTheMultiplayerMenuPutsTheSetUpBack) {
  // The entry past the table (16 and on) comes back to the last; the last,
  // 0 and the rest stay.
  for (auto [mode, want] : {std::pair{20u, 15u}, {16u, 15u}, {15u, 15u}, {10u, 10u}, {0u, 0u}}) {
    WriteU8(kYesNoChoice, 1);
    WriteU8(kSetupFlagsByte, 0xDC);
    for (uint32_t m = 1; m <= 40; ++m) WriteU8(kModifierSelection + m, 1);
    for (uint32_t w = 0; w < 7; ++w) WriteU32(kSetupItemEnabled + 4 * w, 0xCDCDCDCD);
    WriteU32(kGameTypeIndex, 6);
    WriteU32(kSetupPlayerCount, 2);
    WriteU32(kSetupRowIndex, 5);
    WriteU8(kSessionOptionFlag, 1);
    WriteU32(kModeIndexWord, mode);
    Call(slots::MultiplayerMenuEnter);
    EXPECT_EQ(ReadU32(kModeIndexWord), want) << mode;
  }
  EXPECT_EQ(Calls("NetMultiplayerFlagSet").back().u(3), 0u);
  EXPECT_EQ(Word(kGameTypeIndex), 0);
  EXPECT_EQ(Word(kSetupPlayerCount), 4);
  EXPECT_EQ(Word(kSetupRowIndex), 2);
  EXPECT_EQ(ReadU8(kSessionOptionFlag), 0);
  EXPECT_EQ(Flags(), 0xE3);  // 0x40 and 0x80 kept, 0x01, 0x02, 0x20 set
  const std::set<uint32_t> cleared = {11, 12, 15, 23, 24};
  for (uint32_t m = 1; m <= 40; ++m) EXPECT_EQ(ReadU8(kModifierSelection + m), cleared.count(m) ? 0 : 1) << m;
  for (uint32_t w = 0; w < 6; ++w) EXPECT_EQ(ReadU32(kSetupItemEnabled + 4 * w), 1u) << w;
  EXPECT_EQ(Word(ItemEnableWord(7)), 0);  // the network kind leaves item 7 off
  WriteU8(kYesNoChoice, 0);
  Call(slots::MultiplayerMenuEnter);
  EXPECT_EQ(Word(ItemEnableWord(7)), 1);
}

TEST_F(SetupHubTest, TheMultiplayerMenuNumbersItsPanelsAndHighlightsTheChoice) {
  for (auto [choice, first, second] : {std::tuple{1, 1u, 0u}, {2, 0u, 1u}, {0, 0u, 0u}, {3, 0u, 0u}}) {
    ClearCalls();
    WriteU32(kMultiplayerMenuHighlight, static_cast<uint32_t>(choice));
    Call(slots::MultiplayerMenuDraw);
    const auto panels = Calls("DrawLobbyPanel");
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].text, "T40307");
    EXPECT_EQ(panels[0].u(4), first) << choice;
    EXPECT_EQ(panels[1].u(4), second) << choice;
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"backdrop", "prompt 3", "caption T40306 50 115 20 200 200 0",
                                                 "panel T40307 " + std::to_string(first) + " 1 0",
                                                 "panel T40308 " + std::to_string(second) + " 1 0", "cursor"}))
        << choice;
  }
  const auto caption = Calls("DrawMenuCaption");
  EXPECT_EQ(caption[0].u(4), 50u);
  EXPECT_EQ(caption[0].u(5), 115u);
  EXPECT_EQ(caption[0].u(7), 200u);
  EXPECT_EQ(ListArea(base()).row_marker, 1);
  EXPECT_EQ(Names().back(), "DrawMenuCursor");
}

TEST_F(SetupHubTest, StartOnASecondPadJoinsItAndBackLeavesExceptTheMenuPlayer) {
  Enter();
  EXPECT_EQ(Word(kUserPlayerIndex), 0);
  Pad(1).held = kStartButton;
  Hub(100, 50);
  EXPECT_EQ(Word(kUserPlayerIndex + 4), 1);  // on the first frame
  EXPECT_EQ(slots::AssignedUserCount.Call(ctx(), base()), 2u);
  EXPECT_EQ(Word(kFrontEndPlayerCount), 2);
  Pad(1).held = kPadBackButton;
  Hub(100, 50);
  EXPECT_EQ(Word(kUserPlayerIndex + 4), -1);
  Pad(1).held = 0;
  Pad(0).held = kPadBackButton;
  Hub(100, 50);
  EXPECT_EQ(Word(kUserPlayerIndex), 0);
  // One leaving between two others: the players after it move up.
  Pad(0).held = 0;
  Pad(1).held = Pad(2).held = kStartButton;
  Hub(100, 50);
  ASSERT_EQ(Word(kUserPlayerIndex + 8), 2);
  Pad(1).held = kPadBackButton;
  Pad(2).held = 0;
  Hub(100, 50);
  EXPECT_EQ(Word(kUserPlayerIndex + 4), -1);
  EXPECT_EQ(Word(kUserPlayerIndex + 8), 1);
}

TEST_F(SetupHubTest, ItemsTheGameTypeDisablesHandTheHoverUp) {
  Enter();
  struct Case {
    uint32_t type, row;
    int32_t hovered;
  };
  // Types 1, 3 and 4 disable items 2, 3 and 5; type 0 leaves each row its own.
  for (const Case& c : {Case{1, 2, 1}, Case{3, 3, 2}, Case{4, 5, 4}, Case{0, 2, 2}, Case{0, 5, 5}, Case{0, 7, 7}}) {
    Call(slots::ApplyGameType, {c.type});
    Hub(100, RowY(c.row));
    EXPECT_EQ(Hovered(), c.hovered) << c.type << " row " << c.row;
  }
  // Right of the prompts and below the back box's top only back is
  // highlighted: no row, no prompt.
  for (auto [x, y, back] : {std::tuple{351.0f, 281.0f, 1u}, {350.0f, 281.0f, 0u}, {351.0f, 280.0f, 0u}}) {
    Hub(x, y);
    EXPECT_EQ(ReadU32(kBackHighlight), back) << x << "," << y;
    if (back == 1) {
      EXPECT_EQ(Hovered(), -1);
      EXPECT_EQ(ReadU32(kPointerOnPrompt1), 0u);
    }
  }
  Hub(100, 40);  // above the first row
  EXPECT_EQ(Hovered(), 0);
  Pad(0).held = kSelectButtons;  // a held select keeps the hover
  Hub(100, RowY(6));
  EXPECT_EQ(Hovered(), 0);
}

TEST_F(SetupHubTest, TheLimitChangesInPlaceAndTheOtherItemsLeave) {
  Enter();
  Record(slots::MenuStickInput);  // the bench checks the pointer keeps the stick's own speeds
  const int32_t screens[8] = {20, 19, -1, 32, 16, 17, 18, 43};
  for (uint32_t k = 0; k < 8; ++k) {
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    Hub(100, RowY(k), kSelectButtons);
    EXPECT_EQ(Word(kRequestedScreen), screens[k]) << k;
  }
  EXPECT_EQ(Word(kSetupRowIndex), 3);  // row 2 stepped once
  EXPECT_EQ(Sounds(kMenuSound), 8u);
  EXPECT_EQ(Count("MenuStickInput"), 8u);
  Hub(100, 50, kBackButton);
  EXPECT_EQ(Word(kBackSteps), 1);
  EXPECT_EQ(Word(kBackFallbackScreen), 27);
  EXPECT_EQ(ReadU8(kUserAssignmentActive), 0);
}

// Each frame the hub asks again whether this is a network game with the
// choice on: then item 7 is off and its row picks item 6's screen.
TEST_F(SetupHubTest, TheNetworkKindTurnsItemSevenOffFrameByFrame) {
  Enter();
  struct Case {
    uint32_t flag;
    uint8_t choice;
    int32_t enabled, screen;
  };
  for (const Case& c : {Case{2, 1, 0, 18}, Case{0, 1, 1, 43}, Case{2, 0, 1, 43}, Case{1, 1, 1, 43}, Case{2, 1, 0, 18}}) {
    network_flag_ = c.flag;
    WriteU8(kYesNoChoice, c.choice);
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    Hub(100, RowY(7), kSelectButtons);
    EXPECT_EQ(Word(ItemEnableWord(7)), c.enabled) << c.flag << " " << int{c.choice};
    EXPECT_EQ(Word(kRequestedScreen), c.screen) << c.flag << " " << int{c.choice};
  }
}

TEST_F(SetupHubTest, StartOutsideTheTypesRangeIsIgnoredAndTheWarningShows) {
  WriteF32(kCardGap, 5.0f);  // the cards' layout: their names are drawn
  Enter();
  Call(slots::ApplyGameType, {2});  // at least two players; a local game counts one
  Hub(100, 50, kStartButton);
  EXPECT_EQ(Word(kMenuAltChosen), 0);
  EXPECT_EQ(Sounds(kMenuSound), 0u);
  Hub(360, 50);  // the start prompt's place hovers nothing without enough players
  EXPECT_EQ(Word(kPointerOnPrompt1), 0);
  Call(slots::FrontEndScreen15Draw);
  EXPECT_EQ(Count("DrawPromptFirst"), 0u);
  const auto texts = Calls("TextCreate");  // the cards' names, then the warning
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[4].text, "T40338");
  EXPECT_EQ(Calls("TextSetColourRgb").back().u(5), 200u);

  ClearCalls();
  Call(slots::ApplyGameType, {0});
  WriteU8(kSetupFlagsByte, 0);
  Hub(100, 50, kStartButton);
  EXPECT_EQ(Word(kJumpScreen), 12);
  EXPECT_EQ(Word(fe::kGameStartFlag), 1);
  EXPECT_EQ(Word(kSelectedStageRow), -1);
  EXPECT_EQ(Sounds(kMenuSound), 1u);
  Call(slots::FrontEndScreen15Draw);
  EXPECT_EQ(Count("DrawPromptFirst"), 1u);
}

TEST_F(SetupHubTest, TheRandomStageComesFromRowsOneToFourteen) {
  Stages({{14, {false, -1, 4}}});  // closed, still drawn
  Enter();
  struct Case {
    uint32_t a, b;
    int32_t row;
  };
  // x = 2b + (a AND 1): 13 gives row 14, 14 row 1, 0 row 1, 27 row 14.
  for (const Case& c : {Case{1, 6, 14}, Case{0, 7, 1}, Case{0, 0, 1}, Case{1, 13, 14}}) {
    random_ = {c.a, c.b};
    next_random_ = 0;
    WriteU8(kSetupFlagsByte, kRandomStageBit);
    Hub(100, 50, kStartButton);
    EXPECT_EQ(Word(fe::kMultiplayerStage), c.row) << c.a << "," << c.b;
    EXPECT_EQ(Word(kStartStageNumber), 60 + c.row);
  }
}

TEST_F(SetupHubTest, TheRandomModeEntryDrawIsBounded) {
  Enter();
  struct Case {
    std::vector<uint32_t> available, random;
    uint32_t entry;
    size_t draws;
  };
  // A hit at once (x = 7: entry 9); 64 misses, then the first available;
  // none available keeps the entry.
  for (const Case& c : {Case{{9}, {1, 3}, 9, 2}, Case{{11, 9}, {}, 9, 128}, Case{{}, {}, 5, 128}}) {
    available_ = {c.available.begin(), c.available.end()};
    random_ = c.random;
    next_random_ = 0;
    WriteU32(kModeIndexWord, 5);
    WriteU8(kSetupFlagsByte, kRandomEntryBit);
    Hub(100, 50, kStartButton);
    EXPECT_EQ(ReadU32(kModeIndexWord), c.entry);
    EXPECT_EQ(next_random_, c.draws);
  }
}

TEST_F(SetupHubTest, EnterKeepsAPlayableStageAndTheListedPlayers) {
  Stages({{3, {false}}, {1, {true, 7}}, {2, {true, -1, 0}}});  // 1 keyed, 2 without room
  WriteU32(fe::kMultiplayerStage, 3);
  Enter();
  EXPECT_EQ(Word(fe::kMultiplayerStage), 4);
  EXPECT_EQ(Word(kPlayerCharacter), 0);
  EXPECT_EQ(Word(kPlayerValueRow), 5);
  EXPECT_EQ(Word(kFrontEndNetState), 15);
  completed_ = {7};
  WriteU32(fe::kMultiplayerStage, 3);
  WriteU32(kUserPlayerIndex + 8, 1);  // a listed player stays
  Enter();
  EXPECT_EQ(Word(fe::kMultiplayerStage), 1);
  EXPECT_EQ(Word(kUserPlayerIndex + 8), 1);
}

TEST_F(SetupHubTest, TheGameDispatcherRunsTheSetUpRoad) {
  UseGameDispatcher();
  SetHistory({7}, 7);
  WriteU32(kRequestedScreen, 27);
  GameFrame();
  EXPECT_EQ(CurrentScreen(), 27);
  EXPECT_EQ(Count("DrawLobbyPanel"), 2u);
  WriteU32(kRequestedScreen, 15);
  GameFrame();
  EXPECT_EQ(CurrentScreen(), 15);
  Cursor(100, RowY(0));
  Pad(0).pressed = kSelectButtons;
  GameFrame();
  GameFrame();
  EXPECT_EQ(CurrentScreen(), 20);
  Cursor(100, 131 + 22 + 5);  // game type 1
  Pad(0).pressed = kSelectButtons;
  GameFrame();
  GameFrame();
  EXPECT_EQ(CurrentScreen(), 15);
  EXPECT_EQ(Word(kGameTypeIndex), 1);
  EXPECT_EQ(Word(kSetupRowIndex), 7);
}

// Screen 15 whole: the title, the eight labels with the hovered one's bar,
// the four values beside them (the random stage and entry showing row and
// entry 0), disabled items dimmed, the split picker row of a two-player
// network set-up, and the start prompt or the warning of the wrong count.
// The modifiers item names how many are chosen: none, one, or a count.
TEST_F(SetupHubTest, TheModifiersItemCountsTheChosenModifiers) {
  uint32_t chosen = 0;
  Double(slots::CountSelectedModifierFlags, [&chosen](PPCContext& c, uint8_t*) { c.r3.u64 = chosen; });
  for (auto [n, label] : {std::pair{0u, "T40323"}, {1u, "T40342"}, {2u, "F2"}, {5u, "F5"}}) {
    Enter();
    chosen = n;
    ClearCalls();
    Call(slots::FrontEndScreen15Draw);
    const auto drawn = Drawn();
    const std::string want = "block " + std::string(label) + " 57,260 ";
    EXPECT_NE(std::find_if(drawn.begin(), drawn.end(), [&](const std::string& d) { return d.starts_with(want); }),
              drawn.end())
        << n;
  }
}

// Pressed over the split picker (below its top, either side of halfway),
// the choice sets its layout bit and clears the other's.
TEST_F(SetupHubTest, TheSplitPickerSetsTheChosenLayoutBitAndClearsTheOther) {
  struct Case {
    float x, y;
    int32_t choice;
    uint32_t off, on;
  };
  for (const Case& k : {Case{229.0f, 201.0f, 1, 15, 16}, Case{231.0f, 201.0f, 2, 16, 15}, Case{229.0f, 200.0f, -1, 0, 0}}) {
    SCOPED_TRACE(k.x);
    Enter();
    WriteF32(kSplitPickerX, 210.0f);
    WriteF32(kSplitPickerTop, 200.0f);
    WriteF32(kSplitPickerHalf, 20.0f);
    WriteU32(kFrontEndMode, 2);  // a network match of two
    WriteU32(fe::kMatchPlayerCount, 2);
    WriteU32(kPointerLobbyPlayer, 0xFFFFFFFFu);
    Pad(1).held = kStartButton;  // a second pad joins: two players
    Hub(k.x, k.y);
    Pad(1).held = 0;
    ClearCalls();
    Pad(0).held = kSelectButtons;
    Hub(k.x, k.y, kSelectButtons);
    Pad(0).held = 0;
    EXPECT_EQ(Word(kViewLayoutHighlight), k.choice);
    const auto bits = Calls("SetPlayerOptionBit");
    if (k.choice < 0) {
      EXPECT_TRUE(bits.empty());
      continue;
    }
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0].u(4), k.off);
    EXPECT_EQ(bits[0].u(5), 0u);
    EXPECT_EQ(bits[1].u(4), k.on);
    EXPECT_EQ(bits[1].u(5), 1u);
    EXPECT_EQ(bits[0].u(3), bits[1].u(3)) << "one player's slot";
  }
}

TEST_F(SetupHubTest, TheHubDrawsItsTitleItemsValuesAndPromptOrWarning) {
  Record(slots::DrawPlayerCard);
  WriteF32(kSplitPickerX, 210.0f);
  const float box[4] = {30, 250, 0.75f, 280};
  for (uint32_t i = 0; i < 4; ++i) WriteF32(kSetupWarningBox + 4 * i, box[i]);
  const auto line = [](const std::string& text, int32_t x, int32_t y, bool on) {
    return "block " + text + " " + std::to_string(x) + "," + std::to_string(y) + (on ? " 0xff" : " 0x70");
  };
  struct Case {
    uint8_t flags;
    uint32_t type, mode, count, hovered;
    std::vector<uint32_t> disabled;
    std::vector<std::string> values, end;
    bool layout_row;
  };
  const std::vector<std::string> start = {"prompt 3", "prompt 1", "cursor"};
  const Case cases[] = {
      {0x23, 0, 0, 1, 1, {}, {"T41000", "T44000", "T42002", "T43000"}, start, false},
      {0x00, 2, 0, 1, 6, {2, 3}, {"T41002", "T44014", "T42002", "T43005"},
       {"prompt 3", "text T40338", "at 30,250", "scale 0.75", "cursor"}, false},
      {0x00, 0, 2, 2, 7, {7}, {"T41000", "T44014", "T42002", "T43005"}, start, true},
      {0x00, 3, 2, 3, 0, {}, {"T41003", "T44014", "T42002", "T43005"},
       {"prompt 3", "text T40255", "at 30,250", "scale 0.75", "cursor"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hovered);
    Enter();
    WriteU8(kSetupFlagsByte, c.flags);
    WriteU32(kGameTypeIndex, c.type);
    WriteU32(fe::kMultiplayerStage, 14);  // the last row
    WriteU32(kModeIndexWord, 5);
    WriteU32(kFrontEndMode, c.mode);
    WriteU32(fe::kMatchPlayerCount, c.count);
    for (uint32_t k = 0; k < 8; ++k) WriteU32(kSetupItemHover + 4 * k, k == c.hovered ? 1 : 0);
    for (uint32_t k : c.disabled) WriteU32(ItemEnableWord(k), 0);
    ClearCalls();
    Call(slots::FrontEndScreen15Draw);
    std::vector<std::string> want = {"backdrop", "cards", "block T40012 55,95 0xff"};
    const char* labels[8] = {"T40014", "T40015", "T40016", "T40017", "T40018", "T40019", "T40222", "T40323"};
    const auto on = [&c](uint32_t k) { return std::find(c.disabled.begin(), c.disabled.end(), k) == c.disabled.end(); };
    for (uint32_t k = 0; k < 8; ++k) {
      const int32_t y = 100 + 20 * static_cast<int32_t>(k + 1);
      if (k == c.hovered) want.push_back("bar 55," + std::to_string(y - 1) + " 160," + std::to_string(y + 14) + " 0x32");
      want.push_back(line(labels[k], 57, y, on(k)));
    }
    for (uint32_t k = 0; k < 4; ++k) want.push_back(line(c.values[k], 160, 100 + 20 * static_cast<int32_t>(k + 1), on(k)));
    want.insert(want.end(), c.end.begin(), c.end.end());
    EXPECT_EQ(Drawn(), want);
    const auto rows = Calls("DrawViewLayoutRow");
    ASSERT_EQ(rows.size(), c.layout_row ? 1u : 0u);
    if (c.layout_row) {
      EXPECT_EQ(rows[0].f[0], 210.0);
    }
  }
}

}  // namespace
