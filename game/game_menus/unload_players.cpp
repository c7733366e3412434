// The players' item pairs recorded at stage unload: each player's pair used
// the longest goes to the front end's record.
#include "game_menus/game_menus.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "stage_objects/player_items.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(UnloadPlayersStep) {
  const int32_t n = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(ctx, base);
  GuestFrame frame(ctx, 16);
  const uint32_t pair = frame.locals();
  for (int32_t i = 0; i < n; ++i) {
    slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(i));
    slots::MostUsedItemPair.Call(ctx, base, pair, pair + 4);
    slots::RecordPlayerItemPair.Call(ctx, base, Load32(base, pair), Load32(base, pair + 4));
  }
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
}
