#pragma once
// Whether a game pad is connected, checked once a second: without one the
// renderer blanks the pad button icons. "fakepad.txt" beside the program
// keeps them on a machine without a pad.
#include <functional>
#include <optional>

namespace tb::menu {

// Once a frame from the frame tick; checks on the first call and every 60th.
void ControllerTick();

// Connected pads now (0 or 1: the check stops at the first); none when
// pads cannot be asked for at all.
std::optional<int> ConnectedPadCount();

// Tests: the pad count and the program's folder, and the state back to the
// start of a run.
void SetPadCountSourceForTesting(std::function<std::optional<int>()> source);
void ResetControllerPresenceForTesting();

}  // namespace tb::menu
