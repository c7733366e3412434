#pragma once
// The in-game update check: a detached host thread asks the launcher's
// release query whether a newer release exists and leaves the answer in one
// shared record, which the update page shows. Only the launcher downloads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tb::menu {

// This copy's version, compared with the latest release and sent in the
// query's user agent.
inline constexpr const char* kThisVersion = "0.9.7c";

enum UpdateState : int32_t {
  kUpdateIdle = 0,
  kUpdateChecking = 1,
  kUpdateUpToDate = 2,
  kUpdateFailed = 3,
  kUpdateNoLauncher = 4,  // not the installed layout: nothing to update with
  kUpdateAvailable = 5,
  kUpdateNotNow = 6,  // only the launcher start sets it (not at the front end)
};

struct UpdateStatus {
  int32_t state = kUpdateIdle;
  std::string latest_tag;  // without a leading "v"
  uint64_t asset_size = 0;
  std::string error;
};

// A copy taken under the record's lock.
UpdateStatus CurrentUpdateStatus();
// One store under the lock; leaving the update page sets kUpdateIdle.
void SetUpdateState(int32_t state);
void SetUpdateFailure(int32_t state, const std::string& error);

// Options item "Check for Updates": resets the record, then kUpdateNoLauncher
// without a launcher, else kUpdateChecking and a new check thread whose
// answer counts only while no later check has started. A thread that cannot
// start leaves kUpdateFailed, never kUpdateChecking for ever.
void StartUpdateCheck();

// The launcher as the game sees it (empty outside the installed layout).
std::filesystem::path UpdateLauncherPath();

// Tests: where the launcher is, how a thread starts (false: it could not),
// and a wait until every check thread has stored or dropped its answer.
using ThreadStarter = std::function<bool(std::function<void()> body)>;
void SetUpdateLauncherPathForTesting(std::function<std::filesystem::path()> launcher_path);
void SetUpdateThreadStarterForTesting(ThreadStarter starter);
bool WaitForUpdateChecksForTesting(std::chrono::milliseconds limit);
void ResetUpdateCheckForTesting();

}  // namespace tb::menu
