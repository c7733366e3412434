// The in-game menu's state changes of the current player: one transition per
// call, and on opening the menu's gauge arcs and bars built in the record.
#include <algorithm>

#include "game_items/items.h"
#include "tb_pch/slot_named.h"
#include "player_control/pad_control.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/player_control.h"
#include "player_control/pad_response.h"
#include "image_constants.h"

namespace tb {
namespace {

using namespace life;

// Hand 1 in these held-item states is changing or putting its item away; the
// menu then opens in its closing state.
bool HandChanging(int32_t state) { return state >= 5 && state <= 8; }

void OpenMenu(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t b) {
  auto& pl = View<PlayerRecord>(base, player);
  StoreF32(base, kMenuLevel,
           std::min(LoadF32(base, kMenuLevel) * ImageFloat(base, kConst3254), ImageFloat(base, kConst3C10)));
  uint32_t state = 13;
  if (slots::HandModelReady.Call(ctx, base, 1u) != 0 && slots::HandModelReady.Call(ctx, base, 0u) != 0 &&
      !HandChanging(pl.hands[1].state))
    state = 1;
  pl.menu_state = static_cast<int32_t>(state);
  pl.menu_calls = 0;
  pl.menu_ticks = 0;
  pl.menu_saved_pitch = pl.pitch;
  pl.tilt_time = ImageFloat(base, kConstA80);
  pl.tilt_state = static_cast<uint32_t>(0);
  slots::StartZoomRamp.Call(ctx, base, ImageFloat(base, kConst3688));
  // The watch menu's drawing stands with the menus, above the player's control.
  static const rex::GuestFunctionSlot& bar_mesh = SlotNamed("BuildMenuBarMesh");
  static const rex::GuestFunctionSlot& open_menu = SlotNamed("OpenInGameMenu");
  static const rex::GuestFunctionSlot& menu_quad = SlotNamed("BuildMenuQuad");
  CallWithFloats(ctx, base, bar_mesh, {player + kMenuArmourArc, kMenuArcVertices, 1}, {pl.armour});
  CallWithFloats(ctx, base, bar_mesh,
                 {player + kMenuHealthArc, kMenuArcVertices, static_cast<uint32_t>(-1)}, {pl.health});
  CallGuest(ctx, base, open_menu, {b});
  uint32_t vertex = player + static_cast<uint32_t>(offsetof(PlayerRecord, menu_tab_quads));
  for (int32_t k = 0; k < 5; ++k) {
    const uint32_t x = static_cast<uint32_t>(-299 + 125 * k);
    vertex = CallGuest(ctx, base, menu_quad, {vertex, x, 310, 100, 20, 0, 0});
  }
  const uint32_t bar = player + static_cast<uint32_t>(offsetof(PlayerRecord, menu_bar_quad));
  CallGuest(ctx, base, menu_quad, {bar, static_cast<uint32_t>(-460), 0, 920, 20, 0, 0});
}

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(MenuStateStep, uint32_t a, uint32_t b) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const int32_t state = pl.menu_state;
  if (state == 0) {
    if (a == 0) OpenMenu(ctx, base, player, b);
    return;
  }
  if (state == 13) {
    pl.menu_state = 0;
    return;
  }
  // Next state, and whether the change needs a = 0 and resets the page.
  struct Move {
    int32_t next;
    bool needs_a_zero, resets_page;
  };
  Move move{};
  switch (state) {
    case 1: move = {9, false, false}; break;
    case 2: move = {10, false, false}; break;
    case 3: move = {7, false, false}; break;
    case 4: move = {6, false, false}; break;
    case 5: move = {12, false, false}; break;
    case 6: move = {4, true, true}; break;
    case 7: move = {3, true, true}; break;
    case 8: move = {11, true, true}; break;
    case 9:
    case 10: move = {1, true, false}; break;
    case 11: move = {8, false, false}; break;
    default: return;
  }
  if (move.needs_a_zero && a != 0) return;
  pl.menu_state = move.next;
  pl.menu_calls = 0;
  pl.menu_ticks = 0;
  if (state == 5) pl.menu_pad_toggle = static_cast<uint32_t>(0);
  static const rex::GuestFunctionSlot& open_menu = SlotNamed("OpenInGameMenu");
  if (move.resets_page) CallGuest(ctx, base, open_menu, {b});
}
