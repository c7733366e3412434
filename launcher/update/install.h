// Replacing the installation's program files with those of an unpacked,
// checked release: every file, or none.
#pragma once

#include <string>

#include "app/paths.h"

namespace tb::launcher {

// True when every program file of the release root replaced its counterpart
// in paths.root; false with a lower-case error phrase and the installation
// as it was. Saves, settings, game data and logs are never written.
bool InstallUpdate(const Paths& paths, const fs::path& release_root, std::string& error);

// Whether a file at this path relative to the release root is a program file.
bool IsProgramFile(const fs::path& relative);

}  // namespace tb::launcher
