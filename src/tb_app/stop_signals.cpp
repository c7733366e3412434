#include "tb_app/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "rex/logging.h"

namespace tb {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

int g_pipe[2] = {-1, -1};
std::mutex g_mutex;
std::function<void(int)> g_callback;

// Only a write is safe in a handler: the watcher does the rest.
void on_signal(int signal) {
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
}

void default_action(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  ::raise(signal);
}

void watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = ::read(g_pipe[0], &number, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;
    const int signal = number;
    std::function<void(int)> callback;
    {
      std::lock_guard lock(g_mutex);
      callback = g_callback;
    }
    if (!callback) {
      default_action(signal);
      continue;
    }
    rex::GetLogger("core")->info("Signal {}: the game ends once the profiles are saved", signal);
    callback(signal);
  }
}

}  // namespace

void InstallStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;  // the signals keep their default
    std::thread(watch).detach();
    struct sigaction stop {};
    stop.sa_handler = on_signal;
    // The handler is undone as it runs: a second signal ends the game at once.
    stop.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&stop.sa_mask);
    for (int s : kStopSignals) sigaction(s, &stop, nullptr);
  });
}

void SetStopRequestCallback(std::function<void(int)> callback) {
  std::lock_guard lock(g_mutex);
  g_callback = std::move(callback);
}

}  // namespace tb
