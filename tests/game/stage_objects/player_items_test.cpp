// Item cycling over a circular item list, the item storage and the records of
// how long each item pair is held.
#include <vector>

#include "game_items/hands.h"
#include "game_items/items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "game_pools/pools.h"
#include "item_list_builder.h"
#include "game/game_menus/menus_bench.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/player_items.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class PlayerItemsTest : public MenusBench {
 protected:
  static constexpr uint32_t kEntries = 0x42500000, kCodes = 0x42510000;
  void SetUp() override {
    MenusBench::SetUp();
    Player(0).Current();
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::ItemHasFlag, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = (c.r4.u32 == 0x100000 && c.r3.u32 == both_hands_) || (c.r4.u32 == 0x20000 && c.r3.u32 != 0);
    });
    Double(slots::ItemAmmoAvailable, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == usable_; });
  }
  uint32_t Player0() const { return RecordAddress(0); }
  void List(const std::vector<tb::test::ItemListEntry>& entries) { tb::test::WriteItemList(base(), Player0(), kEntries, entries); }
  std::pair<int32_t, int32_t> Scan(int32_t a, int32_t b, uint32_t check = 0, uint32_t group = 0) {
    WriteU32(kCodes, static_cast<uint32_t>(a));
    WriteU32(kCodes + 4, static_cast<uint32_t>(b));
    Call(slots::ScanPlayerItemList, {kCodes, kCodes + 4, check, group});
    return {static_cast<int32_t>(ReadU32(kCodes)), static_cast<int32_t>(ReadU32(kCodes + 4))};
  }
  uint32_t Ticks(uint32_t i) const { return ReadU32(Player0() + 4776 + 12 * i); }
  uint32_t both_hands_ = 0, usable_ = 0;
};

TEST_F(PlayerItemsTest, CyclingTakesTheNextItemAndWrapsOnASecondPass) {
  List({{1, 3, 0}, {1, 5, 0}, {1, 9, 0}});
  EXPECT_EQ(Scan(5, 0), std::make_pair(9, 0));
  EXPECT_EQ(Scan(9, 0), std::make_pair(3, 0));
  EXPECT_EQ(Scan(40, 0, 0, 1), std::make_pair(1, 0));  // nothing above in group 1
  EXPECT_EQ(Scan(3, 0, 1), std::make_pair(3, 0));      // nothing usable: kept
  usable_ = 9;
  EXPECT_EQ(Scan(3, 0, 1), std::make_pair(9, 0));
}

TEST_F(PlayerItemsTest, PairsFollowTheirFirstItemInOrder) {
  List({{1, 4, 0}, {3, 4, 6}, {3, 4, 8}, {1, 7, 0}});
  EXPECT_EQ(Scan(4, 0), std::make_pair(4, 6));
  EXPECT_EQ(Scan(4, 6), std::make_pair(4, 8));
  EXPECT_EQ(Scan(4, 8), std::make_pair(7, 0));
  EXPECT_EQ(Scan(4, 0, 0, 1), std::make_pair(1, 0));  // group 1 skips pairs
}

TEST_F(PlayerItemsTest, AllItemsStateOffersTheSameItemInBothHandsThenTheNextCode) {
  WriteU32(Player0() + 4756, 1);
  both_hands_ = 7;
  List({{1, 1, 0}});
  EXPECT_EQ(Scan(7, 0), std::make_pair(7, 7));
  EXPECT_EQ(Scan(7, 7), std::make_pair(8, 0));
  List({});
  EXPECT_EQ(Scan(7, 0), std::make_pair(8, 0));
  EXPECT_EQ(Scan(32, 0), std::make_pair(1, 0));  // the run wraps to code 1
  WriteU32(kVariantMode, 1);
  EXPECT_EQ(Scan(1, 0), std::make_pair(3, 0));  // code 2 is left out
  EXPECT_EQ(Scan(-40, 0, 1), std::make_pair(-40, 0));  // nothing usable ends the walk
}

TEST_F(PlayerItemsTest, StorageTakesThirtySpareEntriesRoundedToSixteenBytes) {
  auto& alloc = Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x42600000; });
  WriteU32(Player0() + 4744, 0x1234);
  Call(slots::AllocPlayerInventory, {10});
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.last().r[0], 800u);
  EXPECT_EQ(alloc.last().r[1], 1u);
  EXPECT_EQ(ReadU32(Player0() + 4752), 40u);
  EXPECT_EQ(ReadU32(Player0() + 4748), 0x42600000u);
  EXPECT_EQ(ReadU32(Player0() + 4744), 0u);
  EXPECT_EQ(ReadU32(0x42600000 + 20 * 39), 0xFFFFFFFFu);  // the last entry is free
  Call(slots::AllocPlayerInventory, {11});
  EXPECT_EQ(alloc.last().r[0], 832u);  // 41 x 20 = 820, rounded up
  Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Call(slots::AllocPlayerInventory, {10});
  EXPECT_EQ(ReadU32(Player0() + 4752), 0u);  // a full pool: no entries
}

TEST_F(PlayerItemsTest, UsageRecordsAccumulateAndReplaceTheLeastUsed) {
  WriteU32(Player0() + 4756, 1);
  WriteU32(Player0() + 4768, 0x55);
  Call(slots::ResetPlayerItemSlots);
  EXPECT_EQ(ReadU32(Player0() + 4756), 0u);
  EXPECT_EQ(ReadU32(Player0() + 4768), 0x55u);  // item words keep their values
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(Ticks(i), 0xFFFFFFFFu);
  Call(slots::MostUsedItemPair, {kCodes, kCodes + 4});
  EXPECT_EQ(ReadU32(kCodes), 0u);
  WriteU32(kFrameStep, 2);
  for (int f = 0; f < 10; ++f) Call(slots::RecordHeldPairTime, {5, 6});
  EXPECT_EQ(Ticks(0), 20u);
  Call(slots::RecordHeldPairTime, {6, 5});  // order matters: a second record
  EXPECT_EQ(Ticks(1), 2u);
  for (uint32_t code = 10; code < 18; ++code) Call(slots::RecordHeldPairTime, {code, 0});
  WriteU32(kFrameStep, 3);
  Call(slots::RecordHeldPairTime, {30, 0});  // all used: the first of the fewest goes
  EXPECT_EQ(ReadU32(Player0() + 4768 + 12), 30u);
  EXPECT_EQ(Ticks(1), 3u);
  Call(slots::RecordHeldPairTime, {0, 5});  // an untimed first item records nothing
  Call(slots::MostUsedItemPair, {kCodes, kCodes + 4});
  EXPECT_EQ(ReadU32(kCodes), 5u);
  EXPECT_EQ(ReadU32(kCodes + 4), 6u);
}

// The numbered list: the leading run in the all-items state, then items above
// it and listed objects; pairs never get a position.
TEST_F(PlayerItemsTest, ListingPutsTheLeadingRunFirstAndLeavesOutCodeTwoWithTheVariant) {
  const uint32_t thing = 0x42520000, owner = 0x42521000;
  List({{1, 20, 0}, {1, 40, 0}, {3, 40, 41}, {2, static_cast<int32_t>(thing), 0}});
  WriteU8(thing, 1);
  WriteU32(thing + 8, owner);  // type 1, not hidden, no keyed record: key 0
  WriteU32(Player0() + 4756, 1);
  EXPECT_EQ(Call(slots::CountInventoryEntries).u32(), 34u);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {1}).u32(), 2u);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {32}).u32(), 40u);
  EXPECT_EQ(Call(slots::ItemListEntryAt, {33}).u32(), kEntries + 60);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {34}).u32(), 0u);  // past the end
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {20}).u32(), 19u);
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {40}).u32(), 32u);
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {41}).s32(), -1);
  WriteU32(kVariantMode, 1);
  EXPECT_EQ(Call(slots::CountInventoryEntries).u32(), 33u);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {1}).u32(), 3u);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {30}).u32(), 32u);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {31}).u32(), 40u);  // the list from 31
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {3}).u32(), 1u);  // as the listing shows it
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {40}).u32(), 31u);
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {2}).s32(), -1);
  WriteU32(owner + 12, ~0x40000u);  // every other flag keeps it listed
  EXPECT_EQ(Call(slots::CountInventoryEntries).u32(), 33u);
  WriteU32(owner + 12, 0x40000);  // a hidden thing leaves the list
  EXPECT_EQ(Call(slots::CountInventoryEntries).u32(), 32u);
  WriteU32(Player0() + 4756, 0);
  EXPECT_EQ(Call(slots::ItemCodeAtListIndex, {0}).u32(), 20u);
  EXPECT_EQ(Call(slots::InventoryPositionOfKey, {40}).u32(), 1u);
}

TEST_F(PlayerItemsTest, SelectionFollowsTheItemInHandZero) {
  List({{1, 4, 0}, {1, 7, 0}});
  uint32_t held = 7;
  Double(slots::PlayerHandWord, [&](PPCContext& c, uint8_t*) { c.r3.u64 = held; });
  Call(slots::SyncItemListSelection);
  EXPECT_EQ(ReadU32(Player0() + 4760), 1u);
  held = 9;  // not listed: back to the first row
  Call(slots::SyncItemListSelection);
  EXPECT_EQ(ReadU32(Player0() + 4760), 0u);
  // Whatever code lies past the list's last row, it selects no row there.
  const uint32_t rows = Call(slots::CountInventoryEntries).u32();
  held = Call(slots::ItemCodeAtListIndex, {rows}).u32();
  Call(slots::SyncItemListSelection);
  EXPECT_LT(ReadU32(Player0() + 4760), rows);
}

TEST_F(PlayerItemsTest, KeyedRecordsAreFoundByTheirObjectAndHeldObjectsByPosition) {
  const uint32_t first = 0x42530000, second = 0x42530100, thing = 0x42520000;
  WriteU32(first + 36, 0x77);
  WriteU32(second + 36, 0x77);
  Call(slots::PushPlayerEntry, {first});
  Call(slots::PushPlayerEntry, {second});
  EXPECT_EQ(ReadU32(Player0() + 4764), second);
  EXPECT_EQ(ReadU32(second + 32), first);
  EXPECT_EQ(Call(slots::FindPlayerEntryByKey, {0x77}).u32(), second);  // the newest first
  EXPECT_EQ(Call(slots::FindPlayerEntryByKey, {0x78}).u32(), 0u);
  List({{1, static_cast<int32_t>(thing), 0}, {2, static_cast<int32_t>(thing), 0}});
  EXPECT_EQ(Call(slots::PlayerListHasValue, {thing}).u32(), 1u);
  List({{1, static_cast<int32_t>(thing), 0}});  // an item whose code matches is no object
  EXPECT_EQ(Call(slots::PlayerListHasValue, {thing}).u32(), 0u);
}

}  // namespace
