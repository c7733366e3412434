// The port's hooks inside the in-game menu: the options page's eleven rows,
// the main list's hidden rows 3 and 4, and the sound volume kept doubled in
// the profile.
#include "game_hooks/game_hooks.h"
#include "game_menus/in_game_menu.h"
#include "players/player_slots.h"
#include "game_menus/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kStickLatchFromBase = 0x644;  // the vertical latch below the menu words' base

// The hidden rows are skipped in the direction of the move.
void skip_hidden_row(PPCContext& ctx, uint8_t* base, uint32_t instead) {
  const uint32_t row = ctx.r11.u32;
  if (row == 3 || row == 4) ctx.r11.u64 = instead;
  Store32(base, ctx.r9.u32 - kStickLatchFromBase, ctx.r10.u32);
}

}  // namespace

TB_GUEST_FUNCTION(OptionsRowWrapHook) {
  const int32_t row = ctx.r3.s32;
  if (row > kOptionsLastRow) {
    ctx.r3.u64 = 0;
    Store32(base, kOptionsPageRow, 0);
  } else if (row < 0) {
    ctx.r3.u64 = static_cast<uint32_t>(kOptionsLastRow);
    Store32(base, kOptionsPageRow, static_cast<uint32_t>(kOptionsLastRow));
  }
}

TB_GUEST_FUNCTION(MainCursorDownHook) {
  skip_hidden_row(ctx, base, 5);
  TB_CALL(InGameMenuInput);
}

TB_GUEST_FUNCTION(MainCursorUpHook) {
  skip_hidden_row(ctx, base, 2);
  TB_CALL(InGameMenuInputAlt);
}

TB_GUEST_FUNCTION(VolumeAReadHook) {
  const uint32_t slot = ctx.r3.u32;
  ctx.r3.u64 = slot == 0 ? 0 : View<PlayerSlot>(base, slot).settings.volume_a >> 1;
}

TB_GUEST_FUNCTION(VolumeAWriteHook) {
  const uint32_t slot = ctx.r3.u32;
  ctx.r4.u64 = (ctx.r4.u32 * 2) & 0xFFu;
  if (slot != 0) slots::SetPlayerVolumeA.Call(ctx, base, slot, static_cast<uint8_t>(ctx.r4.u32));
}

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_options_row_wrap{tb::MenusCallsUp().options_row_wrap, tb::slots::OptionsRowWrapHook};
const tb::UpperRoutineFill fill_main_cursor_down{tb::MenusCallsUp().main_cursor_down, tb::slots::MainCursorDownHook};
const tb::UpperRoutineFill fill_main_cursor_up{tb::MenusCallsUp().main_cursor_up, tb::slots::MainCursorUpHook};
const tb::UpperRoutineFill fill_volume_a_read{tb::MenusCallsUp().volume_a_read, tb::slots::VolumeAReadHook};
const tb::UpperRoutineFill fill_volume_a_write{tb::MenusCallsUp().volume_a_write, tb::slots::VolumeAWriteHook};
