// Input: a key name as a player writes it in tb.toml, and a key press. The
// name is bound to an action; a press fires it only on the key the name
// reads as, and every key's name reads back as that key. Read as a list of
// names, the text splits into trimmed names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rex/ui/keybinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256) return 0;
  const int pressed = data[0];
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  const int key = rex::ui::ParseVirtualKey(name);
  if (key < 0 || key > 0xFF) __builtin_trap();
  if (key != 0 && rex::ui::ParseVirtualKey(rex::ui::VirtualKeyToString(key)) != key) __builtin_trap();
  // The name as a key setting's list: trimmed pieces without commas, each
  // known exactly when the list is.
  bool all_known = true;
  for (const std::string_view piece : rex::ui::SplitKeyNames(name)) {
    if (piece.empty() || piece.find(',') != std::string_view::npos || piece.front() == ' ' ||
        piece.front() == '\t' || piece.back() == ' ' || piece.back() == '\t')
      __builtin_trap();
    all_known = all_known && (rex::ui::ParseWheelName(piece) != 0 || rex::ui::ParseVirtualKey(piece) != 0);
  }
  if (all_known != rex::ui::KnownKeyNames(name)) __builtin_trap();
  const std::string back = rex::ui::VirtualKeyToString(pressed);
  if (!back.empty() && rex::ui::ParseVirtualKey(back) != pressed) __builtin_trap();

  bool fired = false;
  if (!rex::ui::RegisterBind("fuzz_bind", name, "fuzzed", [&] { fired = true; })) __builtin_trap();
  rex::ui::KeyEvent event;
  event.virtual_key = pressed;
  rex::ui::ProcessKeyEvent(event);
  rex::ui::UnregisterBind("fuzz_bind");
  const bool sided = (key == 0x10 && (pressed == 0xA0 || pressed == 0xA1)) ||
                     (key == 0x11 && (pressed == 0xA2 || pressed == 0xA3)) ||
                     (key == 0x12 && (pressed == 0xA4 || pressed == 0xA5));
  if (fired != (pressed != 0 && (key == pressed || sided))) __builtin_trap();
  return 0;
}
