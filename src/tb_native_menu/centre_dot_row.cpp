// The port's centre-dot row on the in-game options page: it takes the
// place of row 3, so the game's rows from 4 on move up by one.
#include "game_hooks/in_game_menu_hooks.h"
#include "game_menus/menu_pad.h"
#include "tb_native_menu/menu_settings.h"
#include "tb_native_menu/settings_pages.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {
constexpr uint32_t kOptionsPage = 3, kCentreDotRow = 3, kLastShiftedRow = 8;
}  // namespace

// (r3 player, r4 address of the option index) -> 1 when the row was the
// port's own.
TB_GUEST_FUNCTION(OptionsCentreDotHook) {
  const uint32_t index_word = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (Load32(base, kInGameMenuPage) != kOptionsPage) return;
  const uint32_t index = Load32(base, index_word);
  if (index > kCentreDotRow && index <= kLastShiftedRow) {
    Store32(base, index_word, index - 1);
    ctx.r3.u64 = 0;
    return;
  }
  if (index != kCentreDotRow) return;
  const bool before = menu::CenterDotFlag();
  bool dot = before;
  if (Left(ctx, base)) {
    dot = false;
  } else if (Right(ctx, base)) {
    dot = true;
  } else if (Pressed(ctx, base, menu_pad::kSelect)) {
    dot = !dot;
  }
  if (dot != before) {
    // Through the setting, so the choice is in the settings file next run.
    menu::ApplyMenuSetting("tb_center_dot", dot ? "true" : "false");
    Sound(ctx, base, kMenuOptionSound, kInGameMenuSourceName, 0);
  }
  ctx.r3.u64 = 1;
}
