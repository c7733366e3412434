#pragma once
// Which front-end screens show the renderer's desk picture in place of the
// game's own backdrop, told to the renderer through tb_backdrop_active.
#include <cstdint>

namespace tb::menu {

// Stage 90 and a backdrop screen (7..11, 13..23, or above 25).
bool FrontEndScreenCheck(const uint8_t* base);
// The same on the runtime's guest memory; false before there is one.
bool FrontEndScreenCheck();
// Writes tb_backdrop_active when the value changed.
void SetBackdropActive(bool active);

void ResetBackdropSwitchForTesting();

}  // namespace tb::menu
