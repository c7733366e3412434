// The hooks' share of the app's services: the key map migration and the
// bindings' check, mouse look and the PC menu's open state, the game
// window as the input source, and the profiles' saves before the end.
#include "tb_app/app_services.h"
#include "tb_app/pause_menu_callbacks.h"
#include "consolelib/pads.h"
#include "tb_hooks/extra_pads.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/key_bindings.h"
#include "tb_hooks/keymap_autoaim.h"
#include "tb_hooks/profile_saves.h"
#include "tb_input/sdl_input.h"

namespace tb::hooks {
namespace {

// Kept once made: the game's thread and the capture timer may still read
// the source while the window closes.
input::SdlInput* g_window_input = nullptr;  // UI thread

void detach() {
  input::SetInputSource(nullptr);
  if (g_window_input) g_window_input->Detach();
}

void attach(rex::ui::Window& window) {
  detach();
  g_window_input = new input::SdlInput(window, input::InputEvents{TakeMouseMotion, TakeMouseWheel});
  input::SetInputSource(g_window_input);
}

const bool g_filled = [] {
  auto& s = Services();
  s.migrate_keymap = MigrateKeymap;
  s.warn_key_clashes = [] { WarnKeyBindingClashes(); };
  s.init_mouse_look = InitMouseLook;
  s.set_menu_open = SetMenuOpen;
  s.attach_input = attach;
  s.detach_input = detach;
  s.save_profiles_before_exit = SaveProfilesBeforeExit;
  s.save_profiles_now = [](rex::PPCContext& ctx, uint8_t* base) { SaveChangedProfilesNow(ctx, base); };
  SetSaveSettingsCallback(SaveSettingsFile);
  // Real pads are read by the console pad stand-in under the script's users.
  SetPadStatePassThrough(+[](rex::PPCContext& c, uint8_t* b) { slots::XInputGetState.CallOriginal(c, b); });
  return true;
}();

}  // namespace
}  // namespace tb::hooks

// Users 1 to 3 can be the input script's pads (tb_debug_pads above 1).
TB_REPLACE_GUEST(XInputGetState, tb::hooks::ScriptedXamInputGetState)
