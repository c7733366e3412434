#pragma once
// The shapes of the pad's values as the pad step hands them to the player's
// update (player_control/), and as the update hands them on: both sides
// declare their routines with them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The pad's values of a frame as the player's update hands them on to the
// control step and the pad control: the held buttons (game layout) and the
// previous frame's are the third and fourth integers (the first two are 0),
// the look stick (right) and the move stick (left) the four floats.
using PadStepCall = void(uint32_t, uint32_t, uint32_t held, uint32_t previous, float look_x, float look_y,
                         float move_x, float move_y);
// The input step's hand-over: the same without the previous buttons, which
// the update keeps in the player record, and the sticks as the pad's axes
// give them (the update takes them as floats).
using PadInputCall = void(uint32_t, uint32_t, uint32_t held, double look_x, double look_y, double move_x,
                          double move_y);
}  // namespace tb
