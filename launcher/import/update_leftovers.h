// The installation's own locks, and clearing what an interrupted update left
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
// Every running game program holds this lock file shared: the play start
// takes it and hands it on across its exec (the descriptor named by
// kHoldDescriptorVariable), and a game started straight from
// resources/runtime takes it itself. An update, an import and the start-up
// repair own it while they change files, so none changes a file under a
// running game of any session or user.
//
// Lock order: the installation's lock first, then this one. A game holds
// only this one; a launcher waits only for the installation's lock, and only
// while it holds nothing; this one it only tries, never waiting on it (the
// update window's wait for the game tries it again and again), so no two
// holders ever wait for each other.
inline constexpr const char* kRunningLockName = ".running.lock";
inline constexpr const char* kHoldDescriptorVariable = "TB_INSTALLATION_HOLD_FD";
// The record of an update's swap in progress (update/install.h).
inline constexpr const char* kInstallRecordName = ".update-swap";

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
// Why a lock file could not be taken, naming it (resources/name), as a
// sentence without its full stop; one that is a link or a folder is named as
// such with what to do.
std::string LockFileProblem(const char* name, int error);

// The running games' lock, owned for an update, an import or the repair:
// AlreadyHeld while a game of this installation runs.
platform::NamedMutex::Status LockAgainstGames(const Paths& paths, platform::NamedMutex& lock);
// The game start's shared hold on it: AlreadyHeld while an update, an import
// or a repair owns it.
platform::NamedMutex::Status HoldForGame(const Paths& paths, platform::NamedMutex& lock);
// True while a game program of this installation holds it, in any session
// or of any user.
bool GameHoldsInstallation(const Paths& paths);
// What the player reads when a running game keeps an import or an update off.
std::string GameRunningText();
// What the player reads when the running games' lock is held as far as this
// user can tell: GameRunningText, or, for a lock file closed to this user,
// whose it is and what to do.
std::string GamesHoldText(const Paths& paths);

// Removes folder, and the folders above it, when an update's clean-up left
// them empty; the installation's own folders (its top, resources/runtime)
// stay.
void RemoveFoldersLeftEmpty(const Paths& paths, const fs::path& folder);

// Clears what an interrupted update left (companions that are not needed,
// the download). The caller holds the installation's lock.
void ClearUpdateLeftovers(const Paths& paths);

}  // namespace tb::launcher
