// The title road under the game's dispatcher: the first run's chain with its
// time-outs and skips, and later runs that go straight to the main menu.
#include <utility>

#include "character_models/character_models.h"
#include "front_end_lobby/front_end_lobby.h"
#include "game_audio/game_audio.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_lobby/model_display.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "game_state.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;
using Runs = std::vector<std::pair<int32_t, int>>;

class TitleRoadTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    UseGameDispatcher();
    WriteU32(kFrameStep, 1);
    // The title screens' enters start their count afresh.
    for (auto* slot : tb::test::SlotList{&slots::FrontEndScreen01Enter, &slots::FrontEndScreen03Enter, &slots::FrontEndScreen05Enter})
      Double(*slot, [this](PPCContext&, uint8_t*) { WriteU32(kScreenTicks, 0); });
    for (auto* slot : tb::test::SlotList{&slots::FrontEndScreen01Draw, &slots::FrontEndScreen02Draw, &slots::FrontEndScreen05Draw,
                       &slots::ModelDisplayEnter, &slots::ModelDisplayDraw, &slots::ModelDisplayLeave,
                       &slots::ModelRecordClearHeader, &slots::PlayMusicCue, &slots::MainMenuEnter,
                       &slots::MainMenuUpdate, &slots::MainMenuDraw, &slots::FrontEndScreen25Enter,
                       &slots::FrontEndScreen25Update, &slots::FrontEndScreen25Draw})
      Double(*slot);
    // The opening model fades out on its 230th drawn frame.
    Double(slots::FrontEndScreen03Draw, [this](PPCContext&, uint8_t*) {
      if (++opening_draws_ == 230) WriteU8(kModelDisplaySettings, 2);
    });
    // The model display hands over to screen 5 at once.
    Double(slots::ModelDisplayUpdate, [this](PPCContext&, uint8_t*) {
      WriteU32(kBackSteps, 1);
      WriteU32(kBackFallbackScreen, 0);
      WriteU32(kJumpScreen, 5);
    });
  }
  // The screens the frames ended on, transit and screen 0 left out, as runs.
  Runs ScreenRuns() const {
    Runs runs;
    for (int32_t s : Seen()) {
      if (s == 0 || s == 24) continue;
      if (!runs.empty() && runs.back().first == s) ++runs.back().second;
      else runs.push_back({s, 1});
    }
    return runs;
  }
  void PressOn(int32_t screen, int after = 0) {
    ASSERT_TRUE(RunUntil(screen)) << screen;
    for (int i = 0; i < after; ++i) GameFrame();
    Pad(0).pressed = 0x8000;
  }
  // A button in the frame the screen is entered, then on to the main menu:
  // the second title waits out its time.
  void SkipOn(int32_t screen) {
    for (int i = 0; i < 2000 && static_cast<int32_t>(ReadU32(kRequestedScreen)) != screen; ++i) GameFrame();
    Pad(0).pressed = 0x8000;
    GameFrame();
    ASSERT_TRUE(RunUntil(5));
    EXPECT_EQ(ReadU32(kFirstScreensWord), 1u);
    ASSERT_TRUE(RunUntil(7));
    const Runs runs = ScreenRuns();
    EXPECT_EQ(runs[runs.size() - 2], (std::pair<int32_t, int>{5, 181}));
  }
  int opening_draws_ = 0;
};

TEST_F(TitleRoadTest, TheFirstRunWalksTheChainAndEndsAtThePresentation) {
  WriteU32(fe::kPresentationAfterMission, 1);  // left by a mission's presentation: the titles' one follows no mission
  ASSERT_TRUE(RunUntil(25));
  EXPECT_EQ(ScreenRuns(), (Runs{{1, 241}, {2, 1}, {3, 231}, {4, 1}, {5, 181}, {25, 1}}));
  EXPECT_EQ(ReadU32(fe::kPresentationIndex), 1u);
  EXPECT_EQ(ReadU32(fe::kPresentationAfterMission), 0u);
  EXPECT_EQ(ReadU32(kFirstScreensWord), 0u);
  EXPECT_EQ(ReadU32(kTitleScreensWord), 0u);  // screen 5 was left
  EXPECT_EQ(History(), (std::vector<uint32_t>{25}));
}

TEST_F(TitleRoadTest, ASkipOnTheLogoLeadsToTheMainMenu) { SkipOn(2); }
TEST_F(TitleRoadTest, ASkipOnTheOpeningLeadsToTheMainMenu) { SkipOn(3); }

TEST_F(TitleRoadTest, AButtonOnTheSecondTitleWaitsForNinetySteps) {
  PressOn(5, 10);
  ASSERT_TRUE(RunUntil(7));
  EXPECT_EQ(ScreenRuns().back().first, 7);
  EXPECT_EQ(ScreenRuns()[ScreenRuns().size() - 2], (std::pair<int32_t, int>{5, 91}));
}

TEST_F(TitleRoadTest, LaterRunsOpenTheMainMenuOnAnyButton) {
  WriteU32(kTitleScreensWord, 0);
  WriteU32(kMenuListX, 100);
  WriteU32(kMenuListY, 80);
  for (auto* update : tb::test::SlotList{&slots::FrontEndScreen01Update, &slots::FrontEndScreen02Update, &slots::FrontEndScreen03Update,
                       &slots::FrontEndScreen05Update}) {
    SCOPED_TRACE(update->name());
    WriteU32(kScreenTicks, 0);
    WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
    WriteF32(kMenuHighlightX, -1);
    Pad(0).pressed = 0x0010;  // one of the sixteen low buttons
    Call(*update);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), 7);
    EXPECT_EQ(ReadU32(kBackSteps), 1u);
    EXPECT_EQ(ReadU32(kBackFallbackScreen), 0u);
    EXPECT_EQ(ReadF32(kMenuHighlightX), 76);  // the first item, as the menu lays it out
    EXPECT_EQ(ReadF32(kMenuHighlightY), 86);
  }
  // No button: the title stays.
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  Pad(0).pressed = 0;
  Call(slots::FrontEndScreen01Update);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), -1);
}

TEST_F(TitleRoadTest, TimeOutsCountFrameStepsNotFrames) {
  WriteU32(kFrameStep, 3);
  ASSERT_TRUE(RunUntil(2));
  EXPECT_EQ(ScreenRuns().front(), (std::pair<int32_t, int>{1, 81}));  // 81 x 3 > 240
}

}  // namespace
