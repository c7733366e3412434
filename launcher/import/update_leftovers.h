// The installation's own lock, and clearing what an interrupted update left
// behind (F.update-new, F.update-old and resources/.update).
#pragma once

#include <chrono>

#include "app/paths.h"
#include "platform/named_mutex.h"

namespace tb::launcher {

// The session's name of the open update window (its doorbell).
inline constexpr const char* kUpdateMutexName = "TamberlynQ88Update";
inline constexpr const char* kInstallationLockName = ".installation.lock";

// A lock file in resources, so launchers of every session and user of the
// machine see it: an update holds it for its whole run, the start-up repair
// while it works. Makes resources first when it is missing.
platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock);
// The same, trying again until `wait` has passed while another holds it.
platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock,
                                              std::chrono::milliseconds wait);
// True while another launcher holds the installation's lock.
bool InstallationBusy(const Paths& paths);

// Takes the installation's lock for its work; does nothing while another
// holds it (an update is running).
void ClearUpdateLeftovers(const Paths& paths);

}  // namespace tb::launcher
