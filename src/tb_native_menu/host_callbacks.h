#pragma once
// What the app hands the menu module that only it can do (fullscreen, saving
// tb.toml, restart, window size, presenter reload), and whether the native
// renderer runs. Pages, hooks and the renderer call these without the app.
#include <cstdint>
#include <functional>

namespace tb::menu {

void SetMenuHostCallbacks(std::function<void(bool)> set_fullscreen, std::function<void()> save_settings,
                          std::function<void()> save_and_restart);
void SetWindowResizeCallback(std::function<void(int32_t, int32_t)> resize_window);
void SetPresenterReloadCallback(std::function<void()> reload_presenter);

// Each runs the app's callback when one is set, else does nothing.
void CallSetFullscreen(bool on);
void CallSaveSettings();
void CallSaveAndRestart();
void CallResizeWindow(int32_t width, int32_t height);
void CallReloadPresenter();

// Decided once by the app's pre-setup; false until then.
void SetNativeRendererActive(bool active);
bool NativeRendererActive();

void ResetHostCallbacksForTesting();

}  // namespace tb::menu
