#pragma once
// The stage grid's directional pad: a press steps the front-end cursor one
// cell, so the keyboard's arrows and a pad's d-pad move the pick from where
// it is even after the mouse moved it; the mouse takes it back when it moves.
#include <cstdint>

namespace tb::hooks {

// Once a frame, after the keys are mapped onto pad 0.
void StageGridPadStep(uint8_t* base);
void ResetStageGridKeysForTesting();

}  // namespace tb::hooks
