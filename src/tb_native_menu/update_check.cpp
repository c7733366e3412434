/*
 * Runs the update check on a detached thread and keeps its outcome in one record guarded by
 * g_update_mutex. StartUpdateCheck resets the record, takes a new generation number and starts the
 * thread, which queries without a lock and then stores its answer only if its generation is still
 * the latest and the state is still checking. Leaving the page or starting again thus drops an old
 * answer without stopping its thread. A separate counter lets tests wait for running threads.
 */
#include "tb_native_menu/update_check.h"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "rex/logging.h"
#include "tb_app/crash_handlers.h"
#include "update/release_check.h"

namespace tb::menu {
namespace {

std::mutex g_update_mutex;
UpdateStatus g_status;
uint32_t g_generation = 0;

// Test seams, and the count of check threads still running.
std::mutex g_seam_mutex;
std::function<std::filesystem::path()> g_launcher_path;
ThreadStarter g_starter;
std::mutex g_running_mutex;
std::condition_variable g_running_changed;
int g_running = 0;

// Gives null when info lines are switched off, so callers test it and skip building the message.
spdlog::logger* core() {
  rex::RegisterLogCategory("core");
  auto* log = rex::GetLoggerRaw("core");
  return log && log->should_log(spdlog::level::info) ? log : nullptr;
}

void* thread_entry(void* arg) {
  // Takes ownership first, so the heap copy is freed when the body returns.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

// pthread reports a refused thread as a result (std::thread would throw).
bool start_detached(std::function<void()> body) {
  ThreadStarter starter;
  {
    std::lock_guard lock(g_seam_mutex);
    starter = g_starter;
  }
  if (starter) return starter(std::move(body));
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  // The unique_ptr still owns the body here, so a refused thread leaks nothing.
  const int rc = pthread_create(&thread, &attr, thread_entry, owned.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  owned.release();  // the thread frees it
  return true;
}

void running_changed(int delta) {
  std::lock_guard lock(g_running_mutex);
  g_running += delta;
  g_running_changed.notify_all();
}

void update_check_thread(uint32_t generation) {
  launcher::ReleaseInfo release;
  std::string error;
  // No lock is held during the query, so the page can go on reading the record. The result is
  // positive for a newer release, negative for a failure and 0 for no newer one.
  const int r = launcher::CheckForUpdate(release, launcher::UpdateUserAgent(kThisVersion), kThisVersion, error);
  {
    std::lock_guard lock(g_update_mutex);
    // Both tests are needed: a later check changes the generation, while a cancel only sets the
    // state to idle and leaves the generation as it was.
    if (generation == g_generation && g_status.state == kUpdateChecking) {
      g_status.latest_tag = release.version;
      g_status.asset_size = release.size;
      g_status.error = error;
      g_status.state = r > 0 ? kUpdateAvailable : r < 0 ? kUpdateFailed : kUpdateUpToDate;
      if (auto* log = core()) {
        log->info("[update] latest release {} (this copy {}): {}", release.version.empty() ? "?" : release.version,
                  kThisVersion, r > 0 ? std::string("newer") : r < 0 ? error : std::string("not newer"));
      }
    }
  }
  // Comes after the record's lock is released and also for a dropped answer, so a waiter that sees
  // 0 knows the record is settled.
  running_changed(-1);
}

}  // namespace

UpdateStatus CurrentUpdateStatus() {
  std::lock_guard lock(g_update_mutex);
  return g_status;
}

void SetUpdateState(int32_t state) {
  std::lock_guard lock(g_update_mutex);
  g_status.state = state;
}

void SetUpdateFailure(int32_t state, const std::string& error) {
  std::lock_guard lock(g_update_mutex);
  g_status.state = state;
  g_status.error = error;
}

std::filesystem::path UpdateLauncherPath() {
  std::function<std::filesystem::path()> launcher_path;
  {
    std::lock_guard lock(g_seam_mutex);
    launcher_path = g_launcher_path;
  }
  return launcher_path ? launcher_path() : LauncherPath();
}

void StartUpdateCheck() {
  uint32_t generation = 0;
  {
    std::lock_guard lock(g_update_mutex);
    g_status = UpdateStatus{};
    // The launcher path is looked up with g_update_mutex held, and takes g_seam_mutex inside it.
    // Keep that order, and let no test path function read or set the update state, or it would
    // lock the same mutex twice.
    g_status.state = UpdateLauncherPath().empty() ? kUpdateNoLauncher : kUpdateChecking;
    if (g_status.state == kUpdateNoLauncher) return;
    generation = ++g_generation;
  }
  if (auto* log = core()) {
    const std::string address = launcher::ReleaseQueryAddress();
    log->info("[update] asking {} for the latest release", address.empty() ? "no release service" : address);
  }
  // Counted before the start, as a quick thread could otherwise finish and take the count below 0.
  running_changed(1);
  // No lock is held here, so a test starter may run the body at once on this thread.
  if (start_detached([generation] { update_check_thread(generation); })) return;
  running_changed(-1);
  std::lock_guard lock(g_update_mutex);
  if (generation != g_generation || g_status.state != kUpdateChecking) return;
  g_status.state = kUpdateFailed;
  g_status.error = "the check could not be started";
  rex::GetLogger("core")->error("[update] the check thread could not be started");
}

void SetUpdateLauncherPathForTesting(std::function<std::filesystem::path()> launcher_path) {
  std::lock_guard lock(g_seam_mutex);
  g_launcher_path = std::move(launcher_path);
}

void SetUpdateThreadStarterForTesting(ThreadStarter starter) {
  std::lock_guard lock(g_seam_mutex);
  g_starter = std::move(starter);
}

bool WaitForUpdateChecksForTesting(std::chrono::milliseconds limit) {
  std::unique_lock lock(g_running_mutex);
  return g_running_changed.wait_for(lock, limit, [] { return g_running == 0; });
}

void ResetUpdateCheckForTesting() {
  // The generation is not reset, so a thread that outlasts the wait can never match a later check.
  WaitForUpdateChecksForTesting(std::chrono::seconds(30));
  SetUpdateLauncherPathForTesting({});
  SetUpdateThreadStarterForTesting({});
  std::lock_guard lock(g_update_mutex);
  g_status = UpdateStatus{};
}

}  // namespace tb::menu
