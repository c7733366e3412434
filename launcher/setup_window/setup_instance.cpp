/*
 * Lets a second launcher reach the first one over a Unix socket whose path both compute from the
 * same lock name. The holder's Open binds the socket and starts a thread that waits on it and on a
 * stop pipe; RingSetupDoorbell connects, sends a knock and waits for the answer. Close wakes the
 * thread through the pipe, joins it and only then releases the descriptors and the socket file.
 */
#include "setup_window/setup_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

constexpr const char* kSetupPrefix = "TamberlynQ88Setup-";
constexpr char kKnock[] = "raise\n";
constexpr char kAnswer[] = "ok\n";

// Both launchers compute this independently, so a change to it changes the path and stops them
// from meeting. The multiplication wraps, which is defined for unsigned values.
uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool make_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // Equal length is refused too, to keep room for the terminating zero left by the memset. With
  // Linux's 108 byte field, 107 characters pass and 108 do not.
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size());
  return true;
}

// True also when the peer hung up, so callers must still check what read returns. A signal
// restarts the wait with the full timeout.
bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

}  // namespace

std::filesystem::path DoorbellPath(const std::string& mutex_name) {
  const std::filesystem::path folder = platform::LockFolder();
  if (folder.empty()) return {};
  // Socket paths are short; the lock name is not.
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(mutex_name)));
  // The file name has a fixed length whatever the lock name: 18 characters of prefix, 16 hex
  // digits and 5 of suffix make 39.
  return folder / (std::string(kSetupPrefix) + hash + ".sock");
}

SetupDoorbell::~SetupDoorbell() { Close(); }

bool SetupDoorbell::Open(const std::string& mutex_name, std::function<void()> on_knock) {
  // Allows reopening: an earlier listener is stopped before its fields are overwritten.
  Close();
  path_ = DoorbellPath(mutex_name);
  sockaddr_un address;
  if (!make_address(path_, address)) return false;
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  ::unlink(path_.c_str());
  // bind fails on an existing file, hence the unlink before it. The mode is narrowed before
  // listen, so nobody can connect under a wider one.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path_.c_str(), 0600) != 0 || listen(listen_fd_, 4) != 0 || pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    Close();
    return false;
  }
  on_knock_ = std::move(on_knock);
  // Started last, because the thread reads the descriptors and the callback without a lock.
  thread_ = std::thread([this] { Listen(); });
  return true;
}

// Can be called repeatedly and after a partly failed Open. It must not be called from on_knock,
// which runs on the thread being joined.
void SetupDoorbell::Close() {
  if (thread_.joinable()) {
    const char stop = 1;
    (void)!write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  for (int& fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(path_.c_str());
  }
  listen_fd_ = -1;
}

void SetupDoorbell::Listen() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the socket, so a stop wins over a waiting knock.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int peer = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    // Only this user's processes may ring.
    ucred cred{};
    socklen_t len = sizeof cred;
    char buffer[16] = {};
    if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
        wait_readable(peer, 1000)) {
      // One byte less than the zeroed buffer keeps the text terminated.
      const ssize_t n = read(peer, buffer, sizeof buffer - 1);
      if (n > 0 && std::strncmp(buffer, kKnock, sizeof kKnock - 1) == 0) {
        // Called before the answer is written, so an "ok" means the knock has been passed on.
        if (on_knock_) on_knock_();
        (void)!write(peer, kAnswer, sizeof kAnswer - 1);
      }
    }
    ::close(peer);
  }
}

// The timeout covers only the wait for the answer. With no listener, connect fails and the result
// is false.
bool RingSetupDoorbell(const std::string& mutex_name, int timeout_ms) {
  sockaddr_un address;
  if (!make_address(DoorbellPath(mutex_name), address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      write(fd, kKnock, sizeof kKnock - 1) == static_cast<ssize_t>(sizeof kKnock - 1) &&
      wait_readable(fd, timeout_ms)) {
    char buffer[8] = {};
    answered = read(fd, buffer, sizeof buffer - 1) > 0 && std::strncmp(buffer, kAnswer, 2) == 0;
  }
  ::close(fd);
  return answered;
}

}  // namespace tb::launcher
