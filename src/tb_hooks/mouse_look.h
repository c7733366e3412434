#pragma once
// Mouse look: once a frame the counts the window gathered turn the player's
// yaw and pitch, and in free aim move the crosshair with the gun's sway. The
// front end's pointer follows the mouse with mouse look on or off.
#include <cstdint>

namespace tb::hooks {

// The front end's pointer, then the stage's look (mouse look on).
void MouseLookTick(uint8_t* base);
// The front end's pointer alone (mouse look off).
void MenuPointerTick(uint8_t* base);

void ResetMouseLookForTesting();

}  // namespace tb::hooks
