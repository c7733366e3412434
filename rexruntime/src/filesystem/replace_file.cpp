// Replacing a file's bytes so that a full disk or a cut run never leaves a
// short file: the bytes go to a temporary beside it and take its name only
// when every write, the flush to disk and the close went through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

#include "rex/filesystem.h"

namespace rex::filesystem {
namespace {

namespace fs = std::filesystem;

std::mutex g_hook_mutex;
std::function<int(const fs::path&)>* g_open_hook = nullptr;
std::function<int(int)>* g_close_hook = nullptr;

bool write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int open_temporary(const fs::path& temporary, mode_t mode) {
  {
    std::lock_guard lock(g_hook_mutex);
    if (g_open_hook && *g_open_hook) return (*g_open_hook)(temporary);
  }
  // A temporary left by a cut run goes first; no link is followed.
  ::unlink(temporary.c_str());
  return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int close_temporary(int fd) {
  {
    std::lock_guard lock(g_hook_mutex);
    if (g_close_hook && *g_close_hook) return (*g_close_hook)(fd);
  }
  return ::close(fd);
}

}  // namespace

bool ReplaceFile(const fs::path& path, std::string_view bytes) {
  fs::path temporary = path;
  temporary += ".tmp";
  // A new file's mode is the umask's (a shared installation's game leaves
  // its users in); a file that is there keeps its own.
  mode_t mode = 0666;
  struct stat original;
  if (::stat(path.c_str(), &original) == 0) mode = original.st_mode & 07777;
  const int fd = open_temporary(temporary, mode);
  if (fd < 0) return false;
  bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (close_temporary(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    errno = error;  // the cause, for the caller's message
    return false;
  }
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string WriteFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "its folder may not be written";
    case EISDIR:
      return "a folder is in the file's place";
    default:
      return std::generic_category().message(error);
  }
}

namespace testing {
void SetReplaceOpenHook(std::function<int(const fs::path& temporary)> hook) {
  std::lock_guard lock(g_hook_mutex);
  delete g_open_hook;
  g_open_hook = hook ? new std::function<int(const fs::path&)>(std::move(hook)) : nullptr;
}
void SetReplaceCloseHook(std::function<int(int fd)> hook) {
  std::lock_guard lock(g_hook_mutex);
  delete g_close_hook;
  g_close_hook = hook ? new std::function<int(int)>(std::move(hook)) : nullptr;
}
}  // namespace testing

}  // namespace rex::filesystem
