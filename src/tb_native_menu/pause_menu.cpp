/*
 * Draws the PC pause menu as a case folder with ImGui and edits the game's settings through named
 * runtime variables. Each frame OnDraw forgets the last widget positions, works out the folder's
 * place and the current tab, then paints folder, tabs and the chosen page in that order, so a tab
 * change shows its page in the same frame. Most pages read a setting afresh every frame and write
 * it back on an edit, while Save() is a separate step through a callback. The online page instead
 * keeps its own copies until its button is pressed. A running key capture is the state that cuts
 * across the methods: while it lasts, tabs are frozen, key mapping is suspended and ImGui
 * navigation is off.
 */
#include "tb_native_menu/pause_menu.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_menus/menu_hooks.h"
#include "rex/cvar.h"
#include "rex/ui/keybinds.h"
#include "tb_app/app_tb_app.h"
#include "tb_hooks/input_flags.h"
#include "tb_native_menu/overlays.h"

namespace tb::menu {

// The setting name is also the ImGui id of the row's button and the name its rectangle is noted
// under, so each must stay unique. The strings are literals, which lets a running capture keep a
// bare pointer to one.
const RebindRow kRebindRows[24] = {
    {"Move Forward", "tb_key_mv_up"},      {"Move Back", "tb_key_mv_down"},
    {"Move Left", "tb_key_mv_left"},       {"Move Right", "tb_key_mv_right"},
    {"A", "tb_key_a"},                     {"B", "tb_key_b"},
    {"X", "tb_key_x"},                     {"Y", "tb_key_y"},
    {"Left Trigger", "tb_key_lt"},         {"Right Trigger", "tb_key_rt"},
    {"Left Bumper", "tb_key_lb"},          {"Right Bumper", "tb_key_rb"},
    {"Left Stick (L3)", "tb_key_l3"},      {"Right Stick (R3)", "tb_key_r3"},
    {"D-Pad Up", "tb_key_dup"},            {"D-Pad Down", "tb_key_ddown"},
    {"D-Pad Left", "tb_key_dleft"},        {"D-Pad Right", "tb_key_dright"},
    {"Start", "tb_key_start"},             {"Back", "tb_key_back"},
    {"Look Up", "tb_key_look_up"},         {"Look Down", "tb_key_look_down"},
    {"Look Left", "tb_key_look_left"},     {"Look Right", "tb_key_look_right"},
};

namespace {

namespace vk = rex::ui::vk;

// The keys the capture takes, in ImGui's named-key order (the lowest pressed
// wins), each with the key numbers the window may report for it. The drawer
// of ImGui 1.86 keeps keys by the runtime's numbers, not named keys.
struct CaptureKey {
  // An entry with one number leaves the second at 0, which means "none"; both readers of the table
  // have to skip 0.
  int seen[2];
  // The number whose name gets stored. Left and right variants end as the plain key: kLShift and
  // kRShift both give kShift.
  int taken;
};
// Searched from the top with the first hit winning, so the order decides when several keys go down
// in one frame. Escape is absent because it cancels the capture, and the mouse buttons are handled
// apart from this table.
constexpr CaptureKey kCaptureKeys[] = {
    {{vk::kTab}, vk::kTab},         {{vk::kLeft}, vk::kLeft},         {{vk::kRight}, vk::kRight},
    {{vk::kUp}, vk::kUp},           {{vk::kDown}, vk::kDown},         {{vk::kPageUp}, vk::kPageUp},
    {{vk::kPageDown}, vk::kPageDown}, {{vk::kHome}, vk::kHome},       {{vk::kEnd}, vk::kEnd},
    {{vk::kInsert}, vk::kInsert},   {{vk::kDelete}, vk::kDelete},     {{vk::kBack}, vk::kBack},
    {{vk::kSpace}, vk::kSpace},     {{vk::kReturn}, vk::kReturn},
    {{vk::kLControl, vk::kControl}, vk::kControl}, {{vk::kLShift, vk::kShift}, vk::kShift},
    {{vk::kLAlt, vk::kAlt}, vk::kAlt}, {{vk::kRControl}, vk::kControl}, {{vk::kRShift}, vk::kShift},
    {{vk::kRAlt}, vk::kAlt},
    {{'0'}, '0'}, {{'1'}, '1'}, {{'2'}, '2'}, {{'3'}, '3'}, {{'4'}, '4'},
    {{'5'}, '5'}, {{'6'}, '6'}, {{'7'}, '7'}, {{'8'}, '8'}, {{'9'}, '9'},
    {{'A'}, 'A'}, {{'B'}, 'B'}, {{'C'}, 'C'}, {{'D'}, 'D'}, {{'E'}, 'E'}, {{'F'}, 'F'}, {{'G'}, 'G'},
    {{'H'}, 'H'}, {{'I'}, 'I'}, {{'J'}, 'J'}, {{'K'}, 'K'}, {{'L'}, 'L'}, {{'M'}, 'M'}, {{'N'}, 'N'},
    {{'O'}, 'O'}, {{'P'}, 'P'}, {{'Q'}, 'Q'}, {{'R'}, 'R'}, {{'S'}, 'S'}, {{'T'}, 'T'}, {{'U'}, 'U'},
    {{'V'}, 'V'}, {{'W'}, 'W'}, {{'X'}, 'X'}, {{'Y'}, 'Y'}, {{'Z'}, 'Z'},
    {{vk::kF1}, vk::kF1}, {{vk::kF1 + 1}, vk::kF1 + 1}, {{vk::kF1 + 2}, vk::kF1 + 2},
    {{vk::kF1 + 3}, vk::kF1 + 3}, {{vk::kF1 + 4}, vk::kF1 + 4}, {{vk::kF1 + 5}, vk::kF1 + 5},
    {{vk::kF1 + 6}, vk::kF1 + 6}, {{vk::kF1 + 7}, vk::kF1 + 7}, {{vk::kF1 + 8}, vk::kF1 + 8},
    {{vk::kF1 + 9}, vk::kF1 + 9}, {{vk::kF1 + 10}, vk::kF1 + 10}, {{vk::kF1 + 11}, vk::kF1 + 11},
    {{vk::kQuote}, vk::kQuote},     {{vk::kComma}, vk::kComma},       {{vk::kMinus}, vk::kMinus},
    {{vk::kPeriod}, vk::kPeriod},   {{vk::kSlash}, vk::kSlash},       {{vk::kSemicolon}, vk::kSemicolon},
    {{vk::kEquals}, vk::kEquals},   {{vk::kLBracket}, vk::kLBracket}, {{vk::kBackslash}, vk::kBackslash},
    {{vk::kRBracket}, vk::kRBracket}, {{vk::kBacktick}, vk::kBacktick}, {{vk::kCapsLock}, vk::kCapsLock},
    {{vk::kNumpad0}, vk::kNumpad0}, {{vk::kNumpad0 + 1}, vk::kNumpad0 + 1},
    {{vk::kNumpad0 + 2}, vk::kNumpad0 + 2}, {{vk::kNumpad0 + 3}, vk::kNumpad0 + 3},
    {{vk::kNumpad0 + 4}, vk::kNumpad0 + 4}, {{vk::kNumpad0 + 5}, vk::kNumpad0 + 5},
    {{vk::kNumpad0 + 6}, vk::kNumpad0 + 6}, {{vk::kNumpad0 + 7}, vk::kNumpad0 + 7},
    {{vk::kNumpad0 + 8}, vk::kNumpad0 + 8}, {{vk::kNumpad0 + 9}, vk::kNumpad0 + 9},
    {{vk::kDivide}, vk::kDivide},   {{vk::kMultiply}, vk::kMultiply}, {{vk::kSubtract}, vk::kSubtract},
    {{vk::kAdd}, vk::kAdd},
};

// One look: the on/off switch and twelve numbers that are matched to their settings by position
// alone.
struct Preset {
  const char* name;
  bool enabled;
  float values[12];
};
// Entry i names the setting that takes values[i] of a preset, so the two orders must change
// together. For Noir, values[2] is 0 and goes to postfx_saturation, which removes the colour.
constexpr const char* kPresetSettings[12] = {
    "postfx_brightness", "postfx_contrast", "postfx_saturation", "postfx_vibrance",
    "postfx_temperature", "postfx_gamma", "postfx_tint_r", "postfx_tint_g",
    "postfx_tint_b", "postfx_tint", "postfx_vignette", "postfx_scanlines"};
// "Off" must stay first, as ResetPostFx applies index 0. Its numbers are the neutral ones:
// contrast, saturation, gamma and the tint channels at 1, the rest at 0.
constexpr Preset kPresets[kPostFxPresetCount] = {
    {"Off", false, {0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}},
    {"Cinematic", true, {-0.04f, 1.15f, 1.05f, 0.15f, -0.1f, 1, 1, 0.95f, 0.85f, 0.12f, 0.4f, 0}},
    {"Sepia", true, {-0.02f, 1.05f, 0.2f, 0, 0.25f, 1, 1, 0.82f, 0.55f, 0.5f, 0.3f, 0}},
    {"Noir", true, {-0.03f, 1.35f, 0, 0, 0, 1, 1, 1, 1, 0, 0.55f, 0}},
    {"Cold", true, {0, 1.05f, 1, 0.1f, -0.55f, 1, 0.7f, 0.85f, 1, 0.15f, 0.18f, 0}},
    {"Warm", true, {0.02f, 1.05f, 1.05f, 0.15f, 0.55f, 1, 1, 0.85f, 0.6f, 0.12f, 0.18f, 0}},
    {"Vibrant", true, {0, 1.1f, 1.2f, 0.5f, 0, 1, 1, 1, 1, 0, 0, 0}},
    {"Matrix", true, {-0.03f, 1.1f, 0.85f, 0.2f, 0, 1, 0.55f, 1, 0.6f, 0.3f, 0.3f, 0.25f}},
    {"CRT", true, {-0.02f, 1.05f, 1.1f, 0.1f, 0, 1, 0.9f, 1, 0.9f, 0.1f, 0.2f, 0.5f}},
};

// Tabs and headings share the index that the page switch casts to MenuTab, so all three must keep
// one order. The tab texts are drawn one letter below another, which favours short words.
constexpr const char* kTabLabels[kMenuTabCount] = {"AUDIO", "VIDEO", "INPUT", "ONLINE", "SYSTEM"};
constexpr const char* kTabHeadings[kMenuTabCount] = {"AUDIO", "VIDEO", "CONTROLS", "ONLINE", "SYSTEM"};

// ImGui packs these as alpha, blue, green, red from the top byte down: 0xFF1C24C4 is opaque with
// red C4, green 24 and blue 1C. The shadow and the stamp have a low alpha and let the ground show
// through.
constexpr ImU32 kInk = 0xFF182128, kText = 0xFF202C34, kFadedInk = 0xFF3C525C, kFolder = 0xFFA2C9D6,
                kFolderOutline = 0xFF4E6C78, kShadow = 0x5A000000, kStamp = 0x46222AB0, kTab = 0xFF92B8C4,
                kSelectedTab = 0xFFB0D5E0, kMarkerRed = 0xFF1C24C4;
// Stands in for a port outside 1..65535, both on loading the online page and on saving it.
constexpr int32_t kDefaultPort = 31000;

// A setting that does not exist reads as empty text, which the helpers below turn into false or 0.
std::string text_of(const char* name) { return rex::cvar::GetFlagByName(name).value_or(""); }
// Only the exact text "true" counts as on; "1" or "True" reads as off.
bool bool_of(const char* name) { return text_of(name) == "true"; }
float float_of(const char* name) { return std::strtof(text_of(name).c_str(), nullptr); }
int int_of(const char* name) { return static_cast<int>(std::strtol(text_of(name).c_str(), nullptr, 10)); }
void write(const char* name, const std::string& text) { rex::cvar::SetFlagByName(name, text); }
void write_bool(const char* name, bool on) { write(name, on ? "true" : "false"); }
// Six decimals are written, so 0.15 is stored as "0.150000". The buffer holds even the largest
// float, which needs 39 digits before the point.
void write_float(const char* name, float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(v));
  write(name, buffer);
}
bool port_ok(int32_t port) { return port >= 1 && port <= 65535; }

// Falls back to ImGui's current font, so it may only be called while a frame is being drawn.
ImFont* drawing_font() {
  ImFont* font = MenuFont();
  return font ? font : ImGui::GetFont();
}

void section(const char* title) {
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::TextColored(ImColor(kInk), "%s", title);
}
// The text goes through "%s", so a percent sign in it is printed and not read as a format.
void help(const char* text) { ImGui::TextColored(ImColor(kFadedInk), "%s", text); }

// Combo pop-ups show six rows at most.
bool begin_combo(const char* label, const char* face) {
  // The limit applies to the next window opened, so it has to be set directly before BeginCombo.
  // EndCombo is due only when this returns true.
  const float h = 6 * ImGui::GetFrameHeightWithSpacing();
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, h));
  return ImGui::BeginCombo(label, face);
}

struct Choice {
  const char* label;
  const char* value;
};
// A combo over a text setting; writes and saves on a choice.
template <size_t N>
bool choice_combo(const char* label, const char* setting, const Choice (&items)[N], int shown,
                  bool& chose) {
  // Cleared before the early return, so a caller that reuses one flag for several combos never
  // sees the choice of an earlier one.
  chose = false;
  // The index is used unchecked: shown must lie within the table, which the two index helpers
  // ensure.
  if (!begin_combo(label, items[shown].label)) return false;
  for (int i = 0; i < static_cast<int>(N); ++i) {
    if (ImGui::Selectable(items[i].label, i == shown)) {
      // Only the live setting changes here; the caller tests chose and does the saving.
      write(setting, items[i].value);
      chose = true;
    }
  }
  ImGui::EndCombo();
  return true;
}
// Position of the entry whose stored text is exactly equal, otherwise the fallback. "2" finds
// entry 2 of kScales, but "2.0" would give the fallback.
template <size_t N>
int exact_index(const std::string& value, const Choice (&items)[N], int fallback) {
  for (int i = 0; i < static_cast<int>(N); ++i)
    if (value == items[i].value) return i;
  return fallback;
}

// Auto has to stay first, because index 0 is the fallback for a value that is not listed.
constexpr Choice kScales[] = {
    {"Auto", "auto"}, {"720p (native, 1x)", "1"}, {"1440p / 2K (2x)", "2"}, {"2160p / 4K (3x)", "3"}};
// The stored text is not the factor on the label: "3" stands for 4x and "5" for 16x. The index
// function below relies on this order.
constexpr Choice kFiltering[] = {{"Off (bilinear)", "0"}, {"4x", "3"}, {"8x", "4"}, {"16x", "5"}};
// Every value but 5, 4 and 0 shows 4x, the game's own filtering among them.
int filtering_index(const std::string& v) { return v == "5" ? 3 : v == "4" ? 2 : v == "0" ? 0 : 1; }

}  // namespace

std::string DebugMenuHelpText() {
  // The key that really opens it, which the player may have changed.
  std::string key = text_of("tb_debug_menu_key");
  // An empty or missing key setting is shown as F9.
  if (key.empty()) key = "F9";
  return "(press " + key + " in-game to open it; the game freezes while it's up)";
}

// The label the menu shows for a stored value, through the same lookup as the combo. The result is
// a literal and needs no freeing.
const char* ShownRenderScale(const std::string& value) { return kScales[exact_index(value, kScales, 0)].label; }
const char* ShownTextureFiltering(const std::string& value) { return kFiltering[filtering_index(value)].label; }

// The table lookup for a single key number, giving the number to bind or 0 when the key cannot be
// bound. The test for 0 matters: without it, 0 would match the empty second slot of the first
// entry and come back as Tab.
int CaptureKeyFor(int virtual_key) {
  for (const CaptureKey& k : kCaptureKeys)
    if (virtual_key != 0 && (k.seen[0] == virtual_key || k.seen[1] == virtual_key)) return k.taken;
  return 0;
}

int PostFxPresetCount() { return kPostFxPresetCount; }
std::string PostFxPresetName(int index) {
  return index >= 0 && index < kPostFxPresetCount ? kPresets[index].name : "";
}
// Overwrites the switch and all twelve numbers, so nothing of the former look remains. An index
// out of range changes nothing, and saving is left to the caller.
void ApplyPostFxPreset(int index) {
  if (index < 0 || index >= kPostFxPresetCount) return;
  const Preset& p = kPresets[index];
  write_bool("postfx_enabled", p.enabled);
  for (int i = 0; i < 12; ++i) write_float(kPresetSettings[i], p.values[i]);
}
// A reset also switches the effects off, since that is part of preset 0.
void ResetPostFx() { ApplyPostFxPreset(0); }

TbMenuDialog::TbMenuDialog(rex::ui::ImGuiDrawer* drawer, MenuCallbacks callbacks)
    : ImGuiDialog(drawer), callbacks_(std::move(callbacks)) {}

// Last chance to undo what a capture changed. The flags belong to the drawer's ImGui context,
// which need not be the current one here, so it is made current for the moment and the former one
// put back.
TbMenuDialog::~TbMenuDialog() {
  if (saved_nav_flags_ != -1 && imgui_drawer() && imgui_drawer()->context()) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_drawer()->context());
    ImGui::GetIO().ConfigFlags |= saved_nav_flags_;
    ImGui::SetCurrentContext(previous);
  }
  // Done without a condition: the input page that normally lifts the suspension will not be drawn
  // again, and the game would be left without its mapped keys.
  hooks::SuspendKeyMapping(false);
}

void TbMenuDialog::OnClose() {
  // Closed during a capture (the close key): the drawer's context is still
  // current here, and the destructor no longer reaches it.
  if (saved_nav_flags_ != -1 && ImGui::GetCurrentContext()) {
    ImGui::GetIO().ConfigFlags |= saved_nav_flags_;
    // -1 means nothing is saved, so the destructor will not restore a second time.
    saved_nav_flags_ = -1;
  }
  if (callbacks_.on_closed) callbacks_.on_closed();
  // Quitting comes after the close notice and only when the quit button set the mark; a plain
  // close leaves the game running.
  if (quit_requested_ == 1 && callbacks_.quit) callbacks_.quit();
}

void TbMenuDialog::Save() {
  if (callbacks_.save_settings) callbacks_.save_settings();
}

// Finds a widget drawn in the latest frame, in screen coordinates; null when its page was not
// shown. The pointer leads into the list that the next OnDraw clears, so it must not be kept.
const Rect* TbMenuDialog::WidgetRect(std::string_view name) const {
  for (const auto& [n, r] : widget_rects_)
    if (name == n) return &r;
  return nullptr;
}

// Reads the rectangle of ImGui's last item, so it has to be called straight after the widget and
// before any other is submitted.
void TbMenuDialog::NoteWidget(const char* name) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  widget_rects_.push_back({name, Rect{a.x, a.y, b.x, b.y}});
}

void TbMenuDialog::OnDraw(ImGuiIO& io) {
  widget_rects_.clear();
  Layout(io);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::SetNextWindowPos(ImVec2(folder_rect_.x0, folder_rect_.y0));
  // The window is wider than the folder by the tab strip, because the tabs are drawn into this
  // window too.
  ImGui::SetNextWindowSize(ImVec2(folder_rect_.x1 - folder_rect_.x0 + tab_width_, folder_rect_.y1 - folder_rect_.y0));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
  // End() below is needed whatever Begin returns; only the drawing depends on it.
  if (ImGui::Begin("##tb_pause_menu", nullptr, flags)) {
    DrawMenuHeader();
    DrawMenuTabs(io);
    DrawPauseMenuContent();
  }
  ImGui::End();
  ImGui::PopStyleVar();
}

void TbMenuDialog::Layout(ImGuiIO& io) {
  // Up and Down can themselves be bound, so they must not change the tab during a capture. Leaving
  // the input page would also strand it, as only that page runs the capture.
  if (!capture_setting_) {
    const int up = ImGui::GetKeyIndex(ImGuiKey_UpArrow), down = ImGui::GetKeyIndex(ImGuiKey_DownArrow);
    // Adding 4 steps back by one in a ring of five without going negative: from tab 0 it gives 4,
    // the last. The 4 has to follow if the number of tabs changes.
    if (ImGui::IsKeyPressed(up, true)) current_tab_ = (current_tab_ + 4) % kMenuTabCount;
    if (ImGui::IsKeyPressed(down, true)) current_tab_ = (current_tab_ + 1) % kMenuTabCount;
  }
  const float wd = io.DisplaySize.x, hd = io.DisplaySize.y;
  // Everything derives from the display height. At 1920 x 1080 the folder is 885 high and 637 wide
  // with tabs of 82; folder and tabs are centred together, which puts the left edge at 600 and the
  // top at 97.
  const float h = std::floor(0.82f * hd);
  const float w = std::floor(0.72f * h);
  tab_width_ = std::floor(0.13f * w);
  const float x0 = std::floor((wd - (w + tab_width_)) * 0.5f);
  const float y0 = std::floor((hd - h) * 0.5f);
  folder_rect_ = {x0, y0, x0 + w, y0 + h};
}

void TbMenuDialog::DrawMenuHeader() {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto [x0, y0, x1, y1] = folder_rect_;
  const float w = x1 - x0, h = y1 - y0;
  // Painted from back to front: shadow, folder, outline, stamp. The page comes later and so lies
  // over the stamp.
  dl->AddRectFilled(ImVec2(x0 + 10, y0 + 12), ImVec2(x1 + 10, y1 + 12), kShadow, 6);
  dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), kFolder, 6);
  dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), kFolderOutline, 6, 0, 2);
  // The stamp, turned so that it rises to the right.
  ImFont* font = drawing_font();
  const float size = std::floor(0.16f * w);
  const char* stamp = "CLASSIFIED";
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, stamp);
  const float cx = (x0 + x1) / 2, cy = y0 + 0.62f * h;
  // AddText can only write level text, so the start of its vertices is remembered and just those
  // are turned afterwards.
  const int first = dl->VtxBuffer.Size;
  dl->AddText(font, size, ImVec2(cx - extent.x / 2, cy - extent.y / 2), kStamp, stamp);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    const float dx = p.x - cx, dy = p.y - cy;
    // Rotation by 0.5 radians about the stamp's centre, with signs chosen for a y axis that points
    // down: a point 100 to the right lands about 88 right and 48 up.
    p = ImVec2(cx + dx * c + dy * s, cy - dx * s + dy * c);
  }
}

void TbMenuDialog::DrawMenuTabs(ImGuiIO& io) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto [x0, y0, x1, y1] = folder_rect_;
  const float h = y1 - y0;
  const float top = y0 + std::floor(0.1f * h);
  const float gap = std::floor(0.025f * h);
  // Five tabs and four gaps fill the space from a tenth of the height to the bottom edge. For a
  // folder 885 high the gap is 22 and each tab (797 - 88) / 5, floored to 141.
  const float tab_h = std::floor((y1 - top - 4 * gap) / 5);
  ImFont* font = drawing_font();
  const float s = std::floor(0.32f * tab_width_);
  for (int i = 0; i < kMenuTabCount; ++i) {
    const bool selected_before = i == current_tab_;
    const float ty0 = top + i * (tab_h + gap);
    // The current tab reaches 4 pixels into the folder and covers its outline; the others stand 3
    // pixels off. The click is tested against the look the tab had before it.
    Rect r{selected_before ? x1 - 4 : x1 + 3, ty0, x1 + tab_width_, ty0 + tab_h};
    // During a capture a left click is a possible binding, so the tabs ignore it.
    if (!capture_setting_ && ImGui::IsMouseClicked(0) && r.Contains(io.MousePos.x, io.MousePos.y)) current_tab_ = i;
    const bool selected = i == current_tab_;
    // The click may just have made this tab the current one, so its left edge is worked out again
    // before drawing.
    r.x0 = selected ? x1 - 4 : x1 + 3;
    tab_rects_[i] = r;
    const ImDrawFlags corners = ImDrawFlags_RoundCornersRight;
    dl->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), selected ? kSelectedTab : kTab, 5, corners);
    dl->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), kFolderOutline, 5, corners, 1.5f);
    const char* label = kTabLabels[i];
    const int n = static_cast<int>(std::strlen(label));
    const float centre_y = (r.y0 + r.y1) / 2, centre_x = (r.x0 + r.x1) / 2 + (selected ? 2 : 0);
    // Centres the column of letters: with size 26 each takes 27 pixels, so the five of AUDIO start
    // 67.5 above the middle.
    float y = centre_y - n * (1 + s) / 2;
    for (int k = 0; k < n; ++k, y += 1 + s) {
      const char letter[2] = {label[k], 0};
      const float lw = font->CalcTextSizeA(s, FLT_MAX, 0, letter).x;
      dl->AddText(font, s, ImVec2(centre_x - lw / 2, y), kText, letter);
    }
    if (selected) {
      const ImVec2 m(x1 - 16, centre_y);
      dl->AddCircle(m, 8, kMarkerRed, 16, 2);
      dl->AddLine(ImVec2(m.x - 12, m.y), ImVec2(m.x + 12, m.y), kMarkerRed, 2);
      dl->AddLine(ImVec2(m.x, m.y - 12), ImVec2(m.x, m.y + 12), kMarkerRed, 2);
    }
  }
}

void TbMenuDialog::DrawPauseMenuContent() {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto [x0, y0, x1, y1] = folder_rect_;
  const float w = x1 - x0, h = y1 - y0;
  const float mx = std::floor(0.08f * w), my = std::floor(0.05f * h);
  const float f = std::floor(0.065f * h);
  const float heading_y = y0 + 0.7f * mx;
  dl->AddText(drawing_font(), f, ImVec2(x0 + mx, heading_y), kInk, kTabHeadings[current_tab_]);
  const float rule_y = heading_y + f + 6;
  dl->AddLine(ImVec2(x0 + mx, rule_y), ImVec2(x1 - mx, rule_y), kFadedInk, 2);

  const std::pair<ImGuiCol, ImU32> colours[] = {
      {ImGuiCol_Text, 0xFF202C34},          {ImGuiCol_FrameBg, 0xFF84A8B4},
      {ImGuiCol_FrameBgHovered, 0xFF8EB2BE}, {ImGuiCol_FrameBgActive, 0xFF7A9EAA},
      {ImGuiCol_SliderGrab, 0xFF1C24C4},    {ImGuiCol_SliderGrabActive, 0xFF323CDC},
      {ImGuiCol_CheckMark, 0xFF1C24C4},     {ImGuiCol_Button, 0xFF84A8B4},
      {ImGuiCol_ButtonHovered, 0xFF96BAC6}, {ImGuiCol_ButtonActive, 0xFF769AA6},
      {ImGuiCol_PopupBg, 0xFF8CB2BE},       {ImGuiCol_Header, 0xFF6896A8},
      {ImGuiCol_HeaderHovered, 0xFF70A2B8}, {ImGuiCol_HeaderActive, 0xFF608AA0},
      {ImGuiCol_ScrollbarBg, 0xC87CA0AC},   {ImGuiCol_ScrollbarGrab, 0xFF466676},
      {ImGuiCol_ScrollbarGrabHovered, 0xFF547A8C}, {ImGuiCol_ScrollbarGrabActive, 0xFF385260},
      {ImGuiCol_ChildBg, 0x00000000},
  };
  // Pushed for the whole page and taken off by the array's own size at the end, so a colour can be
  // added to the table without touching the pop.
  for (const auto& [which, colour] : colours) ImGui::PushStyleColor(which, colour);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(14, 14));

  const ImVec2 region0(x0 + mx, rule_y + my);
  // The bottom ninth or so of the folder stays free for the hint line drawn after the child
  // window.
  const ImVec2 region1(x1 - mx, y1 - std::floor(0.11f * h));
  ImGui::SetCursorScreenPos(region0);
  if (ImGui::BeginChild("##tbcontent", ImVec2(region1.x - region0.x, region1.y - region0.y), false,
                        ImGuiWindowFlags_NoBackground)) {
    // The scale belongs to the window current at the time: this one is for the page, the two after
    // EndChild are for the outer window.
    ImGui::SetWindowFontScale(1.5f);
    const float cw = region1.x - region0.x;
    // ImGui puts a widget's label to its right, so sliders and combos take 62% of the width and
    // leave the rest for it.
    ImGui::PushItemWidth(0.62f * cw);
    switch (static_cast<MenuTab>(current_tab_)) {
      case MenuTab::kAudio: DrawAudioPage(); break;
      case MenuTab::kVideo: DrawVideoPage(cw); break;
      case MenuTab::kInput: DrawInputPage(cw); break;
      case MenuTab::kOnline: DrawOnlinePage(cw); break;
      case MenuTab::kSystem: DrawSystemPage(cw); break;
    }
    ImGui::PopItemWidth();
  }
  // Like End(), EndChild() is due even when BeginChild returned false.
  ImGui::EndChild();
  ImGui::SetWindowFontScale(1.25f);
  ImGui::SetCursorScreenPos(ImVec2(x0 + mx, y1 - std::floor(0.06f * h)));
  ImGui::TextUnformatted("Up/Down or click a tab  -  ESC to close");
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(static_cast<int>(std::size(colours)));
}

void TbMenuDialog::DrawAudioPage() {
  float volume = float_of("master_volume");
  if (ImGui::SliderFloat("Master Volume", &volume, 0.0f, 1.0f, "%.2f")) {
    // Ctrl+click lets a number be typed into the slider, and that can exceed its ends, hence the
    // clamp.
    write_float("master_volume", std::clamp(volume, 0.0f, 1.0f));
  }
  NoteWidget("Master Volume");
  // The volume follows the slider while it is dragged, but saving waits for the release so that it
  // does not happen on every frame of the drag.
  if (ImGui::IsItemDeactivatedAfterEdit()) Save();
  help("(applies instantly)");
}

void TbMenuDialog::DrawVideoPage(float cw) {
  // The host's answer comes before the setting, so the box shows the window's real state if the
  // two differ.
  bool fullscreen = callbacks_.is_fullscreen ? callbacks_.is_fullscreen() : bool_of("fullscreen");
  const bool fullscreen_clicked = ImGui::Checkbox("Fullscreen", &fullscreen);
  NoteWidget("Fullscreen");
  if (fullscreen_clicked) {
    if (callbacks_.set_fullscreen) callbacks_.set_fullscreen(fullscreen);
    write_bool("fullscreen", fullscreen);
    Save();
  }
  bool vsync = bool_of("vsync");
  const bool vsync_clicked = ImGui::Checkbox("V-Sync", &vsync);
  NoteWidget("V-Sync");
  if (vsync_clicked) {
    write_bool("vsync", vsync);
    Save();
  }
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();

  bool chose = false;
  choice_combo("Internal Resolution", "tb_render_scale", kScales, exact_index(text_of("tb_render_scale"), kScales, 0),
               chose);
  // The flag is shared by the three combos of this page; each call resets it, so it has to be
  // tested before the next.
  if (chose) Save();
  help("(renders the 3D scene at this resolution; needs a restart)");
  const bool apply_clicked = ImGui::Button("Apply Resolution (quick restart)");
  NoteWidget("Apply Resolution");
  if (apply_clicked) {
    Save();
    if (callbacks_.save_and_restart) callbacks_.save_and_restart();
  }
  choice_combo("Texture Filtering", "anisotropic_override", kFiltering,
               filtering_index(text_of("anisotropic_override")), chose);
  if (chose) Save();
  help("(anisotropic filtering; applies instantly)");
  static constexpr Choice kAa[] = {{"Off", "none"}, {"FXAA", "fxaa"}, {"FXAA (Extreme)", "fxaa_extreme"}};
  choice_combo("Anti-Aliasing", "gpu_native_fxaa", kAa, exact_index(text_of("gpu_native_fxaa"), kAa, 0), chose);
  if (chose) Save();
  help("(FXAA post-process AA; applies instantly)");

  section("POST-FX");
  bool enabled = bool_of("postfx_enabled");
  const bool enable_clicked = ImGui::Checkbox("Enable Post-FX", &enabled);
  NoteWidget("Enable Post-FX");
  if (enable_clicked) {
    write_bool("postfx_enabled", enabled);
    Save();
  }
  // The face is fixed and no entry is marked, because only the resulting numbers are stored and
  // not which preset they came from. A preset takes effect at once but is kept by "Save Look".
  if (begin_combo("Preset", "Apply preset...")) {
    for (int i = 0; i < kPostFxPresetCount; ++i)
      if (ImGui::Selectable(kPresets[i].name, false)) ApplyPostFxPreset(i);
    ImGui::EndCombo();
  }
  // After a click on the box this already holds the new state, so the sliders unlock in the same
  // frame. EndDisabled is needed in both cases.
  ImGui::BeginDisabled(!enabled);
  struct Slider {
    const char* label;
    const char* setting;
    float min, max;
  };
  static constexpr Slider kFirst[] = {{"Brightness", "postfx_brightness", -1, 1}, {"Contrast", "postfx_contrast", 0, 2},
                                      {"Saturation", "postfx_saturation", 0, 2},  {"Vibrance", "postfx_vibrance", -1, 1},
                                      {"Temperature", "postfx_temperature", -1, 1}, {"Gamma", "postfx_gamma", 0.3f, 3}};
  // Writes on every change so the picture follows the drag; unlike the volume slider it does not
  // save.
  auto slider = [](const Slider& s) {
    float v = float_of(s.setting);
    if (ImGui::SliderFloat(s.label, &v, s.min, s.max, "%.2f")) write_float(s.setting, v);
  };
  for (const Slider& s : kFirst) slider(s);
  float tint[3] = {float_of("postfx_tint_r"), float_of("postfx_tint_g"), float_of("postfx_tint_b")};
  if (ImGui::ColorEdit3("Tint Colour", tint, ImGuiColorEditFlags_NoInputs)) {
    write_float("postfx_tint_r", tint[0]);
    write_float("postfx_tint_g", tint[1]);
    write_float("postfx_tint_b", tint[2]);
  }
  static constexpr Slider kSecond[] = {{"Tint Strength", "postfx_tint", 0, 1}, {"Vignette", "postfx_vignette", 0, 1},
                                       {"Scanlines", "postfx_scanlines", 0, 1}};
  for (const Slider& s : kSecond) slider(s);
  ImGui::EndDisabled();
  if (ImGui::Button("Save Look")) Save();
  NoteWidget("Save Look");
  ImGui::SameLine();
  const bool reset_clicked = ImGui::Button("Reset to Default");
  NoteWidget("Reset to Default");
  if (reset_clicked) {
    ResetPostFx();
    Save();
  }
  (void)cw;
}

void TbMenuDialog::DrawInputPage(float cw) {
  ImGui::TextColored(ImColor(kInk), "MOUSE LOOK");
  float sens = float_of("tb_mouse_sens");
  if (ImGui::SliderFloat("Mouse Sensitivity", &sens, 0.05f, 20.0f, "%.2f"))
    write_float("tb_mouse_sens", std::clamp(sens, 0.05f, 20.0f));
  if (ImGui::IsItemDeactivatedAfterEdit()) Save();
  bool look = bool_of("tb_mouselook_enable");
  const bool look_clicked = ImGui::Checkbox("Mouse look", &look);
  NoteWidget("Mouse look");
  if (look_clicked) {
    write_bool("tb_mouselook_enable", look);
    Save();
  }
  help("(controller still works; cursor is captured in-game, freed in this menu)");
  section("DEBUG");
  bool debug = bool_of("tb_debug_menu");
  const bool debug_clicked = ImGui::Checkbox("Debug Menu", &debug);
  NoteWidget("Debug Menu");
  if (debug_clicked) {
    write_bool("tb_debug_menu", debug);
    Save();
  }
  // The temporary string lives until the call has returned, and help() draws it within that time.
  help(DebugMenuHelpText().c_str());
  section("REBIND KEYS");
  help("(click a binding, then press the new key; Esc cancels; right-click to unbind)");
  help("(tip: bind multiple keys to one action by comma-separating them in tb.toml, e.g. W,Up)");
  for (const RebindRow& row : kRebindRows) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(row.label);
    ImGui::SameLine(0.44f * cw);
    // Faces repeat, for example several "(unbound)", and change during a capture. The setting name
    // gives each button an id of its own that stays the same.
    ImGui::PushID(row.setting);
    const bool capturing = capture_setting_ && std::strcmp(capture_setting_, row.setting) == 0;
    std::string face = capturing ? "press a key..." : text_of(row.setting);
    if (face.empty()) face = "(unbound)";
    if (ImGui::Button(face.c_str(), ImVec2(0.34f * cw, 0))) {
      capture_setting_ = row.setting;
      // The capture step runs later in this same frame. The delay of 1 makes it only count down,
      // so input that pressed the button is not taken as the new key.
      capture_delay_ = 1;
    }
    NoteWidget(row.setting);
    // Refers to the button above, since noting its rectangle adds no item.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
      write(row.setting, "");
      Save();
      // Without this the capture step below would see the same right click and bind the right
      // mouse button to the row just emptied.
      if (capturing) capture_setting_ = nullptr;
    }
    ImGui::PopID();
  }
  // The capture goes first, so the two lines after it act on its outcome: a key taken now gives
  // mapping and navigation back in the same frame.
  RunKeyCapture();
  hooks::SuspendKeyMapping(capture_setting_ != nullptr);
  UpdateNavigationForCapture();
}

// One step per frame: count down the delay, look for Escape, then a mouse button, then the key
// table. It keeps waiting for as long as nothing suitable is pressed.
void TbMenuDialog::RunKeyCapture() {
  if (!capture_setting_) return;
  if (capture_delay_ >= 1) {
    --capture_delay_;
    return;
  }
  if (ImGui::IsKeyPressed(vk::kEscape, false)) {
    capture_setting_ = nullptr;
    return;
  }
  int code = 0;
  if (ImGui::IsMouseClicked(0)) {
    code = vk::kLButton;
  } else if (ImGui::IsMouseClicked(1)) {
    code = vk::kRButton;
  } else if (ImGui::IsMouseClicked(2)) {
    code = vk::kMButton;
  } else {
    for (const CaptureKey& k : kCaptureKeys) {
      // No repeats are accepted, so a key held since before the capture is not picked up. The
      // tests for 0 skip an unused slot.
      if ((k.seen[0] && ImGui::IsKeyPressed(k.seen[0], false)) || (k.seen[1] && ImGui::IsKeyPressed(k.seen[1], false))) {
        code = k.taken;
        break;
      }
    }
  }
  if (code == 0) return;
  const std::string name = rex::ui::VirtualKeyToString(code);
  // A key without a name ends the capture and leaves the old binding as it was.
  if (!name.empty()) {
    // Replaces the whole text, so a list such as "W,Up" becomes the one new key.
    write(capture_setting_, name);
    Save();
  }
  capture_setting_ = nullptr;
}

void TbMenuDialog::UpdateNavigationForCapture() {
  ImGuiIO& io = ImGui::GetIO();
  constexpr int kNavBits = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  if (capture_setting_) {
    // Saved only on the first frame of a capture; on the second the bits are already cleared, and
    // saving them again would lose the player's navigation for good.
    if (saved_nav_flags_ == -1) saved_nav_flags_ = io.ConfigFlags & kNavBits;
    io.ConfigFlags &= ~kNavBits;
  } else if (saved_nav_flags_ != -1) {
    // Adding the bits back leaves the other flags alone. A saved 0 is valid and means that
    // navigation was off before.
    io.ConfigFlags |= saved_nav_flags_;
    saved_nav_flags_ = -1;
  }
}

void TbMenuDialog::DrawOnlinePage(float cw) {
  // The settings are read once per dialog; reading them every frame would overwrite what the
  // player is typing. Closing without the button therefore drops the edits.
  if (!online_loaded_) {
    online_loaded_ = 1;
    // Text longer than the buffer is cut and still ends in a zero.
    std::snprintf(name_buffer_, sizeof name_buffer_, "%s", text_of("tb_username").c_str());
    std::snprintf(server_buffer_, sizeof server_buffer_, "%s", text_of("tb_online_server").c_str());
    online_enable_ = bool_of("tb_online_enable");
    online_port_ = int_of("tb_online_port");
    if (!port_ok(online_port_)) online_port_ = kDefaultPort;
  }
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(
      "Play with friends over a shared server. One person runs the server (TamberlynServer -- see DEPLOY.md) and "
      "shares its address; everyone enters that same address here.");
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::TextUnformatted("Username");
  ImGui::SetNextItemWidth(0.85f * cw);
  ImGui::InputText("##tb_user", name_buffer_, sizeof name_buffer_);
  help("(shown to other players, max 15 characters)");
  ImGui::TextUnformatted("Server address");
  ImGui::SetNextItemWidth(0.85f * cw);
  ImGui::InputText("##tb_server", server_buffer_, sizeof server_buffer_);
  help("(an IP address or a host name: your own server, or one from a tunnelling or relay service)");
  ImGui::TextUnformatted("Server port");
  ImGui::SetNextItemWidth(0.85f * cw);
  // Steps of 0 remove the plus and minus buttons. Any number can be typed here, as the range is
  // checked only on saving.
  ImGui::InputInt("##tb_port", &online_port_, 0, 0);
  help("(must match the port the host started the server with)");
  ImGui::Checkbox("Enable online play", &online_enable_);
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  // With an empty name the button cannot be pressed, so an empty name is never written from here.
  ImGui::BeginDisabled(name_buffer_[0] == 0);
  if (ImGui::Button("SAVE & RESTART", ImVec2(0.85f * cw, std::floor(0.07f * (folder_rect_.y1 - folder_rect_.y0))))) {
    write("tb_username", name_buffer_);
    // An empty address is stored as loopback, and a port out of range as the default: 70000 is
    // saved as 31000.
    write("tb_online_server", server_buffer_[0] ? server_buffer_ : "127.0.0.1");
    write("tb_online_port", std::to_string(port_ok(online_port_) ? online_port_ : kDefaultPort));
    write_bool("tb_online_enable", online_enable_);
    // The four settings are written and saved before the restart is asked for, so that it finds
    // them in place.
    Save();
    if (callbacks_.save_and_restart) callbacks_.save_and_restart();
  }
  NoteWidget("SAVE & RESTART");
  ImGui::EndDisabled();
  help("(the game restarts to apply name, server & port changes)");
}

void TbMenuDialog::DrawSystemPage(float cw) {
  const ImVec2 wide(0.85f * cw, std::floor(0.07f * (folder_rect_.y1 - folder_rect_.y0)));
  if (ImGui::Button("RESUME GAME", wide)) Close();
  NoteWidget("RESUME GAME");
  ImGui::Spacing();
  if (ImGui::Button("QUIT TO DESKTOP", wide)) {
    // Set before Close(), because OnClose reads it to tell a quit from a plain resume.
    quit_requested_ = 1;
    Close();
  }
  NoteWidget("QUIT TO DESKTOP");
}

void RequestPauseMenu() { CallTogglePauseMenu(); }

}  // namespace tb::menu

// The console's overlay request: success, and the PC menu instead.
TB_GUEST_FUNCTION(SystemUiRequestHook) {
  // r3 carries the return value on PowerPC; writing all 64 bits leaves nothing of the argument it
  // held before.
  ctx.r3.u64 = 0;
  tb::menu::RequestPauseMenu();
  (void)base;
}
