#pragma once
// The test input script's pad 1 and keys onto the program's own input (the
// game program sets them as the script's hooks at start-up).
#include <cstdint>
#include <string>

#include "tb_hooks/script_lines.h"

namespace tb::hooks {

// Pad 1's running press (null: none) on the script's virtual controller,
// attached at the first press; false before it, without a script file or
// when SDL refuses the controller (the press then goes into pad 0).
bool HoldScriptPad1(const ScriptPress* press);
// The key of that SDL name down or up in SDL's event queue, for the window
// that has the keyboard (or the mouse); false for a name SDL does not know
// or a full queue.
bool PushScriptKey(const std::string& name, bool down);
// A mouse button (SDL_BUTTON_LEFT to SDL_BUTTON_RIGHT) down or up, and the
// mouse moved by client pixels, as events of the window under it: the
// script's mouse starts where the window last saw the pointer (else in the
// middle of the client area), goes on from where the program last warped
// it, and stops at the client area's edges, while the motion keeps what the
// mouse did. False for another button or a full queue.
bool PushScriptButton(uint8_t button, bool down);
bool PushScriptMotion(int32_t dx, int32_t dy);
void ResetScriptMouseForTesting();

}  // namespace tb::hooks
