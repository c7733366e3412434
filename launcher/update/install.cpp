#include "update/install.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/update_leftovers.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

constexpr std::string_view kNewSuffix = ".update-new";
constexpr std::string_view kOldSuffix = ".update-old";
constexpr std::string_view kRecordName = kInstallRecordName;
constexpr std::string_view kRecordHeader = "tb-install-swap 1";
constexpr std::string_view kFoldersName = ".update-folders";
constexpr size_t kCopyChunk = 1 << 20;
constexpr std::string_view kCutOff = "An update of this folder was cut off, and ";
constexpr std::string_view kMixed =
    ", so its program files may be a mix of two versions. Extract the whole ZIP of the release over this folder "
    "again, then delete resources/.update-swap.";

// The text of a swap that a file operation (errno `error`) kept from settling.
std::string unsettled_text(int error) {
  return std::string(kCutOff) + "its files could not be put in order (" + platform::WriteFailureCause(error) +
         "). Make the folder writable for you, or start Tamberlyn Q88 as the user who installed the update, then "
         "start again.";
}

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  return fs::path(path.string() + std::string(suffix));
}

struct SwapRecord {
  fs::path target;
  bool had_previous = false;
};

// One file of a recorded swap.
struct RecordEntry {
  fs::path relative;
  bool had_previous = false;
};

// Program files in walk order; the walk is sorted so the order is the same
// on every file system.
std::vector<fs::path> list_program_files(const fs::path& release_root) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator walk(release_root, fs::directory_options::none, ec);
  for (fs::recursive_directory_iterator end; !ec && walk != end; walk.increment(ec)) {
    std::error_code status_error;
    if (!walk->is_regular_file(status_error) || walk->is_symlink(status_error)) continue;
    fs::path relative = walk->path().lexically_relative(release_root);
    if (relative.empty() || *relative.begin() == "..") continue;
    if (IsProgramFile(relative)) files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The launcher and the game program must start after the update whatever
// modes the archive carried (archives made elsewhere carry none); any other
// file keeps the mode it was unpacked with.
fs::perms installed_mode(const fs::path& relative, fs::perms release_mode) {
  std::vector<std::string> parts;
  for (const fs::path& part : relative) parts.push_back(part.string());
  bool program = (parts.size() == 1 && EqualsIgnoreCase(parts[0], kLauncherFileName)) ||
                 (parts.size() == 3 && EqualsIgnoreCase(parts[0], "resources") &&
                  EqualsIgnoreCase(parts[1], "runtime") && EqualsIgnoreCase(parts[2], kGameFileName));
  if (!program) return release_mode;
  fs::perms mode = release_mode | fs::perms::owner_read | fs::perms::owner_exec;
  if ((mode & fs::perms::group_read) != fs::perms::none) mode |= fs::perms::group_exec;
  if ((mode & fs::perms::others_read) != fs::perms::none) mode |= fs::perms::others_exec;
  return mode;
}

// Copies and flushes a staged file with its final mode, so the swap record
// written next never names a staged copy that a power cut could lose.
bool stage_copy(const fs::path& source, const fs::path& destination, fs::perms mode) {
  platform::InFile in;
  if (!in.Open(source, true)) return false;
  platform::OutFile out;
  if (!out.Open(destination)) return false;
  std::vector<char> buffer(kCopyChunk);
  bool ok = true;
  for (;;) {
    int64_t got = in.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0 || !out.Write(buffer.data(), static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  std::error_code ec;
  if (ok) fs::permissions(destination, mode, fs::perm_options::replace, ec);
  ok = ok && !ec && out.Sync();
  ok = out.Close() && ok;
  if (!ok) platform::RemoveFile(destination);
  return ok;
}

// The folders an update makes, in the order it makes them (each after its
// parent), relative to the installation.
std::vector<fs::path> folders_to_make(const Paths& paths, const std::vector<fs::path>& files) {
  std::vector<fs::path> folders;
  for (const fs::path& relative : files) {
    std::vector<fs::path> missing;
    for (fs::path f = relative.parent_path(); !f.empty() && !platform::Exists(paths.root / f); f = f.parent_path())
      missing.push_back(f);
    for (auto f = missing.rbegin(); f != missing.rend(); ++f) {
      if (std::find(folders.begin(), folders.end(), *f) == folders.end()) folders.push_back(*f);
    }
  }
  return folders;
}

// The deepest first, so each leaves its parent empty; a folder that holds
// anything stays.
void remove_folders(const Paths& paths, const std::vector<fs::path>& folders) {
  for (auto f = folders.rbegin(); f != folders.rend(); ++f) platform::RemoveEmptyFolders(paths.root / *f, paths.root / f->parent_path());
}

// The record of the folders an update makes is read at start from a folder
// the player can write: only folders of the program files, inside the
// installation, are taken.
std::vector<fs::path> parse_folders(const std::string& text) {
  std::vector<fs::path> folders;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string::npos) break;
    fs::path relative(text.substr(position, end - position));
    position = end + 1;
    bool inside = !relative.empty() && !relative.is_absolute() && relative.lexically_normal() == relative &&
                  IsProgramFile(relative);
    for (const fs::path& part : relative) inside = inside && part != ".." && part != ".";
    if (inside) folders.push_back(relative);
  }
  return folders;
}

// After a cut-off update is settled: the folders it made that hold nothing.
void remove_recorded_folders(const Paths& paths) {
  const fs::path record = paths.resources / std::string(kFoldersName);
  // A record cut off while written was followed by no folder.
  platform::RemoveFile(fs::path(record.string() + ".tmp"));
  std::string text;
  if (!ReadFileToString(record, text)) return;
  remove_folders(paths, parse_folders(text));
  platform::RemoveFile(record);
}

std::string record_text(const std::vector<fs::path>& files, const std::vector<bool>& had_previous) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (size_t i = 0; i < files.size(); ++i) {
    text += had_previous[i] ? "1 " : "0 ";
    text += files[i].generic_string() + "\n";
  }
  return text;
}

// The record is read at start from a folder the player can write: only
// program-file paths inside the installation are taken.
bool parse_record(const std::string& text, std::vector<RecordEntry>& entries) {
  size_t position = 0;
  bool header = true;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string::npos) return false;  // a record is written whole or not at all
    std::string_view line(text.data() + position, end - position);
    position = end + 1;
    if (header) {
      if (line != kRecordHeader) return false;
      header = false;
      continue;
    }
    if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return false;
    fs::path relative(line.substr(2));
    if (relative.is_absolute() || relative.lexically_normal() != relative || !IsProgramFile(relative)) return false;
    for (const fs::path& part : relative) {
      if (part == ".." || part == ".") return false;
    }
    entries.push_back({relative, line[0] == '1'});
  }
  return !header && !entries.empty();
}

// Removes the record for good before any old copy goes: a record that
// came back after a power cut would otherwise meet the new files without
// their old copies and take them for old ones.
bool remove_record(const Paths& paths) {
  return platform::RemoveFile(InstallRecordPath(paths)) && platform::SyncFolder(paths.resources);
}

// Where one recorded file stands. The swap moves the old file aside, then
// the new one in; both moves leave the other copy in place.
struct EntryState {
  bool target = false;
  bool staged = false;    // .update-new
  bool previous = false;  // .update-old
};

EntryState state_of(const fs::path& target) {
  return {platform::Exists(target), platform::Exists(with_suffix(target, kNewSuffix)),
          platform::Exists(with_suffix(target, kOldSuffix))};
}

// Already swapped: the new file is in place (and the old one kept beside it).
bool swapped(const RecordEntry& entry, const EntryState& state) {
  return !state.staged && state.target && (!entry.had_previous || state.previous);
}

bool complete_swap(const Paths& paths, const std::vector<RecordEntry>& entries) {
  for (const RecordEntry& entry : entries) {
    fs::path target = paths.root / entry.relative;
    EntryState state = state_of(target);
    if (!state.staged) continue;
    if (state.target && !platform::RenameReplace(target, with_suffix(target, kOldSuffix))) return false;
    if (!platform::RenameNoReplace(with_suffix(target, kNewSuffix), target)) return false;
  }
  if (!remove_record(paths)) return false;
  for (const RecordEntry& entry : entries) platform::RemoveFile(with_suffix(paths.root / entry.relative, kOldSuffix));
  return true;
}

// The staged copies go first: once one is gone, the record can no longer
// be completed, so a rollback cut off half-way is resumed as a rollback.
bool roll_back_swap(const Paths& paths, const std::vector<RecordEntry>& entries) {
  for (const RecordEntry& entry : entries) {
    if (!platform::RemoveFile(with_suffix(paths.root / entry.relative, kNewSuffix))) return false;
  }
  for (const RecordEntry& entry : entries) {
    fs::path target = paths.root / entry.relative;
    fs::path previous = with_suffix(target, kOldSuffix);
    if (!entry.had_previous) {
      if (!platform::RemoveFile(target)) return false;
    } else if (platform::Exists(previous)) {
      if (!platform::RemoveFile(target) || !platform::RenameNoReplace(previous, target)) return false;
    }
  }
  return remove_record(paths);
}

}  // namespace

bool IsProgramFile(const fs::path& relative) {
  std::string text = relative.generic_string();
  if (text.empty() || ends_with_ignore_case(text, kNewSuffix) || ends_with_ignore_case(text, kOldSuffix)) {
    return false;
  }
  std::vector<std::string> parts;
  for (const fs::path& part : relative) parts.push_back(part.string());
  if (parts.size() == 1) return EqualsIgnoreCase(parts[0], kLauncherFileName) || EqualsIgnoreCase(parts[0], "README.txt");
  if (EqualsIgnoreCase(parts[0], "licenses")) return true;
  if (parts.size() >= 3 && EqualsIgnoreCase(parts[0], "resources") && EqualsIgnoreCase(parts[1], "runtime")) {
    // The logs belong to this installation, whatever the release holds.
    return !(parts.size() >= 4 && EqualsIgnoreCase(parts[2], "logs"));
  }
  return false;
}

fs::path InstallRecordPath(const Paths& paths) { return paths.resources / std::string(kRecordName); }

bool InstallUpdate(const Paths& paths, const fs::path& release_root, std::string& error) {
  const std::vector<fs::path> files = list_program_files(release_root);
  if (files.empty()) {
    error = "the release is empty";
    return false;
  }
  if (platform::Exists(InstallRecordPath(paths))) {
    error = "an earlier update was cut off and is not settled yet; nothing was changed";
    return false;
  }

  // The folders it will make are written down before it makes any, so a
  // start after a cut-off update removes those left empty.
  const std::vector<fs::path> folders = folders_to_make(paths, files);
  const fs::path folders_record = paths.resources / std::string(kFoldersName);
  std::string folders_text;
  for (const fs::path& folder : folders) folders_text += folder.generic_string() + "\n";
  if (!folders.empty() && !WriteFileAtomic(folders_record, folders_text)) {
    const std::string cause = platform::WriteFailureCause(errno);
    error = "could not write resources/" + std::string(kFoldersName) + " (" + cause + "); nothing was changed";
    return false;
  }
  if (!folders.empty()) platform::ShareWithFolderUsers(folders_record);
  auto drop_folders = [&] {
    remove_folders(paths, folders);
    platform::RemoveFile(folders_record);
  };

  std::vector<fs::path> staged;
  auto drop_staged = [&] {
    for (const fs::path& path : staged) platform::RemoveFile(path);
    drop_folders();
  };
  for (const fs::path& relative : files) {
    fs::path target = paths.root / relative;
    fs::path staged_copy = with_suffix(target, kNewSuffix);
    // The next start of any user of the installation settles what it holds.
    platform::CreateSharedFolders(target.parent_path());
    std::error_code ec;
    fs::perms mode = installed_mode(relative, fs::status(release_root / relative, ec).permissions());
    // An old copy left from an earlier update would be taken for this
    // one's during a repair.
    bool copied = !ec && platform::RemoveFile(with_suffix(target, kOldSuffix)) &&
                  stage_copy(release_root / relative, staged_copy, mode);
    if (!copied) {
      const std::string cause = platform::WriteFailureCause(errno);
      platform::RemoveFile(staged_copy);
      drop_staged();
      error = "could not write " + relative.string() + " (" + cause + "); nothing was changed";
      return false;
    }
    staged.push_back(staged_copy);
  }

  // From here on the record tells the next start how to settle a swap that
  // was cut off.
  std::vector<bool> had_previous;
  for (const fs::path& relative : files) had_previous.push_back(platform::Exists(paths.root / relative));
  if (!WriteFileAtomic(InstallRecordPath(paths), record_text(files, had_previous))) {
    const std::string cause = platform::WriteFailureCause(errno);
    drop_staged();
    error = "could not write resources/" + std::string(kRecordName) + " (" + cause + "); nothing was changed";
    return false;
  }
  platform::ShareWithFolderUsers(InstallRecordPath(paths));

  std::vector<SwapRecord> swapped;
  const fs::path* failed = nullptr;
  int failed_code = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path& relative = files[i];
    fs::path target = paths.root / relative;
    fs::path previous = with_suffix(target, kOldSuffix);
    if (had_previous[i] && !platform::RenameReplace(target, previous)) {
      failed_code = errno;
      failed = &relative;
      break;
    }
    if (!platform::RenameNoReplace(with_suffix(target, kNewSuffix), target)) {
      failed_code = errno;
      if (had_previous[i]) platform::RenameNoReplace(previous, target);
      failed = &relative;
      break;
    }
    swapped.push_back({target, had_previous[i]});
  }

  if (failed == nullptr) {
    // The running launcher's previous file may refuse to go; the next start
    // clears it. A record that cannot be removed is settled there too.
    if (remove_record(paths)) {
      for (const SwapRecord& record : swapped) {
        if (record.had_previous) platform::RemoveFile(with_suffix(record.target, kOldSuffix));
      }
      platform::RemoveFile(folders_record);
    }
    SetupLog("Update: replaced " + std::to_string(files.size()) + " program files.");
    return true;
  }

  // Staged copies first, as the start-up repair does: a rollback cut off
  // half-way must not look like a swap that can still be completed.
  for (const fs::path& path : staged) platform::RemoveFile(path);
  for (auto record = swapped.rbegin(); record != swapped.rend(); ++record) {
    platform::RemoveFile(record->target);
    if (record->had_previous) platform::RenameNoReplace(with_suffix(record->target, kOldSuffix), record->target);
  }
  remove_record(paths);
  drop_folders();
  SetupLog("Update: could not replace " + failed->string() + " (error " + std::to_string(failed_code) +
           "); everything was put back.");
  error = "could not replace " + failed->string() + " (is a file in use?); nothing was changed";
  return false;
}

bool FinishInterruptedInstall(const Paths& paths, std::string* problem) {
  const fs::path record_path = InstallRecordPath(paths);
  // A record cut off while written never took effect.
  fs::path unfinished_record = record_path;
  unfinished_record += ".tmp";
  platform::RemoveFile(unfinished_record);
  if (!platform::Exists(record_path)) return true;

  SetLogFolder(paths.logs);
  std::string text;
  std::vector<RecordEntry> entries;
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    return false;
  };
  errno = 0;
  const bool read = ReadFileToString(record_path, text);
  const int read_error = read ? 0 : errno;
  if (!read || !parse_record(text, entries)) {
    SetupLog("Update: the record of a cut-off update could not be read; it was left in resources/" +
             std::string(kRecordName));
    // One that cannot be opened is fixed by rights; one that says nothing sensible by the release.
    if (read_error == EACCES || read_error == EPERM) return fail(unsettled_text(read_error));
    return fail(std::string(kCutOff) + "its record, resources/" + std::string(kRecordName) + ", cannot be read" +
                std::string(kMixed));
  }

  bool can_complete = true;
  bool can_roll_back = true;
  for (const RecordEntry& entry : entries) {
    EntryState state = state_of(paths.root / entry.relative);
    if (!state.staged && !swapped(entry, state)) can_complete = false;
    if (entry.had_previous && !state.target && !state.previous) can_roll_back = false;
  }
  if (can_complete) {
    if (complete_swap(paths, entries)) {
      SetupLog("Update: completed the new program files (an update was cut off).");
      return true;
    }
  } else if (can_roll_back) {
    if (roll_back_swap(paths, entries)) {
      SetupLog("Update: put back the previous program files (an update was cut off).");
      return true;
    }
  } else {
    SetupLog("Update: a cut-off update can neither be completed nor undone; its files were left as they are.");
    return fail(std::string(kCutOff) + "its files can neither be completed nor put back (some are missing)" +
                std::string(kMixed));
  }
  const int error = errno;
  SetupLog("Update: a cut-off update could not be settled yet (" + platform::WriteFailureCause(error) +
           "); the next start tries again.");
  return fail(unsettled_text(error));
}

RepairState RepairInstallation(const Paths& paths) {
  RepairState state;
  // While a cut-off swap stays unsettled its companions are the only copies.
  if (!FinishInterruptedInstall(paths, &state.problem)) {
    state.whole = false;
    return state;
  }
  ClearUpdateLeftovers(paths);
  remove_recorded_folders(paths);
  return state;
}

}  // namespace tb::launcher

namespace tb::launcher {

namespace {

// A lock file that cannot be opened because nobody may write here (a
// read-only disk, another user's folder) leaves nothing for anyone to change;
// one that is a link, a folder or otherwise broken is the player's to fix.
bool lock_cannot_be_made(int error) {
  return error == EROFS || error == EACCES || error == EPERM || error == ENOENT;
}

}  // namespace

platform::NamedMutex::Status LockAndRepair(const Paths& paths, platform::NamedMutex& lock, InstallationWork work,
                                           std::chrono::milliseconds wait, const std::function<void()>& waiting,
                                           RepairState* state) {
  auto status = LockInstallation(paths, lock, work);
  if (status == platform::NamedMutex::Status::AlreadyHeld && wait.count() > 0) {
    if (waiting) waiting();
    status = LockInstallation(paths, lock, work, wait);
  }
  RepairState result;
  const char* failed_lock = status == platform::NamedMutex::Status::Failed ? kInstallationLockName : nullptr;
  int lock_error = failed_lock ? errno : 0;
  bool repaired = false;
  if (status == platform::NamedMutex::Status::Owned) {
    platform::NamedMutex games;
    switch (LockAgainstGames(paths, games)) {
      case platform::NamedMutex::Status::Owned:
        result = RepairInstallation(paths);
        repaired = true;
        break;
      case platform::NamedMutex::Status::AlreadyHeld:
        result.gameRunning = true;
        break;
      case platform::NamedMutex::Status::Failed:
        lock_error = errno;
        failed_lock = kRunningLockName;
        break;
    }
  }
  if (!repaired && status != platform::NamedMutex::Status::AlreadyHeld) {
    if (failed_lock && !lock_cannot_be_made(lock_error)) {
      result.whole = false;
      result.problem = LockFileProblem(failed_lock, lock_error) + ".";
    } else if (platform::Exists(InstallRecordPath(paths))) {
      result.whole = false;
      result.problem = result.gameRunning
                           ? std::string(kCutOff) +
                                 "its files cannot be put in order while the game is running from this folder (in "
                                 "your session or another user's). Close the game, then start again."
                           : unsettled_text(lock_error);
    }
  }
  if (state) *state = result;
  if (failed_lock) errno = lock_error;
  return status;
}

}  // namespace tb::launcher
