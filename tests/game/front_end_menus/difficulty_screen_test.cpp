// The difficulty select screen: rows by the stage's open difficulty, the
// completion marks, the choice and the way back; the heading panel.
#include <algorithm>
#include <functional>

#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "players/modifier_records.h"
#include "players/player_slots.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "stage_objects/setup_records.h"
#include "support/front_end_bench.h"
#include "unplaced_zero.h"

namespace {

using namespace tb;

class DifficultyScreenTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::DrawMenuHelpText);
    Record(slots::MenuGridEntry);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird}) Double(*s);
    Double(slots::StageAvailableState, [this](PPCContext& c, uint8_t*) { c.r3.s64 = open_; });
    Double(slots::StageCompletionState, [this](PPCContext& c, uint8_t*) { c.r3.u64 = completed_ ? 3 : 1; });
    Double(slots::IsModifierActiveForCurrentPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = every_row_; });
    WriteF32(fe::kCompletionMarkX, 260.0f);
    WriteF32(fe::kCompletionMarkScale, 0.5f);
    WriteU32(kSelectedStageRow, 3);  // stage 43 on cell 3
    WriteU32(kFrontEndModel, kModel);
    Call(slots::FrontEndScreen09Enter);
    ClearCalls();
  }
  void Update(float y, uint32_t pressed = 0, float x = 150) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::FrontEndScreen09Update);
    Pad(0).pressed = 0;
  }
  int32_t Word(uint32_t a) const { return static_cast<int32_t>(ReadU32(a)); }
  int32_t open_ = 2;
  bool completed_ = false;
  uint64_t every_row_ = 0;
};

// Rows start at their bars' tops (178 + 30r, as drawn), whatever the
// player's data holds: the block's words of the screen are all 0 here.
TEST_F(DifficultyScreenTest, TheRowUnderThePointerIsTheDrawnOneLimitedByTheOpenDifficulty) {
  struct Case {
    int32_t open;
    float y;
    int32_t row;
  };
  for (const Case& c : {Case{3, 150, 0}, Case{3, 207.9f, 0}, Case{3, 208, 1}, Case{3, 237.9f, 1}, Case{3, 238, 2},
                        Case{3, 267.9f, 2}, Case{3, 268, 3}, Case{2, 280, 2}, Case{1, 240, 1}, Case{0, 280, 0},
                        Case{-1, 250, 0}}) {
    open_ = c.open;
    Update(c.y);
    EXPECT_EQ(Word(fe::kHoveredItem), c.row) << c.open << " at " << c.y;
  }
}

// A chosen stage row outside the table opens no difficulty; the first and
// the last rows open theirs.
TEST_F(DifficultyScreenTest, OnlyAStageRowOfTheTableOpensItsDifficulties) {
  open_ = 3;
  const int32_t last = static_cast<int32_t>(kStageRowCount) - 1;
  for (auto [stage_row, row] : {std::pair{-1, 0}, {0, 2}, {last, 2}, {last + 1, 0}}) {
    WriteU32(kSelectedStageRow, static_cast<uint32_t>(stage_row));
    Update(250);
    EXPECT_EQ(Word(fe::kHoveredItem), row) << stage_row;
  }
}

// Each open row chosen by the pointer is the difficulty the briefing gets.
TEST_F(DifficultyScreenTest, SelectTakesTheDifficultyOfTheRowUnderThePointer) {
  open_ = 2;
  for (auto [y, difficulty] : {std::pair{186.0f, 0}, {216.0f, 1}, {246.0f, 2}}) {
    Call(slots::FrontEndScreen09Enter);
    Update(y, kSelectButtons);
    EXPECT_EQ(Word(kSelectedDifficulty), difficulty) << y;
    EXPECT_EQ(Word(kRequestedScreen), 11) << y;
  }
}

// The next screen's cursor start is the player's data: without it the
// pointer stays where it is (no start), which one line says once.
TEST_F(DifficultyScreenTest, WithoutTheNextScreensCursorStartThePointerStays) {
  ResetUnplacedZeroForTesting();
  const auto noted = [](const tb::test::LogCapture& log) {
    const auto all = log.lines();
    return std::count_if(all.begin(), all.end(), [](const std::string& l) {
      return l.find("TBUNPLACED kDifficultyNextCursor reads 0") != std::string::npos;
    });
  };
  tb::test::LogCapture log;
  for (int pass = 0; pass < 2; ++pass) {
    WriteF32(kMenuHighlightX, -1.0f);
    WriteF32(kMenuHighlightY, -1.0f);
    Update(186, pass == 0 ? kSelectButtons : 0);
    EXPECT_EQ(ReadF32(kMenuHighlightX), -1.0f);
    EXPECT_EQ(ReadF32(kMenuHighlightY), -1.0f);
  }
  EXPECT_EQ(noted(log), 1);
  WriteF32(fe::kDifficultyNextCursor + 4, 60.0f);
  Update(186);
  EXPECT_EQ(ReadF32(kMenuHighlightX), 0.0f);
  EXPECT_EQ(ReadF32(kMenuHighlightY), 60.0f);
}

TEST_F(DifficultyScreenTest, AChoiceAsksForTheBriefingOrTheCustomDifficulty) {
  for (auto [y, screen] : {std::pair{200.0f, 11}, {280.0f, 10}}) {
    open_ = 3;
    Call(slots::FrontEndScreen09Enter);
    ClearCalls();
    Update(y, kSelectButtons);
    EXPECT_EQ(Word(kRequestedScreen), screen);
    EXPECT_EQ(Word(kSelectedDifficulty), screen == 10 ? 3 : 0);
    EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), 77u);
  }
  // Not open at all: row 0 may still be confirmed.
  open_ = -1;
  Call(slots::FrontEndScreen09Enter);
  Update(300, kSelectButtons);
  EXPECT_EQ(Word(kSelectedDifficulty), 0);
}

TEST_F(DifficultyScreenTest, SelectOnTheBackPromptGoesBackToTheStageGrid) {
  Update(300, kSelectButtons, 350);
  EXPECT_EQ(Word(fe::kHoveredItem), -1);
  EXPECT_EQ(Word(kBackHighlight), 1);
  EXPECT_EQ(Word(kSelectedDifficulty), -1);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
  EXPECT_EQ(Word(kBackSteps), 1);
  EXPECT_EQ(Word(kBackFallbackScreen), 8);
  ASSERT_EQ(Count("MenuGridEntry"), 1u);
  EXPECT_EQ(Calls("MenuGridEntry")[0].u(3), 3u);
}

// The back button off the prompt goes back to the stage grid as select on
// the prompt does; without a chosen stage the grid gets no entry.
TEST_F(DifficultyScreenTest, TheBackButtonGoesBackToTheStageGrid) {
  for (const int32_t row : {3, -1, 30}) {
    SCOPED_TRACE(row);
    Call(slots::FrontEndScreen09Enter);
    WriteU32(kSelectedStageRow, static_cast<uint32_t>(row));
    ClearCalls();
    Update(200, kBackButton);
    EXPECT_EQ(Word(kMenuBackChosen), 1);
    EXPECT_EQ(Word(kMenuConfirmed), 0);
    EXPECT_EQ(Word(kSelectedDifficulty), -1);
    ASSERT_EQ(Count("PlaySoundEffect"), 1u);
    EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
    EXPECT_EQ(Word(kBackSteps), 1);
    EXPECT_EQ(Word(kBackFallbackScreen), 8);
    ASSERT_EQ(Count("MenuGridEntry"), row == 3 ? 1u : 0u);
    if (row == 3) {
      EXPECT_EQ(Calls("MenuGridEntry")[0].u(3), 3u);
    }
  }
}

// A slot that asks for it (option bit 2) shows the primary slot's marks.
TEST_F(DifficultyScreenTest, TheMarksComeFromThePrimarySlotWhereTheMenuPadsSlotAsks) {
  constexpr uint32_t kMenuSlot = 0x40770000, kPrimary = 0x40780000;
  DoubleReturning(slots::FindPlayerSlot, kMenuSlot);
  DoubleReturning(slots::PrimaryPlayerSlot, kPrimary);
  std::vector<uint32_t> asked, tested;
  Double(slots::StageCompletionState, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = 3;
  });
  for (const uint32_t bit : {0u, 1u}) {
    SCOPED_TRACE(bit);
    Double(slots::TestPlayerOptionBit, [&, bit](PPCContext& c, uint8_t*) {
      tested.push_back(c.r4.u32);
      EXPECT_EQ(c.r3.u32, kMenuSlot);
      c.r3.u64 = bit;
    });
    asked.clear();
    tested.clear();
    ClearCalls();
    Call(slots::FrontEndScreen09Draw);
    EXPECT_EQ(asked, std::vector<uint32_t>(3, bit ? kPrimary : kMenuSlot));
    EXPECT_EQ(tested, std::vector<uint32_t>(3, 2u));
    EXPECT_EQ(Count("DrawTextureRecordQuad"), 3u);
  }
}

// A panel line of 2999 units shows; one more unit leaves it empty rather
// than cut.
TEST_F(DifficultyScreenTest, APanelLineTooLongForTheBufferIsLeftEmpty) {
  Text(39970, "Stage: ");
  Text(4, "Fourth");
  StageRows({{40, 0, 1, 0, 0}, {41, 1, 2, 0, 0}, {42, 2, 3, 0, 0}, {43, 3, 4, 0, 0}});
  WriteU32(kSelectedDifficulty, 0xFFFFFFFF);
  for (const uint32_t label : {2986u, 2987u}) {
    SCOPED_TRACE(label);
    Text(500, std::string(label, 'x'));
    WriteU32(kStageRows + 28 * 3, TextAddress(500));
    ClearCalls();
    Call(slots::DrawStageInfoPanel, {0x42500000});
    ASSERT_EQ(Count("DrawMenuHelpText"), 1u);
    const auto line = Calls("DrawMenuHelpText")[0];
    EXPECT_EQ(line.y, 119);
    std::string shown;
    for (uint32_t at = line.u(5); ReadU16(at) != 0 && shown.size() < 4000; at += 2)
      shown.push_back(static_cast<char>(ReadU16(at)));
    EXPECT_EQ(shown, label == 2986 ? "Stage: " + std::string(label, 'x') + "Fourth" : "");
  }
}

TEST_F(DifficultyScreenTest, CompletionMarksNeverOnTheCustomRow) {
  open_ = 3;
  for (auto [completed, every, marks] : {std::tuple{false, 0, 0u}, {true, 0, 3u}, {false, 1, 3u}}) {
    completed_ = completed;
    every_row_ = static_cast<uint64_t>(every);
    ClearCalls();
    Call(slots::FrontEndScreen09Draw);
    EXPECT_EQ(Count("DrawTextureRecordQuad"), marks) << completed << every;
  }
  open_ = 0;  // only row 0 is listed
  ClearCalls();
  Call(slots::FrontEndScreen09Draw);
  EXPECT_EQ(Count("DrawTextureRecordQuad"), 1u);
  // A menu pad with no profile has no marks to show.
  open_ = 3;
  completed_ = true;
  every_row_ = 0;
  DoubleReturning(slots::FindPlayerSlot, 0);
  ClearCalls();
  Call(slots::FrontEndScreen09Draw);
  EXPECT_EQ(Count("DrawTextureRecordQuad"), 0u);
}

// The mark's picture, scale and x are the player's data: with any of them at
// 0 no mark is drawn, and the word is named once.
TEST_F(DifficultyScreenTest, WithoutTheMarksDataNoMarkIsDrawn) {
  ResetUnplacedZeroForTesting();
  open_ = 2;
  completed_ = true;
  struct Case {
    const char* word;
    std::function<void()> clear;
  } cases[] = {
      {"kCompletionMarkX", [this] { WriteF32(fe::kCompletionMarkX, 0); }},
      {"kCompletionMarkScale", [this] { WriteF32(fe::kCompletionMarkScale, 0); }},
      {"kCompletionPicture", [this] { DoubleReturning(slots::PickAlternateOrDefault, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    c.clear();
    tb::test::LogCapture log;
    ClearCalls();
    Call(slots::FrontEndScreen09Draw);
    EXPECT_EQ(Count("DrawTextureRecordQuad"), 0u);
    EXPECT_TRUE(log.Contains(std::string("TBUNPLACED ") + c.word + " reads 0: screen 9 draws no completion marks"));
  }
}

TEST_F(DifficultyScreenTest, TheHoveredRowsBarStartsFurtherLeftInTheVariant) {
  open_ = 3;
  WriteU32(fe::kHoveredItem, 2);
  for (uint32_t variant : {0u, 1u}) {
    WriteU32(kVariantMode, variant);
    ClearCalls();
    Call(slots::FrontEndScreen09Draw);
    ASSERT_EQ(Count("DrawSelectionBar"), 1u);
    const auto bar = Calls("DrawSelectionBar")[0];
    EXPECT_EQ(bar.s(3), variant ? 76 : 126);
    EXPECT_EQ(bar.s(4), 178 + 60);
    EXPECT_EQ(bar.s(5), 240);
    EXPECT_EQ(bar.s(6), 195 + 60);
  }
}

// A player's copy gives the stage lines no separators: the label runs into
// the name, which one line says.
TEST_F(DifficultyScreenTest, TheHeadingPanelNamesTheChosenStage) {
  ResetUnplacedZeroForTesting();
  tb::test::LogCapture log;
  Text(39970, "Stage: ");
  StageRows({{40, 0, 1, 0, 0}, {41, 1, 2, 1, 0}, {42, 2, 3, 0, 0}, {43, 3, 4, 0, 0}});
  WriteU32(kStageRows + 28 * 3, TextAddress(500));  // the row's label
  Text(4, "Fourth");
  WriteU32(kSelectedDifficulty, 1);
  Call(slots::DrawStageInfoPanel, {0x42500000});
  std::vector<std::pair<int32_t, std::string>> lines;
  for (const auto& c : Calls("DrawMenuHelpText")) lines.push_back({c.y, c.text});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::pair<int32_t, std::string>{87, "T39956T39968"}));
  EXPECT_EQ(lines[1].first, 103);  // the marked row 1 at or before the chosen one
  EXPECT_EQ(lines[2], (std::pair<int32_t, std::string>{119, "Stage: T500Fourth"}));
  EXPECT_TRUE(log.Contains("TBUNPLACED kPanelSeparatorA reads 0: the mission panels' stage lines go without it"));
  for (const auto& c : Calls("DrawMenuHelpText")) {
    EXPECT_EQ(c.x, 55) << c.y;  // every panel line starts at the panel's left edge
    EXPECT_EQ(c.u(8), 0x000000FFu) << c.y;
  }
  // No chosen stage: no stage lines.
  WriteU32(kSelectedStageRow, static_cast<uint32_t>(-1));
  ClearCalls();
  Call(slots::DrawStageInfoPanel, {0x42500000});
  EXPECT_EQ(Count("DrawMenuHelpText"), 1u);
}

// The screen whole, plain and in the variant form: the black quad, backdrop
// and stage panel, the title, the bar under the hovered row, each listed
// row's label and name, the back prompt, the marks of completed rows 0..2
// and the cursor.
TEST_F(DifficultyScreenTest, TheScreenDrawsItsRowsBarAndMarksWhereTheyBelong) {
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird, &slots::DrawStageInfoPanel,
                  &slots::DrawQuadPreset})
    Record(*s);
  struct Mark {
    float x, y, w, h;
    std::vector<uint32_t> words;
    uint32_t record;
    std::vector<uint32_t> registers;  // r6..r10: the picture's size, then no mirroring
  };
  std::vector<Mark> marks;
  Record(slots::DrawTextureRecordQuad, [&marks](PPCContext& c, uint8_t* b) {
    Mark m{rex::LoadF32(b, c.r4.u32), rex::LoadF32(b, c.r4.u32 + 4), rex::LoadF32(b, c.r5.u32),
           rex::LoadF32(b, c.r5.u32 + 4), {}, c.r3.u32, {}};
    for (unsigned p = 9; p <= 13; ++p) m.words.push_back(StackArgument(b, c, p));
    for (unsigned r = 6; r <= 10; ++r) m.registers.push_back(c.gpr(r).u32);
    marks.push_back(m);
  });
  constexpr uint32_t kPicture = fe::kCompletionPicture + 0x100000;  // as the pick answers
  WriteU32(kPicture + 8, 16);
  WriteU32(kPicture + 12, 12);
  WriteF32(fe::kCompletionMarkX, 260.0f);
  WriteF32(fe::kCompletionMarkScale, 0.5f);
  completed_ = true;
  struct Case {
    uint32_t variant;
    int32_t open, hovered;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {0, 2, 1,
       {"bar 126,208 240,225 0x32", "block 1 130,180 0xff", "block T39972 150,180 0xff", "block 2 130,210 0xff",
        "block T39973 150,210 0xff", "block 3 130,240 0xff", "block T39974 150,240 0xff"}},
      {1, 3, 3,
       {"bar 76,268 240,285 0x32", "block T40201 40,180 0xff", "block T39972 150,180 0xff", "block T40202 40,210 0xff",
        "block T39973 150,210 0xff", "block T40203 40,240 0xff", "block T39974 150,240 0xff",
        "block T40204 40,270 0xff", "block T39975 150,270 0xff"}},
      {0, 0, -1, {"block 1 130,180 0xff", "block T39972 150,180 0xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << c.variant << " open " << c.open);
    WriteU32(kVariantMode, c.variant);
    open_ = c.open;
    WriteU32(fe::kHoveredItem, static_cast<uint32_t>(c.hovered));
    ClearCalls();
    marks.clear();
    Call(slots::FrontEndScreen09Draw, {}, {9, 9, 9, 9});  // registers left over from before
    std::vector<std::string> expected = {"preset 0 0 0 1", "backdrop", "stage panel", "block T39971 55,143 0xff"};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    expected.insert(expected.end(), {"prompt 3", "cursor"});
    EXPECT_EQ(Drawn(), expected);
    const size_t listed = static_cast<size_t>(std::min(c.open, 2)) + 1;
    ASSERT_EQ(marks.size(), listed);
    for (size_t r = 0; r < listed; ++r) {
      EXPECT_EQ(marks[r].x, 260.0f) << r;
      EXPECT_EQ(marks[r].y, 186.0f + 30 * static_cast<float>(r)) << r;
      EXPECT_EQ(marks[r].w, 8.0f);
      EXPECT_EQ(marks[r].h, 6.0f);
      EXPECT_EQ(marks[r].words, (std::vector<uint32_t>{255, 255, 255, 255, 2}));
      EXPECT_EQ(marks[r].record, kPicture);
      EXPECT_EQ(marks[r].registers, (std::vector<uint32_t>{16, 12, 0, 0, 0})) << r;
    }
  }
}

}  // namespace
