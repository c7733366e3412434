/*
 * Turns three stop signals into a flag that other code polls. The flag and the signal number are
 * globals shared by the whole process: constructing a StopSignals clears both, and destroying it
 * puts the earlier handlers back.
 */
#include "platform/stop_signals.h"

namespace tb::launcher::platform {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler: lock-free atomics only.
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int number) {
  int none = 0;
  // Only the change from 0 succeeds, so SIGINT followed by SIGTERM still reports SIGINT. The
  // number is stored before the flag, so whoever sees the flag set finds the number too.
  g_signal.compare_exchange_strong(none, number);
  g_stop.store(true);
}

}  // namespace

StopSignals::StopSignals() {
  g_stop.store(false);
  g_signal.store(0);
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

const std::atomic<bool>& StopSignals::flag() const { return g_stop; }

int StopSignals::signal() const { return g_signal.load(); }

}  // namespace tb::launcher::platform
