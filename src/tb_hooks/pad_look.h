#pragma once
// A direct stick look for pads: dead zones, a power curve and a fixed turn
// rate written straight into the player's yaw and pitch, in place of the
// game's accelerating look (tb_pad_modern_look).
#include <cstdint>

namespace tb::hooks {

struct PadLookInput {
  float look_x = 0, look_y = 0;  // full tilt is 80
  bool invert_not_set = true;    // the game's own look inverts pitch when false
};
// The turn of one frame for the current player; true when the host took the
// look over (the game's look inputs must then be zeroed).
bool PadLook(uint8_t* base, const PadLookInput& in);

void ResetPadLookForTesting();

}  // namespace tb::hooks
