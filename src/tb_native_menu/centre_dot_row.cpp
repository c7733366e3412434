// The port's centre-dot row on the in-game options page: it takes the
// place of row 3, so the game's rows from 4 on move up by one. Its label,
// the values the rows show and the input of the row are the port's.
#include <array>

#include "game_menus/in_game_menu_port_hooks.h"
#include "game_menus/menu_page_port_hooks.h"
#include "game_menus/menu_pad.h"
#include "game_menus/menu_page_draws.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/menu_settings.h"
#include "tb_native_menu/settings_pages.h"
#include "players/player_options.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

constexpr uint32_t kOptionsPage = 3, kCentreDotRow = 3, kLastShiftedRow = 8;
constexpr uint32_t kCrosshairRowText = 61682;
// The game's option rows: ten records of four 16-bit words.
constexpr uint32_t kRowWords = 4, kTableWords = 40;
// The game's on/off row whose choices the port's row takes.
constexpr uint32_t kOnOffRecord = 7;

// The table as the game had it, taken before the first rewrite.
struct GameRows {
  std::array<uint16_t, kTableWords> words{};
  bool taken = false;
};
GameRows& game_rows() {
  static GameRows rows;
  return rows;
}

// Written only where it differs, so a table already in the port's order
// stays untouched.
void put_word(uint8_t* base, uint32_t record, uint32_t k, uint16_t value) {
  const uint32_t at = kOptionRowTable + 2 * (kRowWords * record + k);
  if (Load16(base, at) != value) Store16(base, at, value);
}

// The value a row shows: the port's setting on its own row, the game's row
// before on the rows it moved down.
void item_value(PPCContext& ctx, uint8_t* base) {
  const uint32_t value_word = ctx.r3.u32, row_word = ctx.r4.u32, user_word = ctx.r5.u32;
  const uint32_t row = Load32(base, row_word);
  if (row == kCentreDotRow) {
    Store32(base, value_word, menu::CenterDotFlag() ? 1 : 0);
    return;
  }
  if (row <= kCentreDotRow || row > kLastShiftedRow) return;
  PPCContext saved = ctx;  // the drawing's registers stay as they were
  Store32(base, value_word, slots::GetPlayerOptionByIndex.Call(saved, base, Load32(base, user_word), row - 1));
}

}  // namespace

namespace tb::menu {
void ResetCrosshairRowForTesting() { game_rows() = {}; }
}  // namespace tb::menu

TB_GUEST_FUNCTION(CrosshairOptionText) {
  if (!menu::EnsureCustomText(base, kCrosshairRowText, "show crosshair")) return;
  GameRows& rows = game_rows();
  if (!rows.taken) {
    for (uint32_t k = 0; k < kTableWords; ++k) rows.words[k] = Load16(base, kOptionRowTable + 2 * k);
    rows.taken = true;
  }
  auto game = [&](uint32_t record, uint32_t k) { return rows.words[kRowWords * record + k]; };
  put_word(base, kCentreDotRow, 0, static_cast<uint16_t>(kCrosshairRowText));
  put_word(base, kCentreDotRow, 1, game(kOnOffRecord, 1));
  put_word(base, kCentreDotRow, 2, game(kOnOffRecord, 2));
  put_word(base, kCentreDotRow, 3, 0);
  for (uint32_t r = kCentreDotRow + 1; r <= kLastShiftedRow; ++r)
    for (uint32_t k = 0; k < kRowWords; ++k) put_word(base, r, k, game(r - 1, k));
}

TB_GUEST_FUNCTION(OptionsItemHook) { item_value(ctx, base); }
TB_GUEST_FUNCTION(OptionsItemHookTwin) { item_value(ctx, base); }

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
