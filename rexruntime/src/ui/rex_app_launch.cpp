// The app base's module launch, window events and shut-down.
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/rex_app.h"
#include "rex/system/graphics_system.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"

namespace rex {
namespace {

// Guards g_process_exit, which SetProcessExitForTesting may write while another thread is in
// hard_exit.
std::mutex g_exit_mutex;
ReXApp::ProcessExit g_process_exit;

std::shared_ptr<spdlog::logger> core() { return GetLogger("core"); }

[[noreturn]] void hard_exit(int code) {
  // The handler is copied under the lock and called after it is released, so a handler that itself
  // calls SetProcessExitForTesting does not deadlock.
  ReXApp::ProcessExit exit;
  {
    std::lock_guard lock(g_exit_mutex);
    exit = g_process_exit;
  }
  // If the handler returns, control falls through to std::_Exit, which keeps the noreturn promise.
  if (exit) exit(code);
  // No destructors, no exit handlers: guest threads may still be running.
  std::_Exit(code);
}

}  // namespace

void ReXApp::SetProcessExitForTesting(ProcessExit exit) {
  std::lock_guard lock(g_exit_mutex);
  g_process_exit = std::move(exit);
}

// Gives null until both drawers and the runtime exist; RunLaunch then goes on without a toast.
std::unique_ptr<ui::AchievementToastDialog> ReXApp::CreateAchievementToast() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get());
}

void ReXApp::LaunchModule() {
  app_context().CallInUIThreadDeferred([this] { RunLaunch(); });
}

void ReXApp::RunLaunch() {
  if (!achievement_toast_) {
    if (auto toast = CreateAchievementToast()) achievement_toast_ = std::shared_ptr<ui::AchievementToastDialog>(std::move(toast));
  }
  // An id of 0 means not registered, so a second launch does not register the callback twice. The
  // callback holds a weak pointer: the achievement manager does not keep the toast alive, and an
  // event that comes after OnDestroy has dropped the toast is ignored.
  if (achievement_toast_ && !achievement_callback_id_ && runtime_ && runtime_->kernel_state()) {
    std::weak_ptr<ui::AchievementToastDialog> weak = achievement_toast_;
    achievement_callback_id_ = runtime_->kernel_state()->achievement_manager().RegisterNotificationCallback(
        [weak](const system::AchievementEvent& event) {
          if (auto toast = weak.lock()) toast->Show(event);
        });
  }
  OnBeforeLaunch();
  system::XThread* thread = runtime_ ? runtime_->PrepareModuleLaunch() : nullptr;
  if (!thread) {
    core()->error("Failed to launch module");
    app_context().QuitFromUIThread();
    return;
  }
  // Shader storage is set up before the thread is resumed further down, and is skipped when there
  // is no cache folder or the title id is 0.
  if (runtime_->graphics_system() && !cache_root_.empty()) {
    uint32_t title_id = runtime_->kernel_state()->title_id();
    if (title_id != 0) {
      core()->info("Initializing shader storage for title {:08X}...", title_id);
      runtime_->graphics_system()->InitializeShaderStorage(cache_root_, title_id, true);
    }
  }
  // The hook gets the thread before Resume, so an app can act on it before this launch lets it
  // run.
  OnModuleThreadCreated(thread);
  thread->Resume();
  // The wait blocks, so it has a host thread of its own and the UI thread stays free.
  // OnModuleExited therefore runs on that thread, not on the UI thread.
  module_thread_ = std::thread([this, thread] {
    thread->Wait(0, 0, false, nullptr);
    OnModuleExited(thread);
    if (thread->stopped()) {
      // The game cannot go on without that routine: the run did not succeed.
      core()->error("The game's main thread stopped at {}; ending with exit code {}", thread->stopped_description(),
                    kExitMainThreadStopped);
      // Set before the quit request below, so the code is in place when the context quits.
      app_context().SetExitCode(kExitMainThreadStopped);
    }
    core()->info("Execution complete");
    // The request may run after the app is gone (the context outlives it):
    // it holds only the context.
    ui::WindowedAppContext& context = app_context();
    if (!closing_) context.CallInUIThread([&context] { context.QuitFromUIThread(); });
    thread->Release();
  });
}

void ReXApp::OnClosing(ui::UIEvent&) {
  core()->info("Window closing, shutting down...");
  CloseNow(0);
}

void ReXApp::CloseNow(int exit_code) {
  auto log = core();
  // Must be set before TerminateTitle: ending the title wakes the module thread, which would
  // otherwise post its own quit request.
  closing_ = true;
  if (runtime_ && runtime_->kernel_state()) runtime_->kernel_state()->TerminateTitle();
  log->info("Title terminated; hard-exiting process.");
  // hard_exit runs no exit handlers, so log lines still buffered would be lost without this flush.
  FlushLogging();
  hard_exit(exit_code);
}

// Takes the app down in reverse dependency order: key binds and callbacks first, then dialogs,
// drawers, the module thread, the window and last the runtime. Each part lets go of what it points
// to before that is destroyed.
void ReXApp::OnDestroy() {
  OnDestroyDialogs();
  for (const char* bind : {"bind_debug_overlay", "bind_console", "bind_settings", "bind_achievements"})
    ui::UnregisterBind(bind);
  // Unregistering goes through the kernel state, so it must come before runtime_ is reset.
  if (achievement_callback_id_) {
    if (runtime_ && runtime_->kernel_state())
      runtime_->kernel_state()->achievement_manager().UnregisterCallback(achievement_callback_id_);
    achievement_callback_id_ = 0;
  }
  achievement_toast_.reset();
  achievements_overlay_.reset();
  settings_overlay_.reset();
  console_overlay_.reset();
  debug_overlay_.reset();
  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
    imgui_drawer_.reset();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }
  if (runtime_) {
    runtime_->set_display_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);
  // Joined while the runtime is still there, since the thread body uses the guest thread and this
  // object. Destroying a std::thread that is still joinable would call std::terminate.
  if (module_thread_.joinable()) {
    // The guest main thread never returns by itself in a normal run: end the
    // title so the module thread's wait returns.
    if (runtime_ && runtime_->kernel_state()) runtime_->kernel_state()->TerminateTitle();
    module_thread_.join();
  }
  if (window_) {
    // A window destroyed while still open has not told the app it closed:
    // what the app bound to it lets go first.
    if (window_open_) {
      window_open_ = false;
      OnWindowClosed();
    }
    window_->RemoveListener(this);
    window_->RemoveInputListener(this);
    window_.reset();
  }
  if (fullscreen_callback_id_) {
    cvar::UnregisterChangeCallback(fullscreen_callback_id_);
    fullscreen_callback_id_ = 0;
  }
  runtime_.reset();
}

void ReXApp::OnOpened(ui::UIEvent&) {
  window_open_ = true;
  OnWindowOpened();
}
void ReXApp::OnMonitorUpdate(ui::UIEvent&) { OnWindowMonitorUpdate(); }
// Clearing the flag keeps OnDestroy from reporting the same close a second time.
void ReXApp::OnClosed(ui::UIEvent&) {
  window_open_ = false;
  OnWindowClosed();
}
void ReXApp::OnDpiChanged(ui::UIEvent& e) {
  OnWindowDpiChange(float(e.window->GetDpi()) / float(ui::Window::kBaseDpi));
}
void ReXApp::OnResize(ui::UIEvent& e) {
  uint32_t w = e.window->GetActualPhysicalWidth();
  uint32_t h = e.window->GetActualPhysicalHeight();
  OnWindowPhysicalResize(w, h);
  // A DPI of 0 falls back to the base, which avoids a division by zero and makes logical size
  // equal physical size.
  uint32_t dpi = e.window->GetDpi() ? e.window->GetDpi() : ui::Window::kBaseDpi;
  auto logical = [&](uint32_t v) {
    // Rounds up, in 64 bits so the product cannot wrap. If the base is 96 and the DPI 144, 1921
    // pixels give (184416 + 143) / 144 = 1281, where plain division would give 1280.
    return uint32_t((uint64_t(v) * ui::Window::kBaseDpi + dpi - 1) / dpi);
  };
  OnWindowLogicalResize(logical(w), logical(h));
}
void ReXApp::OnGotFocus(ui::UIEvent&) { OnWindowFocusChange(true); }
void ReXApp::OnLostFocus(ui::UIEvent&) { OnWindowFocusChange(false); }
void ReXApp::OnKeyDown(ui::KeyEvent& e) { ui::ProcessKeyEvent(e); }

}  // namespace rex
