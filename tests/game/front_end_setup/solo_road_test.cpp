// The road of a solo game on a test dispatcher: the title screens, the main
// menu, the stage list, the difficulty and the commit of the chosen stage;
// the other screens' updates are doubles that move on.
#include <tuple>

#include "character_models/character_models.h"
#include "consolelib/title_picture.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "render_text/text_bank.h"
#include "render_draw/front_end_textures.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

// The handlers in screens_ stand in the order enter, update, leave and draw. Most updates are
// doubles that only request the next screen, while the stage list keeps its real update, so the
// cursor and the pad decide which stage is committed.
class SoloRoadTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::ApplyPrimaryPlayerSettings);
    Record(slots::OpenFrontEndResources);
    // The double stores the title picture's address in the word the fourth register points to. The
    // test later expects the same address to reach SystemTitlePictureTake.
    Record(slots::GetTextureResource, [this](PPCContext& c, uint8_t*) { WriteU32(c.r4.u32, kTitlePicture); });
    Record(slots::SystemTitlePictureTake);
    DoubleReturning(slots::TextBankForStage, 7);
    // This stands in for the player's choice on screen 9. It reads difficulty_ when it runs, so a
    // test can change the member at any time before that screen's update.
    Record(slots::FrontEndScreen09Update, [this](PPCContext&, uint8_t*) {
      WriteU32(kSelectedDifficulty, difficulty_);
      WriteU32(kRequestedScreen, 12);
    });
    Install();
    auto next = [this](int32_t screen) { return [this, screen] { WriteU32(kRequestedScreen, static_cast<uint32_t>(screen)); }; };
    // The model word is read when a screen is left, not when this table is built, so one lambda
    // serves screens 1 and 5, each returning the model held at that moment.
    auto release_first = [this] { Call(slots::ModelRecordClearHeader, {ReadU32(kFirstScreenModel)}); };
    screens_[1] = {Handler(slots::FrontEndScreen01Enter), next(2), release_first, Handler(slots::FrontEndScreen01Draw)};
    screens_[2] = {{}, next(3), {}, Handler(slots::FrontEndScreen02Draw)};
    screens_[3] = {Handler(slots::FrontEndScreen03Enter), next(5), {}, {}};
    screens_[5] = {Handler(slots::FrontEndScreen05Enter), next(6), release_first, {}};
    screens_[6] = {Handler(slots::FrontEndScreen06Enter), next(7), Handler(slots::FrontEndScreen06Leave), {}};
    screens_[7] = {Handler(slots::MainMenuEnter), next(8), {}, {}};
    screens_[8] = {Handler(slots::StageListEnter), Handler(slots::StageListUpdate), {}, {}};
    screens_[9] = {Handler(slots::FrontEndScreen09Enter), Handler(slots::FrontEndScreen09Update), {}, {}};
    // Screen 12 gets no update here, so no double requests what follows it: one test sees it go on
    // to 13, the other to 25.
    screens_[12] = {Handler(slots::FrontEndScreen12Enter), {}, {}, {}};
    screens_[13] = {Handler(slots::FrontEndScreen13Enter), {}, {}, {}};
    screens_[25] = {};
  }
  void RunTo(int32_t screen) {
    // The cap of 40 frames turns a road that gets stuck into a failed check instead of an endless
    // loop. If the screen is already current, no frame runs.
    for (int i = 0; i < 40 && CurrentScreen() != screen; ++i) DispatchFrame();
    ASSERT_EQ(CurrentScreen(), screen);
  }
  uint32_t difficulty_ = 2;
  static constexpr uint32_t kTitlePicture = 0x4A000000;
};

TEST_F(SoloRoadTest, TitleToACommittedStage) {
  RunTo(8);
  // Row 3 and column 3 of a grid five wide give 3 x 5 + 3 = 18. The search goes up to row 0 and
  // then left to cell 0.
  Cursor(270, 270);  // over cell 18: no playable stage there, nor in the rows above
  // This frame runs before select is pressed, so the snapped cell can be checked on its own.
  DispatchFrame();
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kStageGridCell)), 0);
  Pad(0).pressed = kSelectButtons;
  DispatchFrame();
  RunTo(12);
  EXPECT_EQ(ReadU32(kFrontEndModel), 0u);  // the commit frees the menu model
  RunTo(13);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{1, 2, 3, 5, 6, 7, 8, 9, 12, 13}));
  ASSERT_EQ(Count("PlayMusicCue"), 1u);  // started once after the title, on screen 6
  EXPECT_EQ(Calls("PlayMusicCue")[0].u(4), 23u);
  EXPECT_EQ(Calls("StopMusicSlot").size(), 1u);
  const auto picture = Calls("SystemTitlePictureTake");  // the title's texture, looked up on entry
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0].u(3), kTitlePicture);
  EXPECT_EQ(picture[0].u(4), 0u);
  // Stage 40 belongs to the row of cell 0, the cell the highlight fell back to.
  EXPECT_EQ(Calls("SetNextStage").at(0).u(3), 40u);
  EXPECT_EQ(Calls("SetCurrentDifficulty").at(0).u(3), 2u);
  const auto freed = Calls("ModelRecordClearHeader");
  ASSERT_FALSE(freed.empty());
  // Leaving screens 1 and 5 also records frees, through release_first, so only the last one is
  // compared with the menu model.
  EXPECT_EQ(freed.back().u(3), kModel);  // the menu model lived from screen 6 to the commit
  EXPECT_EQ(ReadU32(kViewLayout), 3u);
  const auto sounds = Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].u(4), 258u);  // screen 3
  EXPECT_EQ(sounds[1].u(8), 11011u);
  EXPECT_EQ(History(), (std::vector<uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 12, 13}));
}

TEST_F(SoloRoadTest, StageFiftyFourGoesToTheShowcase) {
  // The pair is a stage and its grid cell: stage 54 now sits in cell 0, which the cursor at (60,
  // 80) points to.
  StageRows({{54, 0}});
  RunTo(8);
  Cursor(60, 80);
  Pad(0).pressed = kSelectButtons;
  DispatchFrame();
  RunTo(25);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{1, 2, 3, 5, 6, 7, 8, 9, 12, 25}));
  EXPECT_EQ(Calls("SetNextStage").at(0).u(3), 54u);
  EXPECT_EQ(ReadU32(kShowcaseWords + 24), 1u);
}

// These tests call the list's routines directly, with no dispatcher between them. A change of
// screen therefore shows only as the words the update writes, such as the requested screen or the
// back steps.
class StageListTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::LayoutMenuItems);
    InstallFunctionTable();
    Call(slots::StageListEnter);
  }
  // Runs one update with the pointer there. The result is signed because -1 means no cell, as over
  // the back region.
  int32_t CellUnder(float x, float y) {
    Cursor(x, y);
    Call(slots::StageListUpdate);
    return static_cast<int32_t>(ReadU32(kStageGridCell));
  }
  // Storing a time for a stage makes its own cell and the next one playable. Stages count from 1
  // and the stored index from 0, so stage 8 is stored at 7 and opens cells 7 and 8.
  void Open(std::initializer_list<uint32_t> stages) {
    for (uint32_t s : stages) Call(slots::StoreStageTime, {kSlot, s - 1, 0, 100});
  }
};

// Coming back to the stage list or to screen 13 after a game starts the
// menu music once; without the restart word the music is left alone.
TEST_F(StageListTest, TheStageScreensRestartTheMenuMusicOnce) {
  for (auto* enter : tb::test::SlotList{&slots::StageListEnter, &slots::FrontEndScreen13Enter}) {
    SCOPED_TRACE(enter->name());
    // The value is also the expected number of cues: 1 plays one, and 0, the state the first entry
    // leaves behind, plays none.
    for (uint32_t restart : {1u, 0u}) {
      WriteU32(kMenuMusicRestart, restart);
      ClearCalls();
      Call(*enter);
      const auto music = Calls("PlayMusicCue");
      ASSERT_EQ(music.size(), restart);
      if (restart != 0) {
        EXPECT_EQ((std::pair{music[0].u(3), music[0].u(4)}), (std::pair{0u, 23u}));
      }
      EXPECT_EQ(ReadU32(kMenuMusicRestart), 0u);
    }
  }
}

// The search stays in the pointed row first, going left from the pointer and then taking the row's
// first playable cell. Only a row with none passes it to the row above.
TEST_F(StageListTest, TheHighlightSnapsToTheNearestPlayableCell) {
  Open({1, 8});  // cells 0, 1, 7 and 8 playable
  EXPECT_EQ(CellUnder(60, 80), 0);
  EXPECT_EQ(CellUnder(270, 80), 1);     // left along row 0
  EXPECT_EQ(CellUnder(340, 140), 8);    // row 1, column 4 -> 3
  EXPECT_EQ(CellUnder(140, 140), 7);    // none to the left: the first from the left
  EXPECT_EQ(CellUnder(200, 260), 7);    // rows 3 and 2 have nothing: row 1
  EXPECT_EQ(CellUnder(234.9f, 140), 7); // the boundary (200 + 270) / 2
  EXPECT_EQ(CellUnder(235, 140), 8);
}

TEST_F(StageListTest, TheStickMovesThePointerAtTheMenusOwnSpeed) {
  // The same tilt through the menu's stick routine alone, then through the
  // stage list's frame.
  Pad(0).axes[0] = 30;
  Pad(0).axes[1] = 0;
  Cursor(200, 100);
  Call(slots::MenuStickInput, {0});
  const float moved = ReadF32(kFrontEndCursorX) - 200;
  // Without this check a stick that moves nothing would pass the comparison below as 0 equal to 0.
  ASSERT_GT(moved, 0.0f);
  Cursor(200, 100);
  Call(slots::StageListUpdate);
  // Both runs start from 200, so the same step gives exactly the same float and no tolerance is
  // needed.
  EXPECT_EQ(ReadF32(kFrontEndCursorX) - 200, moved);
}

TEST_F(StageListTest, SelectBeatsBackAndChoosesTheRowOfTheCell) {
  Cursor(60, 80);
  Pad(0).pressed = kSelectButtons | kBackButton;
  Call(slots::StageListUpdate);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 1u);
  EXPECT_EQ(ReadU32(kMenuBackChosen), 0u);
  EXPECT_EQ(ReadU32(kRequestedScreen), 9u);
  EXPECT_EQ(ReadU32(kSelectedStageRow), 0u);
  EXPECT_EQ(ReadU32(kSelectedStage), 40u);
  EXPECT_EQ(ReadF32(kMenuHighlightY), 246.0f);  // difficulty 2 is the highest offered
  EXPECT_EQ(ReadF32(kMenuHighlightX), 100.0f);
}

TEST_F(StageListTest, BackFallsToTheMainMenuOrTheModifierSetup) {
  Pad(0).pressed = kBackButton;
  Call(slots::StageListUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  EXPECT_EQ(Count("LayoutMenuItems"), 1u);
  Call(slots::StageListEnter);
  WriteU32(kBackSteps, 0);
  // With the switch set, back falls to screen 22 instead of the main menu's 7.
  WriteU32(kModifierSwitch, 1);
  Pad(0).pressed = kBackButton;
  Call(slots::StageListUpdate);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 22u);
  EXPECT_EQ(Calls("PlaySoundEffect").back().u(8), 11017u);
}

TEST_F(StageListTest, TheBackRegionTakesSelectAndCellsWithoutARowDoNothing) {
  Cursor(301, 291);
  Pad(0).pressed = kSelectButtons;
  Call(slots::StageListUpdate);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kStageGridCell)), -1);
  EXPECT_EQ(ReadU32(kMenuBackChosen), 1u);
  EXPECT_EQ(Calls("PlaySoundEffect").back().u(8), 11004u);
  Call(slots::StageListEnter);
  ClearCalls();
  // The only row now names cell 1, so select on cell 0 finds no stage: it confirms nothing and
  // plays no sound.
  StageRows({{40, 1}});  // cell 0 is offered by the progress but no row carries it
  Cursor(60, 80);
  Pad(0).pressed = kSelectButtons;
  Call(slots::StageListUpdate);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 0u);
  EXPECT_EQ(Count("PlaySoundEffect"), 0u);
}

// The draw lights the cell the update picked, not the main menu's row that
// the hovered word still holds.
TEST_F(StageListTest, TheDrawLightsTheCellTheUpdatePicked) {
  Open({1, 8});
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird}) Double(*s);
  // The three brightnesses become 0.25, 0.5 and 0.75, all exact in binary, so the lit cell's quad
  // can be picked out below by comparing with 0.5.
  for (uint32_t i = 0; i < 3; ++i) WriteF32(fe::kGridBrightness + 4 * i, 0.25f * static_cast<float>(i + 1));
  // The hovered word says 0 while the picked cells are 7 and 1, so a draw that followed it would
  // light column 0 and fail.
  WriteU32(fe::kHoveredItem, 0);
  for (const auto& [x, y, cell] : {std::tuple{220.0f, 140.0f, 7}, {270.0f, 80.0f, 1}}) {
    Cursor(x, y);
    Call(slots::StageListUpdate);
    ASSERT_EQ(ReadU32(kStageGridCell), static_cast<uint32_t>(cell));
    ClearCalls();
    Call(slots::StageListDraw);
    std::vector<double> lit;
    for (const auto& q : Calls("DrawImageQuad"))
      if (q.f[0] == 0.5) lit.push_back(q.f[4]);
    ASSERT_EQ(lit.size(), 1u) << cell;
    // Only the column is compared: cell 7 gives 7 % 5 = 2 and cell 1 gives 1.
    EXPECT_EQ(lit[0], static_cast<double>(ReadU32(kMenuGridColumnX + 4 * (cell % 5)))) << cell;
  }
}

TEST_F(StageListTest, ModelSwitchesAndGridEntry) {
  // The value 7 is neither on nor off, so the 1s and the 0 read below must have been written by
  // the update.
  SetNodeStates(7);
  Call(slots::StageListUpdate);
  EXPECT_EQ(NodeState(0), 1u);
  EXPECT_EQ(NodeState(19), 1u);
  EXPECT_EQ(NodeState(5), 0u);
  // Cell 7 is row 1, column 2, whose place is (200, 140).
  Call(slots::MenuGridEntry, {7});
  EXPECT_EQ(ReadF32(kMenuHighlightX), 200.0f);
  EXPECT_EQ(ReadF32(kMenuHighlightY), 140.0f);
}

TEST_F(StageListTest, CommitKeepsOrClearsTheUnlockRows) {
  struct Case {
    int32_t mode, row, notice;
    int32_t notice_after, replay_after;
  };
  // With the notice on row 4 in mode 0, committing row 4 keeps it and makes 4 the replay row, row
  // 5 changes neither word, and row 6 clears both to -1. Mode 2 clears both even on row 4.
  const Case cases[] = {{0, 4, 4, 4, 4}, {0, 5, 4, 4, -5}, {0, 6, 4, -1, -1}, {2, 4, 4, -1, -1}};
  for (const Case& c : cases) {
    WriteU32(kFrontEndMode, static_cast<uint32_t>(c.mode));
    WriteU32(kSelectedStageRow, static_cast<uint32_t>(c.row));
    WriteU32(kUnlockNoticeRow, static_cast<uint32_t>(c.notice));
    // The replay word starts each case at -5, which is neither a row nor the cleared value -1, so
    // a commit that leaves it alone can be told from one that clears it.
    WriteU32(kReplayStageRow, static_cast<uint32_t>(-5));
    Call(slots::FrontEndScreen12Enter);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kUnlockNoticeRow)), c.notice_after) << c.row << " " << c.mode;
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kReplayStageRow)), c.replay_after) << c.row << " " << c.mode;
  }
}

}  // namespace
