#pragma once
// What the app object asks of the port's other parts (renderer, hooks, PC
// menus, diagnostics). Each part fills its members at start-up; the app
// skips a member that no part has filled yet.
#include <cstdint>
#include <functional>
#include <memory>

namespace rex::ui {
class ImGuiDialog;
class ImGuiDrawer;
class Window;
}  // namespace rex::ui
struct ImFontAtlas;
namespace rex {
struct SaveResult;
struct PPCContext;
}  // namespace rex

namespace tb {

struct MenuCallbacks;

struct AppServices {
  // Native renderer and shader translation.
  std::function<void()> enable_device_diagnostics;
  std::function<bool()> native_device_removed;
  std::function<void()> native_report_device_lost;
  std::function<void(bool)> set_spirv_output;
  // Diagnostics and the LAN check.
  std::function<void()> start_lan_check;
  std::function<void()> apply_performance_diagnostics;
  std::function<void()> log_session_header;
  // Hooks.
  std::function<bool()> migrate_keymap;  // true when a binding changed
  std::function<void()> warn_key_clashes;  // bindings that leave a control no key of its own
  std::function<void()> init_mouse_look;
  std::function<void(bool)> set_menu_open;
  // The game window's input reaches the hooks from its opening (UI thread)
  // until it closes.
  std::function<void(rex::ui::Window&)> attach_input;
  std::function<void()> detach_input;
  // Host threads that read guest memory end before the runtime frees it.
  std::function<void()> stop_workers;
  // The profiles changed since their last save, saved before the program
  // ends: by the game's thread on its next frame, which then runs the
  // function handed over; or at once on the calling game thread.
  std::function<void(std::function<void()>)> save_profiles_before_exit;
  std::function<void(rex::PPCContext&, uint8_t*)> save_profiles_now;
  // PC menus and overlays.
  std::function<void(bool)> set_native_renderer_active;
  std::function<void()> apply_render_scale;
  std::function<void()> apply_saved_player_name;  // tb_username into the profile, once the settings are read
  std::function<void(ImFontAtlas&)> add_menu_fonts;
  std::function<void(std::function<void()>)> set_presenter_reload_callback;
  std::function<void(std::function<void(int, int)>)> set_window_resize_callback;
  std::function<void(std::function<void(bool)>, std::function<void()>, std::function<void()>)>
      set_menu_host_callbacks;
  std::function<std::unique_ptr<rex::ui::ImGuiDialog>(rex::ui::ImGuiDrawer*, MenuCallbacks)> create_menu_dialog;
  std::function<std::unique_ptr<rex::ui::ImGuiDialog>(rex::ui::ImGuiDrawer*)> create_backdrop_bars;
  std::function<std::unique_ptr<rex::ui::ImGuiDialog>(rex::ui::ImGuiDrawer*)> create_postfx_overlay;
  // Failed saves of the player's files, told on the screen by the notice box.
  std::function<void(const rex::SaveResult&)> note_save_result;
  std::function<std::unique_ptr<rex::ui::ImGuiDialog>(rex::ui::ImGuiDrawer*)> create_save_notice;
};

AppServices& Services();

}  // namespace tb
