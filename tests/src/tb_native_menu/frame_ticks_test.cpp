// The menu module's once-a-frame steps: the backdrop switch and its box,
// the screen ratio with the boot cover, and the controller check.
#include <algorithm>
#include <fstream>
#include <optional>

#include "consolelib/pads.h"
#include "game_menus/menu_hooks.h"
#include "render_immediate/render_immediate.h"
#include "rex/cvar.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/scratch_folder.h"
#include "tb_hooks/host_tick.h"
#include "tb_native_menu/backdrop_switch.h"
#include "tb_native_menu/controller_presence.h"
#include "tb_native_menu/menu_settings.h"
#include "tb_native_menu/screen_ratio.h"

namespace {

using namespace tb;
using namespace tb::menu;
using tb::test::SettingOverride;

// These tests run the menu module's per-frame steps against guest memory words and settings,
// without a real window or pad. Each fixture resets its step, supplies fake inputs (stage and
// screen words, a window size, a pad count), calls the tick or hook, and reads the outcome from
// settings, recorded draw calls or log lines. The steps count their calls and keep state between
// them, so the number and order of ticks in a test are part of what it checks. Stage 90 stands for
// the front end throughout.
constexpr uint32_t kStage = 0x82423E00;
constexpr uint32_t kScreen = 0x8272B35C;
constexpr uint32_t kSlots = 0x83088228;
constexpr uint32_t kSlot = 0x40200000;

// A setting that does not exist reads as an empty text, so a comparison with a real value fails
// instead of throwing.
std::string text(const char* name) { return rex::cvar::GetFlagByName(name).value_or(""); }

// Counts lines, not occurrences: a line holding the fragment twice counts once.
size_t count_lines(const test::LogCapture& log, const std::string& fragment) {
  const auto lines = log.lines();
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != l.npos; }));
}

// Checks only that the steps are registered with the frame tick; the fixtures below call the steps
// directly.
TEST(MenuFrameTicks, RunFromTheHooksFrameTick) {
  EXPECT_TRUE(hooks::TickSteps().frame_ticks);
  EXPECT_TRUE(hooks::TickSteps().lobby);
}

class BackdropSwitchTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ResetBackdropSwitchForTesting();
    // The double records the box calls in place of the game's draw routine. It is fetched anew for
    // each test, after the bench is set up.
    boxes_ = &Double(slots::DrawBox);
  }
  void TearDown() override {
    ResetBackdropSwitchForTesting();
    GuestBench::TearDown();
  }
  void At(int32_t stage, int32_t screen) {
    WriteU32(kStage, static_cast<uint32_t>(stage));
    WriteU32(kScreen, static_cast<uint32_t>(screen));
  }
  test::CallRecorder* boxes_ = nullptr;
  // As members these are in force before SetUp runs and until after TearDown.
  SettingOverride active_{"tb_backdrop_active", "true"}, ready_{"tb_backdrop_ready", "false"};
};

TEST_F(BackdropSwitchTest, BackdropScreensOfTheFrontEnd) {
  const std::pair<int32_t, bool> screens[] = {{6, false}, {7, true},  {11, true},  {12, false}, {13, true},
                                              {23, true}, {24, false}, {25, false}, {26, true},  {45, true}};
  for (const auto& [screen, shown] : screens) {
    At(90, screen);
    EXPECT_EQ(FrontEndScreenCheck(base()), shown) << screen;
  }
  // Screen 26 has a backdrop at stage 90, so here the stage alone turns the answer to false.
  At(20, 26);
  EXPECT_FALSE(FrontEndScreenCheck(base()));
}

// The hook is called twice with only the ready setting changed, which shows that the colour is
// chosen at each draw and not kept from the first.
TEST_F(BackdropSwitchTest, BoxUnderTheMenuTakesThePicturesColourOnceReady) {
  At(90, 7);
  ctx().r1.u64 = 0x7FF3F000;
  ctx().r31.u64 = 1234;
  Call(slots::tb_frontend_backdrop);
  ASSERT_EQ(boxes_->count(), 1u);
  EXPECT_EQ(boxes_->last().r[0], 0x2B2117FFu);
  EXPECT_EQ(boxes_->last().f[0], -400.0);
  EXPECT_EQ(boxes_->last().f[1], -200.0);
  EXPECT_EQ(boxes_->last().f[2], 840.0);
  EXPECT_EQ(boxes_->last().f[3], 530.0);
  EXPECT_EQ(boxes_->last().r[5], 0u);  // r8, r9: no view or world
  EXPECT_EQ(boxes_->last().r[6], 0u);
  EXPECT_EQ(ctx().r31.u64, 1234u);  // the game's registers come back
  SettingOverride ready("tb_backdrop_ready", "true");
  Call(slots::tb_frontend_backdrop);
  EXPECT_EQ(boxes_->last().r[0], 0x100010FFu);
}

// The hook runs twice so that a line logged on every frame would be counted as two.
TEST_F(BackdropSwitchTest, ScreenTwelveDrawsNoBoxTurnsThePictureOffAndLogsOnce) {
  test::LogCapture log;
  SetBackdropActive(true);
  At(90, 12);
  Call(slots::tb_frontend_backdrop);
  Call(slots::tb_frontend_backdrop);
  EXPECT_EQ(boxes_->count(), 0u);
  EXPECT_EQ(text("tb_backdrop_active"), "false");
  EXPECT_EQ(count_lines(log, "TBBACKDROP off: menu 12 stage 90"), 1u);
  // The frame tick turns it on again on a backdrop screen.
  SetBackdropActive(true);
  EXPECT_EQ(text("tb_backdrop_active"), "true");
}

class ScreenRatioTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ResetScreenRatioForTesting();
    // The source reads the fixture's member, so a test resizes the window by assigning size_. The
    // reset in TearDown drops the source before the fixture goes away.
    SetClientSizeSourceForTesting([this] { return size_; });
    WriteU32(kSlots, kSlot);
    // A nonzero byte here marks the slot as present; with 0 the tick leaves the options word
    // alone.
    WriteU8(kSlot + 1358, 1);
    // The ratio goes into bits 0x1000 and 0x2000 of this word. The bits set here belong to other
    // options and must survive each change.
    WriteU32(kSlot + 664, 0x00040001);
    WriteU32(kStage, 20);
  }
  void TearDown() override {
    ResetScreenRatioForTesting();
    GuestBench::TearDown();
  }
  uint32_t options() { return rex::Load32(base(), kSlot + 664); }
  std::optional<ClientSize> size_ = ClientSize{1920, 1080};
  // No ratio writes 7, so a 7 read back later means that the aspect settings were never touched.
  SettingOverride ratio_{"tb_screen_ratio", "auto"}, cover_{"tb_boot_cover", "true"},
      ax_{"present_aspect_x", "7"}, ay_{"present_aspect_y", "7"};
};

// 16:9 is written as 0 and 0 with bit 0x1000, 21:9 with bit 0x2000, and 4:3 with neither. In auto
// the nearest shape wins: 1550x1000 is 1.55 and already counts as 16:9, 2200x1000 is 2.2 and
// counts as 21:9. A setting that is not a known ratio, such as 5:4, gives what auto gives for that
// window.
TEST_F(ScreenRatioTest, WindowShapeChoosesTheRatioAndTheFrontEndStaysAt169) {
  struct Case {
    int w, h;
    int32_t stage;
    const char* setting;
    const char* x;
    const char* y;
    uint32_t bits;
  };
  const Case cases[] = {
      {1280, 960, 20, "auto", "4", "3", 0x0000},   {1920, 1080, 20, "auto", "0", "0", 0x1000},
      {2560, 1080, 20, "auto", "21", "9", 0x2000}, {2560, 1080, 90, "auto", "0", "0", 0x1000},
      {1550, 1000, 20, "auto", "0", "0", 0x1000},  {2200, 1000, 20, "auto", "21", "9", 0x2000},
      {1280, 960, 20, "21:9", "21", "9", 0x2000},  {1280, 960, 90, "21:9", "0", "0", 0x1000},
      {2560, 1080, 20, "4:3", "4", "3", 0x0000},   {1280, 960, 20, "5:4", "4", "3", 0x0000},
      // The front end keeps its 16:9 layout whole in a 4:3 or portrait
      // window and when 4:3 is asked for.
      {640, 480, 90, "auto", "0", "0", 0x1000},    {720, 1280, 90, "auto", "0", "0", 0x1000},
      {720, 1280, 20, "auto", "4", "3", 0x0000},   {2560, 1080, 90, "4:3", "0", "0", 0x1000},
  };
  for (const Case& c : cases) {
    // The reset makes the next tick check at once instead of waiting out the poll interval. It
    // also drops the size source, which therefore has to be set again.
    ResetScreenRatioForTesting();
    SetClientSizeSourceForTesting([this] { return size_; });
    size_ = ClientSize{c.w, c.h};
    WriteU32(kStage, static_cast<uint32_t>(c.stage));
    SettingOverride ratio("tb_screen_ratio", c.setting);
    ScreenRatioTick(base());
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.setting + " stage " +
                           std::to_string(c.stage);
    EXPECT_EQ(text("present_aspect_x"), c.x) << at;
    EXPECT_EQ(text("present_aspect_y"), c.y) << at;
    // The options word is not rewritten between cases, so each case must also clear the bit left
    // by the one before: 0x1000 has to go when 0x2000 is set.
    EXPECT_EQ(options(), 0x00040001u | c.bits) << at;
  }
}

// A changed setting text forces a check on the next tick, and that check reads the window size
// too. A resize alone waits: after the check that found 21:9, 29 ticks keep the old ratio and the
// 30th sees 1920x1080.
TEST_F(ScreenRatioTest, ChangesAreSeenAtOnceAndResizesWithinThirtyPolls) {
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "0");
  rex::cvar::SetFlagByName("tb_screen_ratio", "4:3");
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "4");
  rex::cvar::SetFlagByName("tb_screen_ratio", "auto");
  size_ = ClientSize{2560, 1080};
  ScreenRatioTick(base());  // the text changed back: checked now
  EXPECT_EQ(text("present_aspect_x"), "21");
  size_ = ClientSize{1920, 1080};
  for (int i = 0; i < 29; ++i) ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "21");
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "0");
}

// Crossing between stage 90 and another stage forces a check, in both directions.
TEST_F(ScreenRatioTest, AStagesStartAndTheReturnToTheFrontEndAreSeenAtOnce) {
  size_ = ClientSize{640, 480};
  WriteU32(kStage, 90);
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "0");
  WriteU32(kStage, 20);
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "4");
  EXPECT_EQ(options(), 0x00040001u);
  ScreenRatioTick(base());
  WriteU32(kStage, 90);
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "0");
  EXPECT_EQ(options(), 0x00041001u);
  // Staying on either side waits for the next check as before.
  size_ = ClientSize{2560, 1080};
  WriteU32(kStage, 20);
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "21");
  // The stage stays at 20 here, so the resize alone does not bring the check forward.
  size_ = ClientSize{640, 480};
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "21");
}

// The in-game menu is drawn on the 16:9 plane as the front end is: while
// the first view's player has it up (any step of its opening or closing) a
// 4:3 or portrait window shows the stage at 16:9 between bars, seen at
// once; a wider ratio stays, and another view's menu changes nothing.
TEST_F(ScreenRatioTest, TheInGameMenuKeepsTheStageAt169AtLeastWhileItIsUp) {
  constexpr uint32_t kPlayer = 0x40300000;
  // A reference into the guest record: assigning its fields below changes what the next tick
  // reads.
  auto& player = test::PlayerRecordBuilder(base(), kPlayer).Slot(0).record();
  struct Case {
    int w, h;
    int32_t menu_state;
    uint16_t view_left;
    const char* x;
    uint32_t bits;
  };
  // State 0 is a closed menu, and 1, 5 and 12 are different steps of an open one. A view_left of
  // 320 puts the player in a view other than the first.
  const Case cases[] = {
      {640, 480, 0, 0, "4", 0x0000},    {640, 480, 1, 0, "0", 0x1000},   {640, 480, 5, 0, "0", 0x1000},
      {640, 480, 12, 0, "0", 0x1000},   {640, 800, 5, 0, "0", 0x1000},   {640, 800, 0, 0, "4", 0x0000},
      {2560, 1080, 5, 0, "21", 0x2000}, {640, 480, 5, 320, "4", 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " menu " << c.menu_state << " view " << c.view_left);
    ResetScreenRatioForTesting();
    SetClientSizeSourceForTesting([this] { return size_; });
    size_ = ClientSize{c.w, c.h};
    // The first tick settles the ratio with the menu closed, so the second can only pass by
    // noticing the change of menu state and not through the first check after a reset.
    player.menu_state = 0;
    player.view_left = c.view_left;
    ScreenRatioTick(base());
    player.menu_state = c.menu_state;
    ScreenRatioTick(base());  // the next poll, within the thirty
    EXPECT_EQ(text("present_aspect_x"), c.x);
    EXPECT_EQ(options(), 0x00040001u | c.bits);
  }
  // The window is still 640x480 from the last case, so moving the player to the first view with
  // the menu open turns 4:3 into 16:9.
  player.view_left = 0;
  player.menu_state = 5;
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "0");
  player.menu_state = 0;
  ScreenRatioTick(base());
  EXPECT_EQ(text("present_aspect_x"), "4") << "closed: the window's ratio again at once";
}

// The ratio is set at poll 1 and the cover stays for 45 polls more, so poll 45 still shows it and
// poll 46 lifts it.
TEST_F(ScreenRatioTest, CoverLiftsFortyFivePollsAfterTheFirstRatio) {
  test::LogCapture log;
  for (int i = 0; i < 45; ++i) ScreenRatioTick(base());
  EXPECT_EQ(text("tb_boot_cover"), "true");
  ScreenRatioTick(base());
  EXPECT_EQ(text("tb_boot_cover"), "false");
  EXPECT_EQ(count_lines(log, "TBBOOTCOVER first poll"), 1u);
  EXPECT_TRUE(log.Contains("TBBOOTCOVER first ratio at poll 1"));
  EXPECT_TRUE(log.Contains("TBBOOTCOVER lifted at poll 46 (ratio set at 1)"));
}

// Without a slot no ratio is ever set, and the cover would wait for good but for the limit of 420
// polls. The log gives -1 as the poll of the ratio, and both the options word and the aspect
// settings keep their starting values.
TEST_F(ScreenRatioTest, WithoutAPlayerSlotTheCoverLiftsAtPoll421) {
  WriteU8(kSlot + 1358, 0);
  test::LogCapture log;
  for (int i = 0; i < 420; ++i) ScreenRatioTick(base());
  EXPECT_EQ(text("tb_boot_cover"), "true");
  ScreenRatioTick(base());
  EXPECT_EQ(text("tb_boot_cover"), "false");
  EXPECT_EQ(options(), 0x00040001u);
  EXPECT_EQ(text("present_aspect_x"), "7");
  EXPECT_TRUE(log.Contains("TBBOOTCOVER lifted at poll 421 (ratio set at -1)"));
}

class ControllerPresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetControllerPresenceForTesting();
    SetPadCountSourceForTesting([this] { return pads_; });
  }
  void TearDown() override { ResetControllerPresenceForTesting(); }
  // A number is the count of connected pads; an empty optional means that pads cannot be counted
  // at all, which is not the same as 0.
  std::optional<int> pads_ = 0;
  test::ScratchFolder folder_;
  // Declared after folder_ because it is built from it. It moves the program path into the scratch
  // folder, where the fake pad file is looked for.
  test::ProgramPathOverride program_{folder_ / "Tamberlyn Q88"};
  SettingOverride hidden_{"tb_hide_button_icons", "false"};
};

// The first tick checks, and the next check comes 60 calls later. The loops make calls 2 to 6 and
// 7 to 60, so the pad added after call 6 goes unseen until call 61.
TEST_F(ControllerPresenceTest, NoPadHidesTheIconsAtOnceAndAPadShowsThemWithinSixtyFrames) {
  test::LogCapture log;
  ControllerTick();
  EXPECT_EQ(text("tb_hide_button_icons"), "true");
  for (int i = 0; i < 5; ++i) ControllerTick();
  EXPECT_EQ(count_lines(log, "TBCONTROLLER none: button icons hidden"), 1u);
  pads_ = 1;
  for (int i = 0; i < 54; ++i) ControllerTick();
  EXPECT_EQ(text("tb_hide_button_icons"), "true");
  ControllerTick();  // the 60th call after the first
  EXPECT_EQ(text("tb_hide_button_icons"), "false");
  EXPECT_TRUE(log.Contains("TBCONTROLLER connected: button icons shown"));
}

// The file's presence is enough, as it is empty, and it outweighs a pad count of 0. The inner
// braces close the stream before the tick looks for the file.
TEST_F(ControllerPresenceTest, FakePadFileKeepsTheIcons) {
  { std::ofstream(folder_ / "fakepad.txt") << ""; }
  ControllerTick();
  EXPECT_EQ(text("tb_hide_button_icons"), "false");
}

// The real count: the pad source in force, a pad of any of the four users.
TEST(ConnectedPadCountTest, APadOfAnyUserOfThePadSourceCounts) {
  ResetControllerPresenceForTesting();
  // The test keeps its own share of the source so that it can plug in a pad after handing the
  // source over.
  auto source = std::make_shared<pads::ScriptedPadSource>();
  pads::SetPadSource(source);
  EXPECT_EQ(ConnectedPadCount(), std::optional<int>(0));
  // User 3 is the last of the four, so a count that stopped early would miss it. A default state,
  // with nothing pressed, still counts as connected.
  source->Set(3, pads::PadState{});
  EXPECT_EQ(ConnectedPadCount(), std::optional<int>(1));
  // The pad source outlives the test, so the scripted one is taken out again for the tests that
  // follow.
  pads::SetPadSource(nullptr);
}

TEST_F(ControllerPresenceTest, WithoutPadSupportTheIconsStay) {
  pads_ = std::nullopt;
  // 121 calls reach the checks at calls 1, 61 and 121, so the icons must stay on repeated checks
  // and not just on the first.
  for (int i = 0; i < 121; ++i) ControllerTick();
  EXPECT_EQ(text("tb_hide_button_icons"), "false");
}

}  // namespace
