#pragma once
// The menu module's share of the frame tick.
#include <cstdint>

namespace rex {
struct PPCContext;
}

namespace tb::menu {

// Controller presence, the backdrop switch and the screen ratio, in that
// order, once a frame on the game's thread.
void MenuFrameTicks(rex::PPCContext& ctx, uint8_t* base);

// Tests: every frame tick of the module back to the start of a run.
void ResetMenuTicksForTesting();

}  // namespace tb::menu
