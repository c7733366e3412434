// Two checks on the players inside a match that the split-screen layout
// asks: whether a player is out for good, and the in-game counter.
#include <algorithm>

#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "players/player_record.h"

using namespace tb;

namespace {

constexpr uint32_t kLastStandingGameType = 1;
constexpr uint32_t kTallyOffset = 36;  // one s32 per player number in each statistics record
constexpr int32_t kTalliesForOut = 2;

// A player is out when down and not coming back: in a local game at once, in
// game type 1 once the present players' tallies against it reach two, as the
// death step's lives test has it.
bool eliminated(PPCContext& ctx, uint8_t* base, uint32_t number) {
  if (number >= 4) return false;  // a number from the network names no record beyond the four
  const uint32_t player = PlayerRecordWord(base, number);
  if (player == 0 || View<PlayerRecord>(base, player).death_state == 0) return false;
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return true;
  if (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) != kLastStandingGameType) return false;
  const uint32_t count = std::min<uint32_t>(slots::CountPlayers.Call(ctx, base), 4);
  int64_t sum = 0;  // tallies read from the records, summed without overflow
  for (uint32_t k = 0; k < count; ++k)
    sum += static_cast<int32_t>(Load32(base, PlayerStatsRecordAt(k) + kTallyOffset + 4 * number));
  return sum >= kTalliesForOut;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerEliminatedCheck, uint32_t number) {
  return eliminated(ctx, base, number) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(InGameCounterPositive) {
  return static_cast<int32_t>(Load32(base, kInGameCounter)) > 0 ? 1 : 0;
}
