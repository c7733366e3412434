#pragma once
// The calls the multiplayer set-up screens share: menu texts by id, help
// texts and bars in menu units, the measured width, the sound of a press and
// the player count the screens walk.
#include <cstdint>
#include <utility>

#include "front_end_lobby/match_setup.h"
#include "player_control/menu_text_draws.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/screen_controls.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/game_menus.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "tb_pch.h"
#include "player_control/player_control.h"

namespace tb::mp {

inline constexpr uint32_t kOpaque = 0x000000FF, kDimmed = 0x00000070, kBarColour = 0x00000032;

inline uint32_t Text(PPCContext& ctx, uint8_t* base, uint32_t id) {
  return slots::TextById.Call(ctx, base, id);
}

// DrawMenuHelpText in the menu font at the menu text size.
inline void HelpText(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour) {
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuHelpText.Call(ctx, base, frame.locals(), frame.locals() + 4, text,
                               Load32(base, menu::kFontA), Load32(base, menu::kStyleA), colour, width, height,
                               0u, 0u, ImageFloat(base, menu::kTextSize));
}

// (height, width) of a text in the menu font.
inline std::pair<int32_t, int32_t> Measured(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return menu::Measure(ctx, base, text, Load32(base, menu::kFontA), Load32(base, menu::kStyleA),
                       ImageFloat(base, menu::kTextSize));
}

inline void Bar(PPCContext& ctx, uint8_t* base, int32_t left, int32_t top, int32_t right, int32_t bottom,
                uint32_t colour) {
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(left), static_cast<int32_t>(top),
                               static_cast<int32_t>(right), static_cast<int32_t>(bottom), colour);
}

// A list row: the selection bar first when hovered, then the text; a row
// without a text (its name unknown) shows nothing.
inline void ListRow(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour,
                    bool hovered) {
  if (text == 0) return;
  if (hovered) Bar(ctx, base, x - 2, y - 1, x + Measured(ctx, base, text).second + 3, y + 14, kBarColour);
  HelpText(ctx, base, x, y, text, colour);
}

inline void PressSound(PPCContext& ctx, uint8_t* base) { menu::Sound(ctx, base, kMenuSound, 0); }

inline int32_t MatchCount(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::GetMatchPlayerCount.Call(ctx, base)));
}

// The players a per-player screen walks: the match's count, never past the
// four per-player words.
inline uint32_t PanelPlayers(PPCContext& ctx, uint8_t* base) {
  const int32_t n = MatchCount(ctx, base);
  return n <= 0 ? 0 : n > 4 ? 4 : static_cast<uint32_t>(n);
}

inline uint32_t PlayerWord(uint32_t table, uint32_t player) { return table + 4 * player; }

inline bool NetworkPlay(PPCContext& ctx, uint8_t* base) {
  return slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
}

// The set-up's network step, while network play is on; a tree without the
// step keeps the screens running, as the dispatcher skips a missing handler.
inline void SyncWhileNetworked(PPCContext& ctx, uint8_t* base) {
  if (!NetworkPlay(ctx, base)) return;
  if (slots::SyncMatchSetup.resolved() != nullptr || slots::SyncMatchSetup.has_double()) TB_CALL(SyncMatchSetup);
}

// The name of the match limit's row; a row past the table's eight names
// nothing.
inline uint32_t MatchLimitName(PPCContext& ctx, uint8_t* base) {
  const uint32_t row = Load32(base, kSetupRowIndex);
  return row < 8 ? Text(ctx, base, Load16(base, kMatchLimitRows + 12 * row)) : 0;
}

inline bool InHistory(const uint8_t* base, uint32_t screen) {
  for (uint32_t i = 0; i < kScreenHistoryLength; ++i)
    if (Load32(base, kScreenHistory + 4 * i) == screen) return true;
  return false;
}

inline float CursorX(const uint8_t* base) { return LoadF32(base, kFrontEndCursorX); }
inline float CursorY(const uint8_t* base) { return LoadF32(base, kFrontEndCursorY); }

}  // namespace tb::mp
