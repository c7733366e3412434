/*
 * Merges keyboard, mouse buttons and wheel steps into pad 0, and turns the wheel into left-stick
 * pushes while the sniper zoom is active. SniperZoomCheck decides where the wheel goes,
 * MapKeysToPad takes the steps accordingly, and SniperZoomDrive spends the pushes. They share
 * g_state, so within a frame they belong in that order: the drive overwrites the left stick's
 * vertical axis that the mapping may have set.
 */
#include "tb_hooks/key_mapping.h"

#include <algorithm>

#include "rex/ui/keybinds.h"
#include "tb_hooks/character_select.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/input_source.h"

namespace tb::hooks {
namespace {

namespace vk = rex::ui::vk;

KeyMappingState g_state;

// Each wheel step holds its name 4 frames, then 4 frames of release, so the
// game's edge detection sees every step.
constexpr int32_t kWheelHoldFrames = 4;

// The next step is taken on the frame the release gap ends.
void advance_wheel_press(int32_t& press, std::atomic<int32_t>& steps) {
  // A step sets the counter to 4, which counts as held at 4, 3, 2 and 1. It then goes to -4 and up
  // to 0, where the next step may start at once, so a queued step takes 8 frames.
  if (press > 0) {
    if (--press == 0) press = -kWheelHoldFrames;
    return;
  }
  if (press < 0) ++press;
  if (press == 0 && steps.load() > 0) {
    steps.fetch_sub(1);
    press = kWheelHoldFrames;
  }
}

// The front-end flag is the one MapKeysToPad stored last, so a test made earlier in the frame
// still sees the previous frame's stage. A wheel name is held only above 0, not during its release
// gap.
HeldContext held_context() {
  return {g_state.in_front_end, Shared().watch_open.load(), g_state.wheel_up_press > 0, g_state.wheel_down_press > 0};
}

bool key(int k) { return input::Input().KeyDown(k); }

// The first view's player, else the first entry's.
uint32_t first_view_player(const uint8_t* base) {
  const uint32_t player = FirstViewPlayer(base);
  return player != 0 ? player : PlayerRecordWord(base, 0);
}

struct ButtonBinding {
  Binding binding;
  uint16_t bit;
};
constexpr ButtonBinding kButtons[] = {
    {Binding::kA, kPadA},           {Binding::kB, kPadB},           {Binding::kX, kPadXButton},
    {Binding::kY, kPadYButton},     {Binding::kLb, kPadLb},         {Binding::kRb, kPadRb},
    {Binding::kL3, kPadL3},         {Binding::kR3, kPadR3},         {Binding::kDpadUp, kPadUpButton},
    {Binding::kDpadDown, kPadDownButton}, {Binding::kDpadLeft, kPadLeftButton},
    {Binding::kDpadRight, kPadRightButton}, {Binding::kStart, kPadStart}, {Binding::kBack, kPadBack},
};

// The second binding wins when both are held.
int16_t axis(Binding first, int16_t first_value, Binding second, int16_t second_value) {
  // A result of 0 means neither binding is held, and the caller then leaves the stick as it was.
  int16_t v = 0;
  if (KeyBindingHeld(first)) v = first_value;
  if (KeyBindingHeld(second)) v = second_value;
  return v;
}
constexpr int16_t kFullNegative = -kFullTilt;

}  // namespace

KeyMappingState& KeyMapping() { return g_state; }

bool KeyBindingHeld(Binding b) { return BindingHeld(Settings().binding(b), held_context(), key); }

void SniperZoomCheck(uint8_t* base, bool script_aim) {
  // Player 0 stands for none; the front end forces it, so the weapon word below is not read there.
  const uint32_t player = LoadS32(base, kCurrentStage) == kFrontEndStage ? 0 : first_view_player(base);
  // The game aims on the right trigger and the left shoulder (one game
  // button); its left trigger fires.
  const bool aiming = KeyBindingHeld(Binding::kRt) || KeyBindingHeld(Binding::kLb) ||
                      Pad0(base).right_trigger > 64 || (Pad0(base).buttons & kPadLb) != 0 || script_aim;
  g_state.sniper_zoom_active = player != 0 && aiming && LoadS32(base, player + kPlayerWeapon) == kSniperRifle;
  // Leftover pushes are dropped when aiming ends, or they would go on moving the left stick.
  if (!g_state.sniper_zoom_active) g_state.sniper_zoom_drive = 0;
}

void MapKeysToPad(uint8_t* base) {
  auto& shared = Shared();
  auto& in = input::Input();
  // Nothing is mapped until every key has been let go, so a key still down from before does not
  // reach the game. Wheel steps stay queued meanwhile.
  if (shared.wait_release) {
    if (in.AnyKeyDown()) return;
    shared.wait_release = false;
  }
  if (!shared.watch_open && !CharacterSelectOnScreen()) {
    if (g_state.sniper_zoom_active) {
      const int32_t up = shared.wheel_up.exchange(0), down = shared.wheel_down.exchange(0);
      const int32_t polls = std::clamp(Settings().sniper_wheel_polls, 1, 60);
      // Opposite steps cancel and the backlog is limited to eight steps. With 5 polls per step,
      // three up and one down add 10, within -40 to 40.
      g_state.sniper_zoom_drive =
          std::clamp(g_state.sniper_zoom_drive + (up - down) * polls, -8 * polls, 8 * polls);
      // The wheel zooms now, so a press of a wheel-bound button ends here.
      g_state.wheel_up_press = g_state.wheel_down_press = 0;
    } else {
      advance_wheel_press(g_state.wheel_up_press, shared.wheel_up);
      advance_wheel_press(g_state.wheel_down_press, shared.wheel_down);
    }
  }
  // Must be set before the binding tests below, which read it through held_context.
  g_state.in_front_end = LoadS32(base, kCurrentStage) == kFrontEndStage;
  uint16_t buttons = 0;
  // BindingHeld skips these two keys in the front end, so they give B here instead.
  if (g_state.in_front_end && (key(vk::kEscape) || key(vk::kRButton))) buttons |= kPadB;
  for (const auto& b : kButtons)
    if (KeyBindingHeld(b.binding)) buttons |= b.bit;
  const bool debug_menu = Load8(base, kDebugMenuOpenByte) != 0;
  if (debug_menu) {
    // Enter selects with A and loses any Start it is bound to, unless Escape is down too.
    // Backspace comes afterwards, so the Start it gives outside the front end is kept.
    if (key(vk::kReturn)) {
      buttons |= kPadA;
      if (!key(vk::kEscape)) buttons &= ~kPadStart;
    }
    if (key(vk::kBack)) buttons |= g_state.in_front_end ? kPadB : kPadStart;
  }
  PadState& pad = Pad0(base);
  // Added to the pad's own buttons, so a controller keeps working beside the keys.
  pad.buttons = static_cast<uint16_t>(pad.buttons | buttons);
  // Taken from the keys' bits alone; Start on a controller does not set it.
  g_state.keys_start = (buttons & kPadStart) != 0;
  if (KeyBindingHeld(Binding::kLt)) pad.left_trigger = 255;
  if (KeyBindingHeld(Binding::kRt)) pad.right_trigger = 255;

  const int16_t lx = axis(Binding::kMoveLeft, kFullNegative, Binding::kMoveRight, kFullTilt);
  int16_t ly = axis(Binding::kMoveUp, kFullTilt, Binding::kMoveDown, kFullNegative);
  if (debug_menu) {
    if (key(vk::kUp)) ly = kFullTilt;
    if (key(vk::kDown)) ly = -kFullTilt;
  }
  // Only a non-zero axis replaces the stick, so idle keys leave a controller's tilt alone.
  if (lx != 0) pad.left_x = lx;
  if (ly != 0) pad.left_y = ly;
  const int16_t rx = axis(Binding::kLookLeft, kFullNegative, Binding::kLookRight, kFullTilt);
  const int16_t ry = axis(Binding::kLookUp, kFullTilt, Binding::kLookDown, kFullNegative);
  if (rx != 0) pad.right_x = rx;
  if (ry != 0) pad.right_y = ry;
}

void SniperZoomDrive(uint8_t* base) {
  int32_t& drive = g_state.sniper_zoom_drive;
  if (drive == 0) return;
  Pad0(base).left_y = drive > 0 ? kFullTilt : static_cast<int16_t>(-kFullTilt);
  // One frame is spent per call, towards zero: -2 pushes down on two frames and then stops.
  drive += drive > 0 ? -1 : 1;
}

void ResetKeyMappingForTesting() { g_state = {}; }

}  // namespace tb::hooks
