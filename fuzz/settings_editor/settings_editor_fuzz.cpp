// Input: a byte choosing the key, a byte choosing the value, then the file.
#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "import/settings_file.h"

namespace {

const char* const kKeys[] = {"fullscreen", "tb_username", "tb_unlock_all", "x", "a b", "q\"uote", "dotted.key"};
const char* const kValues[] = {"true", "false", "12", "-3.5", "\"Iron Wren\"", "'lit'", "[1, 2]", "{ a = 1 }",
                               "\"\"\"multi\nline\"\"\"", "nonsense", "1 2"};

// The game's view: every top-level key with its value as text ("?" for a
// kind the game does not read); nothing when the file does not parse.
std::optional<std::map<std::string, std::string>> game_view(const std::string& text) {
  try {
    toml::table doc = toml::parse(text);
    std::map<std::string, std::string> view;
    for (auto&& [key, node] : doc) {
      std::string value = "?";
      if (auto* s = node.as_string()) value = "s:" + s->get();
      if (auto* b = node.as_boolean()) value = b->get() ? "true" : "false";
      if (auto* i = node.as_integer()) value = std::to_string(i->get());
      view[std::string(key.str())] = value;
    }
    return view;
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  const std::string key = kKeys[data[0] % std::size(kKeys)];
  const std::string value = kValues[data[1] % std::size(kValues)];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto before = game_view(text);
  const tb::launcher::SettingEdit edit = tb::launcher::EditSettingText(text, key, value);
  if (!edit.ok) {
    if (edit.problem.empty()) __builtin_trap();
    return 0;
  }
  if (!before) __builtin_trap();  // a file the game ignores is never edited
  const auto after = game_view(edit.text);
  if (!after) __builtin_trap();
  const auto wanted = game_view("v = " + value);
  if (!wanted || after->count(key) == 0 || after->at(key) != wanted->at("v")) __builtin_trap();
  for (const auto& [name, old] : *before) {
    if (name == key) continue;
    auto it = after->find(name);
    if (it == after->end() || it->second != old) __builtin_trap();
  }
  if (after->size() != before->size() + (before->count(key) ? 0 : 1)) __builtin_trap();
  return 0;
}
