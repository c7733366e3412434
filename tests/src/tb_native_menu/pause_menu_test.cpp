// The PC pause menu on a headless drawer: layout, tabs, the pages' settings
// and saves, key capture and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game_menus/menu_hooks.h"
#include "rex/cvar.h"
#include "rex/ui/keybinds.h"
#include "support/app_harness.h"
#include "tb_app/app_tb_app.h"
#include "tb_hooks/input_flags.h"
#include "tb_native_menu/pause_menu.h"
#include "ui_bench.h"

namespace {

using namespace tb::menu;
using tb::test::SettingOverride;
namespace vk = rex::ui::vk;

std::string text(const char* name) { return rex::cvar::GetFlagByName(name).value_or(""); }

class PauseMenuDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Reopen(); }
  void TearDown() override {
    if (bench_.drawer().HasDialog(menu_)) delete menu_;
  }
  // A fresh dialog, as every opening of the menu makes.
  void Reopen() {
    if (menu_ && bench_.drawer().HasDialog(menu_)) delete menu_;
    tb::MenuCallbacks c;
    c.on_closed = [this] { events_.push_back("on_closed"); };
    c.quit = [this] { events_.push_back("quit"); };
    c.save_settings = [this] { ++saves_; };
    c.save_and_restart = [this] { events_.push_back("restart"); };
    c.set_fullscreen = [this](bool on) { events_.push_back(on ? "fullscreen on" : "fullscreen off"); };
    menu_ = new TbMenuDialog(&bench_.drawer(), std::move(c));
    Frame();
  }
  // Tall enough for every page's rows, wide enough for the folder.
  void Frame(float w = 3200, float h = 2600) { bench_.Frame({menu_}, w, h); }
  void Press(int key) {
    bench_.Key(key, true);
    Frame();
    bench_.Key(key, false);
    Frame();
  }
  void ClickAt(float x, float y, int button = vk::kLButton) {
    bench_.MoveTo(x, y);
    Frame();
    bench_.Button(button, true);
    Frame();
    bench_.Button(button, false);
    Frame();
  }
  void Click(const char* widget, int button = vk::kLButton) {
    const Rect* r = menu_->WidgetRect(widget);
    ASSERT_NE(r, nullptr) << widget;
    ClickAt((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2, button);
  }
  void ClickTab(int i) {
    const Rect& r = menu_->tab_rect(i);
    ClickAt((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  }
  // The page's combos, top to bottom: a frame with its arrow's square just
  // right of it, both of the frame colour the menu gives buttons too.
  std::vector<tb::test::DrawnRect> Combos() {
    const auto frames = bench_.RectsOfColour(0xFF84A8B4u);
    std::vector<tb::test::DrawnRect> out;
    for (const auto& f : frames)
      for (const auto& a : frames)
        if (a.x0 == f.x1 && a.y0 == f.y0 && a.y1 == f.y1 && a.x1 - a.x0 == a.y1 - a.y0)
          out.push_back({f.x0, f.y0, a.x1, f.y1});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.y0 < b.y0; });
    return out;
  }

  ImGuiIO& Io() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(bench_.drawer().context());
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCurrentContext(previous);
    return io;
  }

  tb::test::UiBench bench_;
  TbMenuDialog* menu_ = nullptr;
  std::vector<std::string> events_;
  int saves_ = 0;
};

TEST_F(PauseMenuDialogTest, FolderSitsInTheMiddleAndTabsWrapWithTheArrows) {
  Frame(1280, 720);
  // H = floor(0.82 x 720), W = floor(0.72 H), tabs floor(0.13 W) wide.
  const Rect& f = menu_->folder_rect();
  EXPECT_EQ(f.x0, 400);
  EXPECT_EQ(f.y0, 65);
  EXPECT_EQ(f.x1, 824);
  EXPECT_EQ(f.y1, 655);
  EXPECT_EQ(menu_->tab_width(), 55);
  EXPECT_EQ(menu_->current_tab(), MenuTab::kAudio);
  Press(vk::kUp);
  EXPECT_EQ(menu_->current_tab(), MenuTab::kSystem);
  Press(vk::kDown);
  EXPECT_EQ(menu_->current_tab(), MenuTab::kAudio);
  ClickTab(2);
  EXPECT_EQ(menu_->current_tab(), MenuTab::kInput);
  // The selected tab reaches 4 pixels into the folder, the others start 3 past it.
  EXPECT_EQ(menu_->tab_rect(2).x0, f.x1 - 4);
  EXPECT_EQ(menu_->tab_rect(1).x0, f.x1 + 3);
}

// The page's heading, its rule and the page below, from the folder's size:
// margins of 0.08 W (33) and 0.05 H (29), a heading of floor(0.065 H) = 38
// at 0.7 of the margin, the rule 6 below it.
TEST_F(PauseMenuDialogTest, HeadingRuleAndPageFollowTheFoldersHeight) {
  Frame(1280, 720);
  ASSERT_EQ(menu_->folder_rect().y1 - menu_->folder_rect().y0, 590);
  const float heading_y = 65 + 0.7f * 33, size = 38, rule_y = heading_y + size + 6;
  std::vector<tb::test::DrawnRect> rules;
  for (const auto& r : bench_.RectsOfColour(0xFF3C525Cu))
    if (r.x1 - r.x0 > 100) rules.push_back(r);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_FLOAT_EQ(rules[0].x0, 433.5f);  // lines are drawn through pixel centres
  EXPECT_FLOAT_EQ(rules[0].x1, 791.5f);
  EXPECT_FLOAT_EQ((rules[0].y0 + rules[0].y1) / 2, rule_y + 0.5f);
  // "AUDIO": its letters inside the heading's line, more than half its size high.
  const auto letters = bench_.RectsOfColour(0xFF182128u);
  ASSERT_FALSE(letters.empty());
  float top = 1e9f, bottom = -1e9f;
  for (const auto& r : letters) top = std::min(top, r.y0), bottom = std::max(bottom, r.y1);
  EXPECT_GE(top, heading_y);
  EXPECT_LE(bottom, heading_y + size);
  EXPECT_GT(bottom - top, size / 2);
  const Rect* first = menu_->WidgetRect("Master Volume");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->y0, std::floor(rule_y + 29));
  // The page's rows use the font at one and a half times its size, inside a padding of 8.
  const ImFont* font = Io().FontDefault ? Io().FontDefault : Io().Fonts->Fonts[0];
  EXPECT_FLOAT_EQ(first->y1 - first->y0, 1.5f * font->FontSize + 2 * 8);
}

// Each section's title stands in ink between the rows before and after it,
// one glyph a letter.
TEST_F(PauseMenuDialogTest, SectionTitlesStandBetweenTheirRows) {
  struct Section {
    int tab;
    const char* above;
    const char* below;
    size_t letters;
  };
  const Section sections[] = {
      {1, "Apply Resolution", "Enable Post-FX", 7},  // POST-FX
      {2, "Mouse look", "Debug Menu", 5},            // DEBUG
      {2, "Debug Menu", "tb_key_mv_up", 10},         // REBIND KEYS
  };
  for (const Section& s : sections) {
    SCOPED_TRACE(s.below);
    ClickTab(s.tab);
    const Rect* above = menu_->WidgetRect(s.above);
    const Rect* below = menu_->WidgetRect(s.below);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(below, nullptr);
    size_t letters = 0;
    for (const auto& r : bench_.RectsOfColour(0xFF182128u))
      if (r.y0 >= above->y1 && r.y1 <= below->y0) ++letters;
    EXPECT_EQ(letters, s.letters);
  }
  // The Video page's bare rule under the window rows: a spacing of 14 on
  // each side of it beyond the rows' own (the cursor kept on whole pixels).
  ClickTab(1);
  const Rect* vsync = menu_->WidgetRect("V-Sync");
  ASSERT_NE(vsync, nullptr);
  const auto combos = Combos();
  ASSERT_FALSE(combos.empty());
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(bench_.drawer().context());
  const ImU32 rule_colour = ImGui::GetColorU32(ImGuiCol_Separator);
  ImGui::SetCurrentContext(previous);
  std::vector<tb::test::DrawnRect> rules;
  for (const auto& r : bench_.RectsOfColour(rule_colour))
    if (r.x1 - r.x0 > 100 && r.y0 >= vsync->y1 && r.y1 <= combos[0].y0) rules.push_back(r);
  ASSERT_EQ(rules.size(), 1u);
  const float line_y = (rules[0].y0 + rules[0].y1) / 2 - 0.5f;  // drawn through pixel centres
  EXPECT_FLOAT_EQ(line_y, std::floor(vsync->y1 + 14) + 14);
  EXPECT_FLOAT_EQ(combos[0].y0, line_y + 14 + 14);
}

TEST_F(PauseMenuDialogTest, PictureShowsTheFolderTabsAndStamp) {
  for (int tab = 0; tab < kMenuTabCount; ++tab) {
    Frame(1280, 720);
    SDL_Surface* shot = bench_.Render(1280, 720);
    tb::test::UiBench::Keep(shot, "pause_menu_tab" + std::to_string(tab));
    if (tab == 0) {
      EXPECT_EQ(tb::test::UiBench::Pixel(shot, 405, 640), 0xFFA2C9D6u);  // the folder's lower left
      EXPECT_EQ(tb::test::UiBench::Pixel(shot, 872, 140), 0xFFB0D5E0u);  // the selected tab, beside its letters
      EXPECT_EQ(tb::test::UiBench::Pixel(shot, 300, 360), 0xFF3C3C3Cu);  // the game around it
    }
    SDL_FreeSurface(shot);
    Press(vk::kDown);
  }
}

TEST_F(PauseMenuDialogTest, VolumeChangesWhileDraggedAndSavesOnceOnRelease) {
  SettingOverride volume("master_volume", "0.5");
  Frame();
  const Rect r = *menu_->WidgetRect("Master Volume");
  bench_.MoveTo(r.x0 + 20, (r.y0 + r.y1) / 2);
  Frame();
  bench_.Button(vk::kLButton, true);
  std::vector<std::string> seen;
  for (int step = 1; step <= 4; ++step) {
    bench_.MoveTo(r.x0 + 20 + step * 40, (r.y0 + r.y1) / 2);
    Frame();
    seen.push_back(text("master_volume"));
  }
  EXPECT_EQ(saves_, 0);
  EXPECT_NE(seen.front(), seen.back());
  bench_.Button(vk::kLButton, false);
  Frame();
  Frame();
  EXPECT_EQ(saves_, 1);
}

TEST_F(PauseMenuDialogTest, PostEffectSlidersAreGreyedWhileOff) {
  SettingOverride enabled("postfx_enabled", "false");
  ClickTab(1);
  // Disabled widgets are drawn at the style's disabled alpha (0.6): frames of 0x99 alpha.
  const ImU32 greyed = (0x99u << 24) | 0x84A8B4u;
  EXPECT_GE(bench_.RectsOfColour(greyed).size(), 9u);  // the nine sliders at least
  rex::cvar::SetFlagByName("postfx_enabled", "true");
  Frame();
  EXPECT_TRUE(bench_.RectsOfColour(greyed).empty());
}

// A button takes the hovered colour under the pointer and the pressed one
// while held; let go off it, it does nothing.
TEST_F(PauseMenuDialogTest, ButtonsLightUnderThePointerAndDarkenWhileHeld) {
  constexpr ImU32 kHovered = 0xFF96BAC6u, kHeld = 0xFF769AA6u;
  ClickTab(4);
  const Rect r = *menu_->WidgetRect("RESUME GAME");
  bench_.MoveTo((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  Frame();
  auto lit = bench_.RectsOfColour(kHovered);
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(lit[0].x0, r.x0);
  EXPECT_EQ(lit[0].y0, r.y0);
  EXPECT_EQ(lit[0].x1, r.x1);
  EXPECT_EQ(lit[0].y1, r.y1);
  EXPECT_TRUE(bench_.RectsOfColour(kHeld).empty());
  bench_.Button(vk::kLButton, true);
  Frame();
  const auto held = bench_.RectsOfColour(kHeld);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].y0, r.y0);
  EXPECT_EQ(held[0].y1, r.y1);
  EXPECT_TRUE(bench_.RectsOfColour(kHovered).empty());
  bench_.MoveTo(r.x1 + 40, r.y0 - 40);
  Frame();
  bench_.Button(vk::kLButton, false);
  Frame();
  EXPECT_FALSE(menu_->closing());
}

// An open choice list shows its choices and no row past them: resolution
// and filtering four each, anti-aliasing three.
TEST_F(PauseMenuDialogTest, EachChoiceListShowsItsChoicesOnly) {
  constexpr ImU32 kRowHovered = 0xFF70A2B8u;
  const size_t wanted[] = {4, 4, 3};
  for (size_t c = 0; c < 3; ++c) {
    Reopen();
    ClickTab(1);
    const auto combos = Combos();
    ASSERT_EQ(combos.size(), 4u);
    const auto combo = combos[c];
    ClickAt(combo.x0 + 20, (combo.y0 + combo.y1) / 2);
    Frame();
    std::vector<float> rows;
    for (float y = combo.y1 + 1; y < combo.y1 + 800; y += 4) {
      bench_.MoveTo(combo.x0 + 20, y);
      Frame();
      const auto lit = bench_.RectsOfColour(kRowHovered);
      ASSERT_LE(lit.size(), 1u);
      if (lit.size() == 1 && (rows.empty() || lit[0].y0 != rows.back())) rows.push_back(lit[0].y0);
    }
    EXPECT_EQ(rows.size(), wanted[c]) << "list " << c;
  }
}

// The preset list's rows take the hovered colour under the pointer and the
// held one while pressed; a preset is written only when its row is clicked.
TEST_F(PauseMenuDialogTest, PresetListAppliesOnlyTheClickedRow) {
  constexpr ImU32 kRowHovered = 0xFF70A2B8u, kRowHeld = 0xFF608AA0u;
  std::vector<std::unique_ptr<SettingOverride>> kept;
  for (const char* name : {"postfx_enabled", "postfx_brightness", "postfx_contrast", "postfx_saturation",
                           "postfx_vibrance", "postfx_temperature", "postfx_gamma", "postfx_tint_r", "postfx_tint_g",
                           "postfx_tint_b", "postfx_tint", "postfx_vignette", "postfx_scanlines"})
    kept.push_back(std::make_unique<SettingOverride>(name, text(name)));
  ResetPostFx();
  ClickTab(1);
  const auto combos = Combos();
  ASSERT_EQ(combos.size(), 4u);  // resolution, filtering, anti-aliasing, preset
  const auto preset = combos.back();
  ClickAt(preset.x0 + 20, (preset.y0 + preset.y1) / 2);
  Frame();
  // Down the open list: one row lit at a time, and nothing written.
  std::vector<float> rows;
  for (float y = preset.y1 + 1; rows.size() < 4 && y < preset.y1 + 800; y += 4) {
    bench_.MoveTo(preset.x0 + 20, y);
    Frame();
    const auto lit = bench_.RectsOfColour(kRowHovered);
    ASSERT_LE(lit.size(), 1u);
    if (lit.size() == 1 && (rows.empty() || lit[0].y0 != rows.back())) rows.push_back(lit[0].y0);
  }
  ASSERT_EQ(rows.size(), 4u);  // Off, Cinematic, Sepia, Noir
  EXPECT_EQ(text("postfx_enabled"), "false");
  EXPECT_EQ(text("postfx_saturation"), "1.000000");
  bench_.Button(vk::kLButton, true);
  Frame();
  const auto held = bench_.RectsOfColour(kRowHeld);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].y0, rows.back());
  EXPECT_TRUE(bench_.RectsOfColour(kRowHovered).empty());
  EXPECT_EQ(text("postfx_enabled"), "false");
  bench_.Button(vk::kLButton, false);
  Frame();
  Frame();
  EXPECT_EQ(text("postfx_enabled"), "true");
  EXPECT_EQ(text("postfx_saturation"), "0.000000");  // Noir's
  EXPECT_EQ(std::stod(text("postfx_contrast")), 1.35);
  EXPECT_EQ(saves_, 0);
}

// Each slider reaches from its setting's least value at its left end through
// the middle one to its greatest at its right end, page by page, top to
// bottom in the page's order.
TEST_F(PauseMenuDialogTest, EachSliderSpansItsSettingsRange) {
  struct Range {
    const char* setting;
    float min, max;
  };
  struct Page {
    int tab;
    std::vector<Range> sliders;
  };
  const Page pages[] = {
      {0, {{"master_volume", 0, 1}}},
      {1,
       {{"postfx_brightness", -1, 1}, {"postfx_contrast", 0, 2}, {"postfx_saturation", 0, 2}, {"postfx_vibrance", -1, 1},
        {"postfx_temperature", -1, 1}, {"postfx_gamma", 0.3f, 3}, {"postfx_tint", 0, 1}, {"postfx_vignette", 0, 1},
        {"postfx_scanlines", 0, 1}}},
      {2, {{"tb_mouse_sens", 0.05f, 20}}},
  };
  std::vector<std::unique_ptr<SettingOverride>> kept;
  kept.push_back(std::make_unique<SettingOverride>("postfx_enabled", "true"));
  for (const Page& page : pages)
    for (const Range& r : page.sliders) kept.push_back(std::make_unique<SettingOverride>(r.setting, text(r.setting)));
  for (const Page& page : pages) {
    SCOPED_TRACE(testing::Message() << "tab " << page.tab);
    ClickTab(page.tab);
    // The sliders' frames: those with a grab inside.
    const auto grabs = bench_.RectsOfColour(0xFF1C24C4u);
    std::vector<tb::test::DrawnRect> sliders;
    for (const auto& f : bench_.RectsOfColour(0xFF84A8B4u))
      if (std::any_of(grabs.begin(), grabs.end(),
                      [&](const auto& g) { return g.x0 >= f.x0 && g.x1 <= f.x1 && g.y0 >= f.y0 && g.y1 <= f.y1; }))
        sliders.push_back(f);
    std::sort(sliders.begin(), sliders.end(), [](const auto& a, const auto& b) { return a.y0 < b.y0; });
    ASSERT_EQ(sliders.size(), page.sliders.size());
    for (size_t i = 0; i < sliders.size(); ++i) {
      const Range& r = page.sliders[i];
      SCOPED_TRACE(r.setting);
      const float y = (sliders[i].y0 + sliders[i].y1) / 2;
      ClickAt(sliders[i].x1 - 1, y);
      EXPECT_NEAR(std::stof(text(r.setting)), r.max, 1e-4f);
      ClickAt(sliders[i].x0 + 1, y);
      EXPECT_NEAR(std::stof(text(r.setting)), r.min, 1e-4f);
      // The middle too: a setting clamps what lies past its own range.
      ClickAt((sliders[i].x0 + sliders[i].x1) / 2, y);
      EXPECT_NEAR(std::stof(text(r.setting)), (r.min + r.max) / 2, 0.02f * (r.max - r.min));
    }
  }
}

TEST_F(PauseMenuDialogTest, CombosShowTheirItemForEachValue) {
  EXPECT_STREQ(ShownRenderScale("1.5"), "Auto");
  EXPECT_STREQ(ShownRenderScale("2"), "1440p / 2K (2x)");
  const std::pair<const char*, const char*> filtering[] = {
      {"-1", "4x"}, {"3", "4x"}, {"33", "4x"}, {"0", "Off (bilinear)"}, {"4", "8x"}, {"5", "16x"}};
  for (const auto& [value, shown] : filtering) EXPECT_STREQ(ShownTextureFiltering(value), shown) << value;
}

TEST(PauseMenuHelp, DebugMenuHelpNamesTheBoundKey) {
  SettingOverride key("tb_debug_menu_key", "F7");
  EXPECT_EQ(DebugMenuHelpText(), "(press F7 in-game to open it; the game freezes while it's up)");
}

TEST_F(PauseMenuDialogTest, KeyCaptureTakesTableKeysOnly) {
  SettingOverride forward("tb_key_mv_up", "W,Up");
  // The keys go to the capture, not to moving between widgets, and come back after it.
  Io().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ClickTab(2);
  Click("tb_key_mv_up");
  ASSERT_STREQ(menu_->capture_setting(), "tb_key_mv_up");
  EXPECT_TRUE(tb::hooks::Shared().mapping_suspended);
  EXPECT_EQ(Io().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);
  Press(vk::kEscape);
  EXPECT_EQ(menu_->capture_setting(), nullptr);
  EXPECT_EQ(text("tb_key_mv_up"), "W,Up");
  EXPECT_FALSE(tb::hooks::Shared().mapping_suspended);
  EXPECT_NE(Io().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);

  Click("tb_key_mv_up");
  Press(vk::kF1 + 12);  // F13 has no entry: still waiting
  EXPECT_STREQ(menu_->capture_setting(), "tb_key_mv_up");
  Press('W');
  EXPECT_EQ(text("tb_key_mv_up"), "W");
  EXPECT_EQ(menu_->capture_setting(), nullptr);
  EXPECT_EQ(saves_, 1);

  Click("tb_key_mv_up");
  Press(vk::kLControl);  // either side's key is the side-less one
  EXPECT_EQ(text("tb_key_mv_up"), "Control");
}

TEST_F(PauseMenuDialogTest, RightClickUnbinds) {
  SettingOverride jump("tb_key_a", "E");
  ClickTab(2);
  Click("tb_key_a", vk::kRButton);
  EXPECT_EQ(text("tb_key_a"), "");
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(menu_->capture_setting(), nullptr);
}

TEST_F(PauseMenuDialogTest, CaptureTableFollowsTheKeyList) {
  const std::pair<int, int> keys[] = {{'A', 'A'},           {'9', '9'},           {vk::kF1 + 11, vk::kF1 + 11},
                                      {vk::kRShift, vk::kShift}, {vk::kRAlt, vk::kAlt}, {vk::kNumpad0 + 7, vk::kNumpad0 + 7},
                                      {vk::kDivide, vk::kDivide}, {vk::kBacktick, vk::kBacktick},
                                      {vk::kEscape, 0},     {vk::kF1 + 12, 0},    {vk::kDecimal, 0},
                                      {vk::kPause, 0}};
  for (const auto& [seen, taken] : keys) EXPECT_EQ(CaptureKeyFor(seen), taken) << seen;
  // Every key a binding can name is taken but these (the mouse buttons come
  // as clicks, Escape cancels), so a row the table loses shows here.
  std::vector<std::string> left_out;
  for (int key = 1; key < 256; ++key) {
    const std::string name = rex::ui::VirtualKeyToString(key);
    if (!name.empty() && CaptureKeyFor(key) == 0) left_out.push_back(name);
  }
  EXPECT_EQ(left_out, (std::vector<std::string>{"LMB", "RMB", "MMB", "Mouse4", "Mouse5", "Pause", "Escape", "Decimal",
                                                "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22",
                                                "F23", "F24"}));
}

TEST_F(PauseMenuDialogTest, OnlinePageRepairsThePortAndSavesOnlyOnTheButton) {
  SettingOverride name("tb_username", "Agent"), server("tb_online_server", ""), port("tb_online_port", "0"),
      enable("tb_online_enable", "false");
  ClickTab(3);
  EXPECT_EQ(menu_->online_port(), 31000);
  rex::cvar::SetFlagByName("tb_online_port", "70000");
  Reopen();
  ClickTab(3);
  EXPECT_EQ(menu_->online_port(), 31000);
  EXPECT_EQ(text("tb_online_port"), "70000");  // nothing written yet
  Click("SAVE & RESTART");
  EXPECT_EQ(text("tb_online_server"), "127.0.0.1");
  EXPECT_EQ(text("tb_online_port"), "31000");
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(events_, std::vector<std::string>{"restart"});
}

// Each check box of the video and controls pages flips its own setting and
// saves once; the window's mode is also handed to the window.
TEST_F(PauseMenuDialogTest, EachCheckBoxFlipsItsOwnSettingAndSavesOnce) {
  const struct {
    int tab;
    const char* widget;
    const char* setting;
  } boxes[] = {{1, "Fullscreen", "fullscreen"},   {1, "V-Sync", "vsync"},
               {1, "Enable Post-FX", "postfx_enabled"}, {2, "Mouse look", "tb_mouselook_enable"},
               {2, "Debug Menu", "tb_debug_menu"}};
  SettingOverride kept[] = {{"fullscreen", "false"}, {"vsync", "false"}, {"postfx_enabled", "false"},
                            {"tb_mouselook_enable", "false"}, {"tb_debug_menu", "false"}};
  for (const auto& b : boxes) {
    for (const auto& o : boxes) rex::cvar::SetFlagByName(o.setting, "false");
    Reopen();
    ClickTab(b.tab);
    saves_ = 0;
    events_.clear();
    Click(b.widget);
    EXPECT_EQ(text(b.setting), "true") << b.widget;
    for (const auto& o : boxes) {
      if (o.setting != b.setting) {
        EXPECT_EQ(text(o.setting), "false") << b.widget << " left " << o.setting;
      }
    }
    EXPECT_EQ(saves_, 1) << b.widget;
    Click(b.widget);
    EXPECT_EQ(text(b.setting), "false") << b.widget;
    EXPECT_EQ(saves_, 2) << b.widget;
    const std::vector<std::string> window_modes =
        std::string(b.widget) == "Fullscreen" ? std::vector<std::string>{"fullscreen on", "fullscreen off"}
                                              : std::vector<std::string>{};
    EXPECT_EQ(events_, window_modes) << b.widget;
  }
}

TEST_F(PauseMenuDialogTest, TheVideoPagesButtonsRestartSaveAndResetTheLook) {
  SettingOverride enabled("postfx_enabled", "true"), brightness("postfx_brightness", "0.5"),
      tint("postfx_tint_r", "0.25");
  ClickTab(1);
  saves_ = 0;
  Click("Apply Resolution");
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(events_, std::vector<std::string>{"restart"});
  Click("Save Look");
  EXPECT_EQ(saves_, 2);
  EXPECT_EQ(std::stof(text("postfx_brightness")), 0.5f);
  Click("Reset to Default");
  EXPECT_EQ(saves_, 3);
  EXPECT_EQ(std::stof(text("postfx_brightness")), 0.0f);
  EXPECT_EQ(std::stof(text("postfx_tint_r")), 1.0f);
  EXPECT_EQ(text("postfx_enabled"), "false");
  EXPECT_EQ(events_, std::vector<std::string>{"restart"});
}

TEST_F(PauseMenuDialogTest, QuitRunsOnClosedBeforeQuit) {
  ClickTab(4);
  Click("QUIT TO DESKTOP");
  EXPECT_TRUE(menu_->closing());
  bench_.drawer().BuildFrame();  // the drawer ends and deletes closed dialogs
  EXPECT_EQ(events_, (std::vector<std::string>{"on_closed", "quit"}));
}

TEST_F(PauseMenuDialogTest, ResumeClosesWithoutQuitting) {
  ClickTab(4);
  Click("RESUME GAME");
  bench_.drawer().BuildFrame();
  EXPECT_EQ(events_, std::vector<std::string>{"on_closed"});
}

TEST(PostFxPresets, NoirWritesItsValuesWithoutSaving) {
  std::vector<std::unique_ptr<SettingOverride>> kept;
  for (const char* name : {"postfx_enabled", "postfx_brightness", "postfx_contrast", "postfx_saturation",
                           "postfx_vibrance", "postfx_temperature", "postfx_gamma", "postfx_tint_r", "postfx_tint_g",
                           "postfx_tint_b", "postfx_tint", "postfx_vignette", "postfx_scanlines"})
    kept.push_back(std::make_unique<SettingOverride>(name, text(name)));
  EXPECT_EQ(PostFxPresetCount(), 9);
  EXPECT_EQ(PostFxPresetName(3), "Noir");
  EXPECT_EQ(PostFxPresetName(9), "");
  ApplyPostFxPreset(3);
  EXPECT_EQ(text("postfx_enabled"), "true");
  EXPECT_EQ(text("postfx_saturation"), "0.000000");
  EXPECT_EQ(std::stod(text("postfx_contrast")), 1.35);
  ApplyPostFxPreset(9);  // past the table: nothing
  EXPECT_EQ(text("postfx_enabled"), "true");
  ResetPostFx();
  EXPECT_EQ(text("postfx_enabled"), "false");
}

TEST(SystemUiRequest, AnswersSuccessAndAsksForTheMenu) {
  int asked = 0;
  tb::SetTogglePauseMenuCallback([&] { ++asked; });
  rex::PPCContext ctx{};
  ctx.r3.u64 = 0x1234;
  tb::slots::SystemUiRequestHook.Call(ctx, nullptr);
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(asked, 1);
  tb::SetTogglePauseMenuCallback({});
}

}  // namespace
