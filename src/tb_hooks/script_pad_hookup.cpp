// Pad 1 of the test input script as a connected controller: while a script
// file is set, its presses are held on a virtual controller that the pad
// interface reads like a plugged one, so the game polls them itself.
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_script.h"
#include "tb_input/virtual_pad.h"

namespace tb::hooks {
namespace {

pads::PadState state_of(const ScriptPress& p) {
  return {p.buttons, p.left_trigger, p.right_trigger, p.left_x, p.left_y, p.right_x, p.right_y};
}

// Attached at the first frame of a scripted run and kept for the process:
// the pad interface may read it until the end.
input::VirtualPad* script_pad() {
  static input::VirtualPad* pad = [] {
    auto* made = new input::VirtualPad;
    if (made->Attach()) return made;
    delete made;
    return static_cast<input::VirtualPad*>(nullptr);
  }();
  return pad;
}

const bool g_filled = [] {
  ScriptHooks().hold_pad1 = [](const ScriptPress* press) {
    if (Settings().debug_input_file.empty()) return false;
    input::VirtualPad* pad = script_pad();
    if (!pad) return false;
    pad->Hold(press ? state_of(*press) : pads::PadState{});
    return true;
  };
  return true;
}();

}  // namespace
}  // namespace tb::hooks
