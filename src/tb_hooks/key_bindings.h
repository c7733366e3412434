#pragma once
// Key bindings: settings that name the keys of one pad input, several names
// separated by commas. Parsed once per change of the setting; the held test
// then needs no text work.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::hooks {

enum class Binding : uint8_t {
  kMoveUp, kMoveDown, kMoveLeft, kMoveRight,
  kA, kB, kX, kY, kLt, kRt, kLb, kRb, kL3, kR3,
  kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kStart, kBack,
  kLookUp, kLookDown, kLookLeft, kLookRight,
};
inline constexpr size_t kBindingCount = 24;

// The setting's name ("tb_key_a" ...).
const char* BindingSettingName(Binding b);

// One name of a binding: a key number, or one of the two wheel names.
inline constexpr int kWheelUpKey = -1, kWheelDownKey = -2;

struct KeyBinding {
  std::vector<int> keys;  // key numbers (never 0) and wheel names, in the text's order
};

// The runtime's names of keys and of the wheel (rex::ui::SplitKeyNames), in
// any letter case; unknown ones drop out (the settings refuse a text with one).
KeyBinding ParseKeyBinding(std::string_view text);

// One key on several pad inputs is allowed (the defaults put the right mouse
// button on two), but a press of it gives each of them, which a player who
// binds a key twice may not mean: one text per pair of bindings that share a
// key, naming the two settings, their keys and the shared ones, and saying
// so where one holds every key of the other (that one has no key of its
// own). A pair whose shared keys the defaults give both as well is left
// out. Both arrays are in Binding order.
std::vector<std::string> KeyBindingClashes(const std::array<std::string, kBindingCount>& texts,
                                           const std::array<std::string, kBindingCount>& defaults);
// Logs each clash of the bindings in force as a warning; returns how many.
size_t WarnKeyBindingClashes();

// What a held test depends on beyond the keys.
struct HeldContext {
  bool in_front_end = false;   // right button and Escape mean back there
  bool watch_open = false;     // the watch pointer owns the mouse buttons
  bool wheel_up_held = false;  // the wheel names' press machines
  bool wheel_down_held = false;
};

template <class KeyDown>
bool BindingHeld(const KeyBinding& binding, const HeldContext& c, KeyDown&& key_down) {
  for (const int key : binding.keys) {
    if (key == kWheelDownKey) {
      if (c.wheel_down_held) return true;
      continue;
    }
    if (key == kWheelUpKey) {
      if (c.wheel_up_held) return true;
      continue;
    }
    if (c.in_front_end && (key == 2 || key == 27)) continue;
    if (c.watch_open && (key == 1 || key == 2 || key == 4)) continue;
    if (key_down(key)) return true;
  }
  return false;
}

}  // namespace tb::hooks
