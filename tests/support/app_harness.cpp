/*
 * Swaps process-wide state of the runtime (message box handler, settings, executable path) for the
 * lifetime of an object, and undoes it in the destructor. Two free functions wait: one on the UI
 * loop, one on a child process.
 */
#include "support/app_harness.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/ui/windowed_app_context.h"

namespace tb::test {

struct MessageBoxRecorder::State {
  std::mutex mutex;
  std::vector<Box> boxes;
};

MessageBoxRecorder::MessageBoxRecorder() : state_(std::make_shared<State>()) {
  // The handler holds its own share of the state, so a call still running when the recorder goes
  // away has a live mutex and list.
  rex::SetMessageBoxHandler([state = state_](rex::SimpleMessageBoxType type, std::string_view text) {
    std::lock_guard lock(state->mutex);
    state->boxes.push_back({type, std::string(text)});
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { rex::SetMessageBoxHandler({}); }

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::boxes() const {
  std::lock_guard lock(state_->mutex);
  return state_->boxes;
}

// The old text is read in the initialiser list, before the body overwrites it.
SettingOverride::SettingOverride(std::string name, std::string text)
    : name_(std::move(name)), old_(rex::cvar::GetFlagByName(name_)) {
  rex::cvar::SetFlagByName(name_, text);
}

SettingOverride::~SettingOverride() {
  if (old_) rex::cvar::SetFlagByName(name_, *old_);
}

ProgramPathOverride::ProgramPathOverride(const std::filesystem::path& program) {
  rex::filesystem::SetExecutablePathForTesting(program);
}

ProgramPathOverride::~ProgramPathOverride() { rex::filesystem::SetExecutablePathForTesting({}); }

bool PumpUntil(rex::ui::SDLWindowedAppContext& context, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so even a zero limit checks it once.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    context.PumpOnce(5);
  }
  return true;
}

bool RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // The spawned program finds the end of its arguments by this null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A child killed by a signal has no exit code and counts as failure.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tb::test
