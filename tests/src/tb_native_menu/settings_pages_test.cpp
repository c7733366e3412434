// The PC settings pages: their rows, the value column, what confirming a
// row writes, the display and LAN rows and the key capture.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "rex/cvar.h"
#include "rex/ui/keybinds.h"
#include "support/app_harness.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/keymap_autoaim.h"
#include "tb_input/scripted_input.h"
#include "tb_native_menu/display_rows.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/settings_pages.h"

namespace {

using namespace tb::menu;
using tb::test::SettingOverride;

// Reads a setting back as text. An unknown name gives "(none)", so a misspelt setting fails a
// comparison instead of throwing.
std::string stored(const char* name) { return rex::cvar::GetFlagByName(name).value_or("(none)"); }

// The reset between tests leaves no host callback behind: a fixture's
// callback would outlive the fixture.
TEST(HostCallbacks, TheResetLeavesNoneBehind) {
  // Each of the five callbacks adds one, so the first round gives 5. After the reset the same
  // calls must find nothing to run and do no harm, and the count stays at 5.
  int calls = 0;
  SetMenuHostCallbacks([&](bool) { ++calls; }, [&] { ++calls; }, [&] { ++calls; });
  SetWindowResizeCallback([&](int32_t, int32_t) { ++calls; });
  SetPresenterReloadCallback([&] { ++calls; });
  SetNativeRendererActive(true);
  const auto call_each = [] {
    CallSetFullscreen(true);
    CallSaveSettings();
    CallSaveAndRestart();
    CallResizeWindow(800, 600);
    CallReloadPresenter();
  };
  call_each();
  EXPECT_EQ(calls, 5);
  ResetHostCallbacksForTesting();
  call_each();
  EXPECT_EQ(calls, 5);
  EXPECT_FALSE(NativeRendererActive());
}

// Gives every settings test a clean set of pages, host callbacks, input flags and key capture.
// What the pages ask of the application lands in the counters and lists below, and the keyboard
// and mouse are played by the scripted input.
class SettingsPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsPagesForTesting();
    ResetPageServicesForTesting();
    ResetDisplayRowsForTesting();
    ResetKeyRebindForTesting();
    tb::hooks::ResetInputFlagsForTesting();
    tb::hooks::ResetKeymapAutoAimForTesting();
    ResetHostCallbacksForTesting();
    // These callbacks hold a pointer to the fixture. They must be set after the reset above, which
    // would drop them, and be dropped in TearDown before the fixture goes.
    SetMenuHostCallbacks([this](bool on) { fullscreen_calls.push_back(on); }, [this] { ++saves; },
                         [this] { ++restarts; });
    SetWindowResizeCallback([this](int32_t w, int32_t h) { resizes.push_back({w, h}); });
    tb::input::SetInputSource(&keys);
  }
  void TearDown() override {
    // The input source points at a member of this fixture, so it is taken away before that member
    // is destroyed.
    tb::input::SetInputSource(nullptr);
    ResetKeyRebindForTesting();
    ResetHostCallbacksForTesting();
    ResetPageServicesForTesting();
    ResetDisplayRowsForTesting();
    ResetSettingsPagesForTesting();
  }
  // Returns a reference into the list it is given, so the caller must keep that list alive as long
  // as the row is used; a row from a temporary list would dangle. A missing label fails the test
  // but still returns a valid, empty row.
  const Row& RowLabelled(const RowList& rows, const std::string& label) {
    for (const Row& r : rows)
      if (r.label == label) return r;
    static Row none;
    ADD_FAILURE() << "no row " << label;
    // The static row outlives the call, so the test can go on after the failure has been noted.
    return none;
  }
  // One wheel step as the window hands it on.
  void Wheel(int notches) { tb::hooks::Shared().wheel_up += notches; }

  tb::input::ScriptedInput keys;
  int saves = 0, restarts = 0;
  std::vector<bool> fullscreen_calls;
  std::vector<std::pair<int32_t, int32_t>> resizes;
};

TEST_F(SettingsPagesTest, EachPageHasItsRowsAndOthersNone) {
  SetNativeRendererActive(false);
  const std::pair<int32_t, size_t> counts[] = {{0, 0}, {1, 9}, {2, 11}, {3, 10}, {4, 6}, {5, 9}, {6, 8}, {8, 8}, {9, 0}, {-1, 0}};
  for (const auto& [page, n] : counts) EXPECT_EQ(BuildPage(page).size(), n) << page;
  // The native renderer is the only one: its rows either way, and no row of
  // a setting this build does not have.
  for (bool native : {false, true}) {
    // The rows are built once for each state of the flag and must come out the same.
    SetNativeRendererActive(native);
    const RowList rows = BuildPage(kDisplayPage);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_STREQ(RowLabelled(rows, "Anti-Aliasing:").setting, "gpu_native_msaa");
    EXPECT_STREQ(rows[7].setting, "gpu_native_fxaa");
    EXPECT_EQ(rows.back().label, "Done");
    for (const auto& old : rex::cvar::ListOldNames()) {
      // Rows without a setting hold a null pointer there, which must be ruled out before it is
      // compared as text.
      const auto named = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
        return row.setting != nullptr && old.old_name == row.setting;
      });
      EXPECT_EQ(named, rows.end()) << old.old_name;
    }
  }
}

// A slider shows its number with two decimals, a toggle ON or OFF, and an information row the
// result of its own function, or nothing when it has none.
TEST_F(SettingsPagesTest, ValueColumnFollowsTheRowKind) {
  Row toggle{RowKind::kToggle, "x", "tb_invert_y"};
  Row slider{RowKind::kSlider, "x", "tb_mouse_sens"};
  SettingOverride sens("tb_mouse_sens", "9.6");
  EXPECT_EQ(RowValueText(slider), "9.60");
  for (const auto& [set, reads] : {std::pair{"true", "ON"}, {"false", "OFF"}}) {
    SettingOverride invert("tb_invert_y", set);
    EXPECT_EQ(RowValueText(toggle), reads) << set;
  }
  // A string setting shows that only the exact text "true" reads ON.
  Row name_toggle{RowKind::kToggle, "x", "tb_username"};
  for (const char* set : {"True", "1", ""}) {
    SettingOverride name("tb_username", set);
    EXPECT_EQ(RowValueText(name_toggle), "OFF") << set;
  }
  Row info{RowKind::kInfo, "x"};
  EXPECT_EQ(RowValueText(info), "");
  info.value_text = [] { return std::string("v"); };
  EXPECT_EQ(RowValueText(info), "v");
}

TEST_F(SettingsPagesTest, ChoicesShowTheMatchAndMoveOn) {
  SettingOverride filtering("anisotropic_override", "-1");
  const RowList rows = BuildPage(kDisplayPage);
  const Row& row = RowLabelled(rows, "Texture Filtering:");
  // No option holds -1: it reads as the first and moves to the second.
  EXPECT_EQ(RowValueText(row), "Bilinear");
  // The unmatched -1 counts as the first option, so confirming the row stores the second one, 3,
  // which reads "4x".
  ActivateRow(row);
  EXPECT_EQ(stored("anisotropic_override"), "3");
  EXPECT_EQ(RowValueText(row), "4x");
  // 5 is the last option, so the next step wraps round to 0. The two confirmations make the two
  // saves counted below.
  rex::cvar::SetFlagByName("anisotropic_override", "5");
  ActivateRow(row);
  EXPECT_EQ(stored("anisotropic_override"), "0");
  EXPECT_EQ(saves, 2);
}

// The comparison is with the exact text "true". The empty value therefore counts as off, and
// confirming the row turns it on.
TEST_F(SettingsPagesTest, TogglesFlipOnlyTheExactTrue) {
  SettingOverride name("tb_username", "true");
  const Row row{RowKind::kToggle, "x", "tb_username"};
  ActivateRow(row);
  EXPECT_EQ(stored("tb_username"), "false");
  rex::cvar::SetFlagByName("tb_username", "");
  ActivateRow(row);
  EXPECT_EQ(stored("tb_username"), "true");
}

// The setting may hold any number, so the row sorts it into one of three names: 1.2 still reads
// Linear and 1.25 already Smooth. Confirming goes to the next name's own value, 1.5, then 2, then
// back to 1, and not to a step from the present number.
TEST_F(SettingsPagesTest, ResponseCurveCyclesThroughThree) {
  const RowList rows = BuildPage(kControllerPage);
  const Row& row = RowLabelled(rows, "Response:");
  const struct {
    const char* now;
    const char* shows;
    const char* becomes;
  } cases[] = {{"1.25", "Smooth", "2.000000"}, {"1.2", "Linear", "1.500000"}, {"3", "Fine Centre", "1.000000"}};
  for (const auto& c : cases) {
    SettingOverride curve("tb_pad_look_curve", c.now);
    EXPECT_EQ(row.value_text(), c.shows) << c.now;
    ActivateRow(row);
    EXPECT_EQ(stored("tb_pad_look_curve"), c.becomes) << c.now;
  }
}

TEST_F(SettingsPagesTest, WrappedTextBreaksAtTheLastSpaceOrCuts) {
  RowList rows;
  // A row holds 38 characters. 20 + 1 + 18 is 39, so the text breaks at the space, which is
  // dropped; with 17 letters after the space it is exactly 38 and stays on one row.
  AddWrappedText(rows, std::string(20, 'a') + " " + std::string(18, 'b'));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label.size(), 20u);
  EXPECT_EQ(rows[1].label, std::string(18, 'b'));
  rows.clear();
  AddWrappedText(rows, std::string(20, 'a') + " " + std::string(17, 'b'));
  ASSERT_EQ(rows.size(), 1u) << "a whole row's width fits";
  rows.clear();
  // With no space to break at, the text is cut at 38, which leaves 12 for the second row.
  AddWrappedText(rows, std::string(50, 'c'));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label.size(), 38u);
  EXPECT_EQ(rows[1].label.size(), 12u);
  rows.clear();
  // A space right after the row's first character still breaks there; one
  // before it (a leading space) does not.
  AddWrappedText(rows, "a " + std::string(50, 'c'));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "a");
  EXPECT_EQ(rows[1].label.size(), 38u);
  rows.clear();
  // Breaking at the leading space would make an empty first row, so the text is cut at the full
  // width instead: the space and 37 letters.
  AddWrappedText(rows, " " + std::string(50, 'c'));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, " " + std::string(37, 'c'));
  rows.clear();
  // Empty text adds no row, and the blanks after a word do not make a second one, so the two calls
  // together leave one row.
  AddWrappedText(rows, "");
  AddWrappedText(rows, "word    ");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, RowKind::kInfo);
}

TEST_F(SettingsPagesTest, SlidersStepCoarselyAndClamp) {
  const RowList rows = BuildPage(kMousePage);
  const Row& sens = RowLabelled(rows, "Mouse Sensitivity:");
  SettingOverride s("tb_mouse_sens", "1");
  // (5 - 0.1) / 20 = 0.245 rounds to 0.25 in steps of 0.05.
  EXPECT_EQ(SliderStepText(sens, 1), "1.250");
  EXPECT_EQ(SliderStepText(sens, -1), "0.750");
  // A step of 0.25 from 4.9 would reach 5.15, and one down from 0.15 would pass below 0.1; both
  // stop at the slider's end.
  rex::cvar::SetFlagByName("tb_mouse_sens", "4.9");
  EXPECT_EQ(SliderStepText(sens, 1), "5.000");
  rex::cvar::SetFlagByName("tb_mouse_sens", "0.15");
  EXPECT_EQ(SliderStepText(sens, -1), "0.100");
  EXPECT_EQ(SliderDragText(sens, 200.0f), "0.100");
  EXPECT_EQ(SliderDragText(sens, 400.0f), "5.000");
  // 2.55 lies midway between 0.1 and 5.0, so 275 falls at the middle of the slider, while 200 and
  // 400 give its two ends.
  EXPECT_EQ(SliderDragText(sens, 275.0f), "2.550");
  // In all three cases the gaps between the rows add up to 216: 9 gaps of 24, 10 of 21.6 and 12 of
  // 18. A longer page is squeezed to fit the same height.
  EXPECT_FLOAT_EQ(RowSpacing(10), 24.0f);
  EXPECT_FLOAT_EQ(RowSpacing(11), 21.6f);
  EXPECT_FLOAT_EQ(RowSpacing(13), 18.0f);
}

// The controller page's sliders reach their ends when dragged past them.
TEST_F(SettingsPagesTest, TheControllerSlidersRunBetweenTheirEnds) {
  const RowList rows = BuildPage(kControllerPage);
  const struct {
    const char* label;
    const char* low;
    const char* high;
  } cases[] = {{"Look Speed:", "0.250", "3.000"},
               {"Up/Down Speed:", "0.250", "1.500"},
               {"Precise Aim Speed:", "0.100", "1.500"},
               {"Deadzone:", "0.000", "0.500"},
               {"Outer Deadzone:", "0.000", "0.300"}};
  for (const auto& c : cases) {
    const Row& row = RowLabelled(rows, c.label);
    // 0 and 1000 lie beyond the slider on either side, so the values are the row's own limits
    // after clamping.
    EXPECT_EQ(SliderDragText(row, 0.0f), c.low) << c.label;
    EXPECT_EQ(SliderDragText(row, 1000.0f), c.high) << c.label;
  }
}

// Each post-processing slider drives its own setting over its own range.
TEST_F(SettingsPagesTest, ThePostProcessingSlidersRunBetweenTheirEnds) {
  const RowList rows = BuildPage(kPostProcessingPage);
  const struct {
    const char* label;
    const char* setting;
    const char* low;
    const char* high;
  } cases[] = {{"Brightness:", "postfx_brightness", "-1.000", "1.000"},
               {"Gamma:", "postfx_gamma", "0.300", "3.000"},
               {"Scanlines:", "postfx_scanlines", "0.000", "1.000"}};
  for (const auto& c : cases) {
    const Row& row = RowLabelled(rows, c.label);
    // Checks the setting as well as the range, since a row that drives its neighbour's setting
    // could still show the right ends.
    EXPECT_STREQ(row.setting, c.setting) << c.label;
    EXPECT_EQ(SliderDragText(row, 0.0f), c.low) << c.label;
    EXPECT_EQ(SliderDragText(row, 1000.0f), c.high) << c.label;
  }
}

// The last row of a page goes back one level: from the key page to the mouse page and from
// post-processing to the display page. Only on a page with none above it does that row ask to
// leave the settings.
TEST_F(SettingsPagesTest, PageRowsMoveBetweenPagesAndAskToLeave) {
  const RowList mouse = BuildPage(kMousePage);
  ActivateRow(RowLabelled(mouse, "Key Bindings: Buttons"));
  EXPECT_EQ(CurrentSettingsPage(), kButtonKeysPage);
  // The temporary list lives until the end of the statement, so its last row can be used within
  // it.
  ActivateRow(BuildPage(kButtonKeysPage).back());
  EXPECT_EQ(CurrentSettingsPage(), kMousePage);
  ActivateRow(BuildPage(kPostProcessingPage).back());
  EXPECT_EQ(CurrentSettingsPage(), kDisplayPage);
  EXPECT_FALSE(LeaveSettingsPages());
  // The display page is current here, yet the mouse page's last row still asks to leave: what a
  // row does depends on the row and not on the page showing.
  ActivateRow(mouse.back());
  EXPECT_TRUE(LeaveSettingsPages());
}

// Three settings are written and three saves follow, while the name and reconnect actions run once
// each. Writing the port with the value it already has still counts as a write and saves.
TEST_F(SettingsPagesTest, MenuSettingsRunTheirSideEffectsThenSave) {
  int names = 0, reconnects = 0;
  PageHost().apply_player_name = [&] { ++names; };
  PageHost().online_reconnect = [&] { ++reconnects; };
  SettingOverride name("tb_username", "A"), fxaa("gpu_native_fxaa", "none");
  ApplyMenuSetting("gpu_native_fxaa", "fxaa");
  ApplyMenuSetting("tb_username", "B");
  ApplyMenuSetting("tb_online_port", stored("tb_online_port"));
  EXPECT_EQ(stored("gpu_native_fxaa"), "fxaa");
  EXPECT_EQ((std::vector<int>{names, reconnects, saves}), (std::vector<int>{1, 1, 3}));
}

// The display page's rows.

TEST_F(SettingsPagesTest, ResolutionStepsThroughTheRatiosSizes) {
  SettingOverride full("fullscreen", "false"), ratio("tb_screen_ratio", "auto");
  SettingOverride w("tb_window_width", "1280"), h("tb_window_height", "720");
  EXPECT_EQ(EffectiveScreenRatio(), "16:9");
  EXPECT_EQ(ResolutionText(), "1280x720");
  ActivateResolution();
  EXPECT_EQ(ResolutionText(), "1600x900");
  rex::cvar::SetFlagByName("tb_screen_ratio", "16:9");
  rex::cvar::SetFlagByName("tb_window_width", "3840");
  rex::cvar::SetFlagByName("tb_window_height", "2160");
  // 3840x2160 is the last size listed for 16:9, so the next step wraps to the first, 1280x720.
  ActivateResolution();
  EXPECT_EQ(ResolutionText(), "1280x720");
  EXPECT_EQ(resizes, (std::vector<std::pair<int32_t, int32_t>>{{1600, 900}, {1280, 720}}));
  // Fullscreen: the monitor, and the size rows change nothing.
  rex::cvar::SetFlagByName("fullscreen", "true");
  // Until the application supplies a monitor size the row falls back to a general text.
  EXPECT_EQ(ResolutionText(), "Screen size");
  PageHost().monitor_size = [] { return std::optional<MonitorSize>(MonitorSize{2560, 1440}); };
  EXPECT_EQ(ResolutionText(), "2560x1440");
  // In fullscreen the row is inert: no third resize joins the two already recorded.
  ActivateResolution();
  EXPECT_EQ(resizes.size(), 2u);
}

TEST_F(SettingsPagesTest, ScreenRatioTakesTheNearestSizeOfTheNextRatio) {
  SettingOverride full("fullscreen", "false"), ratio("tb_screen_ratio", "16:9");
  SettingOverride w("tb_window_width", "1920"), h("tb_window_height", "1080");
  // The new size is the nearest one in the next ratio's list: 1920x1080 becomes 2560x1080 and then
  // 1440x1080, the height staying the same.
  ActivateScreenRatio();
  EXPECT_EQ(stored("tb_screen_ratio"), "21:9");
  EXPECT_EQ(ResolutionText(), "2560x1080");
  ActivateScreenRatio();
  EXPECT_EQ(stored("tb_screen_ratio"), "4:3");
  EXPECT_EQ(ResolutionText(), "1440x1080");
  // A size the next ratio lists stays.
  rex::cvar::SetFlagByName("tb_screen_ratio", "4:3");
  rex::cvar::SetFlagByName("tb_window_width", "1600");
  rex::cvar::SetFlagByName("tb_window_height", "900");
  ActivateScreenRatio();
  EXPECT_EQ(ResolutionText(), "1600x900");
}

// With a height of 1000 the width reads as the ratio in thousandths, so the bounds are 2.2 and
// 1.55. A window exactly on a bound takes the wider ratio, and a width of 0 falls back to 16:9.
TEST_F(SettingsPagesTest, AutomaticRatioBoundsBelongToTheWiderRatio) {
  SettingOverride full("fullscreen", "false"), ratio("tb_screen_ratio", "auto"), h("tb_window_height", "1000");
  const std::pair<const char*, const char*> cases[] = {
      {"2200", "21:9"}, {"2199", "16:9"}, {"1550", "16:9"}, {"1549", "4:3"}, {"0", "16:9"}};
  for (const auto& [width, ratio_text] : cases) {
    SettingOverride w("tb_window_width", width);
    EXPECT_EQ(EffectiveScreenRatio(), ratio_text) << width;
  }
}

// Compares the scale asked for with the one in use. "(restart)" only says that a change will need
// a restart, while "- restarts" says that one is due because the two differ; 1x in use and asked
// for carries neither.
TEST_F(SettingsPagesTest, RenderScaleTellsWhenItRestarts) {
  float requested = 2, applied = 2;
  PageHost().requested_render_scale = [&] { return requested; };
  PageHost().applied_render_scale = [&] { return applied; };
  EXPECT_EQ(RenderScaleRowText(), "2x (restart)");
  requested = 3;
  EXPECT_EQ(RenderScaleRowText(), "3x - restarts");
  requested = 1;
  applied = 1;
  EXPECT_EQ(RenderScaleRowText(), "1x");
  applied = 2;
  EXPECT_EQ(RenderScaleRowText(), "1x - restarts");
  requested = 1.5f;
  // An applied scale of 0 means none is in use yet, so there is nothing to differ from: no restart
  // is announced, and none is made below.
  applied = 0;
  EXPECT_EQ(RenderScaleRowText(), "1.5x (restart)");
  RestartIfRenderScaleChanged();
  EXPECT_EQ(restarts, 0);
  applied = 2;
  RestartIfRenderScaleChanged();
  EXPECT_EQ(restarts, 1);

  SettingOverride scale("tb_render_scale", "1");
  PageHost().requested_render_scale = {};
  SetNativeRendererActive(true);
  // The choices depend on the renderer flag: from 1 the next is 1.5 when it is set and 2 when it
  // is not. After 3 the row wraps to 1.
  ActivateRenderScale();
  EXPECT_EQ(stored("tb_render_scale"), "1.5");
  rex::cvar::SetFlagByName("tb_render_scale", "1");
  SetNativeRendererActive(false);
  ActivateRenderScale();
  EXPECT_EQ(stored("tb_render_scale"), "2");
  rex::cvar::SetFlagByName("tb_render_scale", "3");
  ActivateRenderScale();
  EXPECT_EQ(stored("tb_render_scale"), "1");
}

TEST_F(SettingsPagesTest, LanAddressShowsTheAdapterAndCycles) {
  uint64_t now = 1000;
  int listings = 0;
  PageHost().steady_now_ns = [&] { return now; };
  PageHost().local_addresses = [&] {
    ++listings;
    return std::vector<tb::LocalIPv4Address>{{0xC0A80105, std::string(18, 'e')}, {0x0A000002, std::string(13, 'w')}};
  };
  SettingOverride address("net_address", "");
  EXPECT_EQ(LanAddressText(), "Automatic");
  rex::cvar::SetFlagByName("net_address", "192.168.1.5");
  EXPECT_EQ(LanAddressText(), std::string(12, 'e') + ".");
  rex::cvar::SetFlagByName("net_address", "10.0.0.2");
  EXPECT_EQ(LanAddressText(), std::string(13, 'w'));
  // The list was first taken at 1000. Exactly three seconds later it is still reused, and one
  // nanosecond more makes the row list the adapters again.
  now += 3'000'000'000ull;
  LanAddressText();
  EXPECT_EQ(listings, 1);  // reused for 3 s
  now += 1;
  LanAddressText();
  EXPECT_EQ(listings, 2);
  // An address this PC does not have: shown as it is, then the first one.
  rex::cvar::SetFlagByName("net_address", "10.9.9.9");
  EXPECT_EQ(LanAddressText(), "10.9.9.9");
  ActivateLanAddress();
  EXPECT_EQ(stored("net_address"), "192.168.1.5");
  // From the first address one step goes to the second and another to the empty setting, which is
  // "Automatic".
  ActivateLanAddress();
  ActivateLanAddress();
  EXPECT_EQ(stored("net_address"), "");
}

TEST_F(SettingsPagesTest, ChangedLanAddressTakesEffectAfterRestart) {
  SettingOverride address("net_address", "10.0.0.2");
  PageHost().lan_address_in_use = [] { return 0x0A000002u; };
  // Building the LAN page remembers the address set at that moment, and later changes are compared
  // with it.
  BuildPage(kLanPlayPage);  // the snapshot
  EXPECT_EQ(ThisPcAddressText(), "10.0.0.2");
  RestartIfLanAddressChanged();
  EXPECT_EQ(restarts, 0);
  rex::cvar::SetFlagByName("net_address", "");
  // If this second build took a new snapshot, the changed address would be compared with itself
  // and the restart would be lost.
  BuildPage(kLanPlayPage);  // taken once a run only
  EXPECT_EQ(ThisPcAddressText(), "after restart");
  RestartIfLanAddressChanged();
  EXPECT_EQ(restarts, 1);
}

// One confirmation does three things: it flips the setting, tells the application the new state
// and saves.
TEST_F(SettingsPagesTest, DisplayModeSetsItsSettingAndTellsTheApp) {
  SettingOverride full("fullscreen", "false");
  EXPECT_EQ(DisplayModeText(), "Windowed");
  ActivateDisplayMode();
  EXPECT_EQ(DisplayModeText(), "Fullscreen");
  EXPECT_EQ(fullscreen_calls, std::vector<bool>{true});
  EXPECT_EQ(saves, 1);
}

// Key capture and typing.

TEST_F(SettingsPagesTest, TheKeyThatStartedTheCaptureIsNeverBound) {
  SettingOverride key("tb_key_a", "E");
  // Return is the key that confirmed the row, and it is still down when the capture begins. Until
  // all keys have been up for a tick nothing is bound, or each rebind would end at once with
  // Return.
  keys.Hold(rex::ui::vk::kReturn);
  BeginKeyRebind(8);
  // The key mapping stays suspended for as long as the capture runs, and is let go when the
  // capture ends.
  EXPECT_TRUE(tb::hooks::Shared().mapping_suspended);
  for (int frame = 0; frame < 3; ++frame) KeyRebindTick();
  EXPECT_EQ(stored("tb_key_a"), "E");
  keys.Hold(rex::ui::vk::kReturn, false);
  KeyRebindTick();  // armed
  keys.Hold('Q');
  KeyRebindTick();
  EXPECT_EQ(stored("tb_key_a"), "Q");
  EXPECT_FALSE(KeyRebindActive());
  EXPECT_FALSE(tb::hooks::Shared().mapping_suspended);
  EXPECT_EQ(saves, 2);  // the binding, then the rebind's end
}

TEST_F(SettingsPagesTest, TheLeftMouseButtonBindsLikeAKey) {
  SettingOverride key("tb_key_a", "E");
  BeginKeyRebind(8);
  KeyRebindTick();  // armed
  keys.Hold(rex::ui::vk::kLButton);
  KeyRebindTick();
  EXPECT_EQ(stored("tb_key_a"), "LMB") << "the scan starts at the first key code";
}

TEST_F(SettingsPagesTest, TheWheelBindsByName) {
  SettingOverride key("tb_key_y", "Tab");
  // This notch is left over from before the capture. The first tick, which arms the capture,
  // throws it away, so the second finds nothing to bind.
  Wheel(1);  // before the capture: dropped
  BeginKeyRebind(11);
  KeyRebindTick();
  KeyRebindTick();
  EXPECT_EQ(stored("tb_key_y"), "Tab");
  Wheel(1);
  KeyRebindTick();
  EXPECT_EQ(stored("tb_key_y"), "WheelUp");
  EXPECT_EQ(KeyDisplayName("tb_key_y"), "Wheel Up");
}

// Escape ends the capture without binding anything. There is one save here against two when a key
// is bound: only the one made by the end of the capture.
TEST_F(SettingsPagesTest, EscapeKeepsTheBindingAndStillSaves) {
  SettingOverride key("tb_key_b", "F");
  BeginKeyRebind(9);
  KeyRebindTick();
  keys.Hold(rex::ui::vk::kEscape);
  KeyRebindTick();
  EXPECT_EQ(stored("tb_key_b"), "F");
  EXPECT_FALSE(KeyRebindActive());
  EXPECT_EQ(saves, 1);
}

TEST_F(SettingsPagesTest, RebindRowsStayWithinTheBindings) {
  // Only rows 1 to 15 hold bindings. A row outside them is refused, which leaves the selection at
  // 1 and starts no capture.
  for (int row : {0, 16, -1}) {
    SetSelectedRebindRow(row);
    BeginKeyRebind(row);
    EXPECT_EQ(SelectedRebindRow(), 1) << row;
    EXPECT_FALSE(KeyRebindActive()) << row;
  }
  BeginKeyRebind(15);
  // While a capture runs the selection is locked, so the key being waited for cannot land on
  // another row.
  SetSelectedRebindRow(3);
  EXPECT_EQ(SelectedRebindRow(), 15);
  EXPECT_EQ(KeyBindingRowCount(), 16);
}

TEST_F(SettingsPagesTest, BindingsReadWithFriendlierNames) {
  // The stored text is split at commas, each part is trimmed, and empty parts are dropped, so " ,
  // " reads as no binding at all. One wheel direction alone keeps its own name; only both together
  // become "Mouse Wheel".
  const std::pair<const char*, const char*> cases[] = {
      {"LMB , RMB", "Left Click, Right Click"}, {"", "(none)"}, {" , ", "(none)"},
      {"Control,Mouse4", "Ctrl, Mouse 4"},     {"W", "W"},
      // The wheel's two ways are one name, where the first of them stands.
      {"WheelUp,WheelDown", "Mouse Wheel"},    {"Tab,WheelDown,Q,WheelUp", "Tab, Mouse Wheel, Q"},
      {"WheelDown,Tab", "Wheel Down, Tab"}};
  for (const auto& [binding, reads] : cases) {
    SettingOverride key("tb_key_x", binding);
    EXPECT_EQ(KeyDisplayName("tb_key_x"), reads) << binding;
  }
}

TEST_F(SettingsPagesTest, TypingKeepsToTheLengthAndEnterWrites) {
  SettingOverride name("tb_username", "ab");
  RowList rows = BuildPage(kLanPlayPage);
  const Row& row = RowLabelled(rows, "Player Name:");
  ActivateRow(row);
  // The underscore at the end marks where typing goes on; it belongs to the display and not to the
  // text being edited.
  EXPECT_EQ(RowValueText(row), "ab_");
  KeyRebindStep();  // armed
  // Holds the keys for one step and releases them for another. The release matters for repeated
  // letters: without it, twenty presses of X would look like one key held down.
  auto press = [&](std::initializer_list<int> held) {
    for (int k : held) keys.Hold(k);
    KeyRebindStep();
    for (int k : held) keys.Hold(k, false);
    KeyRebindStep();
  };
  // Shift with the dash adds "_", the plain dash adds "-", and Backspace takes that one away
  // again, which leaves "ab_". Three characters are then in place, so only 12 of the 20 letters
  // fit within the limit of 15.
  press({rex::ui::vk::kShift, rex::ui::vk::kMinus});
  press({rex::ui::vk::kMinus});
  press({rex::ui::vk::kBack});
  for (int i = 0; i < 20; ++i) press({'X'});
  EXPECT_EQ(Edit().text, "ab_" + std::string(12, 'x'));
  // Typing changes only the edit buffer; the setting keeps its old value until Enter.
  EXPECT_EQ(stored("tb_username"), "ab");
  press({rex::ui::vk::kReturn});
  EXPECT_EQ(stored("tb_username"), "ab_" + std::string(12, 'x'));
  // A null setting means that no edit is in progress.
  EXPECT_EQ(Edit().setting, nullptr);
}

// Each key that types gives its character: letters small unless shifted,
// both rows of digits, the space, both dashes (shifted: the underscore) and
// both points; a key without one types nothing.
TEST_F(SettingsPagesTest, EachTypingKeyGivesItsCharacter) {
  namespace vk = rex::ui::vk;
  SettingOverride name("tb_username", "");
  RowList rows = BuildPage(kLanPlayPage);
  ActivateRow(RowLabelled(rows, "Player Name:"));
  KeyRebindStep();  // armed
  // Keys in one inner list are held together. Thirteen presses give twelve characters, since F1
  // types nothing, and twelve stays under the name's limit of 15, so no character is lost to the
  // cut.
  const std::vector<std::vector<int>> keys_typed = {
      {'A'},          {vk::kShift, 'Z'}, {'0'},          {'9'},        {vk::kNumpad0}, {vk::kNumpad0 + 9},
      {vk::kSpace},   {vk::kSubtract},   {vk::kShift, vk::kSubtract}, {vk::kMinus},   {vk::kDecimal},
      {vk::kPeriod},  {vk::kF1}};
  for (const auto& held : keys_typed) {
    for (int k : held) keys.Hold(k);
    KeyRebindStep();
    for (int k : held) keys.Hold(k, false);
    KeyRebindStep();
  }
  EXPECT_EQ(Edit().text, "aZ0909 -_-..");
}

}  // namespace
