// The native renderer's neighbours wired at start-up: the game's words it
// reads, the app's game window and settings file, the menus' answer whether
// it draws this run, the shader translation setting, and the renderer's
// device-loss report for the app's crash handling.
#include "game_main/game_main.h"
#include "rex/ui/window.h"
#include "tb_app/app_services.h"
#include "tb_app/app_tb_app.h"
#include "tb_app/pause_menu_callbacks.h"
#include "tb_app/settings_native_shaders.h"
#include "tb_app/ui_layer.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/diagnostics/watchdog.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/render_scale.h"

namespace tb::hooks {
namespace {

const bool g_wired = [] {
  native::Words() = {game_main::kFrameCounter, game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage)};
  auto& h = native::Host();
  h.renderer_active = [] { return menu::NativeRendererActive(); };
  h.game_window = [] { return FindGameWindow(); };
  h.sdl_window = []() -> void* {
    auto* w = FindGameWindow();
    return w ? w->sdl_window() : nullptr;
  };
  h.window_size = [](uint32_t& width, uint32_t& height) {
    auto* w = FindGameWindow();
    if (!w) return false;
    width = w->GetActualPhysicalWidth();
    height = w->GetActualPhysicalHeight();
    return width > 0 && height > 0;
  };
  h.save_settings = [] { SaveSettingsFile(); };
  h.render_scale = [] { return double(menu::RenderScaleValue()); };
  h.ui_frame = [](rex::ui::UiFrame& frame) { return TakeUiFrame(frame); };
  h.ui_font = [](rex::ui::UiFont& font) { return UiFontTexels(font); };
  native::Translation().translate_enabled = [] { return settings::gpu_native_translate(); };
  auto& app = Services();
  app.native_device_removed = native::NativeDeviceRemoved;
  app.native_report_device_lost = native::NativeReportDeviceLost;
  return true;
}();

}  // namespace
}  // namespace tb::hooks
