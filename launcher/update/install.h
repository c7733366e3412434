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
// companions are then the only copies and must be kept), with the player's
// text of why and what to do in `problem`. The caller holds the
// installation's lock and the running games' lock.
bool FinishInterruptedInstall(const Paths& paths, std::string* problem = nullptr);

// Where the installation stands after the start-up repair.
struct RepairState {
  bool whole = true;         // no cut-off update is left unsettled, no lock file is broken
  bool gameRunning = false;  // a running game kept the repair off
  std::string problem;       // when not whole: the player's text of why and what to do
};

// The repair itself: settles a cut-off swap and clears the leftovers of an
// update. The caller owns the installation's lock and the running games'.
RepairState RepairInstallation(const Paths& paths);

// The start-up repair: takes the installation's lock for `work` and, owning
// it and the running games' lock, repairs. While another holds the
// installation's lock it calls `waiting` once and tries again until `wait`
// has passed (a wait of 0 tries once); the games' lock is only tried: under
// a running game nothing is changed. The installation's lock stays with
// `lock` when it was taken; another launcher's update is never touched.
// `state` (optional) tells whether the game may start.
platform::NamedMutex::Status LockAndRepair(const Paths& paths, platform::NamedMutex& lock, InstallationWork work,
                                           std::chrono::milliseconds wait, const std::function<void()>& waiting,
                                           RepairState* state = nullptr);

}  // namespace tb::launcher
