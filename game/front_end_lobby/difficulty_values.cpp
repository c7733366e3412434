// What the game reads back from the front end during a mission: each
// player's item pair.
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(RecordPlayerItemPair, uint32_t first, uint32_t second) {
  const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
  if (player > 3) return;  // four entries only
  Store32(base, kPlayerCarryPairs + 8 * player, first);
  Store32(base, kPlayerCarryPairs + 8 * player + 4, second);
}
