/*
 * Appends dated lines to setup.log in a folder that SetLogFolder chooses and a mutex guards.
 * SetupLog does nothing while that folder is empty, so callers set it first. Each call opens and
 * closes the file itself, and failures are dropped silently.
 */
#include "app/setup_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr off_t kRotateAbove = 1048576;

std::mutex g_folder_mutex;
std::filesystem::path g_folder;

}  // namespace

void SetLogFolder(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(g_folder_mutex);
  g_folder = folder;
}

std::filesystem::path LogFolder() {
  std::lock_guard<std::mutex> lock(g_folder_mutex);
  return g_folder;
}

void SetupLog(std::string_view message) {
  // Works on a copy, so the mutex is not held during the file work.
  std::filesystem::path folder = LogFolder();
  if (folder.empty()) return;
  // Every user of a shared installation appends to the one log.
  platform::CreateSharedFolders(folder);
  std::filesystem::path file = folder / "setup.log";
  struct stat st;
  // The size is checked before appending: a file of exactly 1048576 bytes still grows, and the
  // next line moves it away, replacing any earlier setup.old.log.
  if (::stat(file.c_str(), &st) == 0 && st.st_size > kRotateAbove) {
    std::filesystem::path old = folder / "setup.old.log";
    ::rename(file.c_str(), old.c_str());
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char prefix[64];
  std::snprintf(prefix, sizeof(prefix), "%04d-%02d-%02d %02d:%02d:%02d  ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = prefix;
  line.append(message);
  line += "\r\n";
  // One append-only write per line: lines of different threads never mix.
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL lets just the process that created the file set its sharing; one that loses the race
    // gets EEXIST and opens the existing file.
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) platform::ShareWithFolderUsers(file);
    if (fd < 0 && errno == EEXIST) fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) return;
  ssize_t n = ::write(fd, line.data(), line.size());
  (void)n;
  ::close(fd);
}

}  // namespace tb::launcher
