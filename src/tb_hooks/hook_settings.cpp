/*
 * Turns the named settings into one typed struct and decides when it has to be rebuilt. Change
 * callbacks, registered on the first call to Settings(), only add one to an atomic counter.
 * Settings() compares that counter with the value it last saw and reads everything again when they
 * differ. However many changes come between two calls, they cost one full read.
 */
#include "tb_hooks/hook_settings.h"

#include <atomic>
#include <mutex>

#include "rex/cvar.h"

namespace tb::hooks {
namespace {

// Has to name each setting that ReadHookSettings reads, the bindings apart. One that is read there
// but missing here would keep its old value in the snapshot until some other watched setting
// changed.
constexpr const char* kWatched[] = {
    "tb_mouselook_enable", "tb_keyboard_enable", "tb_invert_x",          "tb_invert_y",
    "tb_aim_zoom_scaling", "tb_gun_sway",        "tb_autoaim",
    "tb_pad_modern_look",  "tb_debug_pad_look",  "tb_debug_dump_image",  "tb_mouse_sens",
    "tb_aim_sens",         "tb_menu_sensitivity", "tb_pad_look_sens",    "tb_pad_look_sens_y",
    "tb_pad_aim_sens",     "tb_pad_deadzone",    "tb_pad_outer_deadzone", "tb_pad_look_curve",
    "tb_sniper_wheel_polls", "tb_debug_pads",    "tb_body_seconds",      "tb_body_free_slots",
    "tb_debug_input_file", "tb_debug_state_frames", "tb_debug_step_file", "tb_debug_step_pictures",
    "tb_debug_fixed_step", "tb_debug_frame_floor_ms",
    "present_aspect_x", "present_aspect_y"};

// Starts above the 0 that Settings() begins with as seen, so the first call reads the settings
// without waiting for a change.
std::atomic<uint64_t> g_changes{1};

std::string text(const char* name) { return rex::cvar::GetFlagByName(name).value_or(""); }
// The fallback serves only a name that is not found. The two number readers below also fall back
// when the text does not parse.
bool flag(const char* name, bool fallback) {
  auto t = rex::cvar::GetFlagByName(name);
  return t ? rex::cvar::ParseBoolText(*t) : fallback;
}
float number(const char* name, float fallback) {
  auto t = rex::cvar::GetFlagByName(name);
  if (!t) return fallback;
  auto v = rex::cvar::ParseDoubleText(*t);
  return v ? static_cast<float>(*v) : fallback;
}
int32_t integer(const char* name, int32_t fallback) {
  auto t = rex::cvar::GetFlagByName(name);
  if (!t) return fallback;
  auto v = rex::cvar::ParseInt32Prefix(*t);
  return v ? *v : fallback;
}

void watch_settings() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto bump = [](std::string_view) { g_changes.fetch_add(1, std::memory_order_release); };
    for (const char* name : kWatched) rex::cvar::RegisterChangeCallback(name, bump);
    for (size_t b = 0; b < kBindingCount; ++b)
      rex::cvar::RegisterChangeCallback(BindingSettingName(static_cast<Binding>(b)), bump);
  });
}

}  // namespace

// The struct starts with the header's defaults, so passing a member as its own fallback keeps that
// default for a missing setting.
HookSettings ReadHookSettings() {
  HookSettings s;
  s.mouselook_enable = flag("tb_mouselook_enable", s.mouselook_enable);
  s.keyboard_enable = flag("tb_keyboard_enable", s.keyboard_enable);
  s.invert_x = flag("tb_invert_x", false);
  s.invert_y = flag("tb_invert_y", false);
  s.aim_zoom_scaling = flag("tb_aim_zoom_scaling", s.aim_zoom_scaling);
  s.gun_sway = flag("tb_gun_sway", s.gun_sway);
  s.autoaim = flag("tb_autoaim", false);
  s.pad_modern_look = flag("tb_pad_modern_look", false);
  s.debug_pad_look = flag("tb_debug_pad_look", false);
  s.debug_dump_image = flag("tb_debug_dump_image", false);
  s.mouse_sens = number("tb_mouse_sens", s.mouse_sens);
  s.aim_sens = number("tb_aim_sens", s.aim_sens);
  s.menu_sensitivity = number("tb_menu_sensitivity", s.menu_sensitivity);
  s.pad_look_sens = number("tb_pad_look_sens", s.pad_look_sens);
  s.pad_look_sens_y = number("tb_pad_look_sens_y", s.pad_look_sens_y);
  s.pad_aim_sens = number("tb_pad_aim_sens", s.pad_aim_sens);
  s.pad_deadzone = number("tb_pad_deadzone", s.pad_deadzone);
  s.pad_outer_deadzone = number("tb_pad_outer_deadzone", s.pad_outer_deadzone);
  s.pad_look_curve = number("tb_pad_look_curve", s.pad_look_curve);
  s.sniper_wheel_polls = integer("tb_sniper_wheel_polls", s.sniper_wheel_polls);
  s.debug_pads = integer("tb_debug_pads", s.debug_pads);
  s.body_seconds = integer("tb_body_seconds", s.body_seconds);
  s.body_free_slots = integer("tb_body_free_slots", s.body_free_slots);
  s.debug_input_file = text("tb_debug_input_file");
  s.debug_state_frames = integer("tb_debug_state_frames", 0);
  s.debug_step_file = text("tb_debug_step_file");
  s.debug_step_pictures = text("tb_debug_step_pictures");
  s.debug_fixed_step = flag("tb_debug_fixed_step", false);
  s.debug_frame_floor_ms = integer("tb_debug_frame_floor_ms", 0);
  // The two count only as a pair: 21 with 0 leaves the ratio at 16 and 9.
  const float ax = number("present_aspect_x", 0), ay = number("present_aspect_y", 0);
  if (ax > 0 && ay > 0) {
    s.aspect_x = ax;
    s.aspect_y = ay;
  }
  for (size_t b = 0; b < kBindingCount; ++b)
    s.bindings[b] = ParseKeyBinding(text(BindingSettingName(static_cast<Binding>(b))));
  return s;
}

// The snapshot and its counter are plain statics without a lock, so calls must stay on one thread.
// A later call can overwrite what the returned reference shows, so keep no pointers into its
// strings or bindings across calls.
const HookSettings& Settings() {
  static HookSettings snapshot;
  static uint64_t seen = 0;
  watch_settings();
  const uint64_t now = g_changes.load(std::memory_order_acquire);
  if (now != seen) {
    seen = now;  // a change during the read marks it stale again
    snapshot = ReadHookSettings();
  }
  return snapshot;
}

void InvalidateHookSettings() { g_changes.fetch_add(1, std::memory_order_release); }

}  // namespace tb::hooks
