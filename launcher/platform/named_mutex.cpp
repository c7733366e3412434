#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace tb::launcher::platform {

namespace {

std::mutex g_folder_mutex;
std::filesystem::path g_folder;

int open_lock(const std::string& name) {
  std::filesystem::path folder = LockFolder();
  if (folder.empty()) return -1;
  std::filesystem::path file = folder / (name + ".lock");
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Whether a lock of the kind `probe` would have to wait.
bool held(int fd, int probe = LOCK_SH) {
  if (fd < 0) return false;
  const bool taken = ::flock(fd, probe | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return taken;
}

// O_NONBLOCK: a FIFO in a lock file's place must not hang the open.
constexpr int kSharedFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The lock file's mode: readable by all, writable by whoever may write its
// folder (the umask left out, since it is one user's and the file is shared).
mode_t shared_mode(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return 0644;
  return 0644 | (st.st_mode & 0022);
}

// Opens the shared lock file, making it when it is missing; -1 with errno
// when it cannot be opened at all.
int open_shared(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | kSharedFlags);
  int make_error = 0;
  if (fd < 0 && errno == ENOENT) {
    // Readable by all from the start (under the usual umasks), so a maker
    // cut off before the mode below never closes it to the others.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | kSharedFlags, 0644);
    if (fd >= 0) {
      ::fchmod(fd, shared_mode(file));
      return fd;
    }
    make_error = errno;
    if (errno == EEXIST) fd = ::open(file.c_str(), O_RDWR | kSharedFlags);  // another made it first
  }
  if (fd >= 0) {
    // A file of ours made narrower than its folder (by an earlier launcher
    // or umask) is widened for the folder's other writers.
    struct stat st;
    const mode_t wanted = shared_mode(file);
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & wanted) != wanted)
      ::fchmod(fd, (st.st_mode & 07777) | wanted);
    return fd;
  }
  if (errno != EACCES && errno != EPERM && errno != EROFS) return -1;
  fd = ::open(file.c_str(), O_RDONLY | kSharedFlags);
  // Still missing: why it could not be made is the cause, not its absence.
  if (fd < 0 && errno == ENOENT && make_error != 0) errno = make_error;
  return fd;
}

// A lock on anything but a plain file would not be the one every other
// holder takes.
int plain_file(int fd) {
  if (fd < 0) return fd;
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISREG(st.st_mode)) return fd;
  const int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

void SetLockFolder(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(g_folder_mutex);
  g_folder = folder;
}

std::filesystem::path LockFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    if (!g_folder.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(g_folder, ec);
      return g_folder;
    }
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    struct stat st;
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return runtime;
  }
  // A private folder of our own; refuse one that someone else made.
  std::filesystem::path folder = "/tmp/tamberlyn-q88-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

NamedMutex::~NamedMutex() { Release(); }

NamedMutex::NamedMutex(NamedMutex&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

NamedMutex::Status NamedMutex::Create(const std::string& name) {
  Release();
  return take(open_lock(name), LOCK_EX);
}

NamedMutex::Status NamedMutex::CreateAt(const std::filesystem::path& file) {
  Release();
  const int fd = plain_file(open_shared(file));
  if (fd < 0 && (errno == EACCES || errno == EPERM)) return Status::AlreadyHeld;
  return take(fd, LOCK_EX);
}

NamedMutex::Status NamedMutex::ShareAt(const std::filesystem::path& file) {
  Release();
  const int fd = plain_file(open_shared(file));
  if (fd < 0 && (errno == EACCES || errno == EPERM)) return Status::AlreadyHeld;
  return take(fd, LOCK_SH);
}

int NamedMutex::KeepAcrossExec() {
  if (fd_ < 0) return -1;
  const int flags = ::fcntl(fd_, F_GETFD);
  if (flags < 0 || ::fcntl(fd_, F_SETFD, flags & ~FD_CLOEXEC) != 0) return -1;
  return fd_;
}

bool NamedMutex::Note(std::string_view text) {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return false;
  return ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

NamedMutex::Status NamedMutex::take(int fd, int how) {
  if (fd < 0) return Status::Failed;
  if (::flock(fd, how | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? Status::AlreadyHeld : Status::Failed;
  }
  fd_ = fd;
  return Status::Owned;
}

void NamedMutex::CloseCopy() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void NamedMutex::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
}

bool NamedMutex::IsHeld(const std::string& name) { return held(open_lock(name)); }

bool NamedMutex::IsHeldAt(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | kSharedFlags);
  if (fd < 0) return errno == EACCES || errno == EPERM;
  return held(plain_file(fd));
}

bool NamedMutex::IsTakenAt(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | kSharedFlags);
  if (fd < 0) return errno == EACCES || errno == EPERM;
  return held(plain_file(fd), LOCK_EX);
}

bool NamedMutex::IsClosedAt(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | kSharedFlags);
  if (fd >= 0) ::close(fd);
  return fd < 0 && (errno == EACCES || errno == EPERM);
}

}  // namespace tb::launcher::platform
