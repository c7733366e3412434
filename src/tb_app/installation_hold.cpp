#include "tb_app/installation_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rex/logging.h"
#include "tb_app/saves_location.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// The launcher's names for the lock file and for the variable that names
// the descriptor it hands on.
constexpr const char* kLockName = ".running.lock";
constexpr const char* kDescriptorVariable = "TB_INSTALLATION_HOLD_FD";

spdlog::logger* core() {
  rex::RegisterLogCategory("core");
  return rex::GetLoggerRaw("core");
}

// The descriptor the launcher handed on, when it is this lock file's and
// holds it; -1 otherwise (a variable left from another start names nothing
// of ours).
int handed_on(const fs::path& file) {
  const char* text = std::getenv(kDescriptorVariable);
  if (!text || !*text) return -1;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || fd < 0 || fd > INT_MAX) return -1;
  struct stat held;
  struct stat named;
  if (::fstat(static_cast<int>(fd), &held) != 0 || ::lstat(file.c_str(), &named) != 0) return -1;
  if (!S_ISREG(held.st_mode) || held.st_dev != named.st_dev || held.st_ino != named.st_ino) return -1;
  // The launcher's shared lock is this descriptor's already; taking it again changes nothing.
  if (::flock(static_cast<int>(fd), LOCK_SH | LOCK_NB) != 0) return -1;
  return static_cast<int>(fd);
}

// Opens the lock file, making it (open to whoever may write its folder, as
// the launcher makes it) when it is missing; -1 with errno otherwise.
int open_lock(const fs::path& file) {
  // O_NONBLOCK: a FIFO in the lock file's place must not hang the start.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == ENOENT) {
    // Readable by all from the start, so a start cut off before the mode
    // below never closes it to the installation's other users.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
    struct stat folder;
    if (fd >= 0 && ::stat(file.parent_path().c_str(), &folder) == 0) ::fchmod(fd, 0644 | (folder.st_mode & 0022));
    if (fd < 0 && errno == EEXIST) fd = ::open(file.c_str(), O_RDONLY | kFlags);
  }
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

std::string cause(int error) {
  if (error == ELOOP) return "it is a symbolic link";
  if (error == EINVAL) return "it is not a plain file";
  if (error == EACCES || error == EPERM) return "it is another user's, closed to you";
  return std::strerror(error);
}

}  // namespace

void HoldInstallation(const fs::path& program_folder) {
  if (!InRuntimeFolder(program_folder)) return;
  const fs::path file = program_folder.parent_path() / kLockName;
  auto* log = core();
  if (const int fd = handed_on(file); fd >= 0) {
    // Held to the end; the programs the game starts (the launcher for an
    // update) must not keep it after the game has ended.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (log) log->debug("Holding the installation, as the launcher handed it on");
    return;
  }
  const int fd = open_lock(file);
  if (fd < 0) {
    if (log)
      log->warn("The installation's lock file {} cannot be opened ({}); the game runs without holding the "
                "installation, so an update or import may change its files meanwhile",
                file.string(), cause(errno));
    return;
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    int rc = -1;
    if (errno == EWOULDBLOCK) {
      if (log) log->info("Waiting for the launcher's update, import or repair of this installation to finish");
      rex::FlushLogging();
      while ((rc = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
      }
    }
    if (rc != 0) {
      if (log)
        log->warn("The installation's lock file {} cannot be locked ({}); the game runs without holding the "
                  "installation", file.string(), std::strerror(errno));
      ::close(fd);
      return;
    }
  }
  // The descriptor stays open, and the lock with it, until the process ends.
  if (log) log->debug("Holding the installation");
}

}  // namespace tb
