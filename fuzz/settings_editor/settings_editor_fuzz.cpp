// Input: a byte choosing the key, a byte choosing the value, then the file.
// The launcher reads the file as the game does, and an edit of a value the
// game reads gives a file the game reads back with the new value and every
// other top-level value as it was (a line it left out may come to read); it
// is refused only where none could, or where lines the game leaves out would
// read otherwise.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "import/settings_file.h"
#include "rex/cvar.h"
#include "rex/settings_text.h"

namespace {

const char* const kKeys[] = {"fullscreen", "tb_username", "tb_unlock_all", "x", "a b", "q\"uote", "dotted.key"};
const char* const kValues[] = {"true", "false", "12", "-3.5", "\"Iron Wren\"", "'lit'", "[1, 2]", "{ a = 1 }",
                               "\"\"\"multi\nline\"\"\"", "nonsense", "1 2"};

using GameView = std::map<std::string, std::optional<std::string>, std::less<>>;

// What the game reads of one key: "-" for none, "?" for a kind it does not
// read.
std::string game_value(const std::optional<GameView>& view, const std::string& key) {
  if (!view) return "-";
  auto it = view->find(key);
  if (it == view->end()) return "-";
  return it->second.value_or("?");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  const std::string key = kKeys[data[0] % std::size(kKeys)];
  const std::string value = kValues[data[1] % std::size(kValues)];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto before = rex::cvar::ConfigFileValues(text);
  for (const char* name : kKeys) {
    const auto launcher = tb::launcher::ReadSettingText(text, name);
    const std::string game = game_value(before, name);
    if (launcher ? *launcher != game : game != "-" && game != "?") __builtin_trap();
  }
  const tb::launcher::SettingEdit edit = tb::launcher::EditSettingText(text, key, value);
  const auto wanted = rex::cvar::ConfigFileValues("v = " + value);
  if (!edit.ok) {
    if (edit.problem.empty()) __builtin_trap();
    // Refused only where the game could not read the change back: a file
    // it reads nothing of, a name that something other than a value of a
    // kind it reads holds (a table), a value of no such kind, or lines it
    // leaves out that would read otherwise.
    const std::string wanted_value = game_value(wanted, "v");
    if (before && game_value(before, key) != "?" && wanted_value != "-" && wanted_value != "?" &&
        rex::cvar::ReadSettingsText(text, {}).faults.empty())
      __builtin_trap();
    return 0;
  }
  if (!before) __builtin_trap();  // a file the game reads nothing of is never edited
  const auto after = rex::cvar::ConfigFileValues(edit.text);
  if (!after) __builtin_trap();
  if (!wanted || game_value(after, key) != game_value(wanted, "v")) __builtin_trap();
  for (const auto& [name, old] : *before) {
    if (name == key) continue;
    auto it = after->find(name);
    if (it == after->end() || it->second != old) __builtin_trap();
  }
  return 0;
}
