/*
 * Checks how HandReload moves rounds from a player's ammunition pool into a hand's magazine, and
 * what certain items do afterwards. Tests set the hand and pool words in guest memory, call the
 * routine, and read the same words back. HandReloadTest replaces the count of available rounds
 * with a simple pool-minus-reserve answer, while the last test uses the bare bench and so runs the
 * real count.
 */
#include <cstdint>

#include "effects/object_placement.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "player_hands/player_hands.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kReloadPlayer = 0x40200000;

// Player words spelled by offset, apart from the code's views.
uint32_t Pool(uint32_t type) { return kReloadPlayer + 4580 + 4 * type; }
// Hand blocks are 936 bytes apart, so hand 1's loaded rounds are at 2336 + 936 + 52 = 3324. The
// tests use +8 for the item, +52 for the loaded rounds and +60 for those set aside.
uint32_t HandWord(uint32_t hand, uint32_t offset) { return kReloadPlayer + 2336 + 936 * hand + offset; }

class ReloadBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kReloadPlayer).Slot(1).Current();
  }
  // Leaves the set-aside word at +60 alone; a test that depends on it writes it separately.
  void Hold(uint32_t hand, int32_t item, int32_t loaded = 0) {
    WriteU32(HandWord(hand, 8), uint32_t(item));
    WriteU32(HandWord(hand, 52), uint32_t(loaded));
  }
  int32_t Loaded(uint32_t hand) { return int32_t(ReadU32(HandWord(hand, 52))); }
  int32_t PoolOf(uint32_t type) { return int32_t(ReadU32(Pool(type))); }
};

class HandReloadTest : public ReloadBench {
 protected:
  void SetUp() override {
    ReloadBench::SetUp();
    ItemTableBuilder items(base());
    // Ammo takes the item, its pool type and its magazine size: item 10 draws on pool 3 and holds
    // 8.
    items.Ammo(10, 3, 8).Ammo(15, 3, 8).Ammo(25, 3, 8).Ammo(20, 4, 6).Flags(20, items::kItemHandHeldAmmo);
    // The rounds a hand could take: its type's pool.
    available_ = &Double(slots::HandAvailableRounds, [this](PPCContext& c, uint8_t*) {
      // r3 carries the hand in and the result out, so the item is read before r3 is overwritten.
      const int32_t item = int32_t(ReadU32(HandWord(c.r3.u32, 8)));
      c.r3.s64 = PoolOf(item == 20 ? 4 : 3) - reserved_;
    });
    spawned_ = &Double(slots::SpawnItemObject);
  }
  CallRecorder* available_ = nullptr;
  CallRecorder* spawned_ = nullptr;
  int32_t reserved_ = 0;
};

TEST_F(HandReloadTest, RoundsMoveFromThePoolUpToTheMagazine) {
  struct Case {
    int32_t loaded, pool;
    int32_t loaded_after, pool_after;
  };
  // With 2 of 8 loaded there is room for 6: a pool of 3 gives all it has, a pool of 20 drops to
  // 14, and a full magazine takes nothing.
  for (const Case& c : {Case{2, 0, 2, 0}, Case{2, 3, 5, 0}, Case{2, 20, 8, 14}, Case{8, 5, 8, 5}}) {
    Hold(1, 10, c.loaded);
    WriteU32(Pool(3), uint32_t(c.pool));
    Call(slots::HandReload, {1});
    EXPECT_EQ(Loaded(1), c.loaded_after) << c.loaded << " " << c.pool;
    EXPECT_EQ(PoolOf(3), c.pool_after) << c.loaded << " " << c.pool;
  }
  EXPECT_EQ(available_->last().r[0], 1u);
  EXPECT_EQ(spawned_->count(), 0u);
  // The hand holding the whole supply empties the pool.
  Hold(0, 20, 1);
  // Room for 5 but only 3 in the pool, so 1 loaded becomes 4.
  WriteU32(Pool(4), 3);
  Call(slots::HandReload, {0});
  EXPECT_EQ(Loaded(0), 4);
  EXPECT_EQ(PoolOf(4), 0);
}

// Items 15 and 16 set aside what the pool still offers after the reload,
// at most five; item 25 leaves its object.
TEST_F(HandReloadTest, PairedAndObjectItemsFinishTheirOwnWay) {
  struct Case {
    int32_t pool, reserved;
    int32_t loaded_after, pool_after, set_aside;
  };
  // From 20 the magazine takes 8 and 12 remain, cut to 5; from 12 the remaining 4 are set aside
  // whole. With 7 reserved, 10 offers only 3, and the 7 left offer nothing more.
  for (const Case& c : {Case{20, 0, 8, 12, 5}, Case{12, 0, 8, 4, 4}, Case{10, 7, 3, 7, 0}}) {
    const size_t looks = available_->count();
    Hold(0, 15, 0);
    WriteU32(Pool(3), uint32_t(c.pool));
    reserved_ = c.reserved;
    Call(slots::HandReload, {0});
    EXPECT_EQ(Loaded(0), c.loaded_after) << c.pool << " " << c.reserved;
    EXPECT_EQ(PoolOf(3), c.pool_after) << c.pool << " " << c.reserved;
    EXPECT_EQ(int32_t(ReadU32(HandWord(0, 60))), c.set_aside) << c.pool << " " << c.reserved;
    // The count is asked for twice: once to limit the move, and again once the pool has shrunk, to
    // size the share set aside.
    EXPECT_EQ(available_->count(), looks + 2);
  }
  reserved_ = 0;
  EXPECT_EQ(spawned_->count(), 0u);
  Hold(1, 25, 0);
  Call(slots::HandReload, {1});
  ASSERT_EQ(spawned_->count(), 1u);
  EXPECT_EQ(spawned_->last().r[0], 1u);
}

// With the real count of available rounds: the other hand's set-aside
// rounds stay in the pool for it.
TEST_F(ReloadBench, ReloadOfPairedItemsLeavesTheOtherHandsShare) {
  ItemTableBuilder items(base());
  items.Ammo(15, 3, 3);
  Hold(0, 15, 0);
  Hold(1, 15, 1);
  // Hand 1's 2 rounds lower the offer to 8. Hand 0 loads 3, leaving 7 in the pool, and 7 - 2 = 5
  // is set aside for it.
  WriteU32(HandWord(1, 60), 2);
  WriteU32(Pool(3), 10);
  Call(slots::HandReload, {0});
  EXPECT_EQ(Loaded(0), 3);
  EXPECT_EQ(PoolOf(3), 7);
  EXPECT_EQ(ReadU32(HandWord(0, 60)), 5u);
  EXPECT_EQ(ReadU32(HandWord(1, 60)), 2u);
}

}  // namespace
}  // namespace tb::test
