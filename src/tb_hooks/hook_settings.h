#pragma once
// The settings the input hooks read every frame, as one snapshot. The
// snapshot is read again by name only after one of its settings changed
// (each has a change callback), so a frame costs no text parsing, and a
// binding that the key capture rewrites still counts from the next frame.
#include <array>
#include <string>

#include "tb_hooks/key_bindings.h"

namespace tb::hooks {

struct HookSettings {
  bool mouselook_enable = true;
  bool keyboard_enable = true;
  bool invert_x = false, invert_y = false;
  bool aim_zoom_scaling = true;
  bool gun_sway = true;
  bool autoaim = false;
  bool pad_modern_look = false;
  bool debug_pad_look = false;
  bool debug_dump_image = false;
  bool debug_fixed_step = false;  // fixed_step.cpp
  float mouse_sens = 1, aim_sens = 0.8f, menu_sensitivity = 1;
  float pad_look_sens = 1, pad_look_sens_y = 0.7f, pad_aim_sens = 0.5f;
  float pad_deadzone = 0.12f, pad_outer_deadzone = 0.05f, pad_look_curve = 1;
  int32_t sniper_wheel_polls = 6;
  int32_t debug_pads = 1;
  int32_t debug_state_frames = 0;  // a state line every N frames; 0 none
  int32_t debug_frame_floor_ms = 0;  // frame_floor.cpp
  int32_t body_seconds = 10;
  int32_t body_free_slots = 5;
  std::string debug_input_file;
  std::string debug_step_file, debug_step_pictures;  // step_pictures.h
  float aspect_x = 16, aspect_y = 9;  // the presentation's, 16:9 when not positive
  std::array<KeyBinding, kBindingCount> bindings;

  const KeyBinding& binding(Binding b) const { return bindings[static_cast<size_t>(b)]; }
};

// The snapshot, read again when a setting changed since the last call.
// Game thread.
const HookSettings& Settings();
// Every watched setting read by name into a new snapshot (what Settings()
// does after a change; the benchmark's uncached form).
HookSettings ReadHookSettings();
// Marks the snapshot stale (tests that change storage directly).
void InvalidateHookSettings();

}  // namespace tb::hooks
