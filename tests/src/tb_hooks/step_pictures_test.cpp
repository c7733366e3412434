// The steps of a scripted run met on the state lines: the file's lines,
// the order they are met in, and the picture each met step asks for.
#include "tb_hooks/step_pictures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "front_end_menus/front_end_state.h"
#include "input_hook_bench.h"
#include "support/scratch_folder.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/state_log.h"
#include "tb_native_gpu/frame/frame_capture.h"

namespace {

using namespace tb;
using tb::hooks::ParsePlaySteps;

TEST(PlayStepsTest, StepLinesAreNameColonSpaceExpressionAndTheRestIsReported) {
  const auto parsed = ParsePlaySteps(
      "# a comment: not a step\n"
      "\n"
      "arrived: stage 9 .* menu 0\r\n"
      "menu open: menu [1-9]\n"
      "no colon here\n"
      "tight:menu 0\n"
      ": no name\n"
      "empty: \n"
      "bad: menu (\n"
      "huge: x{99999999999999999999}\n"
      "  turned: yaw (9[0-9])\\.[0-9]");
  ASSERT_EQ(parsed.steps.size(), 3u);
  EXPECT_EQ(parsed.steps[0].name, "arrived");
  EXPECT_EQ(parsed.steps[1].name, "menu open");
  EXPECT_EQ(parsed.steps[2].name, "turned");
  // The carriage return is no part of the expression; the last line needs no line feed.
  EXPECT_TRUE(std::regex_search("stage 9 x menu 0", parsed.steps[0].pattern));
  EXPECT_TRUE(std::regex_search("yaw 93.5", parsed.steps[2].pattern));
  ASSERT_EQ(parsed.faults.size(), 6u);
  EXPECT_NE(parsed.faults[0].find("line 5"), std::string::npos);
  EXPECT_NE(parsed.faults[4].find("step 'bad'"), std::string::npos);
  EXPECT_NE(parsed.faults[5].find("step 'huge'"), std::string::npos);
  EXPECT_NE(parsed.faults[5].find("over 1000"), std::string::npos);
  EXPECT_TRUE(ParsePlaySteps(std::string(65, 'n') + ": x").steps.empty());
  EXPECT_EQ(ParsePlaySteps(std::string(64, 'n') + ": x").steps.size(), 1u);
}

TEST(PlayStepsTest, EachLineMeetsAtMostTheNextStepInItsTurn) {
  hooks::StepWalk walk(ParsePlaySteps("a: menu 0\nb: menu 1\nc: menu 0\n").steps);
  // A line of a later step before its turn meets nothing.
  EXPECT_EQ(walk.Meet("menu 1"), nullptr);
  const auto* a = walk.Meet("menu 0");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "a");
  // The same line again does not meet the step after, though it would match c.
  EXPECT_EQ(walk.Meet("menu 0"), nullptr);
  ASSERT_NE(walk.Meet("menu 1"), nullptr);
  ASSERT_NE(walk.Meet("menu 0"), nullptr);
  EXPECT_EQ(walk.met(), 3u);
  EXPECT_EQ(walk.Meet("menu 0"), nullptr);
}

TEST(PlayStepsTest, PictureNamesKeepNoFolderOrDot) {
  EXPECT_EQ(hooks::StepPictureName("menu open"), "menu_open");
  EXPECT_EQ(hooks::StepPictureName("door-1_a"), "door-1_a");
  EXPECT_EQ(hooks::StepPictureName("azAZ09"), "azAZ09");            // each kept range's ends
  EXPECT_EQ(hooks::StepPictureName("`{@[/:"), "______");           // the characters beside them
  EXPECT_EQ(hooks::StepPictureName("../up/.x"), "___up__x");
  EXPECT_EQ(hooks::StepPictureName("\xC3\xA9"), "__");
}

class StepWalkHook : public test::InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    hooks::ResetStepWalkForTesting();
    native::ClearFrameCaptureRequests();
    steps_ = folder_.path() / "steps.txt";
    std::ofstream(steps_) << "arrived: menu 0\nmenu open: menu 1\n";
    Set("tb_debug_step_file", steps_.string());
  }
  void TearDown() override {
    native::ClearFrameCaptureRequests();
    hooks::ResetStepWalkForTesting();
    InputHookBench::TearDown();
  }
  test::ScratchFolder folder_;
  std::filesystem::path steps_;
};

TEST_F(StepWalkHook, AMetStepIsLoggedAndAsksForThePictureWhenAFolderIsSet) {
  test::LogCapture log;
  hooks::MeetStateLine("stage 9 menu 0", 10);
  EXPECT_TRUE(log.Contains("TBSTEP 2 steps from " + steps_.string()));
  EXPECT_TRUE(log.Contains("TBSTEP 'arrived' met on frame 10"));
  EXPECT_EQ(native::PendingFrameCaptures(), 0u);

  Set("tb_debug_step_pictures", folder_.path().string());
  hooks::MeetStateLine("stage 9 menu 0", 20);  // met already: nothing
  hooks::MeetStateLine("stage 9 menu 1", 30);
  EXPECT_TRUE(log.Contains("TBSTEP 'menu open' met on frame 30, picture " + (folder_.path() / "menu_open.png").string()));
  EXPECT_EQ(native::PendingFrameCaptures(), 1u);
}

TEST_F(StepWalkHook, AnotherFileStartsTheWalkAgainAndAMissingOneIsReported) {
  test::LogCapture log;
  hooks::MeetStateLine("menu 0", 10);
  const auto other = folder_.path() / "other.txt";
  std::ofstream(other) << "again: menu 0\n";
  Set("tb_debug_step_file", other.string());
  hooks::MeetStateLine("menu 0", 20);
  EXPECT_TRUE(log.Contains("TBSTEP 'again' met on frame 20"));
  Set("tb_debug_step_file", (folder_.path() / "none.txt").string());
  hooks::MeetStateLine("menu 0", 30);
  EXPECT_TRUE(log.Contains("cannot be read"));
}

}  // namespace

namespace tb::test {
namespace {

// The front end's line names the screen and the pointer, on the main menu,
// the stage grid and the difficulty what lies under it and on the briefing
// the difficulty chosen, so a step can wait on a choice.
class FrontEndStateLine : public InputHookBench {};

TEST_F(FrontEndStateLine, ThePointerAndTheItemOrCellUnderIt) {
  Stage(90);
  WriteF32(kFrontEndCursorX, 40.4f);
  WriteF32(kFrontEndCursorY, 221.6f);
  WriteU32(fe::kHoveredItem, 5);
  WriteU32(kStageGridCell, 3);
  WriteU32(kSelectedDifficulty, 2);
  WriteU32(kMultiplayerMenuHighlight, 2);
  WriteU8(kHostJoinHighlight, 1);
  WriteU32(kOptionsMenuHighlight, 4);
  WriteU32(kControlsHighlight, 3);
  WriteU32(kOptionsRow, 1);
  // The first profile's option word and volumes (music, then effects).
  MakeSlot(0x4115A);
  WriteU8(kSlot + hooks::kSlotVolumeB, 176);
  WriteU8(kSlot + hooks::kSlotVolumeA, 128);
  struct Case {
    int32_t screen;
    const char* line;
  } cases[] = {
      {7, "stage 90 screen 7 cursor 40 222 item 5"},
      {8, "stage 90 screen 8 cursor 40 222 cell 3"},
      {9, "stage 90 screen 9 cursor 40 222 row 5"},
      {11, "stage 90 screen 11 cursor 40 222 difficulty 2"},
      {27, "stage 90 screen 27 cursor 40 222 item 2"},
      {28, "stage 90 screen 28 cursor 40 222 item 1"},
      {33, "stage 90 screen 33 cursor 40 222 item 4"},
      {34, "stage 90 screen 34 cursor 40 222 item 3 options 4115a"},
      {35, "stage 90 screen 35 cursor 40 222 item 1 volumes 176 128"},
      {36, "stage 90 screen 36 cursor 40 222"},
  };
  for (const auto& c : cases) {
    Screen(c.screen);
    EXPECT_EQ(hooks::FrontEndLine(base()), c.line);
  }
  // The back prompt under the pointer.
  WriteU32(kBackHighlight, 1);
  Screen(33);
  EXPECT_EQ(hooks::FrontEndLine(base()), "stage 90 screen 33 cursor 40 222 item 4 back");
}

// The host's frame tick logs a state line every tb_debug_state_frames
// frames, none when it is 0.
TEST_F(FrontEndStateLine, IsLoggedEveryGivenNumberOfFrames) {
  Stage(90);
  Screen(7);
  for (const auto& [every, lines] : {std::pair{"3", 2u}, std::pair{"0", 0u}}) {
    Set("tb_debug_state_frames", every);
    LogCapture log;
    for (int i = 0; i < 6; ++i) Tick();
    size_t seen = 0;
    for (const std::string& l : log.lines()) seen += l.find("TBSTATE frame ") != std::string::npos;
    EXPECT_EQ(seen, lines) << every;
  }
}

}  // namespace
}  // namespace tb::test
