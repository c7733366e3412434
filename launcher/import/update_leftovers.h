// The installation's own lock, and clearing what an interrupted update left
// behind (F.update-new, F.update-old and resources/.update).
#pragma once

#include <chrono>
#include <string>

#include "app/paths.h"
#include "platform/named_mutex.h"

namespace tb::launcher {

// The session's name of the open update window (its doorbell).
inline constexpr const char* kUpdateMutexName = "TamberlynQ88Update";
inline constexpr const char* kInstallationLockName = ".installation.lock";

// The work a launcher holds the installation's lock for; the holder writes
// its name into the lock file, so another launcher can say what it waits for.
enum class InstallationWork { Update, Import, Repair };

// A lock file in resources, so launchers of every session and user of the
// machine see it: an update holds it for its whole run, an import while it
// works, the start-up repair while it settles what an update left. Makes
// resources first when it is missing.
platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock,
                                              InstallationWork work);
// The same, trying again until `wait` has passed while another holds it.
platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock,
                                              InstallationWork work, std::chrono::milliseconds wait);
// True while another launcher holds the installation's lock.
bool InstallationBusy(const Paths& paths);
// What the player reads while another launcher holds the lock: the work it
// holds it for, as far as its lock file tells.
std::string InstallationBusyText(const Paths& paths);
// "the update", "the import" ... of the holder, for a line that waits for it.
std::string InstallationHolderName(const Paths& paths);

// Removes folder, and the folders above it, when an update's clean-up left
// them empty; the installation's own folders (its top, resources/runtime)
// stay.
void RemoveFoldersLeftEmpty(const Paths& paths, const fs::path& folder);

// Clears what an interrupted update left (companions that are not needed,
// the download). The caller holds the installation's lock.
void ClearUpdateLeftovers(const Paths& paths);

}  // namespace tb::launcher
