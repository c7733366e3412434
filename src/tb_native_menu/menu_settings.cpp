/*
 * Keeps the menu module's settings in plain variables and registers them with the settings system
 * under their text names. The accessors return references to the same variables that the entries
 * are built on. Registration runs from a constant's initialiser at static start-up, and a
 * function-local static keeps it to a single run however often it is called.
 */
#include "tb_native_menu/menu_settings.h"

#include "rex/rex_app.h"
#include "tb_app/settings_definition.h"

namespace tb::menu {
namespace {

// Initialised with constants, so these hold their defaults before any code runs at static
// start-up, including the registration below.
bool g_center_dot = false;
bool g_performance_diagnostics = false;
bool g_backdrop_active = false;
bool g_backdrop_ready = false;
bool g_boot_cover = true;  // the first frames stay black until the ratio is set
bool g_hide_button_icons = false;

}  // namespace

bool& CenterDotFlag() { return g_center_dot; }
// Built on the first call, so it is ready even if static start-up code in another source file asks
// first. It is text because "auto" is one of the accepted values.
std::string& RenderScaleText() {
  static std::string text = "1";
  return text;
}
bool& PerformanceDiagnosticsFlag() { return g_performance_diagnostics; }
bool& BackdropActiveFlag() { return g_backdrop_active; }
bool& BackdropReadyFlag() { return g_backdrop_ready; }
bool& BootCoverFlag() { return g_boot_cover; }
bool& ButtonIconsHiddenFlag() { return g_hide_button_icons; }

void RegisterMenuPageSettings() {
  using settings::BoolEntry;
  using settings::Internal;
  using settings::StringEntry;
  static settings::SettingGroup group = [] {
    rex::RegisterHostSettings();  // the stand-in's settings the pages read
    settings::SettingGroup g;
    g.Add(BoolEntry("tb_center_dot", "Controls", "Show a white dot at the centre of the screen when not aiming",
                    g_center_dot));
    g.Add(StringEntry("tb_render_scale", "Video",
                      "Render scale of the 3D scene: 1 (1280x720, the default), 1.5 (1920x1080), 2 (2560x1440) or 3 "
                      "(3840x2160), auto as 1; applied at the next start",
                      RenderScaleText))
        .allowed({"auto", "1", "1.5", "2", "3"});
    g.Add(BoolEntry("performance_diagnostics", "Diagnostics",
                    "Detailed performance logging for bug reports (restart to apply)", g_performance_diagnostics));
    g.Add(Internal(BoolEntry("tb_backdrop_active", "Transient",
                             "The front end is up: the renderer shows the menu backdrop picture", g_backdrop_active)));
    // BackdropBars looks this flag up by name and wants the text "true" before it draws bars, so
    // the name must match there.
    g.Add(Internal(BoolEntry("tb_backdrop_ready", "Transient",
                             "Set by the renderer once menu-backdrop.png is loaded", g_backdrop_ready)));
    g.Add(Internal(BoolEntry("tb_boot_cover", "Transient",
                             "Paint the output black until the screen ratio is set (first frames of the run)",
                             g_boot_cover)));
    g.Add(Internal(BoolEntry("tb_hide_button_icons", "Transient",
                             "No controller is connected: the renderer blanks the A / B button icons",
                             g_hide_button_icons)));
    return g;
  }();
  (void)group;
}

namespace {
const bool g_registered = (RegisterMenuPageSettings(), true);
}  // namespace

}  // namespace tb::menu
