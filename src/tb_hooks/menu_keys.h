#pragma once
// The front end's directional pad moves the pointer the game reads: on the
// stage grid a press steps it one cell, on the main menu one row, on the
// difficulty screen one of its open rows, so the keyboard's arrows and a
// pad's d-pad move the choice from where it is even after the mouse moved
// it; the mouse takes it back when it moves.
#include <cstdint>

#include "rex/ppc_context.h"

namespace tb::hooks {

// Once a frame, after the keys are mapped onto pad 0.
void MenuPadStep(rex::PPCContext& ctx, uint8_t* base);
void ResetMenuKeysForTesting();

}  // namespace tb::hooks
