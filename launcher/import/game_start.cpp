#include "import/game_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/update_leftovers.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace tb::launcher {

namespace {

constexpr auto kWalkOptions = fs::directory_options::skip_permission_denied;

std::mutex g_request_mutex;
std::optional<std::vector<std::string>> g_request;

std::string start_error(int error) {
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

bool holds_user_files(const fs::path& saves) {
  std::error_code ec;
  fs::directory_iterator it(saves, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!EqualsIgnoreCase(name, "cache") && !EqualsIgnoreCase(name, "tb.toml")) return true;
  }
  return false;
}

}  // namespace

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
      error = InstallationBusyText(paths);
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
    error = start_error(failed);
    return false;
  }
  return true;
}

bool RequestGameStart(const Paths& paths, const std::vector<std::string>& passThrough, std::string& error) {
  if (::access(paths.gameExe.c_str(), X_OK) != 0) {
    error = start_error(errno);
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

std::string CarryOverUserFiles(const Paths& paths, const fs::path& previous) {
  platform::CreateFolders(paths.saves);
  bool has_own = holds_user_files(paths.saves);
  fs::path old_saves = ResolveSavesFolder(previous);
  int copied = 0;
  if (!has_own && platform::IsFolder(old_saves)) {
    std::error_code ec;
    // Links are not followed: a link in the old folder must not pull in
    // files from elsewhere, nor make the walk go round in circles.
    fs::recursive_directory_iterator it(old_saves, kWalkOptions, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      fs::path relative = RelativePath(it->path(), old_saves);
      if (EqualsIgnoreCase(relative.begin()->string(), "cache")) {
        it.disable_recursion_pending();
        continue;
      }
      fs::path destination = paths.saves / relative;
      std::error_code sec;
      if (it->is_symlink(sec)) continue;
      if (it->is_directory(sec)) {
        platform::CreateFolders(destination);
      } else if (it->is_regular_file(sec)) {
        if (platform::Exists(destination) && !platform::IsFolder(destination)) continue;
        platform::CreateFolders(destination.parent_path());
        if (CopyFileChunked(it->path(), destination)) ++copied;
      }
    }
  }
  bool settings = false;
  if (!platform::IsFile(paths.settingsFile)) {
    for (const fs::path& candidate : {previous / "tb.toml", old_saves / "tb.toml"}) {
      if (platform::IsFile(candidate) && CopyFileChunked(candidate, paths.settingsFile)) {
        settings = true;
        break;
      }
    }
  }
  SetupLog("Carried over from " + previous.string() + ": " + std::to_string(copied) + " save files" +
           (settings ? " and tb.toml" : ""));
  if (copied == 0) return settings ? "Your settings were carried over from your previous install." : "";
  return settings ? "Your saves and settings were carried over from your previous install."
                  : "Your saves were carried over from your previous install.";
}

}  // namespace tb::launcher
