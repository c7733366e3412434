#pragma once
// Mouse look: once a frame the counts the window gathered turn the player's
// yaw and pitch, and in free aim move the crosshair with the gun's sway.
#include <cstdint>

namespace tb::hooks {

// The player mouse look acts on: the first view's, else the current one,
// else the first entry's; 0 for none.
uint32_t MouseLookPlayer(const uint8_t* base);
void MouseLookTick(uint8_t* base);

void ResetMouseLookForTesting();

}  // namespace tb::hooks
