// Replacing the installation's program files with those of an unpacked,
// checked release: every file, or none, even when the launcher is killed
// half-way (the next start finishes or undoes the swap).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/paths.h"
#include "import/update_leftovers.h"
#include "platform/named_mutex.h"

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
// companions are then the only copies and must be kept). The caller holds
// the installation's lock.
bool FinishInterruptedInstall(const Paths& paths);

// The start-up repair: takes the installation's lock for `work` and, owning
// it, settles a cut-off swap and clears the leftovers of an update. While
// another holds the lock it calls `waiting` once and tries again until
// `wait` has passed (a wait of 0 tries once). The lock stays with `lock`
// when it was taken; another launcher's update is never touched.
platform::NamedMutex::Status LockAndRepair(const Paths& paths, platform::NamedMutex& lock, InstallationWork work,
                                           std::chrono::milliseconds wait, const std::function<void()>& waiting);

}  // namespace tb::launcher
