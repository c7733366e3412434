/*
 * Builds the PC settings pages as lists of rows, turns a confirmed row into a setting change or a
 * page change, and formats the value column. BuildPage picks a page's builder, and the Add helpers
 * append rows that hold a setting's name, not its value, so ActivateRow, RowValueText and the
 * slider functions look the value up when they are called. Two globals carry navigation: row
 * callbacks store the next page number or raise the leave request. Settings written here go
 * through ApplyMenuSetting, which runs side effects and saves.
 */
#include "tb_native_menu/settings_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rex/cvar.h"
#include "tb_native_menu/display_rows.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_services.h"

namespace tb::menu {

// The order matters: BuildPage gives the first eight pairs to the movement page and the seven from
// index 8 to the buttons page. Adding a pair means changing the array size here and in the header,
// and those counts.
const KeyRowSpec kPageKeyRows[15] = {
    {"Move Forward:", "tb_key_mv_up"},  {"Move Back:", "tb_key_mv_down"}, {"Move Left:", "tb_key_mv_left"},
    {"Move Right:", "tb_key_mv_right"}, {"Fire (LT):", "tb_key_lt"},      {"Aim (RT):", "tb_key_rt"},
    {"Start:", "tb_key_start"},         {"Objectives / Scores:", "tb_key_back"},
    {"Activate:", "tb_key_a"},          {"Cycle Gadgets:", "tb_key_b"},   {"Reload:", "tb_key_x"},
    {"Cycle Weapons:", "tb_key_y"},     {"Precise Aim:", "tb_key_lb"},    {"Toggle Graphics:", "tb_key_rb"},
    {"Crouch:", "tb_key_l3"},
};

namespace {

int32_t g_page = kNoPage;
bool g_leave = false;

constexpr size_t kWrapWidth = 38;
// 1.25 and 1.75 less 2^-24: the curve's stored floats sit just below them.
constexpr double kCurveLinearBelow = 1.2499999403953552, kCurveSmoothBelow = 1.7499999403953552;

void leave() { g_leave = true; }
// The page number is captured by value because the callback outlives this call. It only stores the
// number; the new rows come from the next BuildPage.
std::function<void()> go_to(int32_t page) {
  return [page] { g_page = page; };
}

// LeadingNumber keeps at most 40 characters, so its largest value with three decimals still fits
// the 64 bytes.
std::string format(const char* pattern, double v) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, v);
  return text;
}

// Whole steps, half away from zero; a step of 0 or less keeps the value.
double snap(double v, double step) { return step > 0 ? std::round(v / step) * step : v; }

void mouse_page(RowList& rows) {
  AddToggle(rows, "Invert Look Up/Down:", "tb_invert_y");
  AddToggle(rows, "Invert Look Left/Right:", "tb_invert_x");
  AddToggle(rows, "Mouse Look:", "tb_mouselook_enable");
  AddSlider(rows, "Mouse Sensitivity:", "tb_mouse_sens", 0.1f, 5.0f, 0.05f);
  AddSlider(rows, "Precise Aim Sensitivity:", "tb_aim_sens", 0.1f, 1.5f, 0.05f);
  AddToggle(rows, "Keyboard Controls:", "tb_keyboard_enable");
  AddAction(rows, "Key Bindings: Movement", go_to(kMovementKeysPage), {});
  AddAction(rows, "Key Bindings: Buttons", go_to(kButtonKeysPage), {});
  AddAction(rows, "Done", leave, {});
}

void display_page(RowList& rows) {
  AddAction(rows, "Display Mode:", ActivateDisplayMode, DisplayModeText);
  AddAction(rows, "Resolution:", ActivateResolution, ResolutionText);
  AddAction(rows, "Screen Ratio:", ActivateScreenRatio, EffectiveScreenRatio);
  AddToggle(rows, "V-Sync:", "vsync");
  AddAction(rows, "Render Scale:", ActivateRenderScale, RenderScaleRowText);
  AddChoice(rows, "Texture Filtering:", "anisotropic_override", {{"Bilinear", "0"}, {"4x", "3"}, {"8x", "4"}, {"16x", "5"}});
  AddChoice(rows, "Anti-Aliasing:", "gpu_native_msaa", {{"AUTO", "0"}, {"OFF", "1"}, {"2x", "2"}, {"4x", "4"}});
  AddChoice(rows, "FXAA:", "gpu_native_fxaa", {{"OFF", "none"}, {"ON", "fxaa"}, {"EXTREME", "fxaa_extreme"}});
  AddToggle(rows, "Show FPS:", "tb_show_fps");
  AddAction(rows, "Post-Processing", go_to(kPostProcessingPage), {});
  // The restart check sits on this button alone. "Done" on the post-processing page leads back
  // here, so that way out passes the check too.
  AddAction(rows, "Done", [] { RestartIfRenderScaleChanged(); leave(); }, {});
}

void post_processing_page(RowList& rows) {
  AddToggle(rows, "Post-Processing:", "postfx_enabled");
  struct S {
    const char* label;
    const char* setting;
    float min, max;
  };
  static constexpr S kSliders[] = {
      {"Brightness:", "postfx_brightness", -1.0f, 1.0f}, {"Contrast:", "postfx_contrast", 0.0f, 2.0f},
      {"Saturation:", "postfx_saturation", 0.0f, 2.0f},  {"Vibrance:", "postfx_vibrance", -1.0f, 1.0f},
      {"Temperature:", "postfx_temperature", -1.0f, 1.0f}, {"Gamma:", "postfx_gamma", 0.3f, 3.0f},
      {"Vignette:", "postfx_vignette", 0.0f, 1.0f},      {"Scanlines:", "postfx_scanlines", 0.0f, 1.0f},
  };
  for (const S& s : kSliders) AddSlider(rows, s.label, s.setting, s.min, s.max, 0.02f);
  AddAction(rows, "Done", go_to(kDisplayPage), {});
}

void lan_page(RowList& rows) {
  // Runs on each build of the page, not just on opening it, so it has to bear repeated calls.
  TakeLanAddressSnapshot();
  AddInfo(rows, "LAN PLAY");
  AddInfo(rows, "");
  AddAction(rows, "LAN Address:", ActivateLanAddress, LanAddressText);
  AddInfo(rows, "This PC's Address:", ThisPcAddressText);
  Row name;
  name.kind = RowKind::kTextEntry;
  name.label = "Player Name:";
  name.setting = "tb_username";
  name.max_length = 15;
  rows.push_back(std::move(name));
  AddAction(rows, "Done", [] { RestartIfLanAddressChanged(); leave(); }, {});
}

// The curve is compared as a number, which is why its row is an action and not a choice: a choice
// matches exact text, and "1.50" would miss "1.5". A text without a number reads as 0 and shows
// "Linear".
std::string curve_text() {
  const double c = LeadingNumber(SettingText("tb_pad_look_curve"));
  return c < kCurveLinearBelow ? "Linear" : c < kCurveSmoothBelow ? "Smooth" : "Fine Centre";
}
// Goes round by range, not by exact value: 1 is below the first limit and becomes 1.5, 1.5 becomes
// 2, and 2 goes back to 1. A value set by hand, such as 1.3, counts as "Smooth" and moves on to 2.
void curve_next() {
  const double c = LeadingNumber(SettingText("tb_pad_look_curve"));
  ApplyMenuSetting("tb_pad_look_curve", c < kCurveLinearBelow ? "1.5" : c < kCurveSmoothBelow ? "2" : "1");
}

void controller_page(RowList& rows) {
  AddToggle(rows, "Modern Stick Look:", "tb_pad_modern_look");
  AddAction(rows, "Response:", curve_next, curve_text);
  AddSlider(rows, "Look Speed:", "tb_pad_look_sens", 0.25f, 3.0f, 0.05f);
  AddSlider(rows, "Up/Down Speed:", "tb_pad_look_sens_y", 0.25f, 1.5f, 0.05f);
  AddSlider(rows, "Precise Aim Speed:", "tb_pad_aim_sens", 0.1f, 1.5f, 0.05f);
  AddSlider(rows, "Deadzone:", "tb_pad_deadzone", 0.0f, 0.5f, 0.01f);
  AddSlider(rows, "Outer Deadzone:", "tb_pad_outer_deadzone", 0.0f, 0.3f, 0.01f);
  AddAction(rows, "Done", leave, {});
}

}  // namespace

int32_t& CurrentSettingsPage() { return g_page; }
bool& LeaveSettingsPages() { return g_leave; }

RowList BuildPage(int32_t page) {
  RowList rows;
  // Only a capacity hint; a longer page, such as wrapped update texts, still grows the list.
  rows.reserve(13);
  switch (page) {
    case kMousePage: mouse_page(rows); break;
    case kDisplayPage: display_page(rows); break;
    case kPostProcessingPage: post_processing_page(rows); break;
    case kLanPlayPage: lan_page(rows); break;
    case kMovementKeysPage:
      AddKeyBindingRows(rows, kPageKeyRows, 8);
      AddAction(rows, "Done", go_to(kMousePage), {});
      break;
    case kButtonKeysPage:
      AddKeyBindingRows(rows, kPageKeyRows + 8, 7);
      AddAction(rows, "Done", go_to(kMousePage), {});
      break;
    case kUpdatesPage:
      if (auto& build = PageHost().build_update_page) build(rows);
      break;
    case kControllerPage: controller_page(rows); break;
    default: break;
  }
  return rows;
}

// The row keeps the setting pointer itself, so the name must outlive the row; the callers here
// pass string literals. The same holds for the other Add helpers that take a setting.
void AddSlider(RowList& rows, std::string label, const char* setting, float min, float max, float step) {
  Row r;
  r.kind = RowKind::kSlider;
  r.label = std::move(label);
  r.setting = setting;
  r.min = min;
  r.max = max;
  r.step = step;
  rows.push_back(std::move(r));
}

// Either function may be empty. ActivateRow and RowValueText test them before the call, as calling
// an empty std::function throws.
void AddAction(RowList& rows, std::string label, std::function<void()> on_activate, std::function<std::string()> value_text) {
  Row r;
  r.kind = RowKind::kAction;
  r.label = std::move(label);
  r.on_activate = std::move(on_activate);
  r.value_text = std::move(value_text);
  rows.push_back(std::move(r));
}

void AddChoice(RowList& rows, std::string label, const char* setting, std::vector<ChoiceOption> options) {
  Row r;
  r.kind = RowKind::kChoice;
  r.label = std::move(label);
  r.setting = setting;
  r.options = std::move(options);
  rows.push_back(std::move(r));
}

void AddToggle(RowList& rows, std::string label, const char* setting) {
  Row r;
  r.kind = RowKind::kToggle;
  r.label = std::move(label);
  r.setting = setting;
  rows.push_back(std::move(r));
}

void AddInfo(RowList& rows, std::string label, std::function<std::string()> value_text) {
  Row r;
  r.kind = RowKind::kInfo;
  r.label = std::move(label);
  r.value_text = std::move(value_text);
  rows.push_back(std::move(r));
}

void AddKeyBindingRows(RowList& rows, const KeyRowSpec* pairs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Row r;
    r.kind = RowKind::kKeyBinding;
    r.label = pairs[i].label;
    r.setting = pairs[i].setting;
    rows.push_back(std::move(r));
  }
}

void AddWrappedText(RowList& rows, std::string_view text) {
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n) {
    size_t end = n;
    if (pos + kWrapWidth < n) {
      end = pos + kWrapWidth;
      // The search starts one past the last character that fits, so a space right after 38
      // characters still gives a full line. A space at or before pos would make no progress and is
      // ignored, and a word longer than 38 is cut at 38.
      const size_t space = text.rfind(' ', pos + kWrapWidth);
      if (space != std::string_view::npos && space > pos) end = space;
    }
    AddInfo(rows, std::string(text.substr(pos, end - pos)));
    pos = end;
    while (pos < n && text[pos] == ' ') ++pos;
  }
}

void ActivateRow(const Row& row) {
  switch (row.kind) {
    case RowKind::kToggle:
      if (row.setting != nullptr) ApplyMenuSetting(row.setting, SettingIsTrue(row.setting) ? "false" : "true");
      break;
    case RowKind::kChoice: {
      if (row.setting == nullptr || row.options.empty()) break;
      const std::string current = SettingText(row.setting);
      // A stored value that matches no option counts as the first, the one RowValueText shows, so
      // confirming moves to the second. The modulo wraps the end: with four options, index 3 gives
      // 4 % 4 = 0.
      size_t i = 0;
      for (size_t k = 0; k < row.options.size(); ++k)
        if (current == row.options[k].value) i = k;
      ApplyMenuSetting(row.setting, row.options[(i + 1) % row.options.size()].value);
      break;
    }
    case RowKind::kAction:
      if (row.on_activate) row.on_activate();
      break;
    case RowKind::kTextEntry:
    case RowKind::kKeyBinding:
      BeginRowEdit(row);
      break;
    case RowKind::kSlider:
    case RowKind::kInfo:
      break;
  }
}

std::string RowValueText(const Row& row) {
  // A string_view must not be made from a null pointer, so a row without a setting reads under an
  // empty name.
  const char* setting = row.setting != nullptr ? row.setting : "";
  switch (row.kind) {
    case RowKind::kToggle:
      return SettingIsTrue(setting) ? "ON" : "OFF";
    case RowKind::kChoice: {
      if (row.options.empty()) return "";
      const std::string current = SettingText(setting);
      for (const ChoiceOption& o : row.options)
        if (current == o.value) return o.label;
      return row.options.front().label;
    }
    case RowKind::kSlider: {
      return format("%.2f", LeadingNumber(SettingText(setting)));
    }
    case RowKind::kTextEntry:
      // The is_text test tells typing from waiting for a key; the trailing underscore stands in
      // for a cursor and is not part of the text.
      if (EditingSetting(setting) && Edit().is_text) return Edit().text + "_";
      return SettingText(setting);
    case RowKind::kKeyBinding:
      if (EditingSetting(setting) && !Edit().is_text) return "Press a key...";
      return KeyDisplayName(setting);
    case RowKind::kAction:
    case RowKind::kInfo:
      return row.value_text ? row.value_text() : std::string();
  }
  return "";
}

void ApplyMenuSetting(std::string_view name, std::string_view text) {
  // The value is stored before the callbacks run because they read it back: the player name
  // callback fetches "tb_username" by name. Saving comes last. A host callback that was not filled
  // in is skipped.
  rex::cvar::SetFlagByName(name, text);
  auto& host = PageHost();
  if (name == "tb_username") {
    if (host.apply_player_name) host.apply_player_name();
  } else if (name.substr(0, 10) == "tb_online_") {
    if (host.online_reconnect) host.online_reconnect();
  }
  CallSaveSettings();
}

std::string SettingText(std::string_view name) { return rex::cvar::GetFlagByName(name).value_or(std::string()); }
bool SettingIsTrue(std::string_view name) { return SettingText(name) == "true"; }

double LeadingNumber(std::string_view text) {
  // Digits, one point and a sign, then the longest prefix strtod takes: no
  // exponent, hexadecimal, infinity or not-a-number from a settings text.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number.push_back(text[i++]);
  bool digits = false, point = false;
  // Stops at the first character that does not belong, so "1.5e3" gives 1.5 and "1.2.3" gives 1.2.
  // A sign counts only in front, and a sign or point without digits gives 0.
  for (; i < text.size() && number.size() < 40; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number.push_back(c);
  }
  if (!digits) return 0.0;
  return rex::cvar::ParseDoubleText(number).value_or(0.0);
}

float SliderFraction(const Row& row) {
  const double span = static_cast<double>(row.max) - row.min;
  // Written as a negation so that a NaN span is caught too, along with an empty or reversed range,
  // before the division.
  if (!(span > 0)) return 0.0f;
  const double t = (LeadingNumber(SettingText(row.setting != nullptr ? row.setting : "")) - row.min) / span;
  // A stored value outside the range draws an empty or full track instead of running past its
  // ends.
  return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

std::string SliderStepText(const Row& row, int direction) {
  const double value = LeadingNumber(SettingText(row.setting != nullptr ? row.setting : ""));
  const double step = row.step;
  // One press moves about a twentieth of the range, in whole steps. For 0.1 to 5.0 by 0.05 that is
  // 0.245, snapped to 0.25, so 1.0 goes to 1.250. A range under ten steps would snap to 0 and
  // never move, hence the larger of this and one step.
  const double coarse = snap((static_cast<double>(row.max) - row.min) / 20.0, step);
  double next = value + direction * std::max(coarse, step);
  next = std::clamp(next, static_cast<double>(row.min), static_cast<double>(row.max));
  // Snapping counts from 0, not from min, and comes after the clamp. Both ends of a range must
  // therefore be multiples of its step, as they are on the pages here, or the result could land
  // outside.
  return format("%.3f", snap(next, step));
}

std::string SliderDragText(const Row& row, float cursor_x) {
  // The track runs from x = 245 to 305. A pointer at 275 is halfway, which on a 0.1 to 5.0 slider
  // gives 2.550; beyond either end the value stays at the limit.
  const double t = std::clamp((static_cast<double>(cursor_x) - 245.0) / 60.0, 0.0, 1.0);
  const double v = row.min + (static_cast<double>(row.max) - row.min) * t;
  return format("%.3f", snap(v, row.step));
}

// Ten rows have nine gaps of 24, which is 216, so the two cases meet there. Thirteen rows get 216
// / 12 = 18. The first case also keeps 0 and 1 rows away from the division.
float RowSpacing(size_t rows) { return rows <= 10 ? 24.0f : 216.0f / static_cast<float>(rows - 1); }

void ResetSettingsPagesForTesting() {
  g_page = kNoPage;
  g_leave = false;
}

}  // namespace tb::menu
