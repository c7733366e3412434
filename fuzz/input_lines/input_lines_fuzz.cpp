// Input: a first byte choosing the parser (even: a key binding's text, odd:
// a line of the test input script), then the text. Every binding key is a
// key number or a wheel name, never more keys than names; every script line
// names pad 1 to 4 and its values stay inside what the pads take; a key's
// name is short and printable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tb_hooks/key_bindings.h"
#include "tb_hooks/script_lines.h"

namespace {

void check_binding(std::string_view text) {
  const auto binding = tb::hooks::ParseKeyBinding(text);
  size_t names = 1;
  for (char c : text) names += c == ',';
  if (binding.keys.size() > names) __builtin_trap();
  for (int key : binding.keys) {
    const bool wheel = key == tb::hooks::kWheelUpKey || key == tb::hooks::kWheelDownKey;
    if (!wheel && (key < 1 || key > 255)) __builtin_trap();
  }
}

void check_line(std::string_view text) {
  namespace script = tb::hooks::script;
  const auto line = tb::hooks::ParseScriptLine(text);
  if (line.pad < 1 || line.pad > 4) __builtin_trap();
  if (const auto* p = std::get_if<script::Press>(&line.command)) {
    const auto& press = p->press;
    for (int axis : {press.left_x, press.left_y, press.right_x, press.right_y})
      if (axis < -32767 || axis > 32767) __builtin_trap();
    if (press.frames < 1 || press.frames > 6000) __builtin_trap();
  }
  if (const auto* p = std::get_if<script::Pointer>(&line.command))
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || std::fabs(p->x) > 1e5f || std::fabs(p->y) > 1e5f)
      __builtin_trap();
  if (const auto* c = std::get_if<script::Click>(&line.command))
    if (c->at && (!std::isfinite(c->x) || !std::isfinite(c->y))) __builtin_trap();
  if (const auto* p = std::get_if<script::Press>(&line.command)) {
    const std::string& key = p->press.key;
    if (key.size() > 32 || (!key.empty() && p->press.buttons != 0)) __builtin_trap();
    for (char c : key)
      if (c < ' ' || c > '~') __builtin_trap();
  }
  if (line.pad != 1 && (text.size() < 4 || text[0] != 'P')) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    check_binding(text);
  } else {
    check_line(text);
  }
  return 0;
}
