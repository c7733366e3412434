#pragma once
// The hooks' settings (the first group registered): display, diagnostics,
// mouse look, view, controller look, game options, fixes, test input and the
// keyboard bindings. Each accessor returns the setting's storage; code of
// other files reads and changes settings by name through rex::cvar.
#include <cstdint>
#include <string>

namespace tb::settings {

// Registers the group once (during static initialisation); later calls do
// nothing.
void RegisterHookSettings();

// Display, diagnostics, mouse look and view.
bool& tb_match_display_refresh();
bool& npc_path_log();
bool& tb_debug_menu();
std::string& tb_debug_menu_key();
bool& tb_invert_x();
bool& tb_invert_y();
double& tb_menu_sensitivity();
bool& tb_gun_sway();
double& tb_mouse_sens();
int32_t& tb_window_width();
int32_t& tb_window_height();
double& tb_aim_sens();
bool& tb_aim_zoom_scaling();
bool& tb_mouselook_enable();
bool& tb_view_bob();

// Controller look, game options, fixes and test settings.
bool& tb_pad_modern_look();
double& tb_pad_look_sens();
double& tb_pad_look_sens_y();
double& tb_pad_aim_sens();
double& tb_pad_deadzone();
double& tb_pad_outer_deadzone();
double& tb_pad_look_curve();
bool& tb_debug_pad_look();
bool& tb_unlock_all();
bool& tb_autoaim();
bool& tb_fix_jungle_plants();
std::string& tb_jungle_plant_texture();
bool& tb_egypt_stone_textures();
std::string& tb_screen_ratio();
std::string& tb_debug_input_file();
int32_t& tb_debug_pads();
int32_t& tb_debug_state_frames();
std::string& tb_debug_step_file();
std::string& tb_debug_step_pictures();
bool& tb_debug_fixed_step();
int32_t& tb_debug_frame_floor_ms();
bool& tb_debug_no_picture();
int32_t& tb_sniper_wheel_polls();
int32_t& tb_body_seconds();
int32_t& tb_body_free_slots();
bool& tb_keyboard_enable();
bool& tb_debug_dump_image();

// Keyboard bindings: lists of key names separated by ",".
std::string& tb_key_mv_up();
std::string& tb_key_mv_down();
std::string& tb_key_mv_left();
std::string& tb_key_mv_right();
std::string& tb_key_a();
std::string& tb_key_b();
std::string& tb_key_x();
std::string& tb_key_y();
std::string& tb_key_lt();
std::string& tb_key_rt();
std::string& tb_key_lb();
std::string& tb_key_rb();
std::string& tb_key_l3();
std::string& tb_key_r3();
std::string& tb_key_dup();
std::string& tb_key_ddown();
std::string& tb_key_dleft();
std::string& tb_key_dright();
std::string& tb_key_start();
std::string& tb_key_back();
std::string& tb_key_look_up();
std::string& tb_key_look_down();
std::string& tb_key_look_left();
std::string& tb_key_look_right();
int32_t& tb_keymap_version();

}  // namespace tb::settings
