// The PC menus' settings: the second group, registered right after the
// hooks' group (which RegisterMenuSettings makes sure of, whatever order the
// files are initialised in).
#include "tb_app/settings_menu.h"

#include "tb_app/settings_definition.h"
#include "tb_app/settings_hooks.h"

namespace tb::settings {
namespace {

// Keeps the values of the post-processing filter, the menu backdrop's aspect and the frame-rate
// display, and binds them to entries that rex::cvar finds by name. The variables have constant
// initialisers, so they are ready whenever RegisterMenuSettings runs, even from another file's
// initialisation. That function first has the hooks' group registered and then adds its own
// entries, whose defaults are read from these variables. The filter's defaults are neutral by
// their descriptions, so switching it on alone should leave the picture as it was.
bool g_postfx_enabled = false;
double g_postfx_brightness = 0.0;
double g_postfx_tint_r = 1.0;
double g_postfx_tint_g = 1.0;
double g_postfx_tint_b = 1.0;
// With a strength of 0 the tint colour above has no effect; raising the strength while the colour
// is still 1, 1, 1 tints with white.
double g_postfx_tint = 0.0;
double g_postfx_vignette = 0.0;
double g_postfx_scanlines = 0.0;
double g_postfx_contrast = 1.0;
double g_postfx_saturation = 1.0;
double g_postfx_vibrance = 0.0;
double g_postfx_temperature = 0.0;
double g_postfx_gamma = 1.0;
double g_tb_backdrop_window_aspect = 0.0;
bool g_tb_show_fps = false;

}  // namespace

bool& postfx_enabled() { return g_postfx_enabled; }
double& postfx_brightness() { return g_postfx_brightness; }
double& postfx_tint_r() { return g_postfx_tint_r; }
double& postfx_tint_g() { return g_postfx_tint_g; }
double& postfx_tint_b() { return g_postfx_tint_b; }
double& postfx_tint() { return g_postfx_tint; }
double& postfx_vignette() { return g_postfx_vignette; }
double& postfx_scanlines() { return g_postfx_scanlines; }
double& postfx_contrast() { return g_postfx_contrast; }
double& postfx_saturation() { return g_postfx_saturation; }
double& postfx_vibrance() { return g_postfx_vibrance; }
double& postfx_temperature() { return g_postfx_temperature; }
double& postfx_gamma() { return g_postfx_gamma; }
double& tb_backdrop_window_aspect() { return g_tb_backdrop_window_aspect; }
bool& tb_show_fps() { return g_tb_show_fps; }

void RegisterMenuSettings() {
  static SettingGroup group = [] {
    SettingGroup g;
    // Has to come before the first Add. The order in which source files are initialised is not
    // fixed, so this file may be first; the call then builds the hooks' group here, and that
    // file's own call later finds it done. As the hooks' static is finished before this one, it is
    // also destroyed after it at exit.
    RegisterHookSettings();
    g.Add(BoolEntry("postfx_enabled", "PostFX", "Enable the post-processing filter",
                    g_postfx_enabled));
    g.Add(DoubleEntry("postfx_brightness", "PostFX", "Brightness offset (-1 dark .. +1 bright)",
                      g_postfx_brightness))
        .range(-1, 1);
    g.Add(DoubleEntry("postfx_tint_r", "PostFX", "Tint colour red (0..1)", g_postfx_tint_r))
        .range(0, 1);
    g.Add(DoubleEntry("postfx_tint_g", "PostFX", "Tint colour green (0..1)", g_postfx_tint_g))
        .range(0, 1);
    g.Add(DoubleEntry("postfx_tint_b", "PostFX", "Tint colour blue (0..1)", g_postfx_tint_b))
        .range(0, 1);
    g.Add(DoubleEntry("postfx_tint", "PostFX", "Tint strength (0..1)", g_postfx_tint)).range(0, 1);
    g.Add(DoubleEntry("postfx_vignette", "PostFX", "Vignette strength (0..1)", g_postfx_vignette))
        .range(0, 1);
    g.Add(DoubleEntry("postfx_scanlines", "PostFX", "Scanline strength (0..1)", g_postfx_scanlines))
        .range(0, 1);
    g.Add(DoubleEntry("postfx_contrast", "PostFX", "Contrast (1=none)", g_postfx_contrast))
        .range(0, 2);
    g.Add(DoubleEntry("postfx_saturation", "PostFX", "Saturation (1=none)", g_postfx_saturation))
        .range(0, 2);
    g.Add(DoubleEntry("postfx_vibrance", "PostFX", "Vibrance (-1..1)", g_postfx_vibrance))
        .range(-1, 1);
    g.Add(DoubleEntry("postfx_temperature", "PostFX", "Temperature, warm/cool (-1..1)",
                      g_postfx_temperature))
        .range(-1, 1);
    // The lower limit stays above zero, unlike those of contrast and saturation, where 0 is a
    // permitted value.
    g.Add(DoubleEntry("postfx_gamma", "PostFX", "Gamma (1=none)", g_postfx_gamma)).range(0.3, 3);
    // Internal takes an entry and returns one, so it is applied before Add, which gives back a
    // registrar. The value is width divided by height: a 1280 by 720 window gives about 1.78.
    g.Add(Internal(DoubleEntry("tb_backdrop_window_aspect", "Transient",
                               "Window width:height, for placing the menu desk picture",
                               g_tb_backdrop_window_aspect)));
    g.Add(BoolEntry("tb_show_fps", "Video", "Show the game's frame rate in the top-left corner",
                    g_tb_show_fps));
    return g;
  }();
  (void)group;
}

namespace {
// Registers during static initialisation, before the program's entry.
const bool g_registered = (RegisterMenuSettings(), true);
}  // namespace

}  // namespace tb::settings
