// The port's hooks inside the in-game menu's pages: the music volume kept
// doubled in the profile, the options page's last rows, and the main list's
// hidden rows passed by the drawing as by the input. The crosshair row's
// hooks are the PC menus' (tb_native_menu/centre_dot_row.cpp).
#include "game_hooks/game_hooks.h"
#include "game_menus/in_game_menu.h"
#include "players/player_slots.h"
#include "game_menus/upper_calls.h"

using namespace tb;

namespace {

constexpr int32_t kPortLastOptionRow = 8;  // the option rows the port's page shows: 1..8
constexpr int32_t kCrosshairTextRow = 2;
constexpr uint32_t kLoopEnd = 10;

}  // namespace

TB_GUEST_FUNCTION(MusicVolumeReadHook) {
  const uint32_t slot = ctx.r3.u32;
  ctx.r3.u64 = slot == 0 ? 0 : View<PlayerSlot>(base, slot).settings.volume_b >> 1;
}

TB_GUEST_FUNCTION(MusicVolumeWriteHook) {
  const uint32_t slot = ctx.r3.u32;
  ctx.r4.u64 = (ctx.r4.u32 * 2) & 0xFFu;
  if (slot != 0) slots::SetPlayerVolumeB.Call(ctx, base, slot, static_cast<uint8_t>(ctx.r4.u32));
}

TB_GUEST_FUNCTION(OptionRowLoopHook) {
  const uint32_t word = ctx.r3.u32;
  const auto row = static_cast<int32_t>(Load32(base, word));
  if (row == kCrosshairTextRow) TB_CALL(CrosshairOptionText);
  if (row == kPortLastOptionRow && static_cast<int32_t>(Load32(base, kOptionsPageRow)) == 11)
    Store32(base, kOptionsPageRow, static_cast<uint32_t>(kOptionsLastRow));
  if (row > kPortLastOptionRow) Store32(base, word, kLoopEnd);
}

// No keyboard page yet: the game's controls page is drawn.

TB_GUEST_FUNCTION(MainListStepHook) {
  if (ctx.r3.u32 == 3 || ctx.r3.u32 == 4) ctx.r3.u64 = 5;
}

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_music_volume_read{tb::MenusCallsUp().music_volume_read, tb::slots::MusicVolumeReadHook};
const tb::UpperRoutineFill fill_music_volume_write{tb::MenusCallsUp().music_volume_write, tb::slots::MusicVolumeWriteHook};
const tb::UpperRoutineFill fill_option_row_loop{tb::MenusCallsUp().option_row_loop, tb::slots::OptionRowLoopHook};
const tb::UpperRoutineFill fill_main_list_step{tb::MenusCallsUp().main_list_step, tb::slots::MainListStepHook};
