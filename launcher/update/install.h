// Replacing the installation's program files with those of an unpacked,
// checked release: every file, or none, even when the launcher is killed
// half-way (the next start finishes or undoes the swap).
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

// The record of a swap in progress: present from the moment every new file
// is staged until the installation is whole again.
fs::path InstallRecordPath(const Paths& paths);

// Run at start, before the companion clean-up: an install cut off during its
// swap is completed when every new file is still there, else rolled back to
// the old files. False while a record remains that could not be settled (the
// companions are then the only copies and must be kept). Works under the
// installation's lock; does nothing while another holds it (an update runs).
bool FinishInterruptedInstall(const Paths& paths);

}  // namespace tb::launcher
