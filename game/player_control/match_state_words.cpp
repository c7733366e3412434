// The match's state words as the player's control reads them: the input hold
// and the results countdown (player_life.h), the menu showing and the input
// check of the current player.
#include "player_control/match_state_words.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "stage_words/game_state_words.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(SetInputHoldWord) { Store32(base, kGameStateChangeA, 1); }

TB_GUEST_SIGNED_FUNCTION(ClearGameWords0633EC) {
  Store32(base, kGamePausedWord, 0);
  Store32(base, kGameStateChangeA, 0);
  Store32(base, life::kGameStateChangeB, 0);
  Store32(base, kNetEndWaitStart, 0);
}

TB_GUEST_SIGNED_FUNCTION(ResultsCountdownRunning) {
  return static_cast<int32_t>(Load32(base, life::kGameStateChangeB)) > 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerMenuShowing) {
  if (Load32(base, life::kGameStateChangeB) != 0) {
    return 0;
  }
  const auto& player = CurrentPlayerRecord(base);
  return player.pause_word | (player.health_display_ticks > 0 ? 1u : 0u);
}

TB_GUEST_SIGNED_FUNCTION(CheckPlayerWord8260) {
  if (slots::CountPlayers.Call(ctx, base) == 1) {
    return 1;
  }
  if (Load32(base, kGameStateChangeA) != 0) {
    return 0;
  }
  return CurrentPlayerRecord(base).pause_word == 0 ? 1 : 0;
}
