#include <utility>
#include <vector>

#include "game_items/items.h"
#include "players/present_players.h"
#include "player_control/inventory.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/inventory_sets.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "stage_objects/setup_records.h"

namespace tb::test {
namespace {

constexpr uint32_t kSetsRecord = 0x40100000;
constexpr uint32_t kSetsPool = 0x40110000;
constexpr uint32_t kSetsObjects = 0x40120000;
constexpr uint32_t kSetsCodes = 0x40130000;  // the two code words of a selection

class InventorySetsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kSetsRecord).Slot(0).Current();
    Pool(12);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
  }
  void Pool(int32_t count) {
    player().inventory_head = 0;
    player().inventory_pool = kSetsPool;
    player().inventory_count = count;
    for (int32_t i = 0; i < 12; ++i) WriteU32(kSetsPool + 20 * uint32_t(i), uint32_t(kInventoryFree));
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kSetsRecord); }

  // A carried weapon object (position type 4, object kind 8) of an item.
  uint32_t Weapon(uint32_t n, int8_t item, int8_t partner_item = -1, uint32_t flags = 0) {
    const uint32_t position = kSetsObjects + 0x200 * n, object = position + 0x40;
    WriteU8(position, 4);
    WriteU32(position + 8, object);
    WriteU8(object + 3, 8);
    WriteU32(object + 8, flags);
    WriteU8(object + 128, uint8_t(item));
    WriteU8(object + 129, uint8_t(partner_item));
    return position;
  }
  // A key object (position type 1, object kind 4) with its key bits.
  uint32_t Key(uint32_t n, uint32_t bits) {
    const uint32_t position = kSetsObjects + 0x200 * n, object = position + 0x40;
    WriteU8(position, 1);
    WriteU32(position + 8, object);
    WriteU8(object + 3, 4);
    WriteU32(object + 128, bits);
    return position;
  }
  static uint32_t ObjectOf(uint32_t position) { return position + 0x40; }

  // The entries from the head as (kind, code, second), links checked both ways.
  std::vector<std::vector<uint32_t>> List() {
    std::vector<std::vector<uint32_t>> out;
    const uint32_t head = player().inventory_head;
    for (uint32_t e = head; e != 0 && out.size() < 20;) {
      const uint32_t kind = ReadU32(e);
      out.push_back({kind, ReadU32(e + 4), kind == uint32_t(kInventoryPair) ? ReadU32(e + 8) : 0});
      const uint32_t next = ReadU32(e + 12);
      EXPECT_EQ(ReadU32(next + 16), e);
      e = next;
      if (e == head) break;
    }
    return out;
  }

  std::pair<int32_t, int32_t> NextUsable(int32_t a, int32_t b, uint32_t check) {
    WriteU32(kSetsCodes, uint32_t(a));
    WriteU32(kSetsCodes + 4, uint32_t(b));
    Call(slots::InventoryNextUsable, {kSetsCodes, kSetsCodes + 4, check});
    return {int32_t(ReadU32(kSetsCodes)), int32_t(ReadU32(kSetsCodes + 4))};
  }

  uint64_t players_ = 1;
};

constexpr uint32_t kItem = 1, kObject = 2, kPair = 3;

// Items by code, a code's pairs after its single item by second code,
// carried objects last in the order they came.
TEST_F(InventorySetsTest, ListStaysSortedAndCircularWithPairsAndKeys) {
  const uint32_t key_a = Key(0, 1), key_b = Key(1, 2);
  Call(slots::GiveInventoryItem, {8});
  EXPECT_EQ(Call(slots::InventoryAddFromObject, {key_a}).u32(), 1u);
  EXPECT_EQ(Call(slots::GiveInventoryPair, {5, 9}).u32(), 1u);
  Call(slots::GiveInventoryItem, {5});
  EXPECT_EQ(Call(slots::InventoryAddFromObject, {key_b}).u32(), 1u);
  EXPECT_EQ(Call(slots::GiveInventoryPair, {5, 7}).u32(), 1u);
  const std::vector<std::vector<uint32_t>> expected = {{kItem, 5, 0},      {kPair, 5, 7},      {kPair, 5, 9},
                                                       {kItem, 8, 0},      {kObject, key_a, 0}, {kObject, key_b, 0}};
  EXPECT_EQ(List(), expected);
  EXPECT_NE(Call(slots::PlayerHasItemPair, {5, 7}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerHasItemPair, {7, 5}).u32(), 0u);
  EXPECT_EQ(Call(slots::InventoryHasPairB, {5, 9}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryHasPairB, {5, 8}).u32(), 0u);
}

// A pair already held, or no free entry, gives 0 so the pick-up keeps the
// object in the world; nothing is added either way.
TEST_F(InventorySetsTest, GivingAnswersZeroWhenNothingWasAdded) {
  EXPECT_EQ(Call(slots::GiveInventoryPair, {4, 4}).u32(), 1u);
  EXPECT_EQ(Call(slots::GiveInventoryPair, {4, 4}).u32(), 0u);
  EXPECT_EQ(List().size(), 1u);
  Pool(1);
  Call(slots::GiveInventoryItem, {3});
  EXPECT_EQ(Call(slots::GiveInventoryPair, {4, 4}).u32(), 0u);
  EXPECT_EQ(Call(slots::InventoryAddFromObject, {Key(0, 1)}).u32(), 0u);
  EXPECT_EQ(List(), (std::vector<std::vector<uint32_t>>{{kItem, 3, 0}}));
}

TEST_F(InventorySetsTest, PairStepAllowsOwnedPairsAndSameCodePairsUnderAllItems) {
  ItemTableBuilder items(base());
  items.Flags(4, items::kItemPairable).Flags(2, items::kItemPairable).Flags(40, items::kItemPairable);
  items.Flags(6, 0);
  Call(slots::GiveInventoryPair, {5, 6});
  struct Case {
    int32_t a, b;
    uint32_t all_items, variant;
    uint64_t players;
    uint32_t result;
  };
  for (const Case& c : {Case{9, 0, 0, 0, 2, 1}, Case{4, 4, 1, 0, 1, 1}, Case{4, 4, 1, 0, 2, 0}, Case{4, 4, 0, 0, 1, 0},
                        Case{6, 6, 1, 0, 1, 0}, Case{2, 2, 1, 0, 1, 1}, Case{2, 2, 1, 1, 1, 0}, Case{40, 40, 1, 0, 1, 0},
                        Case{4, 5, 1, 0, 1, 0}, Case{5, 6, 0, 0, 2, 1}}) {
    player().all_items = c.all_items;
    WriteU32(kVariantMode, c.variant);
    players_ = c.players;
    EXPECT_EQ(Call(slots::InventoryPairStep, {uint32_t(c.a), uint32_t(c.b)}).u32(), c.result)
        << c.a << "," << c.b << " all " << c.all_items << " variant " << c.variant << " players " << c.players;
  }
}

TEST_F(InventorySetsTest, KeyTestCollectsTheBitsOfCarriedKeys) {
  EXPECT_EQ(Call(slots::InventoryLeafA, {0}).u32(), 0u);
  const uint32_t weapon = Weapon(0, 61);
  Call(slots::InventoryAddFromObject, {weapon});
  WriteU32(ObjectOf(weapon) + 128, 0xFFFFFFFF);  // not a key, whatever its word holds
  EXPECT_EQ(Call(slots::InventoryLeafA, {0}).u32(), 0u);
  Call(slots::InventoryAddFromObject, {Key(1, 0x1)});
  EXPECT_EQ(Call(slots::InventoryLeafA, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryLeafA, {0x5}).u32(), 0u);
  Call(slots::InventoryAddFromObject, {Key(2, 0x4)});
  EXPECT_EQ(Call(slots::InventoryLeafA, {0x5}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryLeafA, {0x8}).u32(), 0u);
}

// The head is looked at last: of two objects of the code, the later one
// comes out first.
TEST_F(InventorySetsTest, WeaponObjectWalkVisitsTheHeadLast) {
  EXPECT_EQ(Call(slots::InventoryWalkA, {61}).u32(), 0u);
  const uint32_t first = Weapon(0, 61), second = Weapon(1, 61);
  Call(slots::InventoryAddFromObject, {first});
  Call(slots::InventoryAddFromObject, {Weapon(2, 60)});
  Call(slots::InventoryAddFromObject, {second});
  EXPECT_EQ(Call(slots::InventoryWalkA, {61}).u32(), ObjectOf(second));
  EXPECT_EQ(Call(slots::InventoryWalkA, {61}).u32(), ObjectOf(first));
  EXPECT_EQ(Call(slots::InventoryWalkA, {61}).u32(), 0u);
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(InventorySetsTest, PickedUpWeaponGivesItsItemAndPair) {
  // A partner code only: the pair in the order the second-object bit gives.
  EXPECT_EQ(Call(slots::InventoryGiveSet, {Weapon(0, 7, 9)}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryGiveSet, {Weapon(1, 5, 3, 0x10000000)}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryGiveSet, {Weapon(2, 7, 9)}).u32(), 0u);  // the pair is held already
  EXPECT_NE(Call(slots::PlayerHasItem, {7}).u32(), 0u);
  EXPECT_NE(Call(slots::PlayerHasItemPair, {7, 9}).u32(), 0u);
  EXPECT_NE(Call(slots::PlayerHasItemPair, {3, 5}).u32(), 0u);

  // A partner object still in the world: it learns this item's code and
  // the pair waits for its own pick-up.
  const uint32_t partner = Weapon(3, 12);
  const uint32_t picked = Weapon(4, 11, -1, 0x10000000);
  WriteU32(ObjectOf(picked) + 132, ObjectOf(partner));
  WriteU32(ObjectOf(partner) + 132, ObjectOf(picked));
  EXPECT_EQ(Call(slots::InventoryGiveSet, {picked}).u32(), 1u);
  EXPECT_EQ(ReadU8(ObjectOf(partner) + 129), 11u);
  EXPECT_EQ(ReadU32(ObjectOf(partner) + 132), 0u);
  EXPECT_EQ(ReadU32(ObjectOf(picked) + 132), 0u);
  EXPECT_EQ(Call(slots::PlayerHasItemPair, {12, 11}).u32(), 0u);
  EXPECT_EQ(Call(slots::InventoryGiveSet, {partner}).u32(), 1u);
  EXPECT_NE(Call(slots::PlayerHasItemPair, {12, 11}).u32(), 0u);

  // Not a weapon object: nothing.
  const size_t before = List().size();
  EXPECT_EQ(Call(slots::InventoryGiveSet, {Key(5, 1)}).u32(), 0u);
  EXPECT_EQ(List().size(), before);
}

TEST_F(InventorySetsTest, NextUsableStepsDownTheOwnedEntries) {
  ItemTableBuilder items(base());
  items.Flags(3, 0).Flags(5, items::kItemCycled).Flags(7, items::kItemCycled).Flags(8, items::kItemCycled);
  items.Ammo(7, 4);  // type 4 pool stays empty: 7 is not usable
  for (int32_t code : {3, 5, 8, 40}) Call(slots::GiveInventoryItem, {uint32_t(code)});
  Call(slots::GiveInventoryPair, {5, 7});
  Call(slots::GiveInventoryPair, {3, 7});
  Call(slots::InventoryAddFromObject, {Key(0, 1)});
  struct Case {
    int32_t a, b;
    uint32_t check;
    std::pair<int32_t, int32_t> result;
  };
  for (const Case& c : {Case{8, 0, 0, {5, 7}}, Case{5, 7, 0, {5, 0}}, Case{5, 0, 0, {3, 7}}, Case{3, 0, 0, {8, 0}},
                        Case{40, 0, 0, {8, 0}}, Case{8, 0, 1, {5, 7}}, Case{5, 0, 1, {5, 0}}, Case{3, 7, 1, {3, 7}},
                        Case{5, 7, 1, {5, 0}}}) {
    EXPECT_EQ(NextUsable(c.a, c.b, c.check), c.result) << c.a << "," << c.b << " check " << c.check;
  }
}

// Nothing selectable in the list: the selection stays as it was, with or
// without the ammunition test, instead of walking forever.
TEST_F(InventorySetsTest, NextUsableWithNothingSelectableLeavesTheSelection) {
  ItemTableBuilder items(base());
  for (int32_t code = 1; code <= 40; ++code) items.Flags(code, 0);
  EXPECT_EQ(NextUsable(6, 0, 0), std::make_pair(6, 0));
  Call(slots::GiveInventoryItem, {40});
  Call(slots::InventoryAddFromObject, {Key(0, 1)});
  EXPECT_EQ(NextUsable(6, 0, 0), std::make_pair(6, 0));
  EXPECT_EQ(NextUsable(6, 0, 1), std::make_pair(6, 0));
  // Under the all-items word with no code usable the code search ends too.
  player().all_items = 1;
  EXPECT_EQ(NextUsable(40, 0, 1), std::make_pair(40, 0));
  EXPECT_EQ(NextUsable(6, 0, 1), std::make_pair(6, 0));
}

TEST_F(InventorySetsTest, NextUsableUnderAllItemsStepsThroughEveryCode) {
  ItemTableBuilder items(base());
  for (int32_t code = 1; code <= 32; ++code) items.Flags(code, items::kItemPairable | items::kItemCycled);
  items.Flags(5, items::kItemCycled);
  items.Ammo(4, 2);  // empty pool: 4 is skipped by the ammunition test
  player().all_items = 1;
  Call(slots::GiveInventoryItem, {1});
  Call(slots::GiveInventoryItem, {20});
  struct Case {
    int32_t a, b;
    uint32_t check, variant;
    uint64_t players;
    std::pair<int32_t, int32_t> result;
  };
  for (const Case& c : {Case{1, 0, 0, 0, 2, {32, 0}}, Case{1, 0, 0, 0, 1, {32, 32}}, Case{7, 0, 0, 0, 1, {6, 6}},
                        Case{7, 0, 0, 0, 2, {6, 0}}, Case{6, 6, 0, 0, 1, {6, 0}}, Case{6, 0, 0, 0, 1, {5, 0}},
                        Case{3, 0, 0, 1, 2, {1, 0}}, Case{5, 0, 1, 0, 2, {3, 0}}, Case{5, 0, 0, 0, 2, {4, 0}}}) {
    WriteU32(kVariantMode, c.variant);
    players_ = c.players;
    EXPECT_EQ(NextUsable(c.a, c.b, c.check), c.result)
        << c.a << "," << c.b << " check " << c.check << " variant " << c.variant << " players " << c.players;
  }
}

// From a selection outside the codes (none, or an item above 32) the search
// under the all-items word tries all 32 codes: the last one it reaches is
// taken when it alone is usable.
TEST_F(InventorySetsTest, NextUsableUnderAllItemsTriesEveryCodeOnce) {
  player().all_items = 1;
  players_ = 2;
  struct Case {
    int32_t a, only_usable;
  };
  for (const Case& c : {Case{40, 7}, Case{40, 6}, Case{0, 1}, Case{0, 32}}) {
    ItemTableBuilder items(base());
    for (int32_t code = 1; code <= 40; ++code) items.Flags(code, code == c.only_usable ? items::kItemCycled : 0);
    EXPECT_EQ(NextUsable(c.a, 0, 1), std::make_pair(c.only_usable, 0)) << c.a << " to " << c.only_usable;
  }
}

TEST_F(InventorySetsTest, Item88CountsOnlyWhileAlive) {
  EXPECT_EQ(Call(slots::PlayerHasItem88Free).u32(), 0u);
  Call(slots::GiveInventoryItem, {88});
  EXPECT_EQ(Call(slots::PlayerHasItem88Free).u32(), 1u);
  player().death_state = 1;
  EXPECT_EQ(Call(slots::PlayerHasItem88Free).u32(), 0u);
  Call(slots::SetCurrentPlayerWord4756, {1});
  EXPECT_EQ(player().all_items, 1u);
  EXPECT_EQ(Call(slots::GetCurrentPlayerWord4756).u32(), 1u);
}

}  // namespace
}  // namespace tb::test
