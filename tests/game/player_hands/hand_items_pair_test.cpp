// The held-item state machine with the real reload and pair rule of the
// item and inventory code in place of the bench's doubles.
#include "hands_bench.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "game_state.h"

namespace tb::test {
namespace {

class HandItemsPairTest : public HandsBench {
 protected:
  static constexpr uint32_t kInventoryPool = 0x40A7A000;

  void SetUp() override {
    HandsBench::SetUp();
    // The pose constants of the change and reload states.
    WriteF32(0x82003860, 1.0f);
    WriteF64(0x82003858, 1.0);
    WriteF32(0x82003864, 2.0f);
    WriteF32(0x82003714, 3.0f);
    WriteF32(0x82003710, 5.0f);
    WriteF32(0x82003854, 0.0625f);
    WriteF32(0x8200384C, 0.04f);
    WriteF32(0x82003850, 0.3f);
    WriteF64(0x82000AC0, 0.5);
    rex::ClearDouble(slots::HandReload);
    rex::ClearDouble(slots::InventoryPairStep);
    PlayerRecord& p = View<PlayerRecord>(base(), kPlayer);
    p.inventory_pool = kInventoryPool;
    p.inventory_count = 8;
    for (uint32_t i = 0; i < 8; ++i) WriteU32(kInventoryPool + 20 * i, 0xFFFFFFFF);
    for (int32_t code : {5, 6, 7}) Item(code).Ammo(1, 10);
  }
  int32_t State(uint32_t n = 0) { return H(n).state; }
};

// The reload the scene pass queues for an idle hand ends with the magazine
// filled from the pool.
TEST_F(HandItemsPairTest, QueuedReloadFillsTheMagazineFromThePool) {
  HandOf(0).Item(5, 3);
  SetPool(1, 20);
  Call(slots::HandIdleState9Step, {0});
  EXPECT_EQ(int32_t(H(0).queued_state), hands::kReloadCheck);
  WriteU32(kFrameStep, 8);
  for (int i = 0; i < 20; ++i) {
    Update(0, 0);
    if (State() == hands::kIdle && i > 0) break;
  }
  EXPECT_EQ(State(), hands::kIdle);
  EXPECT_EQ(int32_t(H(0).rounds), 10);
  EXPECT_EQ(Pool(1), 13);
}

// A change to an item the other hand cannot hold with sends that hand
// away, unless the player owns the pair.
TEST_F(HandItemsPairTest, ChangeKeepsTheOtherHandOnlyForAnOwnedPair) {
  for (bool owned : {false, true}) {
    if (owned) {
      EXPECT_EQ(Call(slots::GiveInventoryPair, {7, 6}).u32(), 1u);
    }
    HandOf(0).Item(5).State(hands::kItemAway).Queue(0, 7);
    HandOf(1).Item(6).State(0).Queue(0, 0);
    Update(0, 0);
    EXPECT_EQ(int32_t(H(0).item), 7) << owned;
    EXPECT_EQ(int32_t(H(1).queued_state), owned ? 0 : hands::kPutAway) << owned;
  }
}

}  // namespace
}  // namespace tb::test
