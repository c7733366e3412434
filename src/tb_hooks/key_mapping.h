#pragma once
// Keyboard, mouse buttons and wheel to pad 0, once a frame before the game
// reads its pads; and the mouse wheel as the sniper rifle's zoom.
#include <cstdint>

#include "tb_hooks/key_bindings.h"

namespace tb::hooks {

struct KeyMappingState {
  int32_t wheel_up_press = 0;  // above 0 held frames left, below 0 release frames left
  int32_t wheel_down_press = 0;
  bool in_front_end = false;
  bool sniper_zoom_active = false;
  int32_t sniper_zoom_drive = 0;  // frames of full left-stick push, signed by direction
  bool keys_start = false;        // the keys gave Start this frame (the menus' keys take it)
};
KeyMappingState& KeyMapping();

// Any key of the binding held now (game thread).
bool KeyBindingHeld(Binding b);

// Whether the wheel drives the sniper zoom this frame: the first view's
// player holds the rifle (weapon 17) and aims, on the right trigger or the
// left shoulder (`script_aim`: the input script's aim pulse runs).
void SniperZoomCheck(uint8_t* base, bool script_aim);
// The mapping itself, when the keyboard is on, no PC menu is open and the
// window is in front.
void MapKeysToPad(uint8_t* base);
// The pending zoom push; runs whether or not the mapping did.
void SniperZoomDrive(uint8_t* base);

void ResetKeyMappingForTesting();

}  // namespace tb::hooks
