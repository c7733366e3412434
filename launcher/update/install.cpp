#include "update/install.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "platform/files.h"

namespace tb::launcher {
namespace {

constexpr std::string_view kNewSuffix = ".update-new";
constexpr std::string_view kOldSuffix = ".update-old";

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

bool InstallUpdate(const Paths& paths, const fs::path& release_root, std::string& error) {
  const std::vector<fs::path> files = list_program_files(release_root);
  if (files.empty()) {
    error = "the release is empty";
    return false;
  }

  std::vector<fs::path> staged;
  for (const fs::path& relative : files) {
    fs::path target = paths.root / relative;
    fs::path staged_copy = with_suffix(target, kNewSuffix);
    platform::CreateFolders(target.parent_path());
    bool copied = CopyFileChunked(release_root / relative, staged_copy);
    if (copied) {
      // Programs must stay executable: the copy takes the release file's mode.
      std::error_code ec;
      fs::permissions(staged_copy, fs::status(release_root / relative, ec).permissions(), ec);
      copied = !ec;
    }
    if (!copied) {
      platform::RemoveFile(staged_copy);
      for (const fs::path& path : staged) platform::RemoveFile(path);
      error = "could not write " + relative.string() + " (is the folder read-only?); nothing was changed";
      return false;
    }
    staged.push_back(staged_copy);
  }

  std::vector<SwapRecord> swapped;
  const fs::path* failed = nullptr;
  int failed_code = 0;
  for (const fs::path& relative : files) {
    fs::path target = paths.root / relative;
    fs::path previous = with_suffix(target, kOldSuffix);
    bool had_previous = platform::Exists(target);
    if (had_previous && !platform::RenameReplace(target, previous)) {
      failed_code = errno;
      failed = &relative;
      break;
    }
    if (!platform::RenameNoReplace(with_suffix(target, kNewSuffix), target)) {
      failed_code = errno;
      if (had_previous) platform::RenameNoReplace(previous, target);
      failed = &relative;
      break;
    }
    swapped.push_back({target, had_previous});
  }

  if (failed == nullptr) {
    // The running launcher's previous file may refuse to go; the next start
    // clears it.
    for (const SwapRecord& record : swapped) {
      if (record.had_previous) platform::RemoveFile(with_suffix(record.target, kOldSuffix));
    }
    SetupLog("Update: replaced " + std::to_string(files.size()) + " program files.");
    return true;
  }

  for (auto record = swapped.rbegin(); record != swapped.rend(); ++record) {
    platform::RemoveFile(record->target);
    if (record->had_previous) platform::RenameNoReplace(with_suffix(record->target, kOldSuffix), record->target);
  }
  for (const fs::path& path : staged) platform::RemoveFile(path);
  SetupLog("Update: could not replace " + failed->string() + " (error " + std::to_string(failed_code) +
           "); everything was put back.");
  error = "could not replace " + failed->string() + " (is a file in use?); nothing was changed";
  return false;
}

}  // namespace tb::launcher
