#pragma once
// Mouse look: once a frame the counts the window gathered turn the player's
// yaw and pitch, and in free aim move the crosshair with the gun's sway.
#include <cstdint>

namespace tb::hooks {

void MouseLookTick(uint8_t* base);

void ResetMouseLookForTesting();

}  // namespace tb::hooks
