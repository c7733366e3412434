// The test input script through the program's own input: while a script
// file is set, pad 1's presses are held on a virtual controller that the pad
// interface reads like a plugged one, so the game polls them itself, and
// its keys and mouse go into SDL's event queue as the desktop's do. A script
// without pad presses plugs no controller: the keyboard and the mouse are
// all the game has.
#include <SDL.h>

#include <algorithm>

#include "rex/guest_exit.h"
#include "rex/logging.h"
#include "tb_hooks/script_input_hookup.h"
#include "tb_hooks/dam_worker.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_script.h"
#include "tb_input/input_source.h"
#include "tb_input/virtual_pad.h"

namespace tb::hooks {
namespace {

pads::PadState state_of(const ScriptPress& p) {
  return {p.buttons, p.left_trigger, p.right_trigger, p.left_x, p.left_y, p.right_x, p.right_y};
}

// Attached at the first press of pad 1 and kept for the process: the pad
// interface may read it until the end.
input::VirtualPad* script_pad() {
  static input::VirtualPad* pad = [] {
    auto* made = new input::VirtualPad;
    if (made->Attach()) return made;
    delete made;
    return static_cast<input::VirtualPad*>(nullptr);
  }();
  return pad;
}

// The window the desktop's events would name: the one with the keyboard or
// the mouse, else none, which the app's one window takes.
uint32_t event_window() {
  SDL_Window* w = SDL_GetKeyboardFocus();
  if (!w) w = SDL_GetMouseFocus();
  return w ? SDL_GetWindowID(w) : 0;
}

// Where the script's mouse stands in the client area: the pointer the
// window last reported, else the middle of the client area; where the
// program last put the pointer once it moves it, as the desktop's pointer
// goes on from a warp.
struct ScriptMouse {
  bool placed = false;
  int32_t x = 0, y = 0;
  uint32_t buttons = 0;  // SDL's button mask
  uint64_t warps = 0;
};
ScriptMouse g_mouse;

void place_mouse() {
  auto& in = input::Input();
  const bool warped = g_mouse.placed && in.Warps() != g_mouse.warps;
  if (g_mouse.placed && !warped) return;
  g_mouse.placed = true;
  g_mouse.warps = in.Warps();
  if (const auto p = in.Pointer()) {
    g_mouse.x = p->x;
    g_mouse.y = p->y;
  } else if (const auto size = in.ClientSize()) {
    g_mouse.x = size->width / 2;
    g_mouse.y = size->height / 2;
  }
}

bool push(SDL_Event& e, const char* what) {
  if (SDL_PushEvent(&e) < 0) {
    rex::GetLogger("input")->warn("TBSCRIPT {} not queued: {}", what, SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace

bool HoldScriptPad1(const ScriptPress* press) {
  static bool attached = false;
  if (Settings().debug_input_file.empty()) {
    // The script was turned off: its controller lets go of what it held.
    if (attached) script_pad()->Hold({});
    return false;
  }
  if (!attached && !press) return false;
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
  e.key.windowID = event_window();
  return push(e, "key");
}

bool PushScriptButton(uint8_t button, bool down) {
  if (button < SDL_BUTTON_LEFT || button > SDL_BUTTON_RIGHT) return false;
  place_mouse();
  const uint32_t mask = SDL_BUTTON(button);
  g_mouse.buttons = down ? g_mouse.buttons | mask : g_mouse.buttons & ~mask;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = event_window();
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = g_mouse.x;
  e.button.y = g_mouse.y;
  return push(e, "mouse button");
}

bool PushScriptMotion(int32_t dx, int32_t dy) {
  place_mouse();
  // The desktop pointer stops at the client area's edges; the motion is
  // what the mouse did.
  int32_t x = g_mouse.x + dx, y = g_mouse.y + dy;
  if (const auto size = input::Input().ClientSize()) {
    x = std::clamp(x, 0, size->width - 1);
    y = std::clamp(y, 0, size->height - 1);
  }
  g_mouse.x = x;
  g_mouse.y = y;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = event_window();
  e.motion.state = g_mouse.buttons;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return push(e, "mouse motion");
}

void ResetScriptMouseForTesting() { g_mouse = {}; }

namespace {

const bool g_filled = [] {
  ScriptHooks().hold_pad1 = HoldScriptPad1;
  ScriptHooks().key = PushScriptKey;
  ScriptHooks().button = PushScriptButton;
  ScriptHooks().motion = PushScriptMotion;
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
