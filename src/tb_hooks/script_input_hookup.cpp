// The test input script through the program's own input: while a script
// file is set, pad 1's presses are held on a virtual controller that the pad
// interface reads like a plugged one, so the game polls them itself, and
// its keys go into SDL's event queue as the desktop's keys do.
#include <SDL.h>

#include "rex/guest_exit.h"
#include "rex/logging.h"
#include "tb_hooks/script_input_hookup.h"
#include "tb_hooks/dam_worker.h"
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

}  // namespace

bool HoldScriptPad1(const ScriptPress* press) {
  static bool attached = false;
  if (Settings().debug_input_file.empty()) {
    // The script was turned off: its controller lets go of what it held.
    if (attached) script_pad()->Hold({});
    return false;
  }
  input::VirtualPad* pad = script_pad();
  attached = pad != nullptr;
  if (!pad) return false;
  pad->Hold(press ? state_of(*press) : pads::PadState{});
  return true;
}

bool PushScriptKey(const std::string& name, bool down) {
  const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  if (key == SDLK_UNKNOWN) {
    if (down) rex::GetLogger("input")->warn("TBSCRIPT key {} is no key SDL knows", name);
    return false;
  }
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  // The name's own scancode; the keymap's answer needs the video subsystem.
  const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
  e.key.keysym.scancode = code != SDL_SCANCODE_UNKNOWN ? code : SDL_GetScancodeFromKey(key);
  // No window id: the app's one window takes it, focus or not.
  if (SDL_PushEvent(&e) < 0) {
    rex::GetLogger("input")->warn("TBSCRIPT key {} not queued: {}", name, SDL_GetError());
    return false;
  }
  return true;
}

namespace {

const bool g_filled = [] {
  ScriptHooks().hold_pad1 = HoldScriptPad1;
  ScriptHooks().key = PushScriptKey;
  // The game's thread unwinds out of the game and ends; the program then
  // shuts down as after any end of the game's thread, with exit code 0.
  ScriptHooks().quit = [] {
    StopDamWorker();  // it reads guest memory, which the teardown frees
    throw rex::GuestThreadExit{};
  };
  return true;
}();

}  // namespace
}  // namespace tb::hooks
