// The pages after a mission: where continue and back lead, and the memory of
// a win that missed its target.
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_menus/in_game_menu.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

class DebriefScreensTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::MenuGridEntry);
    Double(slots::StageObjectivesAllComplete, [this](PPCContext& c, uint8_t*) { c.r3.u64 = won_; });
    Double(slots::MenuPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; });
    Double(slots::IsModifierAvailable, [this](PPCContext& c, uint8_t*) { c.r3.u64 = unlocked_; });
    WriteU32(kFrontEndModel, kModel);
    WriteU32(kSelectedDifficulty, 1);
    WriteU32(kUnlockNoticeRow, static_cast<uint32_t>(-1));
    WriteU32(kReplayStageRow, static_cast<uint32_t>(-1));
  }
  void Continue(const rex::GuestFunctionSlot& update, uint32_t row) {
    WriteU32(kSelectedStageRow, row);
    for (uint32_t w : {kMenuConfirmed, kMenuBackChosen, kBackSteps}) WriteU32(w, 0);
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
    Cursor(100, 100);
    Pad(0).pressed = kSelectButtons;
    Call(update);
    Pad(0).pressed = 0;
  }
  int32_t Word(uint32_t a) const { return static_cast<int32_t>(ReadU32(a)); }
  uint64_t won_ = 1, unlocked_ = 1;
};

TEST_F(DebriefScreensTest, TheStatusPageLeadsToTheDebriefInItsPlace) {
  Continue(slots::FrontEndScreen13Update, 2);
  EXPECT_EQ(Word(kRequestedScreen), 14);
  EXPECT_EQ(Word(kBackSteps), 1);
  EXPECT_EQ(Word(kBackFallbackScreen), 0);
}

TEST_F(DebriefScreensTest, AWinMovesOnByTheStagesValueWord) {
  // Row 3 is not a stage: the next mission after row 2 is row 4.
  StageRows({{40, 0}, {41, 1}, {42, 2}, {-1, 3}, {44, 4}});
  Continue(slots::MissionDebriefUpdate, 2);
  EXPECT_EQ(Word(kSelectedStageRow), 4);
  EXPECT_EQ(Word(kSelectedStage), 44);
  EXPECT_EQ(Word(kRequestedScreen), 11);

  StageRows({});
  Continue(slots::MissionDebriefUpdate, 17);  // the stage before the last starts it at once
  EXPECT_EQ(Word(kSelectedStage), 54);
  EXPECT_EQ(Word(kJumpScreen), 12);
  EXPECT_EQ(Word(fe::kGameStartFlag), 1);
  EXPECT_EQ(Word(kRequestedScreen), -1);

  Continue(slots::MissionDebriefUpdate, 18);  // a bonus stage returns to the grid
  EXPECT_EQ(Word(kBackFallbackScreen), 8);
  EXPECT_EQ(Calls("MenuGridEntry").back().u(3), 18u);
}

// The row after the one played, past rows without a stage, while the list
// (its rows with a name, at most 30) lasts; else the same row again.
TEST_F(DebriefScreensTest, AWinMovesToTheNextPlayableRowOfTheList) {
  std::vector<tb::test::StageRowSpec> full;
  for (int32_t i = 0; i < 30; ++i) full.push_back({40 + i, 1});
  struct Case {
    const char* what;
    std::vector<tb::test::StageRowSpec> rows;
    uint32_t played, row;
    int32_t stage;
  };
  const Case cases[] = {
      {"the next row", {}, 2, 3, 43},
      {"past a row without a stage", {{40, 0}, {41, 1}, {42, 2}, {-1, 3}, {44, 4}}, 2, 4, 44},
      {"only rows without a stage follow", {{40, 0}, {41, 1}, {42, 2}, {-1, 3}, {-2, 4}}, 2, 2, 99},
      {"the last row of the list", {{40, 0}, {41, 1}, {42, 2}}, 2, 2, 99},
      {"a stage after the list's end", {{40, 0}, {41, 1}, {42, 2}, {43, 3, 0}, {44, 4}}, 2, 2, 99},
      {"into the thirtieth row", full, 28, 29, 69},
      {"the thirtieth row", full, 29, 29, 99},
      {"a stage numbered 0", {{40, 0}, {41, 1}, {42, 2}, {0, 3}}, 2, 3, 0},
  };
  // The words after the table are no row, whatever they hold.
  WriteU16(kStageRows + 28 * 30 + 4, 1);
  WriteU32(kStageRows + 28 * 30 + 8, 70);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageRows(c.rows);
    WriteU32(kSelectedStage, 99);
    Continue(slots::MissionDebriefUpdate, c.played);
    EXPECT_EQ(Word(kSelectedStageRow), static_cast<int32_t>(c.row));
    EXPECT_EQ(Word(kSelectedStage), c.stage);
    EXPECT_EQ(Word(kRequestedScreen), 11);
    EXPECT_EQ(Word(kBackFallbackScreen), 0);
  }
}

TEST_F(DebriefScreensTest, ALossOrModifiersReplayTheSameBriefing) {
  for (bool modifiers : {false, true}) {
    won_ = modifiers ? 1 : 0;
    WriteU32(kModifierSwitch, modifiers ? 1 : 0);
    Continue(slots::MissionDebriefUpdate, 2);
    EXPECT_EQ(Word(kSelectedStageRow), 2);
    EXPECT_EQ(Word(kRequestedScreen), 11);
    EXPECT_EQ(Word(kBackFallbackScreen), 0);
  }
}

TEST_F(DebriefScreensTest, AMissedTargetIsRememberedAndItsReplayReturnsToTheBriefing) {
  WriteU16(fe::kTargetTimeTable + 2 * (3 * 2 + 1), 120);
  unlocked_ = 0;
  Continue(slots::MissionDebriefUpdate, 2);
  EXPECT_EQ(Word(kUnlockNoticeRow), 2);
  // The mission run marks the replay; winning it again stays on it.
  WriteU32(kReplayStageRow, 2);
  Continue(slots::MissionDebriefUpdate, 2);
  EXPECT_EQ(Word(kSelectedStageRow), 2);
  EXPECT_EQ(Word(kRequestedScreen), 11);
  // A loss on another stage forgets it; so does a win with the target met.
  for (auto [won, unlocked] : {std::pair{0u, 0u}, std::pair{1u, 1u}}) {
    won_ = won;
    unlocked_ = unlocked;
    WriteU32(kReplayStageRow, static_cast<uint32_t>(-1));
    WriteU32(kUnlockNoticeRow, 2);
    Continue(slots::MissionDebriefUpdate, 5);
    EXPECT_EQ(Word(kUnlockNoticeRow), -1) << won;
  }
}

// The back button, off the back prompt, leaves either page for the grid
// as select on the prompt does, with the menu sound; without a chosen
// stage, or past the list, the grid gets no entry.
TEST_F(DebriefScreensTest, TheBackButtonLeavesEitherPageForTheGrid) {
  for (auto* update : std::initializer_list<rex::GuestFunctionSlot*>{&slots::FrontEndScreen13Update, &slots::MissionDebriefUpdate}) {
    for (const int32_t row : {5, -1, 30}) {
      SCOPED_TRACE(testing::Message() << update->name() << " row " << row);
      WriteU32(kSelectedStageRow, static_cast<uint32_t>(row));
      for (uint32_t w : {kMenuConfirmed, kMenuBackChosen, kBackSteps, kBackFallbackScreen}) WriteU32(w, 0);
      WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
      ClearCalls();
      Cursor(100, 100);
      Pad(0).pressed = kBackButton;
      Call(*update);
      Pad(0).pressed = 0;
      EXPECT_EQ(Word(kMenuBackChosen), 1);
      EXPECT_EQ(Word(kMenuConfirmed), 0);
      EXPECT_EQ(Word(kPointerOnPrompt2), 1);
      ASSERT_EQ(Count("PlaySoundEffect"), 1u);
      EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
      EXPECT_EQ(Word(kBackSteps), 1);
      EXPECT_EQ(Word(kBackFallbackScreen), 8);
      EXPECT_EQ(Word(kRequestedScreen), -1);
      ASSERT_EQ(Count("MenuGridEntry"), row == 5 ? 1u : 0u);
      if (row == 5) {
        EXPECT_EQ(Calls("MenuGridEntry")[0].u(3), 5u);
      }
    }
  }
}

TEST_F(DebriefScreensTest, BackFromEitherPageReturnsToTheGridCell) {
  for (auto* update : std::initializer_list<rex::GuestFunctionSlot*>{&slots::FrontEndScreen13Update, &slots::MissionDebriefUpdate}) {
    WriteU32(kSelectedStageRow, 5);
    WriteU32(kMenuConfirmed, 0);
    WriteU32(kMenuBackChosen, 0);
    Cursor(350, 300);
    Pad(0).pressed = kSelectButtons;
    Call(*update);
    EXPECT_EQ(Word(kBackFallbackScreen), 8);
    EXPECT_EQ(Calls("MenuGridEntry").back().u(3), 5u);
  }
}

}  // namespace
