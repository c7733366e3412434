// One setup per installation folder: a local socket beside the folder's
// setup lock (SetupMutexName) through which a second launcher asks the
// first one's window to come forward.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace tb::launcher {

// The socket of a lock name, in the lock folder (never a shared one).
std::filesystem::path DoorbellPath(const std::string& mutex_name);

// The lock holder's listener: every knock from a process of this user calls
// on_knock on the listener's thread.
class SetupDoorbell {
 public:
  SetupDoorbell() = default;
  ~SetupDoorbell();
  SetupDoorbell(const SetupDoorbell&) = delete;
  SetupDoorbell& operator=(const SetupDoorbell&) = delete;

  // Only the holder of the lock may open it: a socket left behind is removed.
  bool Open(const std::string& mutex_name, std::function<void()> on_knock);
  void Close();

 private:
  void Listen();

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::filesystem::path path_;
  std::function<void()> on_knock_;
  std::thread thread_;
};

// Asks the lock holder's window to come forward; true when it answered.
bool RingSetupDoorbell(const std::string& mutex_name, int timeout_ms = 2000);

}  // namespace tb::launcher
