// The desktop shortcut: a desktop entry file "Tamberlyn Q88.desktop" in the
// desktop folder (or the folder of --shortcut-folder) that opens this copy.
#pragma once

#include <string>

#include "app/paths.h"
#include "import/settings_file.h"

namespace tb::launcher {

inline constexpr const char* kShortcutFileName = "Tamberlyn Q88.desktop";
inline constexpr const char* kShortcutDescription = "Tamberlyn Q88 (VADE PC Vuzizu)";

// The user's desktop folder (XDG user dirs, else ~/Desktop); empty if none.
fs::path DesktopFolder();
fs::path DesktopShortcutPath(const std::string& folder);
bool ReadShortcutTarget(const fs::path& shortcut, fs::path& target, std::string& description);
bool ShortcutPointsHere(const Paths& paths, const fs::path& shortcut);
bool CreateDesktopShortcut(const Paths& paths, const fs::path& shortcut);
// The shortcut step of ApplyExtras.
std::string ApplyShortcutExtra(const Paths& paths, bool wanted, const std::string& folder,
                               const ReplacePrompt& prompt);
void FixMovedShortcut(const Paths& paths, const std::string& folder);

}  // namespace tb::launcher
