/*
 * Keeps the app's callbacks in one mutex-guarded struct and lets code on any thread run them. A
 * setter moves the new function in under the lock; a caller copies the function out under the same
 * lock and runs the copy after releasing it. An unset callback is an empty std::function, so the
 * call does nothing. The renderer flag is a separate atomic and needs no lock.
 */
#include "tb_native_menu/host_callbacks.h"

#include <atomic>
#include <mutex>

namespace tb::menu {
namespace {

// Set on the UI thread, called from guest threads too: copies are taken
// under the lock and run outside it.
struct Callbacks {
  std::mutex mutex;
  std::function<void(bool)> set_fullscreen;
  std::function<void()> save_settings;
  std::function<void()> save_and_restart;
  std::function<void(int32_t, int32_t)> resize_window;
  std::function<void()> reload_presenter;
};
Callbacks& callbacks() {
  static Callbacks* c = new Callbacks;  // hooks may still call at exit
  return *c;
}

// The lock ends when this returns, before the caller runs the copy. A callback may therefore call
// a setter itself without deadlocking, and one replaced while it runs stays alive in the copy.
template <typename F>
F copy_of(F Callbacks::*member) {
  auto& c = callbacks();
  std::lock_guard lock(c.mutex);
  return c.*member;
}

std::atomic<int32_t> g_native_renderer_active{-1};  // -1 until the pre-setup decides

}  // namespace

void SetMenuHostCallbacks(std::function<void(bool)> set_fullscreen, std::function<void()> save_settings,
                          std::function<void()> save_and_restart) {
  auto& c = callbacks();
  std::lock_guard lock(c.mutex);
  c.set_fullscreen = std::move(set_fullscreen);
  c.save_settings = std::move(save_settings);
  c.save_and_restart = std::move(save_and_restart);
}
void SetWindowResizeCallback(std::function<void(int32_t, int32_t)> resize_window) {
  auto& c = callbacks();
  std::lock_guard lock(c.mutex);
  c.resize_window = std::move(resize_window);
}
void SetPresenterReloadCallback(std::function<void()> reload_presenter) {
  auto& c = callbacks();
  std::lock_guard lock(c.mutex);
  c.reload_presenter = std::move(reload_presenter);
}

void CallSetFullscreen(bool on) {
  if (auto f = copy_of(&Callbacks::set_fullscreen)) f(on);
}
void CallSaveSettings() {
  if (auto f = copy_of(&Callbacks::save_settings)) f();
}
void CallSaveAndRestart() {
  if (auto f = copy_of(&Callbacks::save_and_restart)) f();
}
void CallResizeWindow(int32_t width, int32_t height) {
  if (auto f = copy_of(&Callbacks::resize_window)) f(width, height);
}
void CallReloadPresenter() {
  if (auto f = copy_of(&Callbacks::reload_presenter)) f();
}

void SetNativeRendererActive(bool active) { g_native_renderer_active.store(active ? 1 : 0); }
// Comparing with 1 makes the undecided -1 read as false, just like a stored 0.
bool NativeRendererActive() { return g_native_renderer_active.load() == 1; }

void ResetHostCallbacksForTesting() {
  // Empty functions unset the callbacks.
  SetMenuHostCallbacks({}, {}, {});
  SetWindowResizeCallback({});
  SetPresenterReloadCallback({});
  g_native_renderer_active.store(-1);
}

}  // namespace tb::menu
