#include "import/update_leftovers.h"

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace tb::launcher {

namespace {

constexpr size_t kSuffixLength = 11;

bool ends_with_suffix(const std::string& text, const char* suffix) {
  return text.size() >= kSuffixLength &&
         EqualsIgnoreCase(std::string_view(text).substr(text.size() - kSuffixLength), suffix);
}

void collect(const fs::path& path, std::vector<fs::path>& list) {
  const std::string& text = path.native();
  if (ends_with_suffix(text, ".update-old") || ends_with_suffix(text, ".update-new")) list.push_back(path);
}

template <typename Iterator>
void walk(const fs::path& folder, std::vector<fs::path>& list) {
  std::error_code ec;
  Iterator it(folder, ec);
  for (; !ec && it != Iterator(); it.increment(ec)) collect(it->path(), list);
}

}  // namespace

platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock) {
  platform::CreateFolders(paths.resources);
  return lock.CreateAt(paths.resources / kInstallationLockName);
}

platform::NamedMutex::Status LockInstallation(const Paths& paths, platform::NamedMutex& lock,
                                              std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto status = LockInstallation(paths, lock);
    if (status != platform::NamedMutex::Status::AlreadyHeld || std::chrono::steady_clock::now() >= until)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool InstallationBusy(const Paths& paths) {
  return platform::NamedMutex::IsHeldAt(paths.resources / kInstallationLockName);
}

void ClearUpdateLeftovers(const Paths& paths) {
  platform::NamedMutex installation;
  if (LockInstallation(paths, installation) == platform::NamedMutex::Status::AlreadyHeld) return;
  std::vector<fs::path> list;
  walk<fs::directory_iterator>(paths.root, list);
  walk<fs::recursive_directory_iterator>(paths.root / "licenses", list);
  walk<fs::recursive_directory_iterator>(paths.runtime, list);
  const fs::path download = paths.resources / ".update";
  const bool had_download = platform::Exists(download);
  if (list.empty() && !had_download) return;

  SetLogFolder(paths.logs);
  for (const fs::path& path : list) {
    if (ends_with_suffix(path.native(), ".update-new")) {
      if (platform::RemoveFile(path)) SetupLog("Update: removed the unused " + path.filename().string());
      continue;
    }
    const std::string& text = path.native();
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
    platform::RemoveTree(download);
    SetupLog("Update: removed the download folder resources/.update");
  }
}

}  // namespace tb::launcher
