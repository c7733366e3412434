// The launcher's side of tb.toml and the three setup extras.
#pragma once

#include <functional>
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
bool ReadSettingValue(const Paths& paths, const std::string& key, std::string& value);
bool SetSettingValue(const Paths& paths, const std::string& key, const std::string& value);
void WriteDefaultSettings(const Paths& paths);
Extras ReadExtrasState(const Paths& paths, const std::string& shortcutFolder);

// Asked before a different copy's shortcut is replaced; true to replace.
using ReplacePrompt = std::function<bool(const fs::path& shortcut)>;
std::string ApplyExtras(const Paths& paths, const Extras& wanted, const Extras& current,
                        const std::string& shortcutFolder, const ReplacePrompt& prompt);

// The built-in settings template and player-name list.
const std::string& SettingsTemplate();
const std::string& PlayerNameList();

}  // namespace tb::launcher
