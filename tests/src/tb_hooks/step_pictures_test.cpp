// The steps of a scripted run met on the state lines: the file's lines,
// the order they are met in, and the picture each met step asks for.
#include "tb_hooks/step_pictures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "front_end_lobby/network_front.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/later_screens.h"
#include "game_menus/in_game_menu.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_records/properties.h"
#include "net_session/discovery.h"
#include "players/present_players.h"
#include "players/profile_progress.h"
#include "tb_hooks/watch_pointer.h"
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

// On the network screens the line names the network players and how many
// besides the host said they are ready; on the join list its state and the
// games found; on other screens neither.
TEST_F(FrontEndStateLine, TheNetworkScreensNameTheirPlayersAndTheJoinListItsGames) {
  Stage(90);
  static constexpr uint32_t kManager = 0x40300000, kObjects = 0x40310000, kObjectSize = 0x1000;
  // Players in slots 0, 1 and 3, the first the host.
  Double(slots::FindNetPlayerStateForPlayer, [](PPCContext& c, uint8_t*) {
    const uint32_t slot = c.r3.u32;
    c.r3.u64 = slot == 2 ? 0 : kObjects + slot * kObjectSize;
  });
  Double(slots::LobbyManagerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kManager; });
  WriteU32(kManager + netfront::kLobbyHostObject, kObjects);
  for (const uint32_t slot : {0u, 1u, 2u, 4u})
    WriteU8(NetPlayerProperty(kObjects + slot * kObjectSize, netfront::kStartFlagIndex) + kPropertyValueAt + 8, 1);
  WriteU32(kLanJoinState, 2);
  Discovery(base()).count = 5;
  Set("tb_debug_state_frames", "1");
  const auto line_on = [&](int32_t screen) {
    Screen(screen);
    LogCapture log;
    Tick();
    for (const std::string& l : log.lines())
      if (const auto at = l.find("TBSTATE frame "); at != std::string::npos) return l.substr(at);
    return std::string();
  };
  for (const int32_t screen : {hooks::kNetSetupScreen, hooks::kLobbyScreen, hooks::kPlayerCardScreen})
    EXPECT_TRUE(line_on(screen).ends_with(" players 3 ready 1")) << line_on(screen);
  EXPECT_TRUE(line_on(hooks::kLanJoinListScreen).ends_with(" list 2 games 5")) << line_on(hooks::kLanJoinListScreen);
  for (const int32_t screen : {hooks::kNetSetupScreen - 1, hooks::kPlayerCardScreen + 1}) {
    const std::string line = line_on(screen);
    EXPECT_NE(line, "");
    EXPECT_EQ(line.find(" players "), std::string::npos) << line;
    EXPECT_EQ(line.find(" list "), std::string::npos) << line;
  }
}

// In a stage the logged line is the stage's, after its frame's number.
TEST_F(FrontEndStateLine, AStagesLineFollowsItsFramesNumber) {
  Stage(20);
  Set("tb_debug_state_frames", "1");
  LogCapture log;
  Tick();
  Tick();
  std::vector<std::string> lines;
  for (const std::string& l : log.lines())
    if (const auto at = l.find("TBSTATE frame "); at != std::string::npos) lines.push_back(l.substr(at));
  ASSERT_EQ(lines.size(), 2u);
  const unsigned long first = std::stoul(lines[0].substr(14));
  EXPECT_EQ(lines[0], "TBSTATE frame " + std::to_string(first) + " " + hooks::StateLine(ctx(), base()));
  EXPECT_EQ(lines[1], "TBSTATE frame " + std::to_string(first + 1) + " " + hooks::StateLine(ctx(), base()));
}

// While the player's menu is open the line names its page, row and focus;
// on the settled controls page the key list's row (" capture" while a key
// is awaited); on the controls and options pages the first profile's option
// word, control layout and volumes; and the main page's item.
TEST_F(FrontEndStateLine, TheOpenMenusPageAndWhatItChanges) {
  MakePlayer().menu_state = 5;
  MakeSlot(0x4115A);
  WriteU8(kSlot + kSlotControlLayout, 0x0D);  // layout 5 in the low three bits
  WriteU8(kSlot + hooks::kSlotVolumeB, 176);
  WriteU8(kSlot + hooks::kSlotVolumeA, 128);
  WriteU32(kOptionsPageRow, 3);
  WriteU32(kInGameMenuFocus, 1);
  WriteU32(kInGameMenuRow, 7);
  auto& rows = hooks::WatchRebindRows();
  bool capturing = true;
  rows.selected = [] { return 4; };
  rows.active = [&] { return capturing; };
  hooks::Shared().options_page_settled = true;
  const auto menu = [&](int32_t page) {
    WriteU32(kInGameMenuPage, static_cast<uint32_t>(page));
    const std::string line = hooks::StateLine(ctx(), base());
    const auto at = line.find(" menu page ");
    return at == std::string::npos ? std::string() : line.substr(at);
  };
  const std::string profile = " options 4115a layout 5 volumes 176 128";
  EXPECT_EQ(menu(2), " menu page 2 row 3 focus 1 keys 4 capture" + profile + " menu item 7");
  capturing = false;
  EXPECT_EQ(menu(2), " menu page 2 row 3 focus 1 keys 4" + profile + " menu item 7");
  EXPECT_EQ(menu(3), " menu page 3 row 3 focus 1" + profile + " menu item 7");
  EXPECT_EQ(menu(1), " menu page 1 row 3 focus 1 menu item 7");
  EXPECT_EQ(menu(4), " menu page 4 row 3 focus 1 menu item 7");
  EXPECT_NE(hooks::StateLine(ctx(), base()).find(" pulse 0 menu page 4 "), std::string::npos);
  hooks::Shared().options_page_settled = false;
  EXPECT_EQ(menu(2), " menu page 2 row 3 focus 1" + profile + " menu item 7");
  View<PlayerRecord>(base(), kPlayer).menu_state = 4;
  EXPECT_EQ(menu(2), "");
  rows = {};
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
