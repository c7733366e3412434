// The lists the set-up hub opens: game type and what it implies, the stage
// grid, the team grid and the mode-table entries.
#include <fmt/format.h>

#include "match_setup_bench.h"

namespace {

using namespace tb;
using namespace tb::mp;

class SetupScreensTest : public tb::test::MatchSetupBench {
 protected:
  void SetUp() override {
    MatchSetupBench::SetUp();
    Call(slots::InitMultiplayerSetup);
    WriteF32(kStageChoiceGrid + 4, 70.0f);  // column step; bounds K 0, M2 2, M3 3, M4 4
    WriteF32(kStageColumnBounds + 4, 2.0f);
    WriteF32(kStageColumnBounds + 8, 3.0f);
    WriteF32(kStageColumnBounds + 12, 4.0f);
    WriteF32(kAnyTypeRowBottom, 120.0f);
    WriteF32(kModeColumnSplit, 200.0f);
  }
  void Apply(uint32_t type) { Call(slots::ApplyGameType, {type}); }
  uint32_t Enabled(uint32_t item) const { return ReadU32(ItemEnableWord(item)); }
  static float TypeRow(int32_t t) { return 131.0f + 22.0f * static_cast<float>(t) + 5.0f; }
};

TEST_F(SetupScreensTest, GameTypesSetTheLimitTheModeEntryAndTheItems) {
  Apply(1);
  EXPECT_EQ(Word(kSetupRowIndex), 7);
  EXPECT_EQ(Enabled(2), 0u);
  Apply(0);  // limit 7 goes back to 2, every item on again
  EXPECT_EQ(Word(kSetupRowIndex), 2);
  EXPECT_EQ(Enabled(2), 1u);
  EXPECT_NE(Flags() & kTypeFlagBit, 0);
  WriteU8(kAnyModeEntry, 1);
  Apply(3);
  EXPECT_EQ(ReadU32(kModeIndexWord), 14u);
  EXPECT_EQ(Flags() & kRandomEntryBit, 0);
  EXPECT_EQ(ReadU8(kAnyModeEntry), 0);
  EXPECT_EQ(Enabled(3), 0u);
  WriteU8(kSetupFlagsByte, kRandomEntryBit);
  Apply(4);
  EXPECT_EQ(ReadU32(kModeIndexWord), 2u);
  EXPECT_EQ(Enabled(5), 0u);
  EXPECT_EQ(Enabled(3), 1u);
  EXPECT_NE(Flags() & kRandomEntryBit, 0);  // only type 3 clears it
  EXPECT_EQ(Flags() & kTypeFlagBit, 0);
  WriteU32(kSetupRowIndex, 4);
  Apply(2);
  EXPECT_EQ(Word(kSetupRowIndex), 2);
}

// A mode entry past the sixteen comes back to the last one where the type
// keeps the entry; the last one and those below it stay.
TEST_F(SetupScreensTest, AModeEntryPastTheTableComesBackToTheLast) {
  for (auto [type, before, after] : {std::tuple{0u, 16u, 15u}, {1u, 20u, 15u}, {2u, 16u, 15u}, {0u, 15u, 15u}, {2u, 9u, 9u}}) {
    SCOPED_TRACE(testing::Message() << type << " " << before);
    WriteU32(kModeIndexWord, before);
    Apply(type);
    EXPECT_EQ(ReadU32(kModeIndexWord), after);
  }
}

TEST_F(SetupScreensTest, ACountAtTheOldMaximumFollowsTheNewOne) {
  struct Case {
    uint32_t from, count, to;
    int32_t want;
  };
  // Maxima: type 0 four, 3 two, 4 three; type 2 needs two; type 6 keeps the count.
  for (const Case& c : {Case{0, 4, 3, 2}, Case{3, 2, 4, 3}, Case{0, 2, 4, 2}, Case{0, 1, 2, 2}, Case{3, 2, 6, 2},
                        Case{0, 1, 6, 1}}) {
    Apply(c.from);
    WriteU32(kSetupPlayerCount, c.count);
    Apply(c.to);
    EXPECT_EQ(Word(kSetupPlayerCount), c.want) << c.from << " " << c.count << " " << c.to;
  }
}

TEST_F(SetupScreensTest, TypeSixNeedsFourOnlyWithTheFourthPlayerOnTheSecondSide) {
  Apply(6);
  for (auto [team, want] : {std::pair{1, 4}, {0, 2}, {2, 2}}) {
    WriteU8(fe::kPlayerTeams + 3, static_cast<uint8_t>(team));
    EXPECT_EQ(Call(slots::GameTypeMinPlayers).r3, static_cast<uint64_t>(want)) << team;
  }
}

TEST_F(SetupScreensTest, GameTypeListHoverAndChoices) {
  network_flag_ = 2;
  WriteU8(kYesNoChoice, 1);
  Update(slots::FrontEndScreen20Update, 100, TypeRow(6));
  EXPECT_EQ(Word(kHoveredGameType), 5);  // row 6 is passed over
  Update(slots::FrontEndScreen20Update, 100, 100);
  EXPECT_EQ(Word(kHoveredGameType), 0);
  EXPECT_EQ(Count("SyncMatchSetup"), 2u);  // the network step while network play is on
  network_flag_ = 0;
  Update(slots::FrontEndScreen20Update, 100, TypeRow(5), kSelectButtons);
  EXPECT_EQ(Word(kRequestedScreen), 21);
  EXPECT_EQ(Word(kMenuBackChosen), 0);
  EXPECT_EQ(Word(kGameTypeIndex), 5);

  SetHistory({7, 27, 38, 39}, 20);  // within the search set-up
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  Update(slots::FrontEndScreen20Update, 100, TypeRow(6), kSelectButtons);
  EXPECT_EQ(Word(kRequestedScreen), -1);
  EXPECT_EQ(Word(kMenuBackChosen), 1);
  EXPECT_EQ(Word(kBackFallbackScreen), 15);
  WriteU32(kMenuBackChosen, 0);
  Update(slots::FrontEndScreen20Update, 100, 110, kSelectButtons);  // the extra row
  EXPECT_EQ(Word(kHoveredGameType), -1);
  EXPECT_EQ(ReadU8(kAnyGameType), 1);
  EXPECT_EQ(Word(kGameTypeIndex), 0);
  EXPECT_EQ(Sounds(kMenuSound), 3u);
  // Back leaves with the press sound and picks no type.
  WriteU32(kMenuBackChosen, 0);
  Update(slots::FrontEndScreen20Update, 100, TypeRow(5), kBackButton);
  EXPECT_EQ(Word(kMenuBackChosen), 1);
  EXPECT_EQ(Word(kGameTypeIndex), 0);
  EXPECT_EQ(Sounds(kMenuSound), 4u);
}

TEST_F(SetupScreensTest, StageRowsSplitAtTheirBoundsAndClosedStagesHandOver) {
  struct Case {
    float x, y;
    int32_t cell;
  };
  for (const Case& c : {Case{50, 169, 0}, Case{50, 170, 5}, Case{50, 239, 5}, Case{50, 240, 10}, Case{69, 100, 0},
                        Case{70, 100, 1}, Case{290, 250, 14}}) {
    Update(slots::FrontEndScreen19Update, c.x, c.y);
    EXPECT_EQ(Word(kScreen19Highlight), c.cell) << c.x << "," << c.y;
  }
  Stages({{7, {false}}, {6, {true, 9}}});  // 7 closed, 6 keyed and not completed
  Update(slots::FrontEndScreen19Update, 150, 200);
  EXPECT_EQ(Word(kScreen19Highlight), 5);
  Stages({{1, {false}}, {2, {false}}});
  Update(slots::FrontEndScreen19Update, 150, 100);
  EXPECT_EQ(Word(kScreen19Highlight), 0);
}

TEST_F(SetupScreensTest, TheRandomCellSetsTheFlagAndInTheSearchTheAnyStageByte) {
  WriteU32(fe::kMultiplayerStage, 4);
  WriteU8(kSetupFlagsByte, 0);
  SetHistory({7, 38, 39}, 19);
  Update(slots::FrontEndScreen19Update, 50, 100, kSelectButtons);
  EXPECT_NE(Flags() & kRandomStageBit, 0);
  EXPECT_EQ(Word(fe::kMultiplayerStage), 4);
  EXPECT_EQ(ReadU8(kAnyStage), 1);
  EXPECT_EQ(Word(kBackSteps), 1);
  Update(slots::FrontEndScreen19Update, 220, 100, kSelectButtons);  // cell 3
  EXPECT_EQ(Word(fe::kMultiplayerStage), 3);
  EXPECT_EQ(Flags() & kRandomStageBit, 0);
  EXPECT_EQ(ReadU8(kAnyStage), 0);
  SetHistory({7}, 19);
  Update(slots::FrontEndScreen19Update, 150, 100, kBackButton);
  EXPECT_EQ(Word(fe::kMultiplayerStage), 3);
  EXPECT_EQ(Sounds(kMenuSound), 3u);
}

TEST_F(SetupScreensTest, ClosedStagesDrawTheClosedShadeAndNoName) {
  WriteF32(kStageStripPlaces + 20, 8.0f);
  WriteU32(kStageChoiceShades, 200);
  WriteU32(kStageChoiceShades + 4, 90);
  Stages({{2, {false}}});
  WriteU32(kScreen19Highlight, 1);
  Call(slots::FrontEndScreen19Draw);
  std::vector<tb::test::FrontEndCall> quads, strips;
  for (const auto& q : Calls("DrawTextureRecordQuad")) (q.u(6) == 752 ? strips : quads).push_back(q);
  ASSERT_EQ(quads.size(), 15u);
  ASSERT_EQ(strips.size(), 6u);
  EXPECT_EQ(strips[0].u(3), fe::kButtonPictureTable + 80);
  EXPECT_EQ(strips[0].stack[0], 107u);
  EXPECT_EQ(quads[1].stack[0], 255u);  // hovered
  EXPECT_EQ(quads[2].stack[0], 90u);
  EXPECT_EQ(quads[3].stack[0], 200u);
  EXPECT_EQ(quads[3].u(3), 0x44000000u + 63);  // row 3's stage picture
  EXPECT_TRUE(Drawn("T44102").empty());
  EXPECT_EQ(Drawn("T44103").size(), 2u);  // alpha 255, then 100
}

// Screen 19 whole: the three bands, the frame strips and pictures at the
// game data's places with their size words, shades and modes, and per open
// cell a name box hung from the cell's anchor, drawn at alpha 255 then 100.
TEST_F(SetupScreensTest, TheStageGridDrawsBandsStripsPicturesAndNames) {
  std::vector<std::string> quads;
  Double(slots::DrawTextureRecordQuad, [this, &quads](PPCContext& c, uint8_t*) {
    std::string line = fmt::format("quad {:#x} {},{} {},{} {} {}", c.r3.u32, ReadF32(c.r4.u32), ReadF32(c.r4.u32 + 4),
                                   ReadF32(c.r5.u32), ReadF32(c.r5.u32 + 4), c.r6.u32, c.r7.u32);
    for (unsigned i = 0; i < 5; ++i) line += fmt::format(" {}", StackArgument(base(), c, 9 + i));
    quads.push_back(line);
  });
  WriteF32(kStageChoiceGrid, 10.75f);       // first column x
  WriteF32(kStageChoiceGrid + 8, 20.5f);    // row base y
  WriteF32(kStageColumnBounds, 3.0f);       // K
  WriteF32(kStagePictureRows, 100.0f);
  WriteF32(kStagePictureRows + 4, 70.25f);
  const float strips[7] = {30, 230, 105, 175, 245, 376, 9};
  for (uint32_t i = 0; i < 7; ++i) WriteF32(kStageStripPlaces + 4 * i, strips[i]);
  WriteU32(kStageChoiceShades, 200);
  WriteU32(kStageChoiceShades + 4, 90);
  Stages({{2, {false}}});
  WriteU32(kScreen19Highlight, 14);  // the last cell
  Call(slots::FrontEndScreen19Draw);

  std::vector<std::string> want_quads;
  for (int y : {105, 175, 245})
    for (int x : {30, 230})
      want_quads.push_back(fmt::format("quad {:#x} {},{} 376,9 752 18 107 103 83 255 0", fe::kButtonPictureTable + 80, x, y));
  for (int32_t cell = 0; cell < 15; ++cell) {
    const int32_t row = cell / 5, column = cell % 5;
    const uint32_t grey = cell == 14 ? 255 : cell == 2 ? 90 : 200;
    want_quads.push_back(fmt::format("quad {:#x} {},{} 34,22 68 44 {} {} {} 255 2", 0x44000000 + 60 + cell,
                                     13.75f + 70.0f * static_cast<float>(column),
                                     100.0f + 70.25f * static_cast<float>(row), grey, grey, grey));
  }
  EXPECT_EQ(quads, want_quads);

  std::vector<std::string> want = {"backdrop", "bar 37,108 389,160 0x101010ff", "bar 37,178 389,230 0x101010ff",
                                   "bar 37,248 389,300 0x101010ff"};
  for (int32_t cell = 0; cell < 15; ++cell) {
    if (cell == 2) continue;
    const int32_t left = 10 + 37 + 70 * (cell % 5) - 31, bottom = 20 + 152 + 70 * (cell / 5), top = bottom - 20;
    const uint32_t colour = cell == 14 ? 0xFFFFFF00 : 0x96969600;
    const std::string name = "T" + std::to_string(44100 + cell);
    want.push_back(fmt::format("bar {},{} {},{} 0x0", left, top, left + 100, bottom));
    want.push_back(fmt::format("block {} {},{} {:#x}", name, left, top, colour | 255));
    want.push_back(fmt::format("block {} {},{} {:#x}", name, left, top, colour | 100));
  }
  want.insert(want.end(), {"prompt 3", "cursor"});
  EXPECT_EQ(Drawn(), want);
}

TEST_F(SetupScreensTest, TeamsStartWhereTheTypeSaysAndTypeFiveNeverReturnsToZero) {
  for (auto [type, pick] : {std::pair{6, 0}, {5, 3}, {0, 3}}) {
    WriteU32(kGameTypeIndex, static_cast<uint32_t>(type));
    Call(slots::FrontEndScreen21Enter);
    Call(slots::FrontEndScreen21Update);
    EXPECT_EQ(Word(kScreen21OptionBits), pick) << type;
  }
  WriteU32(kGameTypeIndex, 5);
  Call(slots::FrontEndScreen21Enter);
  struct Move {
    uint32_t mask;
    int32_t pick;
  };
  for (const Move& m : {Move{0x0808, 1}, Move{0x0202, 2}, Move{0x0808, 1}, Move{0x0404, 3}, Move{0x0202, 2},
                        Move{0x0202, 2}, Move{0x0808, 1}, Move{0x0808, 1}}) {
    Update(slots::FrontEndScreen21Update, 0, 0, m.mask);
    EXPECT_EQ(Word(kScreen21OptionBits), m.pick) << m.mask;
  }
  // Type 5: the pick joins player 0, the other two form the second side.
  EXPECT_EQ(ReadU8(fe::kPlayerTeams + 0), 0);
  EXPECT_EQ(ReadU8(fe::kPlayerTeams + 1), 0);
  EXPECT_EQ(ReadU8(fe::kPlayerTeams + 2), 1);
  EXPECT_EQ(ReadU8(fe::kPlayerTeams + 3), 1);
  EXPECT_EQ(Sounds(kMenuSound), 6u);  // the moves that changed the pick
}

// The menu pad's stick steps (-2 full left or down, -1 at rest, 0 part way,
// 1 full right or up) move the pick only at full tilt, right before up
// before left before down.
TEST_F(SetupScreensTest, TheTeamPickMovesOnTheSticksFullTiltOnly) {
  int32_t step[2] = {-1, -1};
  std::vector<std::string> asked;
  for (auto [slot, axis] : {std::pair{&slots::PadStickLerpX, 0}, {&slots::PadStickLerpY, 1}})
    Double(*slot, [&step, &asked, axis](PPCContext& c, uint8_t*) {
      asked.push_back(fmt::format("{} {} {}", c.r3.u32, c.r4.s32, c.r5.s32));
      c.r3.s64 = step[axis];
    });
  WriteU32(kGameTypeIndex, 6);
  WriteU32(kMenuPadWord, 2);
  Record(slots::MenuStickInput);
  struct Case {
    int32_t x, y;
    uint32_t from, to;
  };
  for (const Case& k : {Case{1, -1, 0, 1}, Case{0, -1, 0, 0}, Case{-2, -1, 1, 0}, Case{-1, -1, 1, 1}, Case{-1, 1, 2, 0},
                        Case{-1, 0, 2, 2}, Case{-1, -2, 0, 2}, Case{1, -2, 0, 1}, Case{-2, 1, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << k.x << " " << k.y << " from " << k.from);
    step[0] = k.x;
    step[1] = k.y;
    asked.clear();
    ClearCalls();
    WriteU32(kScreen21OptionBits, k.from);
    Call(slots::FrontEndScreen21Update);
    EXPECT_EQ(ReadU32(kScreen21OptionBits), k.to);
    EXPECT_EQ(asked, (std::vector<std::string>{"2 -2 1", "2 -2 1"}));
    EXPECT_EQ(Count("MenuStickInput"), 1u) << "the pointer steps as well";
  }
}

TEST_F(SetupScreensTest, TheFourthPlayerInTypeSixMakesTheCountFour) {
  WriteU32(kGameTypeIndex, 6);
  WriteU32(kSetupPlayerCount, 2);
  Call(slots::FrontEndScreen21Enter);
  Update(slots::FrontEndScreen21Update, 0, 0, 0x0101);
  Update(slots::FrontEndScreen21Update, 0, 0, 0x0404);
  EXPECT_EQ(Word(kScreen21OptionBits), 3);
  Update(slots::FrontEndScreen21Update, 0, 0, kSelectButtons);
  EXPECT_EQ(Word(kSetupPlayerCount), 4);
  EXPECT_EQ(Word(kBackSteps), 2);
  EXPECT_EQ(Word(kBackFallbackScreen), 29);
  WriteU32(kFrontEndMode, 2);
  WriteU32(kFrontEndPlayerCount, 3);
  EXPECT_EQ(Call(slots::EnoughPlayersForGameType).r3, 0u);
}

TEST_F(SetupScreensTest, ThePickedLabelBlinks) {
  WriteU32(kGameTypeIndex, 6);
  const uint32_t rect[4] = {40, 30, 340, 260};
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kTeamGridRect + 4 * i, rect[i]);
  for (auto [counter, shown] : {std::pair{9u, 1u}, {10u, 0u}, {19u, 0u}, {0u, 1u}}) {
    ClearCalls();
    WriteU32(kScreen21BlinkCounter, counter);
    Call(slots::FrontEndScreen21Draw);
    EXPECT_EQ(Drawn("T40026").size(), shown) << counter;
    EXPECT_EQ(Drawn("T40025").size(), 3u);
  }
}

TEST_F(SetupScreensTest, ModeEntriesHandTheHoverUpAndEntryZeroIsRandom) {
  available_ = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};  // 3 and 8 out
  struct Case {
    float x, y;
    int32_t entry;
  };
  // Rows start at 131 and step 22: a row's top line is its own, the line above the one before.
  for (const Case& c : {Case{100, 120, 0}, Case{100, 200, 2}, Case{100, 300, 7}, Case{250, 120, 9}, Case{250, 160, 9},
                        Case{250, 300, 15}, Case{100, 152, 0}, Case{100, 153, 1}, Case{250, 174, 9},
                        Case{250, 175, 10}, Case{100, 284, 6}, Case{100, 285, 7}}) {
    Update(slots::FrontEndScreen32Update, c.x, c.y);
    EXPECT_EQ(Word(kHoveredModeEntry), c.entry) << c.x << "," << c.y;
  }
  ClearCalls();
  network_flag_ = 2;
  Update(slots::FrontEndScreen32Update, 100, 120);
  EXPECT_EQ(Count("SyncMatchSetup"), 1u);  // the network step while network play is on
  network_flag_ = 0;
  SetHistory({7, 38, 39}, 32);
  Update(slots::FrontEndScreen32Update, 100, 120, kSelectButtons);
  EXPECT_EQ(ReadU32(kModeIndexWord), 0u);
  EXPECT_NE(Flags() & kRandomEntryBit, 0);
  EXPECT_EQ(ReadU8(kAnyModeEntry), 1);
  Update(slots::FrontEndScreen32Update, 100, 230, kSelectButtons);
  EXPECT_EQ(ReadU32(kModeIndexWord), 4u);
  EXPECT_EQ(Flags() & kRandomEntryBit, 0);
  EXPECT_EQ(ReadU8(kAnyModeEntry), 0);
  EXPECT_EQ(Word(kBackFallbackScreen), 15);
  // Back leaves with the press sound and keeps the entry.
  const size_t sounds = Sounds(kMenuSound);
  WriteU32(kMenuBackChosen, 0);
  Update(slots::FrontEndScreen32Update, 100, 120, kBackButton);
  EXPECT_EQ(Word(kMenuBackChosen), 1);
  EXPECT_EQ(ReadU32(kModeIndexWord), 4u);
  EXPECT_EQ(Sounds(kMenuSound), sounds + 1);
}

// Screen 20 whole: the title's two places, the extra row of the search
// set-up with its bar, and the rows dimmed by the network kind (row 6 only)
// or by a count over the type's maximum (outside the search only).
TEST_F(SetupScreensTest, TheGameTypeListDrawsItsTitleRowsAndDimmedTypes) {
  struct Case {
    bool search;
    int32_t hovered;
    uint32_t flag, count;
    uint8_t kind;
    std::vector<std::string> rows;  // between the title lines and the prompt
  };
  const auto row = [](int32_t t, uint32_t colour) {
    return "block T" + std::to_string(41000 + t) + " 57," + std::to_string(131 + 22 * t) + " " +
           (colour == 0xff ? "0xff" : "0x70");
  };
  const Case cases[] = {
      // Count 3: type 3 (two at most) dimmed, type 4 (three) not.
      {false, 2, 0, 3, 1,
       {"block T40023 55,102 0xff", row(0, 0xff), row(1, 0xff), "bar 55,174 160,189 0x32", row(2, 0xff),
        row(3, 0x70), row(4, 0xff), row(5, 0xff), row(6, 0xff)}},
      {true, -1, 2, 3, 1,
       {"block T40023 55,90 0xff", "bar 55,108 160,123 0x32", "block T40317 57,109 0xff", row(0, 0xff), row(1, 0xff),
        row(2, 0xff), row(3, 0xff), row(4, 0xff), row(5, 0xff), row(6, 0x70)}},
      {false, 6, 2, 2, 0,
       {"block T40023 55,102 0xff", row(0, 0xff), row(1, 0xff), row(2, 0xff), row(3, 0xff), row(4, 0xff),
        row(5, 0xff), "bar 55,262 160,277 0x32", row(6, 0xff)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hovered);
    SetHistory(c.search ? std::vector<uint32_t>{7, 38, 39} : std::vector<uint32_t>{7, 15}, 20);
    WriteU32(kHoveredGameType, static_cast<uint32_t>(c.hovered));
    network_flag_ = c.flag;
    WriteU8(kYesNoChoice, c.kind);
    WriteU32(kFrontEndMode, 2);
    WriteU32(kFrontEndPlayerCount, c.count);
    ClearCalls();
    Call(slots::FrontEndScreen20Draw);
    std::vector<std::string> want = {"backdrop"};
    want.insert(want.end(), c.rows.begin(), c.rows.end());
    want.insert(want.end(), {"prompt 3", "cursor"});
    EXPECT_EQ(Drawn(), want);
  }
}

// Screen 32 whole: the title, two columns of eight (x 57, then 202 from
// entry 8), the unavailable entries dimmed, the hovered one's bar, and the
// search set-up's name of entry 0.
TEST_F(SetupScreensTest, TheModeEntriesDrawInTwoColumnsUnderTheirTitle) {
  available_ = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};  // 3 and 8 out
  const auto entry = [this](int32_t i, bool search) {
    const std::string name = i == 0 && search ? "T40317" : "T" + std::to_string(43000 + i);
    return "block " + name + " " + (i < 8 ? "57," : "202,") + std::to_string(131 + 22 * (i % 8)) + " " +
           (available_.count(static_cast<uint32_t>(i)) != 0 ? "0xff" : "0x70");
  };
  struct Case {
    bool search;
    int32_t hovered;
    std::string bar;
  };
  for (const Case& c : {Case{false, 8, "bar 200,130 305,145 0x32"}, Case{true, 0, "bar 55,130 160,145 0x32"},
                        Case{false, 15, "bar 200,284 305,299 0x32"}, Case{false, -1, ""}}) {
    SCOPED_TRACE(c.hovered);
    SetHistory(c.search ? std::vector<uint32_t>{7, 38, 39} : std::vector<uint32_t>{7, 15}, 32);
    WriteU32(kHoveredModeEntry, static_cast<uint32_t>(c.hovered));
    ClearCalls();
    Call(slots::FrontEndScreen32Draw);
    std::vector<std::string> want = {"backdrop", "block T40243 55,102 0xff"};
    for (int32_t i = 0; i < 16; ++i) {
      if (i == c.hovered) want.push_back(c.bar);
      want.push_back(entry(i, c.search));
    }
    want.insert(want.end(), {"prompt 3", "cursor"});
    EXPECT_EQ(Drawn(), want);
  }
}

// Screen 21 whole: the cross through the grid's middle (halves by a shift of
// an odd width and height), the caption over quadrant 0, and each quadrant's
// side label centred on it in its side's colour, the picked one blinking.
TEST_F(SetupScreensTest, TheTeamGridDrawsItsCrossCaptionAndSideLabels) {
  Record(slots::DrawPlayerCard);
  const uint32_t rect[4] = {40, 30, 341, 261};  // halves 170, 130; quarters 85, 65
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kTeamGridRect + 4 * i, rect[i]);
  const std::string first = "T40025", second = "T40026";
  const auto label = [&](int i, bool is_second) {
    const int x[4] = {75, 245, 75, 245}, y[4] = {85, 85, 215, 215};
    return "block " + (is_second ? second : first) + " " + std::to_string(x[i]) + "," + std::to_string(y[i]) +
           (is_second ? " 0xffff" : " 0xff0000ff");
  };
  struct Case {
    uint32_t type, pick, counter;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {6, 2, 0, {label(0, false), label(1, false), label(2, true), label(3, false)}},
      {5, 3, 10, {label(0, false), label(1, true), label(2, true)}},
      {6, 0, 9, {label(0, true), label(1, false), label(2, false), label(3, false)}},
      {5, 1, 19, {label(0, false), label(2, true), label(3, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.pick << " " << c.counter);
    WriteU32(kGameTypeIndex, c.type);
    WriteU32(kScreen21OptionBits, c.pick);
    WriteU32(kScreen21BlinkCounter, c.counter);
    ClearCalls();
    Call(slots::FrontEndScreen21Draw);
    std::vector<std::string> want = {"backdrop", "cards", "bar 40,159 381,161 0x90", "bar 209,30 211,291 0x80",
                                     "block T40024 75,35 0xff"};
    want.insert(want.end(), c.labels.begin(), c.labels.end());
    EXPECT_EQ(Drawn(), want);
  }
}

}  // namespace
