#include "import/game_start.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/saves_folder.h"
#include "import/update_leftovers.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace tb::launcher {

namespace {

std::mutex g_request_mutex;
std::optional<std::vector<std::string>> g_request;

bool holds_user_files(const fs::path& saves) {
  std::error_code ec;
  fs::directory_iterator it(saves, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!EqualsIgnoreCase(name, "cache") && !EqualsIgnoreCase(name, "tb.toml")) return true;
  }
  return false;
}

// The record's second line when the saves folder held saves of its own as
// the carry-over began: only tb.toml comes over.
constexpr const char* kSettingsOnly = "settings only\n";

std::string record_text(const fs::path& from, bool saves) {
  return from.string() + "\n" + (saves ? "" : kSettingsOnly);
}

}  // namespace

std::string GameStartError(int error) {
  const std::string program = std::string("resources/runtime/") + kGameFileName;
  std::string cause;
  switch (error) {
    case ENOENT: cause = program + " is missing"; break;
    case EACCES:
    case EPERM: cause = "you may not run " + program; break;
    case ENOEXEC: cause = program + " is not a program for this system"; break;
    default: cause = std::generic_category().message(error) + ": " + program; break;
  }
  return "Tamberlyn Q88 could not be started (" + cause + ").";
}

std::string QuoteArgument(const std::string& argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out.push_back(c);
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  out.push_back('"');
  return out;
}

bool StartGame(const Paths& paths, const std::vector<std::string>& passThrough, std::string& error, bool* busy) {
  platform::NamedMutex hold;
  switch (HoldForGame(paths, hold)) {
    case platform::NamedMutex::Status::Owned:
      break;
    case platform::NamedMutex::Status::AlreadyHeld:
      if (busy) *busy = true;
      error = platform::NamedMutex::IsClosedAt(paths.resources / kRunningLockName) ? GamesHoldText(paths)
                                                                                    : InstallationBusyText(paths);
      return false;
    case platform::NamedMutex::Status::Failed: {
      const int failed = errno;
      // Where nobody may make the lock file, nobody may change the files
      // either (a read-only disk, a folder of another user's); a lock file
      // that is a link or a folder is the player's to remove.
      if (failed != EROFS && failed != EACCES && failed != EPERM) {
        error = "Tamberlyn Q88 cannot start. " + LockFileProblem(kRunningLockName, failed) + ".";
        return false;
      }
      SetLogFolder(paths.logs);
      SetupLog("The game starts without holding the installation. " + LockFileProblem(kRunningLockName, failed) + ".");
      break;
    }
  }
  // Held, no update can be half-way; one cut off before is settled by the
  // start-up repair first.
  if (platform::Exists(paths.resources / kInstallRecordName)) {
    error = "Tamberlyn Q88 cannot start. An update of this folder was cut off and is not settled yet: start "
            "Tamberlyn Q88 again to settle it.";
    return false;
  }
  const int descriptor = hold.KeepAcrossExec();
  if (descriptor >= 0) {
    ::setenv(kHoldDescriptorVariable, std::to_string(descriptor).c_str(), 1);
  } else {
    ::unsetenv(kHoldDescriptorVariable);
  }
  const int failed = platform::ReplaceProcess(paths.gameExe, passThrough, paths.runtime);
  // Still here: the exec failed, or a test started the game beside this
  // process, which inherited the hold and keeps it once this copy is closed.
  ::unsetenv(kHoldDescriptorVariable);
  hold.CloseCopy();
  if (failed != 0) {
    error = GameStartError(failed);
    return false;
  }
  return true;
}

bool RequestGameStart(const Paths& paths, const std::vector<std::string>& passThrough, std::string& error) {
  if (::access(paths.gameExe.c_str(), X_OK) != 0) {
    error = GameStartError(errno);
    return false;
  }
  std::lock_guard<std::mutex> lock(g_request_mutex);
  g_request = passThrough;
  return true;
}

std::optional<std::vector<std::string>> TakeGameStartRequest() {
  std::lock_guard<std::mutex> lock(g_request_mutex);
  std::optional<std::vector<std::string>> request = std::move(g_request);
  g_request.reset();
  return request;
}

bool RecordCarryOver(const Paths& paths, const fs::path& previous) {
  const fs::path record = paths.resources / kCarryOverRecordName;
  std::string recorded;
  // One begun before is finished first, from its own installation.
  if (ReadFileToString(record, recorded) && !recorded.empty()) return true;
  if (previous.empty() || previous.is_relative()) return true;
  if (!WriteFileAtomic(record, record_text(previous, !holds_user_files(paths.saves)))) return false;
  // Another user's start of a shared installation may finish it too.
  platform::ShareWithFolderUsers(record);
  return true;
}

CarryOver CarryOverUserFiles(const Paths& paths, const fs::path& previous) {
  // A carry-over that was cut off or stopped short is finished first, from
  // the installation it had begun with: the files it copied are this
  // folder's now, and they must not keep the rest out.
  const fs::path record = paths.resources / kCarryOverRecordName;
  std::string recorded;
  fs::path from = previous;
  bool saves = false;
  if (ReadFileToString(record, recorded) && !recorded.empty()) {
    const size_t end = std::min(recorded.find('\n'), recorded.size());
    from = recorded.substr(0, end);
    saves = recorded.compare(std::min(end + 1, recorded.size()), std::string::npos, kSettingsOnly) != 0;
  } else {
    saves = !holds_user_files(paths.saves);
  }
  CarryOver result;
  // Only a whole path names an installation (the record is a file anyone
  // who may write resources could change).
  if (from.empty() || from.is_relative()) {
    platform::RemoveFile(record);
    return result;
  }
  CreateSavesFolder(paths, paths.saves);
  const fs::path old_saves = ResolveSavesFolder(from);
  bool recording = false;
  auto note = [&] {
    if (!recording && WriteFileAtomic(record, record_text(from, saves))) platform::ShareWithFolderUsers(record);
    recording = true;
  };
  SavesCopy copy;
  if (saves && platform::IsFolder(old_saves)) {
    // Before the first copy, so a cut-off one is finished by the next
    // import or start.
    note();
    copy = CopySaves(old_saves, paths.saves, {"cache"}, IsInsideFolder(paths.saves, paths.resources));
  }
  bool settings = false;
  if (!platform::IsFile(paths.settingsFile)) {
    for (const fs::path& candidate : {from / "tb.toml", old_saves / "tb.toml"}) {
      if (!platform::IsFile(candidate)) continue;
      if (CopyFileChunked(candidate, paths.settingsFile)) {
        settings = true;
      } else {
        result.settingsLeft = true;
        copy.Miss("tb.toml could not be copied (" +
                  platform::WriteFailureCause(errno, paths.settingsFile.parent_path()) + ")");
      }
      break;
    }
  }
  result.whole = copy.missed == 0;
  if (result.whole) {
    platform::RemoveFile(record);
  } else {
    note();
  }
  SetupLog("Carried over from " + from.string() + ": " + std::to_string(copy.copied) + " save files" +
           (settings ? " and tb.toml" : "") +
           (result.whole ? "" : "; not carried over: " + MissedText(copy) + " (the next start tries again)"));
  if (!result.whole) {
    result.message = "Not all of your saves and settings could be carried over from your previous install: " +
                     MissedText(copy) + ". They stay in " + old_saves.string() +
                     ". Once that is fixed, start Tamberlyn Q88 again to finish carrying them over.";
  } else if (copy.copied == 0) {
    result.message = settings ? "Your settings were carried over from your previous install." : "";
  } else {
    result.message = settings ? "Your saves and settings were carried over from your previous install."
                              : "Your saves were carried over from your previous install.";
  }
  return result;
}

std::optional<CarryOver> FinishCarryOver(const Paths& paths) {
  if (!platform::Exists(paths.resources / kCarryOverRecordName)) return std::nullopt;
  SetLogFolder(paths.logs);
  return CarryOverUserFiles(paths, {});
}

}  // namespace tb::launcher
