// Ctrl-C, SIGTERM and SIGHUP as a request to stop: while a StopSignals
// object lives, these signals only set its flag, which the import reads as
// its cancel flag. A signal that comes during the final swap therefore lets
// the swap finish (or roll back) before the program exits.
#pragma once

#include <atomic>
#include <csignal>

namespace tb::launcher::platform {

class StopSignals {
 public:
  // Installs the handlers; the earlier ones come back on destruction.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const std::atomic<bool>& flag() const;
  // The first signal received, 0 for none.
  int signal() const;

 private:
  struct sigaction previous_[3];
};

}  // namespace tb::launcher::platform
