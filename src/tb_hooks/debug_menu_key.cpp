// The debug menu's key of the PC: the game's own pad test is replaced by a
// key that toggles the menu once per press, for pad 0 only.
#include "game_hooks/game_hooks.h"
#include "rex/ui/keybinds.h"
#include "tb_app/settings_hooks.h"
#include "tb_input/input_source.h"

namespace tb::hooks {
namespace {
bool g_key_was_down = false;  // at the last pad-0 call
}  // namespace
void ResetDebugMenuKeyForTesting() { g_key_was_down = false; }
}  // namespace tb::hooks

using tb::hooks::g_key_was_down;

// (address of the pad's pressed buttons, address of the pad index) -> r3
// non-zero when the main loop is to toggle the debug menu.
TB_GUEST_FUNCTION(DebugMenuKeyHook) {
  ctx.r3.u64 = 0;
  if (!tb::settings::tb_debug_menu() || Load32(base, ctx.r4.u32) != 0) return;
  const int key = rex::ui::ParseVirtualKey(tb::settings::tb_debug_menu_key());
  const auto& input = tb::input::Input();
  const bool down = key != 0 && input.Foreground() && input.KeyDown(key);
  if (down && !g_key_was_down) ctx.r3.u64 = 1;
  g_key_was_down = down;
}
