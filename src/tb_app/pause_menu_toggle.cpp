// The PC menu's toggle and the callbacks the app hands to the menus and
// hooks. Callers are often guest threads: window, dialog and presenter work
// is queued to the UI thread, never done on the caller's thread.
#include <atomic>
#include <cstdlib>

#include "consolelib/user_services.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/system/graphics_system.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "tb_app/app_services.h"
#include "tb_app/app_tb_app.h"
#include "tb_app/crash_handlers.h"
#include "tb_app/pause_menu_callbacks.h"
#include "tb_app/saves_location.h"
#include "tb_app/stop_signals.h"
#include "tb_app/ui_layer.h"

namespace tb {
namespace {
std::atomic<rex::ui::Window*> g_game_window{nullptr};
}

void SaveSettingsFile() { rex::cvar::SaveConfig(SettingsFilePath(rex::filesystem::GetExecutableFolder())); }

rex::ui::Window* FindGameWindow() { return g_game_window.load(); }

struct MenuCallbacksBuilder {
  static MenuCallbacks Build(TbApp* app) {
    MenuCallbacks cb;
    cb.on_closed = [app] {
      app->menu_dialog_ = nullptr;
      if (auto& set = Services().set_menu_open) set(false);
      app->app_context().CallInUIThreadDeferred([app] {
        if (app->window()) app->window()->SetCursorVisibility(rex::ui::kCursorHidden);
      });
    };
    cb.quit = [app] {
      app->LeaveAfterSaves([app] {
        if (app->runtime() && app->runtime()->kernel_state()) app->runtime()->kernel_state()->TerminateTitle();
        app->app_context().QuitFromUIThread();
      });
    };
    cb.is_fullscreen = [app] { return app->window() && app->window()->IsFullscreen(); };
    cb.set_fullscreen = [app](bool on) {
      rex::cvar::SetFlagByName("fullscreen", on ? "true" : "false");
      SaveSettingsFile();
      app->app_context().CallInUIThreadDeferred([app, on] {
        if (app->window()) app->window()->SetFullscreen(on);
      });
    };
    cb.save_settings = [] { SaveSettingsFile(); };
    cb.save_and_restart = [app] {
      app->app_context().CallInUIThreadDeferred([] {
        SaveSettingsFile();
        RestartSelf();
      });
    };
    return cb;
  }
};

void TbApp::TogglePauseMenu() {
  if (menu_dialog_) {
    menu_dialog_->Close();
    return;
  }
  MenuCallbacks callbacks = MenuCallbacksBuilder::Build(this);
  if (auto& set = Services().set_menu_open) set(true);
  if (window()) window()->SetCursorVisibility(rex::ui::kCursorShown);
  auto& create = Services().create_menu_dialog;
  if (!create || !imgui_drawer()) return;
  // The dialog system owns it from here and deletes it after Close.
  menu_dialog_ = create(imgui_drawer(), std::move(callbacks)).release();
}

void TbApp::ResizeWindowToClient(int width, int height) {
  rex::ui::Window* w = FindGameWindow();
  if (!w) w = window();
  if (w) w->ResizeToClient(width, height);
}

void TbApp::UnregisterDialogCallbacks() {
  SetUiLayerSource(nullptr, {});
  rex::ui::UnregisterBind("bind_pause_menu");
  SetTogglePauseMenuCallback({});
  SetCursorVisibleCallback({});
  SetStopRequestCallback({});
  rex::ui::Window* mine = window();
  g_game_window.compare_exchange_strong(mine, nullptr);
}

// The native renderer runs without a drawer, so the dialogs (which also
// publish the window) may never be made: the window is known once it opens.
void TbApp::OnWindowOpened() {
  g_game_window = window();
  if (auto& attach = Services().attach_input; attach && window()) attach(*window());
}

void TbApp::OnWindowClosed() {
  if (auto& detach = Services().detach_input) detach();
}

void TbApp::RegisterDialogCallbacks() {
  g_game_window = window();
  auto& services = Services();
  // The renderer draws the dialogs and overlays over its frames.
  SetUiLayerSource(imgui_drawer(), [&context = app_context()](std::function<void()> work) {
    context.CallInUIThreadDeferred(std::move(work));
  });
  // The main menu's way out: the settings saved, then the game's thread
  // ends there and the program leaves through its normal exit once it has
  // (ending the app while that thread still ran let it draw into a window
  // that was gone).
  user_services::SetTitleLauncher([this](rex::PPCContext& ctx, uint8_t* base) {
    // The game's thread ends here and runs no more frames: the profiles'
    // changes it never asked to save go now.
    if (auto& save = Services().save_profiles_now) save(ctx, base);
    app_context().CallInUIThreadDeferred([] { SaveSettingsFile(); });
  });
  // A stop signal leaves as the window's close does, with the signal's
  // usual exit code.
  SetStopRequestCallback([this](int signal) {
    app_context().CallInUIThread([this, signal] { LeaveAfterSaves([this, signal] { CloseNow(128 + signal); }); });
  });
  rex::ui::RegisterBind("bind_pause_menu", "Escape", "Close PC menu", [this] {
    if (menu_dialog_) menu_dialog_->Close();
  });
  SetTogglePauseMenuCallback([this] {
    app_context().CallInUIThreadDeferred([this] {
      if (!menu_dialog_) TogglePauseMenu();
    });
  });
  if (services.set_presenter_reload_callback) {
    services.set_presenter_reload_callback([this] {
      app_context().CallInUIThreadDeferred([this] {
        if (!runtime() || !runtime()->graphics_system()) return;
        if (rex::ui::Presenter* p = runtime()->graphics_system()->presenter())
          p->ReloadGuestOutputPaintConfigFromCVarsFromUIThread();
      });
    });
  }
  if (services.set_window_resize_callback) {
    services.set_window_resize_callback([this](int width, int height) {
      app_context().CallInUIThreadDeferred([this, width, height] { ResizeWindowToClient(width, height); });
    });
  }
  SetCursorVisibleCallback([this](bool show) {
    app_context().CallInUIThreadDeferred([this, show] {
      if (window() && !menu_dialog_)
        window()->SetCursorVisibility(show ? rex::ui::kCursorShown : rex::ui::kCursorHidden);
    });
  });
  if (services.set_menu_host_callbacks) {
    services.set_menu_host_callbacks(
        [this](bool on) {
          app_context().CallInUIThreadDeferred([this, on] {
            if (window()) window()->SetFullscreen(on);
            if (!on) {
              int width = std::atoi(rex::SettingText("tb_window_width").c_str());
              int height = std::atoi(rex::SettingText("tb_window_height").c_str());
              app_context().CallInUIThreadDeferred([this, width, height] { ResizeWindowToClient(width, height); });
            }
          });
        },
        [] { SaveSettingsFile(); },
        [this] {
          app_context().CallInUIThreadDeferred([] {
            SaveSettingsFile();
            RestartSelf();
          });
        });
  }
}

}  // namespace tb
