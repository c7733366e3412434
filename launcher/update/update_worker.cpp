#include "update/update_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "app/setup_log.h"
#include "app/version.h"
#include "import/update_leftovers.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "update/http_client.h"
#include "update/install.h"
#include "update/release_check.h"
#include "update/zip_reader.h"

namespace tb::launcher {
namespace {

constexpr const char* kNothingChanged = " Nothing was changed.";

std::string trimmed_version(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

}  // namespace

bool IsFinalStage(UpdateStage stage) {
  return stage == UpdateStage::Installed || stage == UpdateStage::UpToDate || stage == UpdateStage::Failed ||
         stage == UpdateStage::Cancelled;
}

UpdateSettings DefaultUpdateSettings() {
  UpdateSettings settings;
  settings.version = kLauncherVersion;
  settings.key = BuiltInUpdateKey();
  return settings;
}

UpdateWorker::UpdateWorker(const Paths& paths, UpdateSettings settings, std::function<void()> refresh)
    : paths_(paths), settings_(std::move(settings)), refresh_(std::move(refresh)) {
  if (!settings_.game_running) {
    // A game of this user that holds no lock (one that could not take it)
    // is still seen in the process list.
    fs::path game = paths_.gameExe;
    settings_.game_running = [game] { return platform::ProgramIsRunning(game); };
  }
}

void UpdateWorker::Refresh() const {
  if (refresh_) refresh_();
}

UpdateStatus UpdateWorker::Status() const {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}

void UpdateWorker::SetStage(UpdateStage stage) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    status_.stage = stage;
  }
  Refresh();
}

void UpdateWorker::Fail(const std::string& message) {
  SetupLog("Update FAILED: " + message);
  {
    std::lock_guard<std::mutex> guard(lock_);
    status_.error_text = message;
    status_.stage = cancel_requested() ? UpdateStage::Cancelled : UpdateStage::Failed;
  }
  Refresh();
}

bool UpdateWorker::ProgressCallback(uint64_t done, uint64_t total) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    status_.downloaded = done;
    if (total != 0) status_.total = total;
  }
  auto now = std::chrono::steady_clock::now();
  if (!posted_progress_ || now - last_post_ > std::chrono::milliseconds(100)) {
    posted_progress_ = true;
    last_post_ = now;
    Refresh();
  }
  return !cancel_requested();
}

void UpdateWorker::Work() {
  // Nothing fetched could be trusted without the key, so nothing is fetched.
  if (!settings_.key) {
    Fail("This copy was built without an update key, so it cannot check an update." + std::string(kNothingChanged));
    return;
  }

  // 1. The game must be closed before its files can be replaced. Every
  // running game, of any session or user, holds the installation's running
  // lock shared; owning it, the update knows none runs, and none starts
  // until the update has ended. It is only tried, never waited on (the
  // caller holds the installation's lock, which comes first).
  platform::NamedMutex games;
  auto lock_games = [&] {
    if (settings_.game_running()) return platform::NamedMutex::Status::AlreadyHeld;
    return LockAgainstGames(paths_, games);
  };
  // A lock file closed to this user does not open by waiting.
  const fs::path running_lock = paths_.resources / kRunningLockName;
  auto status = platform::NamedMutex::Status::AlreadyHeld;
  for (int round = 0; round < settings_.wait_rounds; ++round) {
    status = lock_games();
    if (status != platform::NamedMutex::Status::AlreadyHeld || platform::NamedMutex::IsClosedAt(running_lock)) break;
    if (cancel_requested()) {
      SetStage(UpdateStage::Cancelled);
      return;
    }
    std::this_thread::sleep_for(settings_.wait_step);
  }
  if (status == platform::NamedMutex::Status::AlreadyHeld) status = lock_games();
  if (status == platform::NamedMutex::Status::AlreadyHeld) {
    if (platform::NamedMutex::IsClosedAt(running_lock)) {
      Fail(GamesHoldText(paths_) + kNothingChanged);
    } else {
      Fail("Tamberlyn Q88 is still running from this folder (in your session or another user's). Close it, then "
           "try again.");
    }
    return;
  }
  if (status == platform::NamedMutex::Status::Failed) {
    Fail(LockFileProblem(kRunningLockName, errno) + "." + kNothingChanged);
    return;
  }
  // The start-up repair stays off a running game: the game that asked for
  // this update may have run until now.
  const RepairState repair = RepairInstallation(paths_);
  if (!repair.whole) {
    Fail(repair.problem);
    return;
  }

  // 2-6. Ask for the latest release.
  SetStage(UpdateStage::Checking);
  const std::string user_agent = UpdateUserAgent(settings_.version);
  const std::string query = ReleaseQueryAddress();
  if (!query.empty()) SetupLog("Update: asking " + query);
  ReleaseInfo release;
  std::string error;
  int found = CheckForUpdate(release, user_agent, settings_.version, error);
  if (found < 0) {
    Fail("Could not check for updates: " + error + ".");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    status_.latest_version = release.version;
    status_.total = release.size;
  }
  SetupLog("Update: latest release v" + release.version + ", this copy v" + settings_.version);
  if (found == 0) {
    SetStage(UpdateStage::UpToDate);
    return;
  }
  if (cancel_requested()) {
    SetStage(UpdateStage::Cancelled);
    return;
  }

  // 7-9. Download into a fresh resources/.update.
  const fs::path folder = paths_.resources / ".update";
  if (!platform::RemoveTree(folder)) {
    // Left by another user's cut-off update, in folders closed to this one.
    Fail("Could not clear resources/.update, which an earlier update left (" + platform::WriteFailureCause(errno) +
         "). Whoever ran that update can delete it; then try again." + std::string(kNothingChanged));
    return;
  }
  // Open to every user who may write resources, so whoever comes next can
  // clear it when this update is cut off.
  if (!platform::CreateSharedFolders(folder)) {
    Fail("Could not save the download in resources/.update (" + platform::WriteFailureCause(errno, folder) + ").");
    return;
  }
  const fs::path download = folder / release.asset_name;
  SetStage(UpdateStage::Downloading);
  int fd = ::open(download.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int cause = errno;
    platform::RemoveTree(folder);
    Fail("Could not save the download in resources/.update (" + platform::WriteFailureCause(cause) + ").");
    return;
  }
  bool downloaded = HttpGet(release.download_address, user_agent, nullptr, fd,
                            [this](uint64_t done, uint64_t total) { return ProgressCallback(done, total); }, error);
  ::close(fd);
  if (!downloaded) {
    platform::RemoveTree(folder);
    Fail("The download did not finish: " + error + "." + kNothingChanged);
    return;
  }

  // 10-11. The digest shows the download arrived whole.
  SetStage(UpdateStage::Verifying);
  std::string digest = Sha256Hex(download);
  if (digest != release.sha256) {
    platform::RemoveTree(folder);
    SetupLog("Update: SHA-256 " + digest + ", expected " + release.sha256);
    Fail("The download did not match the release's checksum, so it was not used." + std::string(kNothingChanged));
    return;
  }
  SetupLog("Update: downloaded " + release.asset_name + ", SHA-256 " + digest + " verified.");

  // The signature shows the project made it; only the bytes checked here
  // are unpacked.
  std::string signature;
  if (!HttpGet(release.signature_address, user_agent, &signature, -1, {}, error)) {
    platform::RemoveTree(folder);
    Fail("The download's signature could not be fetched: " + error + "." + kNothingChanged);
    return;
  }
  std::vector<uint8_t> archive;
  if (!ReadWholeFile(download, archive)) {
    platform::RemoveTree(folder);
    Fail("The download could not be unpacked: the download could not be read." + std::string(kNothingChanged));
    return;
  }
  if (!VerifyEd25519(*settings_.key, archive,
                     {reinterpret_cast<const uint8_t*>(signature.data()), signature.size()})) {
    platform::RemoveTree(folder);
    SetupLog("Update: the signature of " + release.asset_name + " is not valid for this copy's update key");
    Fail("The download's signature is not valid for this copy, so it was not used." + std::string(kNothingChanged));
    return;
  }
  SetupLog("Update: signature of " + release.asset_name + " verified.");

  // 12. The last point where a cancel is honoured.
  if (cancel_requested()) {
    platform::RemoveTree(folder);
    SetStage(UpdateStage::Cancelled);
    return;
  }

  // 13. Unpack.
  SetStage(UpdateStage::Unpacking);
  const fs::path unpacked = folder / "new";
  if (!UnpackZip(archive, unpacked, error)) {
    platform::RemoveTree(folder);
    Fail("The download could not be unpacked: " + error + "." + kNothingChanged);
    return;
  }
  archive.clear();
  archive.shrink_to_fit();

  // 14. The tree must be this game's release of the announced version.
  const fs::path release_root = unpacked / "Tamberlyn Q88";
  std::vector<uint8_t> version_bytes;
  std::string version_text;
  if (ReadWholeFile(release_root / "resources" / "runtime" / "version.txt", version_bytes) &&
      version_bytes.size() < 64) {
    version_text = trimmed_version(version_bytes);
  }
  bool accepted = platform::Exists(release_root / kLauncherFileName) &&
                  platform::Exists(release_root / "resources" / "runtime" / kGameFileName) &&
                  version_text == release.version;
  if (!accepted) {
    platform::RemoveTree(folder);
    Fail("The download is not a Tamberlyn Q88 v" + release.version + " release." + kNothingChanged);
    return;
  }

  // 15. Install.
  SetStage(UpdateStage::Installing);
  bool installed = InstallUpdate(paths_, release_root, error);
  platform::RemoveTree(folder);
  if (!installed) {
    Fail("The update could not be installed: " + error + ".");
    return;
  }
  SetupLog("Update: installed v" + release.version + ".");
  SetStage(UpdateStage::Installed);
}

}  // namespace tb::launcher
