#pragma once
// The front end's directional pad moves the pointer the game reads: on the
// stage grid a press steps it one cell, on the main menu, the multiplayer
// menu, host or join, the options menu and the controls one row, on the
// difficulty screen one of its open rows, so the keyboard's arrows and a
// pad's d-pad move the choice from where it is even after the mouse moved
// it; the mouse takes it back when it moves.
#include <cstdint>
#include <span>

#include "rex/ppc_context.h"

namespace tb::hooks {

// Once a frame, after the keys are mapped onto pad 0. On those lists (and
// the stage grid) a press of the keys' Start, which Return gives, chooses as
// A does.
void MenuPadStep(rex::PPCContext& ctx, uint8_t* base);

// Up or down in `pressed` (pad buttons) puts the cursor on the row above or
// below the one it is on, at that row's middle height (`centres`, rising)
// and at `x`; from above or below the list the first press takes the
// nearer end row. False when neither is pressed or there is no row.
bool StepMenuRow(uint8_t* base, uint16_t pressed, std::span<const float> centres, float x);
void ResetMenuKeysForTesting();

}  // namespace tb::hooks
