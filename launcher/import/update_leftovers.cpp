/*
 * Guards an installation with two lock files in its resources folder and tidies up after an update
 * that was cut off. One lock is for work that changes the installation and carries the name of
 * that work; the other stands between such work and running games. The text functions tell the
 * player who is in the way once a lock was refused. ClearUpdateLeftovers takes no lock itself, and
 * during a live update it would remove the files being staged.
 */
#include "import/update_leftovers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace tb::launcher {

namespace {

// The length of both .update-old and .update-new. A suffix of another length would never match
// below, and ClearUpdateLeftovers cuts the same number of characters to get the real name.
constexpr size_t kSuffixLength = 11;

bool ends_with_suffix(const std::string& text, const char* suffix) {
  return text.size() >= kSuffixLength &&
         EqualsIgnoreCase(std::string_view(text).substr(text.size() - kSuffixLength), suffix);
}

void collect(const fs::path& path, std::vector<fs::path>& list) {
  const std::string& text = path.native();
  if (ends_with_suffix(text, ".update-old") || ends_with_suffix(text, ".update-new")) list.push_back(path);
}

// The iterator type decides the reach: directory_iterator reads the folder alone,
// recursive_directory_iterator everything below it. A missing folder sets ec and adds nothing.
template <typename Iterator>
void walk(const fs::path& folder, std::vector<fs::path>& list) {
  std::error_code ec;
  Iterator it(folder, ec);
  for (; !ec && it != Iterator(); it.increment(ec)) collect(it->path(), list);
}

constexpr size_t kWorkNameLimit = 16;

// read_holder compares the lock file's text with these words exactly and reads at most 15 bytes,
// so a new name must fit in that.
const char* work_name(InstallationWork work) {
  switch (work) {
    case InstallationWork::Update: return "update";
    case InstallationWork::Import: return "import";
    case InstallationWork::Repair: return "repair";
  }
  return "";
}

enum class Holder { Update, Import, Repair, Unknown, Unreadable };

// The holder's work from its lock file; a file this user may not read says nothing.
Holder read_holder(const Paths& paths) {
  // O_NOFOLLOW refuses a symbolic link in place of the lock file, and O_NONBLOCK keeps the open
  // from hanging on a named pipe.
  const int fd =
      ::open((paths.resources / kInstallationLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == EACCES || errno == EPERM ? Holder::Unreadable : Holder::Unknown;
  char text[kWorkNameLimit] = {};
  const ssize_t got = ::pread(fd, text, sizeof(text) - 1, 0);
  ::close(fd);
  // A failed read is treated like an empty file, which ends as Unknown.
  const std::string_view name(text, got > 0 ? static_cast<size_t>(got) : 0);
  if (name == work_name(InstallationWork::Update)) return Holder::Update;
  if (name == work_name(InstallationWork::Import)) return Holder::Import;
  if (name == work_name(InstallationWork::Repair)) return Holder::Repair;
  return Holder::Unknown;
}

}  // namespace

// The resources folder is made first, since the lock file lives in it. Only the owner notes its
// work; a refused caller must not replace the holder's name.
platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock,
                                              InstallationWork work) {
  platform::CreateSharedFolders(paths.resources);
  const auto status = lock.CreateAt(paths.resources / kInstallationLockName);
  if (status == platform::NamedMutex::Status::Owned) lock.Note(work_name(work));
  return status;
}

// Tries at least once, even with a wait of 0, and repeats only while the lock is held elsewhere;
// another status returns at once. With 120 ms the tries fall at about 0, 50, 100 and 150 ms, so
// the call can outlast the wait by one pause.
platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock,
                                              InstallationWork work, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto status = LockInstallation(paths, lock, work);
    if (status != platform::NamedMutex::Status::AlreadyHeld || std::chrono::steady_clock::now() >= until)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool InstallationBusy(const Paths& paths) {
  return platform::NamedMutex::IsHeldAt(paths.resources / kInstallationLockName);
}

// Reads the holder's name without testing the lock, so it makes sense only after the folder was
// found busy.
std::string InstallationBusyText(const Paths& paths) {
  switch (read_holder(paths)) {
    case Holder::Update:
      return "An update of Tamberlyn Q88 is being installed in this folder. Wait for it to finish, then try again.";
    case Holder::Import:
      return "Game data is being imported into this folder. Wait for the import to finish, then try again.";
    case Holder::Repair:
      return "Another start of Tamberlyn Q88 is settling a cut-off update in this folder. Wait a moment, then try "
             "again.";
    case Holder::Unreadable:
      return "Another user's Tamberlyn Q88 launcher may be working on this folder: its lock file, "
             "resources/" + std::string(kInstallationLockName) +
             ", cannot be opened by you. Wait for it to finish, or ask who installed the game to make the file "
             "writable for you.";
    case Holder::Unknown:
      break;
  }
  return "Another Tamberlyn Q88 launcher is working on this folder. Wait for it to finish, then try again.";
}

// The error is an errno value. In the first three cases something other than a plain file stands
// in the lock's place, and only then does the text advise removing it.
std::string LockFileProblem(const char* name, int error) {
  std::string cause;
  switch (error) {
    case ELOOP: cause = "it is a symbolic link"; break;
    case EISDIR: cause = "it is a folder"; break;
    case EINVAL: cause = "it is not a plain file"; break;
    default: cause = platform::WriteFailureCause(error); break;
  }
  std::string text = "The lock file resources/" + std::string(name) + " could not be opened (" + cause + ")";
  if (error == ELOOP || error == EISDIR || error == EINVAL)
    text += "; remove it (a new one is made), then try again";
  return text;
}

// Must name the same file as HoldForGame and GameHoldsInstallation, or games and updates would no
// longer notice each other.
platform::NamedMutex::Status LockAgainstGames(const Paths& paths, platform::NamedMutex& lock) {
  return lock.CreateAt(paths.resources / kRunningLockName);
}

platform::NamedMutex::Status HoldForGame(const Paths& paths, platform::NamedMutex& lock) {
  return lock.ShareAt(paths.resources / kRunningLockName);
}

bool GameHoldsInstallation(const Paths& paths) {
  return platform::NamedMutex::IsTakenAt(paths.resources / kRunningLockName);
}

std::string GameRunningText() {
  return "Tamberlyn Q88 is running from this folder (in your session or another user's). Close the game, then try "
         "again.";
}

std::string GamesHoldText(const Paths& paths) {
  const fs::path file = paths.resources / kRunningLockName;
  if (!platform::NamedMutex::IsClosedAt(file)) return GameRunningText();
  // A start of another user's cut off before it opened the file to the
  // others: only that user (or whoever may change the folder) can mend it.
  struct stat st;
  std::string owner = "another user";
  // Reading a file's owner needs no right to open the file. If stat fails or the account has no
  // passwd entry, the general wording stays.
  if (::stat(file.c_str(), &st) == 0) {
    if (const struct passwd* user = ::getpwuid(st.st_uid)) owner = std::string("the user ") + user->pw_name;
  }
  return "The lock file resources/" + std::string(kRunningLockName) + " belongs to " + owner +
         " and is closed to you, so whether Tamberlyn Q88 is running from this folder cannot be told. Ask " + owner +
         " to start Tamberlyn Q88 once (which opens the file to you) or to remove the file, then try again.";
}

std::string InstallationHolderName(const Paths& paths) {
  switch (read_holder(paths)) {
    case Holder::Update: return "the update";
    case Holder::Import: return "the import";
    case Holder::Repair: return "the repair of a cut-off update";
    case Holder::Unknown:
    case Holder::Unreadable: break;
  }
  return "another launcher";
}

void RemoveFoldersLeftEmpty(const Paths& paths, const fs::path& folder) {
  // Judged from the names alone. With runtime at /g/runtime, /g/runtime/a gives "a" and counts as
  // inside, while /g/licenses gives "../licenses" and does not. An empty result means the two
  // paths cannot be related.
  const bool in_runtime = !folder.lexically_relative(paths.runtime).empty() &&
                          *folder.lexically_relative(paths.runtime).begin() != "..";
  platform::RemoveEmptyFolders(folder, in_runtime ? paths.runtime : paths.root);
}

void ClearUpdateLeftovers(const Paths& paths) {
  // The list is complete before the first rename or removal, so the walks do not run over folders
  // this function is changing.
  std::vector<fs::path> list;
  walk<fs::directory_iterator>(paths.root, list);
  walk<fs::recursive_directory_iterator>(paths.root / "licenses", list);
  walk<fs::recursive_directory_iterator>(paths.runtime, list);
  const fs::path download = paths.resources / ".update";
  const bool had_download = platform::Exists(download);
  // With nothing left behind the function ends here, before it sets the log folder.
  if (list.empty() && !had_download) return;

  SetLogFolder(paths.logs);
  for (const fs::path& path : list) {
    if (ends_with_suffix(path.native(), ".update-new")) {
      if (platform::RemoveFile(path)) SetupLog("Update: removed the unused " + path.filename().string());
      // The cut-off update made the folders its new files were staged in.
      RemoveFoldersLeftEmpty(paths, path.parent_path());
      continue;
    }
    const std::string& text = path.native();
    // For game.update-old, 15 characters less 11 leaves game. If game is missing, the old file is
    // the only copy in place and goes back under its name; if game exists, the old file is no
    // longer needed.
    fs::path target = text.substr(0, text.size() - kSuffixLength);
    std::string name = target.filename().string();
    if (!platform::Exists(target)) {
      if (platform::RenameNoReplace(path, target)) {
        SetupLog("Update: put back " + name + " (an update was cut off).");
      }
    } else if (platform::RemoveFile(path)) {
      SetupLog("Update: removed the old " + name);
    }
  }
  if (had_download) {
    if (platform::RemoveTree(download)) {
      SetupLog("Update: removed the download folder resources/.update");
    } else {
      SetupLog("Update: the download folder resources/.update could not be removed (" +
               platform::WriteFailureCause(errno) + "); whoever ran the update that left it can delete it");
    }
  }
}

}  // namespace tb::launcher
