#pragma once
// The PC menus' settings (the second group registered, after the hooks'):
// the post-processing filter, the backdrop's window aspect and the frame-rate
// display.
namespace tb::settings {

void RegisterMenuSettings();

bool& postfx_enabled();
double& postfx_brightness();
double& postfx_tint_r();
double& postfx_tint_g();
double& postfx_tint_b();
double& postfx_tint();
double& postfx_vignette();
double& postfx_scanlines();
double& postfx_contrast();
double& postfx_saturation();
double& postfx_vibrance();
double& postfx_temperature();
double& postfx_gamma();
double& tb_backdrop_window_aspect();
bool& tb_show_fps();

}  // namespace tb::settings
