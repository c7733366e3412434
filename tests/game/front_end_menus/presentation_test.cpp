#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_words.h"
#include "support/start_up_bench.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kIndex = kShowcaseWords, kAfterMission = kShowcaseWords + 24;

class PresentationTest : public StartUpBench {
 protected:
  void SetUp() override {
    StartUpBench::SetUp();
    WriteU32(kFrameStep, 1);
    Presentation({{5}, {6}, {7, 1}, {8}, {-1}});
  }
  // One update at the end of an entry's wait.
  void Advance() {
    WriteU32(kScreenTicks, 180);
    Call(slots::FrontEndScreen25Update);
  }
  int32_t Index() const { return static_cast<int32_t>(ReadU32(kIndex)); }
  int32_t Jump() const { return static_cast<int32_t>(ReadU32(kJumpScreen)); }
};

// Each jump goes one step back with no screen to fall back on.
TEST_F(PresentationTest, AfterTheTitleReservedEntriesNeverShowAndTheEndIsTheMainMenu) {
  WriteU32(kIndex, 1);
  WriteU32(kBackFallbackScreen, 12);
  Advance();
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(Jump(), 25);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 0u);
  WriteU32(kBackSteps, 3);
  WriteU32(kBackFallbackScreen, 12);
  Advance();
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Jump(), 7);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 0u);
  EXPECT_EQ(Calls("LayoutMenuItems").back().u(3), 0u);
}

TEST_F(PresentationTest, EntryLastsOneEightyOneFrameSteps) {
  WriteU32(kIndex, 1);
  WriteU32(kScreenTicks, 89);
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(Count("SetModelDrawFlag"), 0u);
  Call(slots::FrontEndScreen25Update);  // 91
  EXPECT_EQ(Calls("SetModelDrawFlag").back().u(3), 0u);
  WriteU32(kScreenTicks, 179);
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(Jump(), -1);
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(Count("ViewportSetWord36"), 4u);  // the scene's viewport, every frame
  EXPECT_EQ(Calls("ViewportSetWord36").back().u(3), 1u);
  EXPECT_EQ(Calls("ViewportSetExtent").back().u(3), 440u);
  EXPECT_EQ(Calls("ViewportSetExtent").back().u(4), 330u);
}

TEST_F(PresentationTest, AfterStageFiftyFourAButtonSkipsAndTheEndOpensTheStageGrid) {
  WriteU32(kAfterMission, 1);
  WriteU32(kIndex, 0);
  WriteU32(kScreenTicks, 10);
  Pad(0).pressed = 0x8000;
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(ReadU32(kScreenTicks), 180u);
  EXPECT_EQ(Jump(), -1);  // the next frame skips
  Pad(0).pressed = 0;
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(Jump(), 25);
  Advance();
  EXPECT_EQ(Index(), 2);  // the reserved entry shows in this run
  Advance();
  Advance();
  EXPECT_EQ(Jump(), 8);
  EXPECT_EQ(Calls("MenuGridEntry").back().u(3), 17u);
  EXPECT_EQ(ReadU32(kAfterMission), 0u);
  EXPECT_EQ(Index(), 0);
}

TEST_F(PresentationTest, ButtonAfterTheTitleEndsTheRunAndFromOptionsReturnsThere) {
  WriteU32(kIndex, 1);
  Pad(0).pressed = 0x100000;  // any button, BACK included
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(Jump(), 7);
  WriteU32(kPresentationFromOptions, 1);
  Call(slots::FrontEndScreen25Update);
  EXPECT_EQ(Jump(), 33);
  EXPECT_EQ(ReadU32(kPresentationFromOptions), 0u);
  Pad(0).pressed = 0;
  WriteU32(kPresentationFromOptions, 1);
  WriteU32(kIndex, 3);
  Advance();
  EXPECT_EQ(Jump(), 33);
  EXPECT_EQ(ReadU32(kPresentationFromOptions), 0u);
}

struct SpecialCase {
  int32_t character;
  uint32_t test_a, test_b;
  std::vector<uint32_t> draws;
  bool shown;
};

TEST_F(PresentationTest, SpecialCharactersFollowTheirProgressTestOrTheRareDraw) {
  const SpecialCase cases[] = {
      {39, 0, 1, {0, 5000}, false},  // no draw for 39 and 40
      {40, 1, 0, {}, true},
      {13, 0, 0, {1, 1}, false},  // 2 x 1 + 1 = 3: the draw fails
      {14, 0, 0, {0, 5000}, true},  // 10000: one in ten thousand
      {13, 1, 0, {1, 1}, true},
      {12, 1, 0, {1, 1}, false},  // the second test decides 12 and 15
      {15, 0, 1, {1, 1}, true},
      {12, 0, 0, {0, 2147480000}, true},  // 4294960000 as an unsigned word
      {9, 0, 0, {}, true},
  };
  for (const SpecialCase& c : cases) {
    Presentation({{5}, {5}, {c.character}, {9}, {-1}});
    progress_a_ = c.test_a;
    progress_b_ = c.test_b;
    draws_ = std::deque<uint32_t>(c.draws.begin(), c.draws.end());
    WriteU32(kIndex, 1);
    Advance();
    EXPECT_EQ(Index(), c.shown ? 2 : 3) << "character " << c.character;
  }
}

// The special characters open with the final stages: 39 with stage 18 finished
// at difficulty 1 or 2, 12 with stage 19 at difficulty 2; stage 17 opens neither.
TEST_F(PresentationTest, SpecialCharactersOpenWithTheFinalStagesOfAnyUser) {
  UseRealProgressTests();
  auto shown = [this](int32_t character) {
    Presentation({{5}, {5}, {character}, {9}, {-1}});
    draws_ = {1, 1, 1, 1};  // the rare draw fails
    WriteU32(kIndex, 1);
    Advance();
    return Index() == 2;
  };
  FinishStage(17, 2);
  FinishStage(18, 0);
  EXPECT_FALSE(shown(39));
  EXPECT_FALSE(shown(12));
  FinishStage(18, 1);
  EXPECT_TRUE(shown(39));
  EXPECT_FALSE(shown(15));
  FinishStage(19, 2);
  EXPECT_TRUE(shown(12));
}

// The mission run's return hands the presentation its first entry; each
// entry is one pass through screen 25, and the end opens the stage grid.
TEST_F(PresentationTest, RunAfterStageFiftyFourThroughTheDispatcher) {
  // The transit into each pass starts the entry's count.
  screens_[25] = {[this] { WriteU32(kScreenTicks, 0); }, Handler(slots::FrontEndScreen25Update), {}, {}};
  screens_[8] = {};
  WriteU32(kSelectedStage, 54);
  WriteU32(kJumpScreen, 12);
  int frames = 0;
  while (CurrentScreen() != 8 && frames < 2000) {
    DispatchFrame();
    ++frames;
  }
  // Entries 0..3 (the reserved one included), 181 frames each, then the end.
  EXPECT_EQ(Visited(), (std::vector<int32_t>{12, 25, 25, 25, 25, 8}));
  EXPECT_EQ(frames, 1 + 4 * 181 + 1);
  EXPECT_EQ(ReadU32(kAfterMission), 0u);
  EXPECT_EQ(Calls("MenuGridEntry").back().u(3), 17u);
}

TEST_F(PresentationTest, TableWithoutAnEndStopsAtItsArea) {
  for (uint32_t i = 0; i < kPresentationEntries; ++i) {
    PresentationAt(base(), i).character = 5;
    PresentationAt(base(), i).after_mission_only = 1;
  }
  WriteU32(kIndex, 1);
  Advance();
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Jump(), 7);
}

}  // namespace
}  // namespace tb::test
