// The current player's services of the remote mirror: the item a hand is
// about to hold and the stance moved within its three levels.
#include "core_view/view.h"
#include "net_records/net_player_table.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "support/guest_bench.h"
#include "matchmaking/player_mirror.h"

namespace tb::test {
namespace {

constexpr uint32_t kMirrorPlayer = 0x5E500000;

class PlayerMirrorTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The routines under test take no player argument; they find the record through this word.
    WriteU32(kCurrentPlayerWord, kMirrorPlayer);
  }
  hands::HandBlock& HandOf(uint32_t hand) { return hands::Hand(base(), kMirrorPlayer, hand); }
};

TEST_F(PlayerMirrorTest, AHandPuttingItsItemAwayAnswersTheItemItSwitchesTo) {
  struct Case {
    int32_t state;
    // Only the two states of putting an item away answer the target item, 9; the other three
    // answer the held item, 4.
    uint32_t expect;
  } cases[] = {{hands::kIdle, 4}, {hands::kShortRecoil, 4}, {hands::kPutAway, 9},
               {hands::kItemAway, 9}, {hands::kAwaitItem, 4}};
  for (uint32_t hand : {0u, 1u}) {
    for (const Case& c : cases) {
      HandOf(hand).item = 4;
      HandOf(hand).target_item = 9;
      HandOf(hand).state = c.state;
      // The other hand is also putting its item away, with target 11, so an answer taken from the
      // wrong hand shows as 11.
      HandOf(1 - hand).state = hands::kPutAway;
      HandOf(1 - hand).target_item = 11;
      EXPECT_EQ(Call(slots::MatchmakingPlayerHelper, {hand, 0}).u32(), c.expect) << hand << " " << c.state;
    }
  }
  EXPECT_EQ(Call(slots::MatchmakingPlayerHelper, {2, 0}).u32(), 0u) << "no third hand";
}

TEST_F(PlayerMirrorTest, TheStanceMovesWithinItsThreeLevels) {
  struct Case {
    // The sum is clamped to 0..2: 1 - 2 = -1 gives 0, and 1 + 2 = 3 gives 2.
    int32_t start, delta, expect;
  } cases[] = {{2, -2, 0}, {0, -2, 0}, {1, -1, 0}, {1, -2, 0}, {0, 2, 2}, {1, 2, 2}, {2, 1, 2}, {0, 1, 1}, {1, 0, 1}};
  auto& p = View<PlayerRecord>(base(), kMirrorPlayer);
  for (const Case& c : cases) {
    p.stance = c.start;
    // The delta is sign-extended to the full 64-bit register, so -2 arrives as a negative number
    // and not as a large positive one.
    Call(slots::AddPlayerScoreValue, {static_cast<uint64_t>(static_cast<int64_t>(c.delta)), 0});
    EXPECT_EQ(p.stance.get(), c.expect) << c.start << " " << c.delta;
  }
  WriteU32(kCurrentPlayerWord, 0);
  EXPECT_FALSE(Call(slots::AddPlayerScoreValue, {2, 0}).stopped) << "no current player: nothing";
}

}  // namespace
}  // namespace tb::test
