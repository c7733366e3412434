// The match's state words as the player's control reads them.
#include "game/game_menus/menus_bench.h"
#include "player_control/match_state_words.h"
#include "player_control/player_life.h"
#include "players/player_record.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class MatchStateWordsTest : public MenusBench {};

TEST_F(MatchStateWordsTest, MenuShowingAndCountdownTests) {
  Player(0).Current();
  auto& p = View<PlayerRecord>(base(), RecordAddress(0));
  p.pause_word = 6;
  // While this word is 40 the menu counts as hidden despite the pause word, and the countdown
  // counts as running. At -1 the countdown is not running.
  WriteU32(life::kGameStateChangeB, 40);
  EXPECT_EQ(Call(slots::PlayerMenuShowing).u32(), 0u);
  EXPECT_EQ(Call(slots::ResultsCountdownRunning).u32(), 1u);
  WriteU32(life::kGameStateChangeB, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::ResultsCountdownRunning).u32(), 0u);
  WriteU32(life::kGameStateChangeB, 0);
  // The pause word itself is the answer, 6 here; the health display alone gives 1.
  EXPECT_EQ(Call(slots::PlayerMenuShowing).u32(), 6u);
  p.pause_word = 0;
  p.health_display_ticks = 3;
  EXPECT_EQ(Call(slots::PlayerMenuShowing).u32(), 1u);
}

TEST_F(MatchStateWordsTest, InputCheckHoldsOnlySeveralPlayers) {
  Player(0).Current().record().pause_word = 1;
  // With one player the pause word does not hold input; once a second record exists it does.
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 1u);
  Player(1);
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 0u);
  View<PlayerRecord>(base(), RecordAddress(0)).pause_word = 0;
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 1u);
  // The hold word blocks input even with the pause word at 0.
  Call(slots::SetInputHoldWord);
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 0u);
  Call(slots::ClearGameWords0633EC);
  EXPECT_EQ(ReadU32(kGameStateChangeA), 0u);
}

}  // namespace
