// The end of a match: the results state, the award texts with their draws,
// and the scores of the game types.
#include <deque>

#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/front_end_lobby_calls.h"
#include "stage_words/stage_words.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "game_menus/pause_menu.h"
#include "stage_objects/player_items.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "player_control/player_life.h"
#include "player_control/player_view.h"
#include "player_control/player_hud.h"
#include "in_game_menu_bench.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::InGameMenuBench;

// The TextById double returns this base plus the text id, so an expected text can be written as
// the base plus the number from the award table.
constexpr uint32_t kTextBase = 0x50000000;
// Base of the per-player statistics records, which lie 112 bytes apart: an offset below 112
// belongs to player 0, 112 + 105 is player 1's byte at 105 and 224 + 105 is player 2's.
constexpr uint32_t kStats = 0x82F1FAB0;

class MatchResultsTest : public InGameMenuBench {
 protected:
  void SetUp() override {
    InGameMenuBench::SetUp();
    Stub(0x82108ED0, "SetPlayerItemPair");
    Install();
    // Entry b holds id 100 + b, so award 2 shows up as kTextBase + 102 and the last entry, 16, as
    // kTextBase + 116. No two awards share a text.
    for (uint32_t b = 0; b < 17; ++b) WriteU16(kAwardTextTable + 2 * b, static_cast<uint16_t>(100 + b));
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kTextBase + c.r3.u32; });
    for (auto* s : tb::test::SlotList{&slots::SetMusicState, &slots::PlayMusicCue, &slots::SetPauseWord, &slots::MostUsedItemPair})
      Double(*s);
    DoubleReturning(slots::GetFrameStamp, 0);
    DoubleReturning(slots::GetMatchPlayerCount, 2);
    // Only statistic 0 has a value; a query for any other statistic answers 0.
    Double(slots::GetStatisticCounter, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? counter0_ : 0; });
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageTwo, 2.0f);
  }
  // The current player without building its record again.
  void MakeCurrent(uint32_t i) {
    // These three words must name the same player, because the code under test finds the current
    // player by record, by index and by statistics record.
    WriteU32(kCurrentPlayerWord, RecordAddress(i));
    WriteU32(kControlPlayerIndex, i);
    WriteU32(kMissionStats, kPlayerStatsRecords + kPlayerStatsRecordSize * i);
  }
  void Players(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Player(i);
    Player(0).Current();
  }
  // The award rows' winners in table order, in place of the index routines.
  void Winners(std::vector<uint32_t> w) {
    // The four index routines share one position in this list, so entry i answers the i-th call
    // whichever routine makes it. That matches row i only while each row makes one call, in table
    // order. Past the end the answer is player 0.
    winners_ = std::move(w);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PickHighestOfFour, &slots::IndexOfSmallestInt, &slots::IndexOfLargestFloat,
                    &slots::IndexOfSmallestFloat})
      Double(*s, [this](PPCContext& c, uint8_t*) { c.r3.u64 = row_ < winners_.size() ? winners_[row_++] : 0; });
  }
  // RandomInt answers these, then counts up, so every draw loop ends.
  CallRecorder& Draws(std::deque<uint32_t> first) {
    script_ = std::move(first);
    return Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      if (!script_.empty()) {
        // Scripted answers come out as they are, whatever range the caller asked for, so a script
        // has to follow the exact order of the draws.
        c.r3.u64 = script_.front();
        script_.pop_front();
      } else {
        c.r3.u64 = counter_++;
      }
    });
  }
  uint32_t Text(uint32_t player, int which) { return PauseFields(base(), RecordAddress(player)).award_text[which]; }

  std::deque<uint32_t> script_;
  uint32_t counter_ = 0;
  std::vector<uint32_t> winners_;
  size_t row_ = 0;
  uint32_t counter0_ = 100;
};

TEST_F(MatchResultsTest, EveryPlayerOpensOnTheResultsPage) {
  Players(2);
  Winners(std::vector<uint32_t>(14, 1));
  Draws({});
  // The stage's music slot was playing; the results cue starts from a cleared slot.
  WriteU32(kMusicSlotWords, 7);
  // The fixture's double for this slot keeps no recorder at hand; doubling it here gives one to
  // check the call count and arguments.
  auto& cue = Double(slots::PlayMusicCue);
  Call(slots::GameStateTransition);
  EXPECT_EQ(ReadU32(life::kGameStateChangeB), 90u);
  EXPECT_EQ(ReadU32(kGamePausedWord), 1u);
  EXPECT_EQ(ReadU32(kMusicSlotWords), 0u);
  ASSERT_EQ(cue.count(), 1u);
  EXPECT_EQ(cue.last().r[0], 0u);
  EXPECT_EQ(cue.last().r[1], 44u) << "the results music";
  for (uint32_t i = 0; i < 2; ++i) {
    auto& p = PauseFields(base(), RecordAddress(i));
    EXPECT_EQ(p.open, 1);
    EXPECT_EQ(p.cursor, 3);
    EXPECT_EQ(p.row, kResultsRow);
  }
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 0u) << "the current player comes back";
}

// Each player's most used pair is kept as that player's carry pair.
TEST_F(MatchResultsTest, EachPlayersMostUsedPairIsKeptForThatPlayer) {
  // The call is passed on to the real routine, since this test checks the words that it stores.
  Double(slots::RecordPlayerItemPair, [](PPCContext& c, uint8_t* b) { slots::RecordPlayerItemPair.CallOriginal(c, b); });
  // r3 and r4 are the addresses of the two results. The values carry the index of the player who
  // is current at the call, so a pair read for the wrong player would show: player 1 must give 11
  // and 21.
  Double(slots::MostUsedItemPair, [this](PPCContext& c, uint8_t*) {
    const uint32_t i = ReadU32(kControlPlayerIndex);
    WriteU32(c.r3.u32, 10 + i);
    WriteU32(c.r4.u32, 20 + i);
  });
  // The filler marks words that nobody wrote. With two players only the first four of the eight
  // words may change.
  for (uint32_t k = 0; k < 8; ++k) WriteU32(kPlayerCarryPairs + 4 * k, 0xEE);
  Players(2);
  Winners(std::vector<uint32_t>(14, 1));
  Draws({});
  Call(slots::GameStateTransition);
  const uint32_t expected[8] = {10, 20, 11, 21, 0xEE, 0xEE, 0xEE, 0xEE};
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(ReadU32(kPlayerCarryPairs + 4 * k), expected[k]) << k;
}

// The results hold the pause word (the in-game menu word) up until the
// pausing player's menu closes; another player's close leaves it set.
TEST_F(MatchResultsTest, TheResultsHoldThePauseWordUntilThePausingPlayersMenuCloses) {
  // The pause word must really be stored here, because it is read back through PauseWord; the
  // fixture's plain double would leave it untouched.
  Double(slots::SetPauseWord, [](PPCContext& c, uint8_t* b) { slots::SetPauseWord.CallOriginal(c, b); });
  for (const uint32_t closer : {0u, 1u}) {
    SCOPED_TRACE(closer);
    Players(2);
    Winners(std::vector<uint32_t>(14, 1));
    Draws({});
    WriteU32(kPausingPlayer, 0);
    Call(slots::GameStateTransition);
    EXPECT_EQ(Call(slots::PauseWord).u32(), 1u);
    // ClosePauseMenu takes no argument and works on the current player, so the closer is made
    // current first.
    MakeCurrent(closer);
    Call(slots::ClosePauseMenu);
    EXPECT_EQ(Call(slots::PauseWord).u32(), closer == 0 ? 0u : 1u);
    EXPECT_EQ(ReadU32(kGamePausedWord), closer == 0 ? 0u : 1u);
    EXPECT_EQ(PauseFields(base(), RecordAddress(closer)).open, 0);
  }
}

TEST_F(MatchResultsTest, APlayerWithoutAwardsGetsNoTextButTheDroppedDraw) {
  Players(2);
  Winners(std::vector<uint32_t>(14, 1));  // every row to player 1
  // Player 1 holds awards 2, 7, 8 and 10. Player 0's dropped draw, then
  // player 1's: award 2, the dropped one, award 7.
  auto& random = Draws({0, 0, 0, 1, 0, 0, 1, 3});
  // The texts of an earlier match go first.
  for (uint32_t i = 0; i < 2; ++i)
    for (auto& text : PauseFields(base(), RecordAddress(i)).award_text) text = kTextBase + 99;
  Call(slots::GameStateTransition);
  EXPECT_EQ(Text(0, 0), 0u);
  EXPECT_EQ(Text(0, 1), 0u);
  EXPECT_EQ(Text(1, 0), kTextBase + 102);
  EXPECT_EQ(Text(1, 1), kTextBase + 107);
  // Eight is the length of the script, so no draw was answered by the counter.
  EXPECT_EQ(random.count(), 8u);
}

// Player 0 wins both rows and 11 is drawn first, but it is passed over and the next draw gives 10.
// The second text stays 0 rather than taking 11.
TEST_F(MatchResultsTest, AwardElevenNeverGoesToTheHolderOfTen) {
  Players(2);
  WriteU32(kStats + 60, 5);  // player 0's field for awards 10 and 11
  // Rows 10 and 11 to player 0, every other row to player 1.
  std::vector<uint32_t> w(14, 1);
  w[10] = w[11] = 0;
  Winners(w);
  // Draws: 11, then 10, then the dropped one.
  Draws({1, 5, 0, 5, 0, 0});
  Call(slots::GameStateTransition);
  EXPECT_EQ(Text(0, 0), kTextBase + 110);
  EXPECT_EQ(Text(0, 1), 0u);
}

TEST_F(MatchResultsTest, AwardElevenGoesToItsWinnerWithoutTen) {
  Players(2);
  WriteU32(kStats + 60, 5);
  std::vector<uint32_t> w(14, 1);
  w[11] = 0;
  Winners(w);
  // The first two draws are the same as in the test above. Player 0 does not win row 10 here, so
  // award 11 stands.
  Draws({1, 5, 0, 0});
  Call(slots::GameStateTransition);
  EXPECT_EQ(Text(0, 0), kTextBase + 111);
}

// Player 0 wins no row, yet the 4 at offset 88 still gives a first text, from the last table
// entry: 100 + 16.
TEST_F(MatchResultsTest, PlacementFourIsAlwaysTheFirstText) {
  Players(2);
  Winners(std::vector<uint32_t>(14, 1));
  WriteU32(kStats + 88, 4);
  Draws({});
  Call(slots::GameStateTransition);
  EXPECT_EQ(Text(0, 0), kTextBase + 116);
}

TEST_F(MatchResultsTest, KillSumsStopAtTheFourStatisticsRecords) {
  Players(2);
  auto& asked = DoubleReturning(slots::GetMatchPlayerCount, 1000);
  Winners(std::vector<uint32_t>(14, 1));
  Draws({});
  Call(slots::GameStateTransition);
  // The count is asked for once per step, so 16 calls show that each sum ended after four steps in
  // spite of the answer 1000.
  EXPECT_EQ(asked.count(), 2u * 2u * 4u) << "two sums of four steps for each of two players";
}

TEST_F(MatchResultsTest, TiesAreSettledByTheSecondDrawOfEachPair) {
  // The first argument is the number of values compared: two fours tie, and the zeros behind them
  // are ignored. Of the pair 0, 1 the second draw picks index 1; of 1, 0 it picks index 0. Going
  // by the first draw would swap the results.
  ScriptRandom({0, 1, 1, 0});
  EXPECT_EQ(Call(slots::IndexOfSmallestInt, {2, 4, 4, 0, 0}).u32(), 1u);
  EXPECT_EQ(Call(slots::IndexOfSmallestInt, {2, 4, 4, 0, 0}).u32(), 0u);
  ScriptRandom({});
  EXPECT_EQ(Call(slots::IndexOfLargestFloat, {3}, {1.0, 2.0, 3.0, 9.0}).u32(), 2u) << "player 3 not compared";
  // With a count of 4 the last value does take part, and -1.0 wins at index 3.
  EXPECT_EQ(Call(slots::IndexOfSmallestFloat, {4}, {1.0, 2.0, 3.0, -1.0}).u32(), 3u);
  // A comparison with NaN is false both for better and for equal, so index 0 stays and no tie is
  // drawn.
  auto& random = ScriptRandom({});
  EXPECT_EQ(Call(slots::IndexOfLargestFloat, {2}, {1.0, std::nan("")}).u32(), 0u) << "NaN is never better";
  EXPECT_EQ(random.count(), 0u) << "nor equal";
}

class PlayerScoreTest : public MatchResultsTest {
 protected:
  void Kills(uint32_t killer, uint32_t victim, int32_t n) {
    // Each record holds a row of kill counts from offset 36, one word per victim. The entry for
    // the killer's own index counts self-kills.
    WriteU32(kStats + 112 * killer + 36 + 4 * victim, static_cast<uint32_t>(n));
  }
  int32_t Score(uint32_t type, uint32_t p) {
    DoubleReturning(slots::GetGameTypeIndex, type);
    return Call(slots::PlayerScore, {p}).s32();
  }
};

TEST_F(PlayerScoreTest, EachGameTypeCountsItsOwnWay) {
  Players(2);
  Kills(0, 1, 5);
  Kills(0, 0, 2);
  // With two players this word adds nothing: the score is 5 - 2 = 3. With three players, as in the
  // wrapping test below, it is added once.
  WriteU32(kStats + 32, 7);
  EXPECT_EQ(Score(0, 0), 3) << "kills of the other less self-kills";
  WriteU8(kStats + 104, 5);
  EXPECT_EQ(Score(1, 0), -1);
  WriteU32(kStats + 96, 40);
  EXPECT_EQ(Score(2, 0), 40);
  EXPECT_EQ(Score(7, 0), 0);
  EXPECT_EQ(Score(0, 9), 0) << "no record past the four players";
}

TEST_F(PlayerScoreTest, TeamGamesCountOpponentsUpAndTeamMatesDown) {
  Players(3);
  // Players 0 and 1 form one team and player 2 the other.
  WriteU8(kStats + 105, 1);
  WriteU8(kStats + 112 + 105, 1);
  WriteU8(kStats + 224 + 105, 2);
  Kills(0, 2, 4);
  Kills(1, 2, 1);
  Kills(1, 0, 2);
  Kills(2, 0, 3);
  // The score is the whole team's: 4 and 1 kills of player 2 by players 0 and 1, less the 2 kills
  // of player 0 by player 1, which makes 3.
  EXPECT_EQ(Score(5, 0), 4 + 1 - 2);
  EXPECT_EQ(Score(6, 2), -0 + 3);
  Players(3);
}

// Counts from the network may be anything: the sums wrap at 32 bits as the guest's do.
TEST_F(PlayerScoreTest, HugeCountsWrapAsTheGuestsSums) {
  Players(3);
  Kills(0, 1, INT32_MAX);
  Kills(0, 2, 2);
  // Subtracting INT32_MIN is the same as adding 0x80000000 modulo 2^32, so the type 0 sum comes to
  // 0x40000001. The expected values are built from unsigned numbers because signed overflow is
  // undefined in C++.
  Kills(0, 0, INT32_MIN);
  WriteU32(kStats + 32, 0x40000000u);
  // INT32_MAX + 2 - INT32_MIN + 1 * 0x40000000, modulo 2^32.
  EXPECT_EQ(Score(0, 0), static_cast<int32_t>(0x7FFFFFFFu + 2u + 0x80000000u + 0x40000000u));
  WriteU8(kStats + 105, 1);
  WriteU8(kStats + 112 + 105, 2);
  WriteU8(kStats + 224 + 105, 2);
  // Player 0 is alone in the team, so the self-kills are what is taken off, and the word at offset
  // 32 plays no part. The sum wraps to 1.
  EXPECT_EQ(Score(5, 0), static_cast<int32_t>(0u - 0x80000000u + 0x7FFFFFFFu + 2u));
}

}  // namespace
