#pragma once
// The test input script's pad 1 and keys onto the program's own input (the
// game program sets them as the script's hooks at start-up).
#include <string>

#include "tb_hooks/script_lines.h"

namespace tb::hooks {

// Pad 1's running press (null: none) on the script's virtual controller,
// attached at the first call; false without a script file or when SDL
// refuses the controller (the press then goes into pad 0).
bool HoldScriptPad1(const ScriptPress* press);
// The key of that SDL name down or up in SDL's event queue; false for a name
// SDL does not know or a full queue.
bool PushScriptKey(const std::string& name, bool down);

}  // namespace tb::hooks
