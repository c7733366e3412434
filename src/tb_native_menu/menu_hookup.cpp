// The menu module's share of the app's services and of the frame tick.
#include <memory>

#include "rex/ui/imgui_drawer.h"
#include "rex/memory.h"
#include "tb_app/app_services.h"
#include "tb_hooks/host_tick.h"
#include "tb_native_menu/backdrop_switch.h"
#include "tb_native_menu/controller_presence.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/menu_ticks.h"
#include "tb_native_menu/overlays.h"
#include "tb_native_menu/pause_menu.h"
#include "tb_native_menu/screen_ratio.h"

namespace tb::menu {

void MenuFrameTicks(rex::PPCContext&, uint8_t* base) {
  ControllerTick();
  // The front-end check is made anew each frame, so the flag follows the screen without any event
  // when it changes.
  SetBackdropActive(FrontEndScreenCheck(base));
  ScreenRatioTick(base);
}

void ResetMenuTicksForTesting() {
  ResetControllerPresenceForTesting();
  ResetBackdropSwitchForTesting();
  ResetScreenRatioForTesting();
  // This also drops a test's clock and frame-time source, so a test installs its own after this
  // call, not before.
  ResetOverlaysForTesting();
}

namespace {

// Runs during static start-up: the constant exists so that its initialiser can fill the service
// table and append the tick steps.
const bool g_filled = [] {
  auto& s = Services();
  s.set_native_renderer_active = SetNativeRendererActive;
  s.set_presenter_reload_callback = SetPresenterReloadCallback;
  s.set_window_resize_callback = [](std::function<void(int, int)> resize) { SetWindowResizeCallback(std::move(resize)); };
  s.set_menu_host_callbacks = SetMenuHostCallbacks;
  // The service passes a reference, so the null check in AddMenuFonts never fires by this route.
  s.add_menu_fonts = [](ImFontAtlas& atlas) { AddMenuFonts(&atlas); };
  // The dialog factories return a pointer to the base dialog, so the caller owns the result
  // without knowing the concrete class.
  s.create_menu_dialog = [](rex::ui::ImGuiDrawer* drawer, MenuCallbacks callbacks) {
    return std::unique_ptr<rex::ui::ImGuiDialog>(std::make_unique<TbMenuDialog>(drawer, std::move(callbacks)));
  };
  s.create_backdrop_bars = [](rex::ui::ImGuiDrawer* drawer) {
    return std::unique_ptr<rex::ui::ImGuiDialog>(std::make_unique<BackdropBars>(drawer));
  };
  s.create_postfx_overlay = [](rex::ui::ImGuiDrawer* drawer) {
    return std::unique_ptr<rex::ui::ImGuiDialog>(std::make_unique<PostFxOverlay>(drawer));
  };
  s.note_save_result = NoteSaveResult;
  s.create_save_notice = [](rex::ui::ImGuiDrawer* drawer) {
    return std::unique_ptr<rex::ui::ImGuiDialog>(std::make_unique<SaveNoticeBox>(drawer));
  };
  auto& steps = hooks::TickSteps();
  // Stamps the lobby screen's time, which BackdropBars later reads to decide on the match banner.
  hooks::AppendStep(steps.lobby, [](rex::PPCContext&, uint8_t* base) { LobbyScreenTick(base); });
  hooks::AppendStep(steps.frame_ticks, MenuFrameTicks);
  return true;
}();

}  // namespace
}  // namespace tb::menu
