// The launcher's side of tb.toml and the three setup extras.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/paths.h"

namespace tb::launcher {

struct Extras {
  bool fullscreen = false;
  bool desktopShortcut = false;
  bool fullCompletion = false;
};

std::vector<std::string> SplitLines(const std::string& bytes);

// tb.toml as the game reads it: the text of a top-level key (the later of a
// key given twice; a line the game's reader cannot take left out), nothing
// when the key is missing, is a table or array, or the file has more such
// lines than the game leaves out.
std::optional<std::string> ReadSettingText(const std::string& text, const std::string& key);

// Sets a top-level key to value (TOML text: true, 2, "name") in place,
// keeping every other byte: a key the file has gets its value replaced (on
// each line that gives it), a left-out line that sets it gives way to it, a new
// one goes before the first table. Refused, with the reason, when the game
// reads none of the file, the key is a table or the result would not read
// back.
struct SettingEdit {
  bool ok = false;
  std::string text;
  std::string problem;
};
SettingEdit EditSettingText(const std::string& text, const std::string& key, const std::string& value);

bool ReadSettingValue(const Paths& paths, const std::string& key, std::string& value);
// False, with why in `problem` when given, when the file was not written.
// The saves folder is locked meanwhile, as the game's saves lock it.
bool SetSettingValue(const Paths& paths, const std::string& key, const std::string& value,
                     std::string* problem = nullptr);
void WriteDefaultSettings(const Paths& paths);
// fullscreen and 100% completion as the game reads tb.toml (off without the
// key), the shortcut from the desktop.
Extras ReadExtrasState(const Paths& paths, const std::string& shortcutFolder);

// Asked before a different copy's shortcut is replaced; true to replace.
using ReplacePrompt = std::function<bool(const fs::path& shortcut)>;
// The text for the player, empty when there is nothing to say. An extra that
// lives in tb.toml and could not be written there is named in it with the
// reason, and that sentence also goes to `notWritten` when given (empty when
// every such extra was written).
std::string ApplyExtras(const Paths& paths, const Extras& wanted, const Extras& current,
                        const std::string& shortcutFolder, const ReplacePrompt& prompt,
                        std::string* notWritten = nullptr);

// The built-in settings template and player-name list.
const std::string& SettingsTemplate();
const std::string& PlayerNameList();

}  // namespace tb::launcher
