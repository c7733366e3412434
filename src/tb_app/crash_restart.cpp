// Ends of the process that the game causes itself: restarts and the
// hand-over to the launcher's setup.
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <thread>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "tb_app/app_services.h"
#include "tb_app/crash_handlers.h"

extern char** environ;

namespace tb {
namespace {

// Guards g_spawn and g_end only. Both are copied out under it and called after it is released, so
// a hook may set hooks itself without a deadlock.
std::mutex g_test_mutex;
SpawnFn g_spawn;
std::function<void(int)> g_end;
// Set by the first caller of restart_after_device_loss; only ResetRestartOnceForTesting clears it.
std::atomic<bool> g_restart_once{false};
std::atomic<int> g_parked{0};  // threads that lost the race to restart

spdlog::logger* core() {
  rex::RegisterLogCategory("core");
  return rex::GetLoggerRaw("core");
}

// An argument vector, never a shell line: no path or argument is interpreted.
bool spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& folder, int* error = nullptr) {
  SpawnFn spawn;
  {
    std::lock_guard lock(g_test_mutex);
    spawn = g_spawn;
  }
  if (spawn) return spawn(program, args, folder);
  std::vector<std::string> owned;
  owned.push_back(program.string());
  owned.insert(owned.end(), args.begin(), args.end());
  // argv points into the strings of owned, so it is filled only once owned is complete: a later
  // push_back could move them. The null pointer ends the list for posix_spawn.
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder change applies to the child alone; an empty folder leaves it in this process's
  // current one.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno. The caller's error is written
  // on this path only, so it keeps its value after a success or a test hook.
  if (rc != 0) {
    if (error) *error = rc;
    if (auto* log = core()) log->error("Starting {} failed: {}", program.string(), std::strerror(rc));
    rex::FlushLogging();
    return false;
  }
  return true;
}

[[noreturn]] void end_process(int code) {
  std::function<void(int)> end;
  {
    std::lock_guard lock(g_test_mutex);
    end = g_end;
  }
  // A test hook that returns falls through to _Exit; to keep the process alive it has to leave
  // another way, such as by throwing.
  if (end) end(code);
  std::_Exit(code);
}

void restart_failed() {
  if (auto* log = core()) log->error("Game could not start itself again; it keeps running");
  rex::FlushLogging();
  rex::ShowSimpleMessageBox(rex::SimpleMessageBoxType::kError,
                            "Tamberlyn Q88 could not restart itself.\n\nClose the game and start it again to "
                            "apply the change.");
}

}  // namespace

bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::filesystem::path& folder, int* error) {
  return spawn_process(program, args, folder, error);
}

void EndProcessNow(int code) { end_process(code); }

void SetSpawnForTesting(SpawnFn spawn) {
  std::lock_guard lock(g_test_mutex);
  g_spawn = std::move(spawn);
}
void SetProcessEndForTesting(std::function<void(int)> end) {
  std::lock_guard lock(g_test_mutex);
  g_end = std::move(end);
}
void ResetRestartOnceForTesting() {
  g_restart_once = false;
  g_parked = 0;
}
int ParkedAfterRestartForTesting() { return g_parked.load(); }

void log_closing(const char* reason) {
  if (auto* log = core()) log->info("Game {}", reason);
  rex::FlushLogging();
}

bool StartSelf() {
  auto path = rex::filesystem::GetExecutablePath();
  if (path.empty()) return false;
  return spawn_process(path, {}, path.parent_path());
}

void RestartSelf() {
  // The new instance is started first, since nothing could bring this one back after end_process.
  if (!StartSelf()) {
    restart_failed();
    return;
  }
  log_closing("restarting (settings change)");
  end_process(0);
}

void restart_after_device_loss(const char* reason) {
  // exchange returns the old value: false for the first caller, which goes on to restart, and true
  // for later ones, which stay parked until the process ends.
  if (g_restart_once.exchange(true)) {
    // The first caller restarts; this thread waits for the end.
    ++g_parked;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (auto* log = core()) log->error("Graphics device lost ({}): restarting the game", reason);
  rex::FlushLogging();
  // Reported before RestartSelf, which does not come back after a successful start.
  if (auto& report = Services().native_report_device_lost) report();
  RestartSelf();
}

std::filesystem::path LauncherPathFor(const std::filesystem::path& program_path) {
  if (program_path.empty()) return {};
  auto folder = program_path.parent_path();
  auto resources = folder.parent_path();
  // For /games/q/resources/runtime/game both folder names match, in any letter case, and the
  // candidate is /games/q/Tamberlyn Q88.
  if (strcasecmp(folder.filename().c_str(), "runtime") != 0) return {};
  if (strcasecmp(resources.filename().c_str(), "resources") != 0) return {};
  auto candidate = resources.parent_path() / "Tamberlyn Q88";
  std::error_code ec;
  // The error_code form makes a path that cannot be examined an empty result instead of an
  // exception.
  return std::filesystem::is_regular_file(candidate, ec) ? candidate : std::filesystem::path();
}

std::filesystem::path LauncherPath() { return LauncherPathFor(rex::filesystem::GetExecutablePath()); }

void RunSetupAgain() {
  auto launcher = LauncherPath();
  if (launcher.empty()) return;
  // The launcher starts in its own folder; if it cannot start, the game keeps running.
  if (!spawn_process(launcher, {"--setup"}, launcher.parent_path())) {
    restart_failed();
    return;
  }
  log_closing("closing to run setup again");
  end_process(0);
}

}  // namespace tb
