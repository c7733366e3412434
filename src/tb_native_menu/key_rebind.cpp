/*
 * Runs one edit at a time of a settings row, either typed text or a captured key, and wraps it for
 * the in-game controls page. An edit begins unarmed, arms once all keys are up, then reads keys
 * each frame until a result is applied or Escape drops it. A null setting in the shared edit state
 * marks the end, which the callers poll for. The frame tick latches keys before the step reads
 * them, so short taps are kept. Key mapping stays suspended from begin to end.
 */
#include "tb_native_menu/key_rebind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "rex/ui/keybinds.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/keymap_autoaim.h"
#include "tb_input/input_source.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/host_callbacks.h"

namespace tb::menu {

// The index is the page's row number. Row 0 has no setting and so can't be rebound; BeginRowEdit
// would ignore its null setting.
const RebindEntry kKeyBindingTable[16] = {
    {"Look", nullptr},
    {"Move Forward", "tb_key_mv_up"},
    {"Move Back", "tb_key_mv_down"},
    {"Move Left", "tb_key_mv_left"},
    {"Move Right", "tb_key_mv_right"},
    {"Fire", "tb_key_lt"},
    {"Aim", "tb_key_rt"},
    {"Precise Aim", "tb_key_lb"},
    {"Activate", "tb_key_a"},
    {"Cycle Gadgets", "tb_key_b"},
    {"Reload", "tb_key_x"},
    {"Cycle Weapons", "tb_key_y"},
    {"Toggle Graphics", "tb_key_rb"},
    {"Crouch", "tb_key_l3"},
    {"Pause", "tb_key_start"},
    {"Objectives", "tb_key_back"},
};

namespace {

namespace vk = rex::ui::vk;

EditState g_edit;
int g_selected_row = 1;
bool g_rebind_active = false;
// Keys the frame tick saw down while an armed edit runs. A key tapped down
// and up between two frames counts as held only until the tick has read the
// keys, and the pages' edit steps come later in the frame.
std::array<bool, 256> g_seen{};

// Down now, or latched since the last step. The range test guards the array index, not the live
// query.
bool key_down(int key) { return input::Input().KeyDown(key) || (key > 0 && key < 256 && g_seen[key]); }

bool any_key_down() {
  for (int k = 1; k <= 254; ++k)
    if (key_down(k)) return true;
  return false;
}

// The character a fresh key adds to a typed text; 0 for none.
char typed_character(int key, bool shift) {
  // Letter key codes equal the capital letters, so Q gives 'Q' with shift and 'q' without.
  if (key >= 'A' && key <= 'Z') return shift ? static_cast<char>(key) : static_cast<char>(key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  if (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) return static_cast<char>('0' + key - vk::kNumpad0);
  if (key == vk::kSpace) return ' ';
  if (key == vk::kSubtract || key == vk::kMinus) return shift ? '_' : '-';
  if (key == vk::kDecimal || key == vk::kPeriod) return '.';
  return 0;
}

// Takes keys on their press edge, so a held key types once. Several keys pressed in one frame are
// added in key code order, not in the order they were pressed.
void text_step() {
  const bool shift = key_down(vk::kShift);
  for (int k = 1; k <= 254; ++k) {
    const bool down = key_down(k);
    const bool fresh = down && !g_edit.key_was_down[k];
    g_edit.key_was_down[k] = down;
    if (!fresh) continue;
    if (k == vk::kBack) {
      if (!g_edit.text.empty()) g_edit.text.pop_back();
    } else if (k == vk::kEscape || k == vk::kReturn) {
      // Both are copied first because EndRowEdit clears the setting. Return applies the copy after
      // the edit has ended; Escape throws it away.
      const std::string typed = g_edit.text;
      const char* setting = g_edit.setting;
      EndRowEdit();
      g_edit.key_was_down.fill(false);
      if (k == vk::kReturn) ApplyMenuSetting(setting, typed);
      return;
    } else if (const char c = typed_character(k, shift);
               c != 0 && static_cast<int32_t>(g_edit.text.size()) < g_edit.max_length) {
      g_edit.text.push_back(c);
    }
  }
}

// Escape is tested first and cancels, so it can't be bound here. A wheel step wins over keys, and
// among several keys down the lowest code with a non-empty name is taken.
void key_step() {
  if (key_down(vk::kEscape)) {
    EndRowEdit();
    return;
  }
  std::string name = hooks::TakeWheelKey();
  for (int k = 1; name.empty() && k <= 254; ++k)
    if (key_down(k)) name = rex::ui::VirtualKeyToString(k);
  if (name.empty()) return;
  const char* setting = g_edit.setting;
  EndRowEdit();
  ApplyMenuSetting(setting, name);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The result views either a literal or the caller's own string, so that string must outlive it.
std::string_view friendly(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"LMB", "Left Click"},     {"RMB", "Right Click"}, {"MMB", "Middle Click"},     {"Mouse4", "Mouse 4"},
      {"Mouse5", "Mouse 5"},     {"Control", "Ctrl"},    {"WheelUp", "Wheel Up"},     {"WheelDown", "Wheel Down"},
  };
  for (const auto& [from, to] : kNames)
    if (name == from) return to;
  return name;
}

}  // namespace

EditState& Edit() { return g_edit; }

bool EditingSetting(const char* setting) {
  return g_edit.setting != nullptr && setting != nullptr && std::strcmp(g_edit.setting, setting) == 0;
}

// Leaves the edit unarmed, so the click or key that opened it isn't read as input. A text edit
// starts from the setting's current value.
void BeginRowEdit(const Row& row) {
  if (row.setting == nullptr) return;
  g_edit.setting = row.setting;
  g_edit.is_text = row.kind == RowKind::kTextEntry;
  g_edit.max_length = row.max_length;
  g_edit.armed = false;
  hooks::TakeWheelKey();  // a step from before the edit is no choice
  if (g_edit.is_text) g_edit.text = SettingText(row.setting);
  hooks::SuspendKeyMapping(true);
}

void KeyRebindStep() {
  if (g_edit.setting == nullptr) return;
  if (!g_edit.armed) {
    // A key still held from starting the edit is never taken as its result.
    if (!any_key_down()) g_edit.armed = true;
    // Wheel steps made while waiting for the keys to come up are thrown away too, or the first
    // armed step would bind them.
    if (!g_edit.is_text) hooks::TakeWheelKey();
    g_seen.fill(false);
    return;
  }
  if (g_edit.is_text) {
    text_step();
  } else {
    key_step();
  }
  // Each latch serves one step. Left set, a tapped key would look held for good and could not be
  // typed again.
  g_seen.fill(false);
}

void LatchEditKeys() {
  // Before the edit is armed its step forgets what was seen.
  if (g_edit.setting == nullptr) return;
  auto& in = input::Input();
  for (int k = 1; k <= 254; ++k)
    if (in.KeyDown(k)) g_seen[k] = true;
}

// Clearing the setting is what tells KeyRebindTick and the player card that the edit is over,
// whether it was applied or cancelled.
void EndRowEdit() {
  g_edit.setting = nullptr;
  g_edit.is_text = false;
  hooks::SuspendKeyMapping(false);
  g_edit.armed = false;
}

// "LMB, WheelUp,WheelDown" becomes "Left Click, Mouse Wheel". Empty pieces between commas are
// skipped. The collected views may point into the local value, which must stay unchanged until the
// result is joined.
std::string KeyDisplayName(const char* setting) {
  const std::string value = setting != nullptr ? SettingText(setting) : std::string();
  std::vector<std::string_view> names;
  std::string_view rest = value;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    if (!piece.empty()) names.push_back(friendly(piece));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // The wheel's two ways bound together read as the wheel, at the first
  // one's place.
  const auto up = std::find(names.begin(), names.end(), "Wheel Up");
  const auto down = std::find(names.begin(), names.end(), "Wheel Down");
  if (up != names.end() && down != names.end()) {
    *std::min(up, down) = "Mouse Wheel";
    // Erasing the later of the two leaves the earlier place, already renamed, valid.
    names.erase(std::max(up, down));
  }
  std::string out;
  for (const std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out.empty() ? "(none)" : out;
}

int KeyBindingRowCount() { return 16; }
int SelectedRebindRow() { return g_selected_row; }
void SetSelectedRebindRow(int row) {
  // The selection is frozen during a rebind, so it keeps showing the row being changed.
  if (row >= 1 && row <= 15 && !g_rebind_active) g_selected_row = row;
}
bool KeyRebindActive() { return g_rebind_active; }

// Ignored for row 0, for rows past the table and while another rebind runs. Rows 1 to 15 all have
// a setting, so the edit does begin before the active flag is raised.
void BeginKeyRebind(int row) {
  if (row < 1 || row > 15 || g_rebind_active) return;
  g_selected_row = row;
  Row r;
  r.kind = RowKind::kKeyBinding;
  r.label = kKeyBindingTable[row].label;
  r.setting = kKeyBindingTable[row].setting;
  r.max_length = 15;
  BeginRowEdit(r);
  g_rebind_active = true;
}

// Watches for the setting going null after a step. Escape ends the edit the same way, so the
// settings are saved then as well.
void KeyRebindTick() {
  if (!g_rebind_active) return;
  KeyRebindStep();
  if (g_edit.setting == nullptr) {
    g_rebind_active = false;
    CallSaveSettings();
  }
}

void AddControlsTexts(uint8_t* base) {
  if (!EnsureCustomTextBlock(base)) return;
  SetCustomText(base, 61680, "gamepad controls");
  SetCustomText(base, 61681, "keyboard controls");
}

void ResetKeyRebindForTesting() {
  // Must come before the state is replaced, which would lose the record that the mapping was
  // suspended.
  if (g_edit.setting != nullptr) hooks::SuspendKeyMapping(false);
  g_edit = EditState{};
  g_selected_row = 1;
  g_rebind_active = false;
  g_seen.fill(false);
}

}  // namespace tb::menu
