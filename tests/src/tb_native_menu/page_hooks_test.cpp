// The settings pages inside the game's options screens: drawn rows, the
// pointer, sliders, back steps, the options menu's items and the game page's
// extra rows.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "front_end_setup/later_screens.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/options_draws.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_menus/settings_page_hooks.h"
#include "render_front/render_front.h"
#include "front_end_setup/front_end_setup.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/in_game_menu_port_hooks.h"
#include "game_menus/menu_page_port_hooks.h"
#include "game_menus/menu_page_draws.h"
#include "rex/cvar.h"
#include "rex/ui/keybinds.h"
#include "support/app_harness.h"
#include "tb_input/scripted_input.h"
#include "tb_native_menu/menu_settings.h"
#include "game_menus/in_game_menu.h"
#include "players/net_players.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_options.h"
#include "game_audio/game_audio.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "rex/cvar.h"
#include "support/app_harness.h"
#include "support/front_end_bench.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/watch_pointer.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/display_rows.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/settings_pages.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::menu;
using tb::test::SettingOverride;

std::string page_setting(const char* name) { return rex::cvar::GetFlagByName(name).value_or("(none)"); }

class PageHooksTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::DrawBox);
    Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, static_cast<uint32_t>(6 * TextAt(c.r5.u32).size()));
      Store32(b, c.r7.u32, 12);
    });
    WriteF32(kImageTwo, 2.0f);
    ResetCustomTextsForTesting();
    ResetPageHooksForTesting();
    ResetSettingsPagesForTesting();
    ResetPageServicesForTesting();
    ResetDisplayRowsForTesting();
    ResetKeyRebindForTesting();
    ResetHostCallbacksForTesting();
    SetMenuHostCallbacks({}, [this] { ++saves_; }, {});
    PageHost().launcher_path = [] { return std::filesystem::path(); };
    Install();
  }
  void TearDown() override {
    ResetHostCallbacksForTesting();
    ResetPageServicesForTesting();
    ResetPageHooksForTesting();
    ResetSettingsPagesForTesting();
    ResetCustomTextsForTesting();
    FrontEndBench::TearDown();
  }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> texts;
    for (const auto& c : Calls("TextCreate")) texts.push_back(c.text);
    return texts;
  }
  // The input hook as the options screen's update calls it.
  bool Input() {
    GuestFrame frame(ctx(), 16);
    WriteU32(frame.locals(), 1);
    ctx().r3.u64 = frame.locals();
    const bool took = Call(slots::SettingsPageInputHook, {frame.locals()}).u32() != 0;
    Pad(0).pressed = 0;
    return took;
  }
  uint32_t WordHook(rex::GuestFunctionSlot& hook, uint32_t value) {
    GuestFrame frame(ctx(), 16);
    WriteU32(frame.locals(), value);
    Call(hook, {frame.locals()});
    return ReadU32(frame.locals());
  }
  int saves_ = 0;
};

TEST_F(PageHooksTest, APageDrawsItsRowsInPlaceOfTheGames) {
  EXPECT_EQ(Call(slots::SettingsPageDrawHook).u32(), 0u);
  EXPECT_TRUE(Drawn().empty());

  SettingOverride look("tb_pad_modern_look", "true"), dead("tb_pad_deadzone", "0.25"), outer("tb_pad_outer_deadzone", "0.4");
  CurrentSettingsPage() = kControllerPage;
  PageInput().selected_row = 5;
  EXPECT_EQ(Call(slots::SettingsPageDrawHook).u32(), 1u);
  const auto texts = Drawn();
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0], "Modern Stick Look:");
  EXPECT_EQ(texts[1], "ON");
  EXPECT_EQ(texts[10], "Deadzone:");
  EXPECT_EQ(texts[11], "0.25");
  const auto at = Calls("TextSetPosition");
  EXPECT_FLOAT_EQ(static_cast<float>(at[14].f[1]), 88.0f + 7 * 24.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(at[11].f[0]), 315.0f);  // a slider's number right of its track
  EXPECT_FLOAT_EQ(static_cast<float>(at[1].f[0]), 245.0f);
  // Five sliders with track and fill, and the selected label's box.
  const auto boxes = Calls("DrawBox");
  ASSERT_EQ(boxes.size(), 11u);
  const auto& label_box = boxes[6];
  EXPECT_EQ(label_box.u(3), 0x32u);
  EXPECT_FLOAT_EQ(static_cast<float>(label_box.f[0]), 68.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(label_box.f[1]), 88.0f + 5 * 24.0f - 2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(label_box.f[2]), 68.0f + 6 * 9 + 4);
  EXPECT_EQ(boxes[7].u(3), 0x3Cu);
  EXPECT_FLOAT_EQ(static_cast<float>(boxes[8].f[2]), 275.0f);  // half of 0..0.5
  EXPECT_FLOAT_EQ(static_cast<float>(boxes.back().f[2]), 305.0f);  // outer: past its maximum
}

TEST_F(PageHooksTest, SliderFillStaysOnItsTrack) {
  SettingOverride outer("tb_pad_outer_deadzone", "0.4"), dead("tb_pad_deadzone", "0");
  CurrentSettingsPage() = kControllerPage;
  Call(slots::SettingsPageDrawHook);
  std::vector<float> fills;
  for (const auto& b : Calls("DrawBox"))
    if (b.u(3) == 0xC8u) fills.push_back(static_cast<float>(b.f[2]));
  ASSERT_EQ(fills.size(), 5u);
  EXPECT_FLOAT_EQ(fills[3], 245.0f);  // at its minimum: no width
  EXPECT_FLOAT_EQ(fills[4], 305.0f);  // past its maximum: the whole track
}

TEST_F(PageHooksTest, InfoRowsAreNeverHighlighted) {
  CurrentSettingsPage() = kLanPlayPage;
  PageInput().selected_row = 0;
  Call(slots::SettingsPageDrawHook);
  for (const auto& b : Calls("DrawBox")) EXPECT_NE(b.u(3), 0x32u);
  EXPECT_EQ(Drawn()[0], "LAN PLAY");
}

// The name row's arrows stand either side of the name, and the one under
// the pointer gets the box.
TEST_F(PageHooksTest, TheNameRowsArrowsStandEitherSideOfTheName) {
  CurrentSettingsPage() = kLanPlayPage;
  PageInput().selected_row = 4;  // Player Name:
  PageInput().arrow_hover = -1;
  EXPECT_EQ(Call(slots::SettingsPageDrawHook).u32(), 1u);
  const auto texts = Drawn();
  const auto at = Calls("TextSetPosition");
  ASSERT_EQ(at.size(), texts.size());
  const auto left = std::find(texts.begin(), texts.end(), "<"), right = std::find(texts.begin(), texts.end(), ">");
  ASSERT_NE(left, texts.end());
  ASSERT_NE(right, texts.end());
  EXPECT_FLOAT_EQ(static_cast<float>(at[left - texts.begin()].f[0]), 227.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(at[right - texts.begin()].f[0]), 357.0f);
  const float y = 88.0f + 4 * 24.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(at[left - texts.begin()].f[1]), y);
  size_t hover_boxes = 0;
  for (const auto& b : Calls("DrawBox"))
    if (b.u(3) == 0x32u && b.f[0] == 225.0 && b.f[2] == 239.0) ++hover_boxes;
  EXPECT_EQ(hover_boxes, 1u) << "the left arrow's box, 14 wide from two left of it";
}

TEST_F(PageHooksTest, ThePointersBandSelectsARow) {
  CurrentSettingsPage() = kMousePage;  // nine rows, 24 apart
  const std::pair<float, int32_t> cases[] = {{88.9f, -1}, {89.0f, 0}, {112.9f, 0}, {113.0f, 1}, {293.0f, 8}, {304.9f, 8}, {305.0f, -1}};
  for (const auto& [y, row] : cases) {
    Cursor(100, y);
    EXPECT_TRUE(Input());
    EXPECT_EQ(PageInput().selected_row, row) << y;
  }
  // No page: the game's own screen takes the frame.
  CurrentSettingsPage() = kNoPage;
  EXPECT_FALSE(Input());
}

// Labels measured 8 a letter reach the usual column: the values, the
// tracks and their numbers move past the widest label with a value
// ("Precise Aim Sensitivity:", 24 letters, to 70 + 192 + 10), and a drag
// reads the moved track.
TEST_F(PageHooksTest, ValuesStandPastTheWidestLabelThatHasOne) {
  Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r6.u32, static_cast<uint32_t>(8 * TextAt(c.r5.u32).size()));
    Store32(b, c.r7.u32, 12);
  });
  SettingOverride sens("tb_mouse_sens", "0.1");
  CurrentSettingsPage() = kMousePage;
  Call(slots::SettingsPageDrawHook);
  const auto texts = Drawn();
  const auto at = Calls("TextSetPosition");
  auto x_of = [&](const std::string& t) {
    const auto i = std::find(texts.begin(), texts.end(), t);
    return i == texts.end() ? -1.0f : static_cast<float>(at[static_cast<size_t>(i - texts.begin())].f[0]);
  };
  ASSERT_EQ(texts[1], "OFF");
  EXPECT_FLOAT_EQ(static_cast<float>(at[1].f[0]), 272.0f);
  EXPECT_FLOAT_EQ(x_of("0.10"), 342.0f);
  EXPECT_FLOAT_EQ(x_of("Key Bindings: Movement"), 70.0f);
  std::vector<float> tracks;
  for (const auto& b : Calls("DrawBox"))
    if (b.u(3) == 0x3Cu) tracks.push_back(static_cast<float>(b.f[0]));
  EXPECT_EQ(tracks, (std::vector<float>{272.0f, 272.0f}));

  // With the usual measure the column stays where it was.
  Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r6.u32, static_cast<uint32_t>(6 * TextAt(c.r5.u32).size()));
    Store32(b, c.r7.u32, 12);
  });
  Call(slots::SettingsPageDrawHook);
  EXPECT_FLOAT_EQ(PageInput().value_x, 245.0f);

  Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r6.u32, static_cast<uint32_t>(8 * TextAt(c.r5.u32).size()));
    Store32(b, c.r7.u32, 12);
  });
  Call(slots::SettingsPageDrawHook);
  Cursor(280, 101 + 3 * 24);
  Pad(0).pressed = 0xA000;
  Input();
  ASSERT_EQ(PageInput().dragged_row, 3);
  Pad(0).held = 0x8000;
  Cursor(272 + 30, 20);  // the moved track's middle
  Input();
  EXPECT_EQ(page_setting("tb_mouse_sens"), "2.550000");
}

// With 5 a letter the buttons page's values stand at 245 and have 125 up to
// the page's right edge: a list that takes it exactly stays whole, a wider
// one shows the keys that fit and "...".
TEST_F(PageHooksTest, AKeyListTooWideForThePageShowsTheKeysThatFit) {
  Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r6.u32, static_cast<uint32_t>(5 * TextAt(c.r5.u32).size()));
    Store32(b, c.r7.u32, 12);
  });
  SettingOverride whole("tb_key_a", "Tab,Space,Shift,Insert"), cut("tb_key_b", "Tab,Space,Shift,Enter,Q"),
      wheel("tb_key_y", "WheelUp,WheelDown");
  CurrentSettingsPage() = kButtonKeysPage;
  Call(slots::SettingsPageDrawHook);
  EXPECT_FLOAT_EQ(PageInput().value_x, 245.0f);
  auto texts = Drawn();
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[1], "Tab, Space, Shift, Insert");
  EXPECT_EQ(texts[3], "Tab, Space, Shift, ...");
  EXPECT_EQ(texts[7], "Mouse Wheel");

  // 11 a letter: the labels push the values to 256, and one key too wide
  // for the 114 left stays as it is.
  Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r6.u32, static_cast<uint32_t>(11 * TextAt(c.r5.u32).size()));
    Store32(b, c.r7.u32, 12);
  });
  ClearCalls();
  Call(slots::SettingsPageDrawHook);
  EXPECT_FLOAT_EQ(PageInput().value_x, 256.0f);
  texts = Drawn();
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[1], "Tab, ...");
  EXPECT_EQ(texts[7], "Mouse Wheel");
}

TEST_F(PageHooksTest, ADragClampsAndSavesOnceOnRelease) {
  SettingOverride sens("tb_mouse_sens", "1");
  CurrentSettingsPage() = kMousePage;
  Cursor(250, 101 + 3 * 24);
  Pad(0).pressed = 0xA000;
  Input();
  EXPECT_EQ(PageInput().dragged_row, 3);
  EXPECT_EQ(Count("PlaySoundEffect"), 1u);
  Pad(0).held = 0x8000;
  for (float x : {400.0f, 500.0f}) {
    Cursor(x, 20);  // off the row: the drag goes on
    Input();
  }
  EXPECT_EQ(page_setting("tb_mouse_sens"), "5.000000");
  Cursor(100, 20);
  Input();
  EXPECT_EQ(page_setting("tb_mouse_sens"), "0.100000");
  EXPECT_EQ(saves_, 0);
  Pad(0).held = 0;
  Input();
  Input();
  EXPECT_EQ(PageInput().dragged_row, -1);
  EXPECT_EQ(saves_, 1);
}

// Accept starts a drag only on the bar (245 to 305 with the column at 245):
// E where the arrows park the pointer, beside the labels, or a press on the
// label held on over the bar leaves the value, unsaved and silent.
TEST_F(PageHooksTest, AcceptStartsADragOnlyOnTheBar) {
  struct Case {
    float x;
    bool drags;
  };
  for (const Case c : {Case{46.0f, false}, Case{100.0f, false}, Case{244.5f, false}, Case{245.0f, true},
                       Case{305.0f, true}, Case{305.5f, false}}) {
    SCOPED_TRACE(c.x);
    SettingOverride sens("tb_mouse_sens", "1.5");
    CurrentSettingsPage() = kMousePage;
    PageInput() = PageInputState{};
    ClearCalls();
    Cursor(c.x, 101 + 3 * 24);
    Pad(0).pressed = 0xA000;
    Input();
    EXPECT_EQ(PageInput().dragged_row, c.drags ? 3 : -1);
    EXPECT_EQ(Count("PlaySoundEffect"), c.drags ? 1u : 0u);
    Pad(0).held = 0x8000;
    Cursor(275, 101 + 3 * 24);  // the bar's middle
    Input();
    EXPECT_EQ(page_setting("tb_mouse_sens"), c.drags ? "2.550000" : "1.500000");
    Pad(0).held = 0;
    Input();
    EXPECT_EQ(saves_, c.drags ? 1 : 0);
    saves_ = 0;
  }
}

TEST_F(PageHooksTest, LeftAndRightStepASliderAndSave) {
  SettingOverride sens("tb_mouse_sens", "1");
  CurrentSettingsPage() = kMousePage;
  Cursor(100, 101 + 3 * 24);
  Pad(0).pressed = 0x0100;
  Input();
  EXPECT_EQ(page_setting("tb_mouse_sens"), "1.250000");
  Pad(0).pressed = 0x0200;
  Input();
  Pad(0).pressed = 0x0200;
  Input();
  EXPECT_EQ(page_setting("tb_mouse_sens"), "0.750000");
  EXPECT_EQ(saves_, 3);
}

// On the name row Right and Left step the name, and so does accept over
// an arrow (the left one from 223 up to 242, the right one from 353 to 373
// inclusive), each step with the menu sound; accept beside the arrows opens
// the name for editing instead, and no other row steps it.
TEST_F(PageHooksTest, TheNameRowStepsItsNameByItsKeysOrAnArrow) {
  CurrentSettingsPage() = kLanPlayPage;
  std::vector<int32_t> steps;
  PageHost().cycle_name = [&steps](int32_t step) { steps.push_back(step); };
  struct Case {
    float x, y;
    uint32_t pad;
    int32_t step;  // 0 none
    bool edits;
  };
  const Case cases[] = {
      {300, 197, 0, 0, false},         {300, 197, 0x0100, 1, false},    {300, 197, 0x0200, -1, false},
      {300, 197, 0xA000, 0, true},     {230, 197, 0, 0, false},         {230, 197, 0xA000, -1, false},
      {223, 197, 0xA000, -1, false},   {222.5f, 197, 0xA000, 0, true},  {241.5f, 197, 0xA000, -1, false},
      {242, 197, 0xA000, 0, true},     {353, 197, 0xA000, 1, false},    {352.5f, 197, 0xA000, 0, true},
      {373, 197, 0xA000, 1, false},    {373.5f, 197, 0xA000, 0, true},  {360, 197, 0, 0, false},
      {300, 149, 0x0100, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " pad " << c.pad);
    ResetKeyRebindForTesting();
    steps.clear();
    ClearCalls();
    Cursor(c.x, c.y);
    Pad(0).pressed = c.pad;
    Input();
    EXPECT_EQ(steps, c.step ? std::vector<int32_t>{c.step} : std::vector<int32_t>{});
    EXPECT_EQ(Count("PlaySoundEffect"), c.step || c.edits ? 1u : 0u);
    EXPECT_EQ(EditingSetting("tb_username"), c.edits);
  }
  ResetKeyRebindForTesting();
}

TEST_F(PageHooksTest, UpAndDownStepThePagesRowsPastItsInformationRows) {
  // Two information rows, the address, an information row, the name, done.
  CurrentSettingsPage() = kLanPlayPage;
  struct Case {
    float y;
    uint32_t pad;
    float want_y;
  } cases[] = {{0, 0x0404, 149},   {149, 0x0404, 197}, {197, 0x0808, 149},
               {221, 0x0404, 221}, {400, 0x0808, 221}, {149, 0x0808, 149}};
  for (const auto& c : cases) {
    Cursor(200, c.y);
    Pad(0).pressed = c.pad;
    Input();
    EXPECT_EQ(ReadF32(kFrontEndCursorX), 46.0f) << c.y;
    EXPECT_EQ(ReadF32(kFrontEndCursorY), c.want_y) << c.y;
    EXPECT_EQ(PageInput().selected_row, static_cast<int32_t>((c.want_y - 101) / 24)) << c.y;
  }
  // A row being typed keeps the pointer where it is.
  BeginRowEdit(BuildPage(kLanPlayPage)[4]);
  Cursor(200, 197);
  Pad(0).pressed = 0x0404;
  Input();
  EXPECT_EQ(ReadF32(kFrontEndCursorY), 197.0f);
  EndRowEdit();
}

// A key tapped down and up between two frames counts as held only until the
// frame tick has read the keys, and the page's input comes later in the
// frame: the tick keeps it for the page's "Press a key...".
TEST_F(PageHooksTest, AQuickTapBindsTheRowAPageCaptures) {
  tb::input::ScriptedInput keys;
  tb::input::SetInputSource(&keys);
  SettingOverride key("tb_key_a", "E");
  CurrentSettingsPage() = kButtonKeysPage;
  const auto frame = [&] {
    tb::hooks::TickSteps().lobby(ctx(), base());
    keys.KeysRead();
    Input();
  };
  const RowList rows = BuildPage(kButtonKeysPage);
  const auto row = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.label == "Activate:"; });
  ASSERT_NE(row, rows.end());
  BeginRowEdit(*row);
  frame();  // armed
  keys.Tap(rex::ui::vk::kReturn);
  keys.KeysRead();  // read by a tick before the edit was armed: gone
  frame();
  EXPECT_EQ(page_setting("tb_key_a"), "E");
  keys.Tap('Q');
  frame();
  EXPECT_EQ(page_setting("tb_key_a"), "Q");
  EXPECT_EQ(Edit().setting, nullptr);
  tb::input::SetInputSource(nullptr);
}

// The game's own page: volume rows whose first band ends at 96 and whose
// second ends two steps below the base (140), the port's rows from there.
class GamePageKeysTest : public PageHooksTest {
 protected:
  void SetUp() override {
    PageHooksTest::SetUp();
    CurrentSettingsPage() = kNoPage;
    WriteF32(kOptionRowsTop, 92.0f);
    WriteF32(kOptionRowHeight, 24.0f);
    WriteF32(kOptionRow0Bottom, 96.0f);
    WriteF32(fe::kOptionsLabelX, 64.0f);
    DoubleReturning(slots::GetPrimaryVolumeB, 0x7800);
    DoubleReturning(slots::GetPrimaryVolumeA, 0x0400);
    for (auto* s : {&slots::SetPrimaryVolumeB, &slots::SetPrimaryVolumeA, &slots::SetMusicVolume,
                    &slots::SetSoundEffectsVolume})
      Record(*s);
  }
};

TEST_F(GamePageKeysTest, TheArrowsStepItsRowsAtTheMiddlesOfTheirBands) {
  const std::tuple<float, uint32_t, float> cases[] = {
      {153, 0x0808, 118}, {118, 0x0808, 74}, {74, 0x0808, 74}, {0, 0x0404, 74}, {74, 0x0404, 118}, {118, 0x0404, 153}};
  for (const auto& [y, pad, want] : cases) {
    Cursor(200, y);
    Pad(0).pressed = pad;
    EXPECT_FALSE(Input());  // the game's update goes on
    EXPECT_EQ(ReadF32(kFrontEndCursorX), 40.0f) << y;
    EXPECT_EQ(ReadF32(kFrontEndCursorY), want) << y;
  }
}

TEST_F(GamePageKeysTest, LeftAndRightStepTheHighlightedVolumeWithinItsLevels) {
  WriteU32(kOptionsRow, 0);
  Pad(0).pressed = 0x0101;
  Input();
  ASSERT_EQ(Count("SetPrimaryVolumeB"), 1u);
  EXPECT_EQ(Calls("SetPrimaryVolumeB")[0].u(3), 0x8000u);  // 120 + 8 stops at the full 128
  EXPECT_EQ(Count("SetMusicVolume"), 1u);
  Pad(0).pressed = 0x0202;
  Input();
  EXPECT_EQ(Calls("SetPrimaryVolumeB")[1].u(3), 0x7000u);
  WriteU32(kOptionsRow, 1);
  Pad(0).pressed = 0x0202;
  Input();
  ASSERT_EQ(Count("SetPrimaryVolumeA"), 1u);
  EXPECT_EQ(Calls("SetPrimaryVolumeA")[0].u(3), 0u);  // 4 - 8 stops at 0
  EXPECT_EQ(Count("SetSoundEffectsVolume"), 1u);
  // Not while the game's drag holds the slider, on the back prompt or on
  // another row.
  ClearCalls();
  Pad(0).held = 0x8000;
  Pad(0).pressed = 0x0101;
  Input();
  Pad(0).held = 0;
  WriteU32(kBackHighlight, 1);
  Pad(0).pressed = 0x0101;
  Input();
  WriteU32(kBackHighlight, 0);
  WriteU32(kOptionsRow, 2);
  Pad(0).pressed = 0x0101;
  Input();
  EXPECT_EQ(Count("SetPrimaryVolumeA") + Count("SetPrimaryVolumeB"), 0u);
}

TEST_F(PageHooksTest, BackStepsBetweenPagesOrLeaves) {
  const std::pair<int32_t, int32_t> inner[] = {{kPostProcessingPage, kDisplayPage}, {kButtonKeysPage, kMousePage},
                                               {kMovementKeysPage, kMousePage}};
  for (const auto& [from, to] : inner) {
    CurrentSettingsPage() = from;
    Pad(0).pressed = 0x4000;
    Input();
    EXPECT_EQ(CurrentSettingsPage(), to) << from;
    EXPECT_EQ(ReadU32(kBackSteps), 0u) << from;
  }
  int leaves = 0;
  PageHost().leave_update_page = [&] { ++leaves; };
  for (int32_t page : {kMousePage, kControllerPage, kUpdatesPage}) {
    WriteU32(kBackSteps, 0);
    CurrentSettingsPage() = page;
    Pad(0).pressed = 0x4000;
    Input();
    EXPECT_EQ(ReadU32(kBackSteps), 1u) << page;
    EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u) << page;
    EXPECT_EQ(CurrentSettingsPage(), page);  // kept until the next choice
  }
  EXPECT_EQ(leaves, 1);
}

// The display and LAN pages leave as well, restarting first when the
// render scale or the LAN address was changed on them.
TEST_F(PageHooksTest, LeavingTheDisplayOrLanPageRestartsWhenItsSettingChanged) {
  int restarts = 0;
  SetMenuHostCallbacks({}, [this] { ++saves_; }, [&restarts] { ++restarts; });
  float requested = 2;
  PageHost().requested_render_scale = [&requested] { return requested; };
  PageHost().applied_render_scale = [] { return 2.0f; };
  const auto back = [this](int32_t page) {
    WriteU32(kBackSteps, 0);
    CurrentSettingsPage() = page;
    Pad(0).pressed = 0x4000;
    Input();
    EXPECT_EQ(ReadU32(kBackSteps), 1u) << page;
    EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u) << page;
  };
  back(kDisplayPage);
  EXPECT_EQ(restarts, 0);
  requested = 3;
  back(kDisplayPage);
  EXPECT_EQ(restarts, 1);
  tb::test::SettingOverride address("net_address", "10.0.0.2");
  PageHost().lan_address_in_use = [] { return 0x0A000002u; };
  BuildPage(kLanPlayPage);  // the address as the page found it
  back(kLanPlayPage);
  EXPECT_EQ(restarts, 1);
  rex::cvar::SetFlagByName("net_address", "");
  back(kLanPlayPage);
  EXPECT_EQ(restarts, 2);
}

TEST_F(PageHooksTest, ADoneRowLeavesThroughTheBackWords) {
  CurrentSettingsPage() = kControllerPage;
  Cursor(100, 101 + 7 * 24);
  Pad(0).pressed = 0x8000;
  Input();
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_FALSE(LeaveSettingsPages());
}

TEST_F(PageHooksTest, OptionsMenuItemsPickThePageAndTheGamesItem) {
  EXPECT_EQ(WordHook(slots::UpdateMenuItemsHook, 4), 9u);
  int checks = 0;
  PageHost().start_update_check = [&] { ++checks; };
  const struct {
    uint32_t item, game_item;
    int32_t page;
  } cases[] = {{1, 2, kMousePage}, {0, 0, kMousePage}, {3, 2, kControllerPage}, {4, 2, kDisplayPage}, {5, 2, kLanPlayPage},
               {2, 1, kLanPlayPage}, {6, 2, kNoPage}, {7, 2, kUpdatesPage}, {8, 3, kUpdatesPage}, {9, 4, kUpdatesPage},
               {0xFFFFFFFF, 4, kUpdatesPage}};
  for (const auto& c : cases) {
    PageInput().selected_row = 3;
    PageInput().dragged_row = 2;
    EXPECT_EQ(WordHook(slots::OptionsItemChosenHook, c.item), c.game_item) << c.item;
    EXPECT_EQ(CurrentSettingsPage(), c.page) << c.item;
    EXPECT_EQ(PageInput().selected_row, -1);
    EXPECT_EQ(PageInput().dragged_row, -1);
  }
  EXPECT_EQ(checks, 1);
  for (const auto& [row, below] : {std::pair{9u, 1u}, {10u, 0u}}) {
    GuestFrame frame(ctx(), 16);
    WriteU32(frame.locals(), row);
    EXPECT_EQ(Call(slots::PointerItemLimitHook, {frame.locals()}).u32(), below) << row;
  }
}

class ExtraRowsTest : public PageHooksTest {
 protected:
  void SetUp() override {
    PageHooksTest::SetUp();
    WriteF32(kOptionRowsTop, 100.0f);
    WriteF32(kOptionRowHeight, 14.0f);  // rows from 2 on 12 apart
    for (uint32_t u = 0; u < 7; ++u)
      for (uint32_t k = 0; k < 4; ++k) WriteU32(0x8272C500 + 16 * u + 4 * k, 300 + 10 * u + k);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit8, &slots::GetPlayerOptionBit9})
      DoubleReturning(*s, 1);
    DoubleReturning(slots::GetPlayerOptionBit18, 0xFFFFFFFF);
    DoubleReturning(slots::GetPrimaryOption11, 2);
    DoubleReturning(slots::NetPlayerNumberForUser, 0);
  }
  // Row i's text top: 100 + (2 + (i - 2) * 6/7) * 14.
  float RowY(int i) { return 100.0f + (2.0f + (i - 2) * 0.85714287f) * 14.0f; }
};

TEST_F(ExtraRowsTest, RowsFromTwoOnWithoutTheLauncher) {
  SettingOverride dot("tb_center_dot", "true"), bob("tb_view_bob", "false");
  Cursor(100, RowY(4) + 13);
  Call(slots::ExtraRowsDrawHook);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Show Crosshair:", "T322", "T320", "T322", "T330", "T332", "T340", "T342",
                                               "T350", "T353", "Camera Bob:", "T321", "T360", "T363"}));
  const auto boxes = Calls("DrawBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(boxes[0].f[1]), RowY(4) - 2.0f);
  // Row 9's place is no row without the launcher.
  Cursor(100, RowY(9) + 13);
  EXPECT_EQ(ExtraRowUnderPointer(base()), -1);
  Cursor(100, RowY(8) + 13);
  ClearCalls();
  Call(slots::ExtraRowsDrawHook);
  EXPECT_EQ(ReadU32(kOptionsRow), 8u);
}

TEST_F(ExtraRowsTest, TheLauncherAddsRunSetupAgain) {
  int setups = 0;
  PageHost().launcher_path = [] { return std::filesystem::path("/opt/tb/launcher"); };
  PageHost().run_setup_again = [&] { ++setups; };
  Cursor(100, RowY(9) + 13);
  EXPECT_EQ(ExtraRowUnderPointer(base()), 9);
  EXPECT_EQ(WordHook(slots::ExtraRowsInputHook, 3), 0xFFFFFFFFu);
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(saves_, 1);
}

TEST_F(ExtraRowsTest, AcceptMapsPortRowsToTheGames) {
  SettingOverride dot("tb_center_dot", "false"), bob("tb_view_bob", "true");
  const struct {
    int pointer;  // -1: off every row
    uint32_t game_row, answer;
  } cases[] = {{3, 0, 2}, {6, 0, 5}, {8, 1, 6}, {-1, 1, 1}, {-1, 0, 0}, {-1, 5, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    Cursor(100, c.pointer < 0 ? 320.0f : RowY(c.pointer) + 13);
    EXPECT_EQ(WordHook(slots::ExtraRowsInputHook, c.game_row), c.answer) << c.pointer << " " << c.game_row;
  }
  Cursor(100, RowY(2) + 13);
  EXPECT_EQ(WordHook(slots::ExtraRowsInputHook, 4), 0xFFFFFFFFu);
  EXPECT_EQ(page_setting("tb_center_dot"), "true");
  Cursor(100, RowY(7) + 13);
  EXPECT_EQ(WordHook(slots::ExtraRowsInputHook, 4), 0xFFFFFFFFu);
  EXPECT_EQ(page_setting("tb_view_bob"), "false");
  EXPECT_EQ(saves_, 2);
}

}  // namespace

namespace {

class ControlsPageTest : public PageHooksTest {
 protected:
  void TearDown() override {
    tb::hooks::Shared().options_page_settled = false;
    ResetKeyRebindForTesting();
    PageHooksTest::TearDown();
  }
};

TEST_F(ControlsPageTest, TheBindingsListTakesThePageOnceSettled) {
  EXPECT_EQ(Call(slots::KeyboardControlsHook).u32(), 0u);
  EXPECT_TRUE(Drawn().empty());
  tb::hooks::Shared().options_page_settled = true;
  SettingOverride wheel("tb_key_y", "WheelUp,WheelDown"), fire("tb_key_lt", "LMB");
  ctx().r31.u64 = 0x1234;
  EXPECT_EQ(Call(slots::KeyboardControlsHook).u32(), 1u);
  EXPECT_EQ(ctx().r31.u64, 0x1234u);
  const auto texts = Drawn();
  ASSERT_EQ(texts.size(), 33u);
  EXPECT_EQ(texts[0], "Keyboard Controls");
  EXPECT_EQ(texts[1], "Look");
  EXPECT_EQ(texts[2], "Mouse");
  EXPECT_EQ(texts[12], "Left Click");
  EXPECT_EQ(texts[24], "Mouse Wheel");
  const auto at = Calls("TextSetPosition");
  // "Keyboard Controls" measures 102 wide: centred on 160.
  EXPECT_FLOAT_EQ(static_cast<float>(at[0].f[0]), 109.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(at[32].f[1]), 10.5f * 15 + 54);
  // Title white, labels green, keys white.
  const auto colours = Calls("TextSetColour");
  ASSERT_EQ(colours.size(), 33u);
  EXPECT_EQ(colours[0].u(5), 0xFFFFFFFFu);
  EXPECT_EQ(colours[1].u(5), 0xA0FFA0F0u);
  EXPECT_EQ(colours[2].u(5), 0xFFFFFFFFu);
  const auto bar = Calls("DrawBox");
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].u(3), 0x50C05050u);
  EXPECT_FLOAT_EQ(static_cast<float>(bar[0].f[1]), 10.5f + 54 - 1.5f);

  // While row 5 is captured it asks for a key.
  BeginKeyRebind(5);
  ClearCalls();
  Call(slots::KeyboardControlsHook);
  EXPECT_EQ(Drawn()[12], "Press a key");
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("DrawBox")[0].f[1]), 10.5f * 5 + 54 - 1.5f);
}

TEST_F(ControlsPageTest, TheTickHandsTheWatchTheBindingsList) {
  tb::hooks::ResetWatchPointerForTesting();
  tb::hooks::TickSteps().lobby(ctx(), base());
  auto& rows = tb::hooks::WatchRebindRows();
  ASSERT_TRUE(rows.count && rows.begin && rows.active);
  EXPECT_EQ(rows.count(), 16);
  rows.begin(4);
  EXPECT_TRUE(rows.active());
  EXPECT_EQ(rows.selected(), 4);
}

}  // namespace

namespace {

// The in-game options page's centre-dot row.
class CentreDotRowTest : public PageHooksTest {
 protected:
  void SetUp() override {
    PageHooksTest::SetUp();
    DoubleReturning(slots::GetMenuPlayerIndex, 0);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::MenuStickLeft, &slots::MenuStickRight}) DoubleReturning(*s, 0);
    WriteU32(kInGameMenuPage, 3);
  }
  uint32_t Row(uint32_t index) {
    GuestFrame frame(ctx(), 16);
    WriteU32(frame.locals(), index);
    const uint32_t handled = Call(slots::OptionsCentreDotHook, {0, frame.locals()}).u32();
    Pad(0).pressed = 0;
    return handled;
  }
};

// The row loop's hook at row 2 puts the port's row into the game's table,
// once taken from the game's own; each row's value follows the moved rows.
TEST_F(CentreDotRowTest, TheTableGetsThePortsRowAndTheValuesFollowTheMovedRows) {
  ResetCrosshairRowForTesting();
  for (uint32_t r = 0; r < 10; ++r)
    for (uint32_t k = 0; k < 4; ++k) WriteU16(kOptionRowTable + 8 * r + 2 * k, static_cast<uint16_t>(1000 + 10 * r + k));
  GuestFrame frame(ctx(), 16);
  const uint32_t value = frame.locals(), row = value + 4, user = value + 8;
  auto loop = [&](uint32_t next) {
    WriteU32(row, next);
    ASSERT_FALSE(Call(slots::OptionRowLoopHook, {row}).stopped);
  };
  for (int pass = 0; pass < 2; ++pass) {  // again: the game's table is not taken twice
    loop(1);
    if (pass == 0) {
      EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 3), 1030) << "only at row 2";
    }
    loop(2);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 3), 61682);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 3 + 2), 1071);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 3 + 4), 1072);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 3 + 6), 0);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 4), 1030);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 8 + 6), 1073);
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 9), 1090) << "record 9 stays";
    EXPECT_EQ(ReadU16(kOptionRowTable + 8 * 2), 1020);
  }
  EXPECT_EQ(TextAt(CustomTextBlock() + kCustomTextEntryBytes * (61682 - kFirstCustomText)), "show crosshair");

  Double(slots::GetPlayerOptionByIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 100 * c.r3.u32 + c.r4.u32; });
  WriteU32(user, 2);
  CenterDotFlag() = true;
  struct Case {
    uint32_t row, expected;
  } cases[] = {{2, 77}, {3, 1}, {4, 203}, {8, 207}, {9, 77}};
  for (auto* hook : std::initializer_list<rex::GuestFunctionSlot*>{&slots::OptionsItemHook, &slots::OptionsItemHookTwin})
    for (const Case& c : cases) {
      WriteU32(value, 77);
      WriteU32(row, c.row);
      Call(*hook, {value, row, user});
      EXPECT_EQ(ReadU32(value), c.expected) << c.row;
    }
  CenterDotFlag() = false;
  WriteU32(row, 3);
  Call(slots::OptionsItemHook, {value, row, user});
  EXPECT_EQ(ReadU32(value), 0u);
}

TEST_F(CentreDotRowTest, AChangeIsWrittenToTheSettingAndSaved) {
  SettingOverride dot("tb_center_dot", "false");
  Pad(0).pressed = 0x8000;
  EXPECT_EQ(Row(3), 1u);
  EXPECT_EQ(page_setting("tb_center_dot"), "true");
  EXPECT_TRUE(CenterDotFlag());
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(Count("PlaySoundEffect"), 1u);
  // Right while on: no change, no save, no sound.
  Pad(0).pressed = 0x0100;
  Row(3);
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(Count("PlaySoundEffect"), 1u);
  // The game's rows below move up by one and stay the game's.
  EXPECT_EQ(Row(5), 0u);
}

}  // namespace

namespace {

// The game's options screens with the port's hooks as the program has them.
class OptionsScreensWithPagesTest : public PageHooksTest {
 protected:
  void SetUp() override {
    PageHooksTest::SetUp();
    for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCursor,
                                      &slots::MenuStickInput, &slots::ResetModelNodesOfKind18, &slots::DrawQuadImmediate})
      Record(*s);
    DoubleReturning(slots::GetPrimaryVolumeA, 0);
    DoubleReturning(slots::GetPrimaryVolumeB, 0);
    DoubleReturning(slots::NetPlayerNumberForUser, 0);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit8, &slots::GetPlayerOptionBit9,
                                      &slots::GetPlayerOptionBit18, &slots::GetPrimaryOption11})
      DoubleReturning(*s, 0);
    WriteF32(kOptionsMenuTop, 100.0f);
    WriteF32(kOptionsMenuRowHeight, 20.0f);
  }
};

TEST_F(OptionsScreensWithPagesTest, TheMenuShowsThePortsRowsAndOpensTheirPages) {
  WriteU32(kOptionsMenuHighlight, static_cast<uint32_t>(-1));
  Call(slots::OptionsMenuDraw);
  const auto texts = Drawn();
  // The port's list (the bench's text lookup names each id).
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[1], "T61441");
  EXPECT_EQ(texts[7], "T61446");
  EXPECT_EQ(texts[9], "T40294");

  // The pointer on row 4 (Video Settings): the game's item 2 opens screen 35
  // on the display page.
  Cursor(100, ReadF32(kOptionsMenuTop) + 4.5f * ReadF32(kOptionsMenuRowHeight));
  Pad(0).pressed = 0x8000;
  Call(slots::OptionsMenuUpdate);
  EXPECT_EQ(ReadU32(kOptionsMenuHighlight), 4u);
  EXPECT_EQ(ReadU32(kRequestedScreen), 35u);
  EXPECT_EQ(CurrentSettingsPage(), kDisplayPage);
}

TEST_F(OptionsScreensWithPagesTest, TheOptionsScreenShowsThePageOrTheGamesRows) {
  CurrentSettingsPage() = kMousePage;
  Call(slots::OptionsScreenDraw);
  EXPECT_EQ(Drawn().front(), "Invert Look Up/Down:");
  EXPECT_EQ(Count("DrawQuadImmediate"), 0u);
  // Back on the page leaves as the screen's own back does.
  Pad(0).pressed = 0x4000;
  Call(slots::OptionsScreenUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);

  CurrentSettingsPage() = kNoPage;
  ClearCalls();
  Call(slots::OptionsScreenDraw);
  EXPECT_EQ(Count("DrawQuadImmediate"), 4u);  // the two sliders
  const auto texts = Drawn();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Show Crosshair:"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Camera Bob:"), texts.end());
}

// The game page's own drag sets a volume to the pointer's x while accept is
// held: it starts only when accept goes down on the bar (150 to 250 here).
// Down beside it (the label, where the arrows put the pointer) the volume
// stays, held on over the bar too, until accept is let go.
TEST_F(OptionsScreensWithPagesTest, TheGamePagesVolumeDragStartsOnlyOnItsBar) {
  CurrentSettingsPage() = kNoPage;
  Record(slots::SetPrimaryVolumeB);
  Record(slots::SetMusicVolume);
  WriteF32(kSliderLeft, 150.0f);
  WriteF32(kSliderWidth, 100.0f);
  WriteF32(kOptionRow0Bottom, 96.0f);
  WriteF32(kOptionRowsTop, 92.0f);
  WriteF32(kOptionRowHeight, 24.0f);
  WriteF32(kPromptRegionLeft, 400.0f);
  WriteF32(kBackRegionTop, 300.0f);
  struct Case {
    float x;
    bool drags;
  };
  for (const Case c : {Case{40.0f, false}, Case{149.5f, false}, Case{150.0f, true}, Case{250.0f, true},
                       Case{250.5f, false}}) {
    SCOPED_TRACE(c.x);
    Cursor(c.x, 80.0f);  // the music's row
    Call(slots::OptionsScreenUpdate);
    ASSERT_EQ(ReadU32(kOptionsRow), 0u);
    ClearCalls();
    Pad(0).held = Pad(0).pressed = 0x8000;
    Call(slots::OptionsScreenUpdate);
    Pad(0).pressed = 0;
    Cursor(200.0f, 80.0f);  // held on over the bar
    Call(slots::OptionsScreenUpdate);
    EXPECT_EQ(Count("SetPrimaryVolumeB") != 0, c.drags);
    EXPECT_EQ(PageInput().held_off_bar, !c.drags);
    Pad(0).held = 0;
    Call(slots::OptionsScreenUpdate);
    EXPECT_FALSE(PageInput().held_off_bar) << "let go";
  }
}

}  // namespace
