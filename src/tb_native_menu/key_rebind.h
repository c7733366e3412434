#pragma once
// Editing a row of the settings pages: typing a text setting or capturing
// one key for a binding, and the in-game controls page's rebinding list.
// The key mapping into the pad is paused while an edit runs.
#include <array>
#include <cstdint>
#include <string>

#include "tb_native_menu/settings_pages.h"

namespace tb::menu {

struct EditState {
  const char* setting = nullptr;  // the setting being edited; null: no edit
  bool is_text = false;
  int32_t max_length = 15;
  bool armed = false;  // every key was seen released since the edit began
  std::string text;
  std::array<bool, 256> key_was_down{};
};
EditState& Edit();
bool EditingSetting(const char* setting);

void BeginRowEdit(const Row& row);
// One step of the running edit, once a frame.
void KeyRebindStep();
void EndRowEdit();
// In the frame tick, before the keys are read: the keys down then (a tap
// that went up again included) count for the next edit step, which the
// pages run later in the frame.
void LatchEditKeys();

// The binding as the player reads it: friendlier names joined by ", " (the
// wheel's two ways as one, "Mouse Wheel"), or "(none)".
std::string KeyDisplayName(const char* setting);

// The in-game controls page: row 0 is the mouse, rows 1..15 the bindings.
struct RebindEntry {
  const char* label;
  const char* setting;
};
extern const RebindEntry kKeyBindingTable[16];
int KeyBindingRowCount();
int SelectedRebindRow();
void SetSelectedRebindRow(int row);
bool KeyRebindActive();
void BeginKeyRebind(int row);
// Once a frame: steps a rebind of the page and saves when it has ended.
void KeyRebindTick();
// The custom text block made sure of, with the controls tab's two titles.
void AddControlsTexts(uint8_t* base);

void ResetKeyRebindForTesting();

}  // namespace tb::menu
