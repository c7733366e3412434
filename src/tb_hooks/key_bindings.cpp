#include "tb_hooks/key_bindings.h"

#include "rex/ui/keybinds.h"

namespace tb::hooks {
namespace {

constexpr std::array<const char*, kBindingCount> kNames = {
    "tb_key_mv_up", "tb_key_mv_down", "tb_key_mv_left", "tb_key_mv_right", "tb_key_a",     "tb_key_b",
    "tb_key_x",     "tb_key_y",       "tb_key_lt",      "tb_key_rt",       "tb_key_lb",    "tb_key_rb",
    "tb_key_l3",    "tb_key_r3",      "tb_key_dup",     "tb_key_ddown",    "tb_key_dleft", "tb_key_dright",
    "tb_key_start", "tb_key_back",    "tb_key_look_up", "tb_key_look_down", "tb_key_look_left",
    "tb_key_look_right"};

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

const char* BindingSettingName(Binding b) { return kNames[static_cast<size_t>(b)]; }

KeyBinding ParseKeyBinding(std::string_view text) {
  KeyBinding out;
  for (;;) {
    const size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    if (piece == "WheelUp") {
      out.keys.push_back(kWheelUpKey);
    } else if (piece == "WheelDown") {
      out.keys.push_back(kWheelDownKey);
    } else if (!piece.empty()) {
      if (const int key = rex::ui::ParseVirtualKey(piece); key != 0) out.keys.push_back(key);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace tb::hooks
