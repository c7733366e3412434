/*
 * Drives the inventory routines through their call slots against a player record and an entry pool
 * laid out in guest memory. An entry is 20 bytes: its kind, two operand words, then the next and
 * previous links at 12 and 16. Entries in use form a ring that starts at the record's
 * inventory_head, and 0 there means an empty list. The tests fill the ring with items, pairs and
 * carried objects, then read it back in order and compare it with the entry addresses the routines
 * returned.
 */
#include "player_control/inventory.h"

#include <vector>

#include "player_control/pad_control.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "stage_objects/setup_records.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kPool = 0x40110000;
constexpr uint32_t kObjects = 0x40120000;

class InventoryTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    Pool(8);
    // The log message is read from guest memory, so it has to be written here before a full pool
    // can be recognised by its text.
    WriteString(kInventoryFullText, "inventory full");
  }
  // Marks all eight entries free whatever the count, so with a count of 1 the entries past it look
  // free and just the count keeps them from being handed out. The list head is left alone; a test
  // that calls this again clears it itself.
  void Pool(int32_t count) {
    player().inventory_pool = kPool;
    player().inventory_count = count;
    for (int32_t i = 0; i < 8; ++i) WriteU32(Entry(i), static_cast<uint32_t>(kInventoryFree));
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  static uint32_t Entry(int32_t i) { return kPool + 20 * static_cast<uint32_t>(i); }
  // A carried object: position record kind 4 whose object is of type 8 with
  // the given item byte and model number.
  uint32_t Object(uint32_t n, uint8_t item, uint16_t model = 0) {
    // Objects lie 0x100 apart, with the object 0x40 into its block. The highest byte written is at
    // 0x40 + 128 = 0xC0, so neighbours do not overlap.
    const uint32_t position = kObjects + 0x100 * n, object = position + 0x40;
    WriteU8(position, 4);
    WriteU32(position + 8, object);
    WriteU8(object + 3, 8);
    WriteU8(object + 128, item);
    WriteU16(object + 4, model);
    return position;
  }
  // Needs a free entry in the pool. Kind and operand are written before the link call because
  // linking sorts by them.
  uint32_t GiveObject(uint32_t position) {
    const uint32_t e = Call(slots::AllocInventoryEntry).u32();
    WriteU32(e + 4, position);
    WriteU32(e, kInventoryObject);
    Call(slots::InventoryLinkEntry, {e});
    return e;
  }
  uint32_t GivePair(uint32_t a, uint32_t b) {
    const uint32_t e = Call(slots::AllocInventoryEntry).u32();
    WriteU32(e + 4, a);
    WriteU32(e + 8, b);
    WriteU32(e, kInventoryPair);
    Call(slots::InventoryLinkEntry, {e});
    return e;
  }
  // The list from the head along next, checked against the previous links.
  std::vector<uint32_t> List() {
    std::vector<uint32_t> out;
    const uint32_t head = player().inventory_head;
    // The ring ends on coming back to the head. The limit of 20, well above the pool's eight
    // entries, stops a broken chain from looping forever.
    for (uint32_t e = head; e != 0 && out.size() < 20;) {
      out.push_back(e);
      const uint32_t next = ReadU32(e + 12);
      // A single entry must link to itself in both directions to pass this.
      EXPECT_EQ(ReadU32(next + 16), e) << "links of " << std::hex << e;
      e = next;
      if (e == head) break;
    }
    return out;
  }
};

// Items sort by code, pairs by (code, second), carried objects after all
// items in the order given; among equal keys the newest comes first.
TEST_F(InventoryTest, EntriesKeepTheirSortOrder) {
  const uint32_t obj_a = GiveObject(Object(0, 9));
  EXPECT_EQ(Call(slots::GiveInventoryItem, {7}).u32(), 1u);
  // The answer is the address of the item's entry, or 0 if it is not held, so it can be compared
  // with the list directly.
  const uint32_t item7 = Call(slots::PlayerHasItem, {7}).u32();
  EXPECT_EQ(Call(slots::GiveInventoryItem, {3}).u32(), 1u);
  const uint32_t item3 = Call(slots::PlayerHasItem, {3}).u32();
  const uint32_t obj_b = GiveObject(Object(1, 9));
  const uint32_t pair_old = GivePair(7, 2);
  const uint32_t pair_low = GivePair(7, 0xFFFFFFFFu);  // equal to item 7's key: goes in front
  const uint32_t pair_new = GivePair(7, 2);
  // Code 3 comes before 7. The pair (7, -1) ties with item 7 and is newer, so it leads; it also
  // stands before (7, 2), which shows the second code is compared as signed. The objects stay last
  // although obj_a was added first of all.
  EXPECT_EQ(List(), (std::vector<uint32_t>{item3, pair_low, item7, pair_new, pair_old, obj_a, obj_b}));
}

// A second entry that must go behind the head of a two-entry list only
// moves the head.
TEST_F(InventoryTest, TwoEntryListSortsByMovingTheHead) {
  // In a ring of two each entry is both before and after the other, so the order rests on which
  // one is the head.
  Call(slots::GiveInventoryItem, {5});
  Call(slots::GiveInventoryItem, {9});
  const std::vector<uint32_t> list = List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(ReadU32(list[0] + 4), 5u);
  EXPECT_EQ(ReadU32(list[1] + 4), 9u);
}

TEST_F(InventoryTest, GiveAnswersNewOnlyForItemsReallyNew) {
  struct Case {
    uint32_t all_items, variant, item;
    uint32_t result;
  };
  for (const Case& c : {Case{0, 0, 5, 1}, Case{1, 0, 5, 0}, Case{1, 0, 40, 1}, Case{1, 1, 2, 1},
                        Case{1, 0, 2, 0}, Case{1, 0, 32, 0}, Case{1, 0, 33, 1}}) {
    Pool(8);
    // Pool has just freed the entries, so an old head would point at a free one.
    player().inventory_head = 0;
    player().all_items = c.all_items;
    WriteU32(kVariantMode, c.variant);
    // With the all-items word set, 5 and 32 count as already owned but 33 and 40 do not. Item 2 is
    // owned that way with variant 0 and new with variant 1.
    EXPECT_EQ(Call(slots::GiveInventoryItem, {c.item}).u32(), c.result) << c.all_items << c.variant << c.item;
    // The entry is added even when the answer was 0.
    EXPECT_NE(Call(slots::PlayerHasItem, {c.item}).u32(), 0u);
    EXPECT_EQ(Call(slots::GiveInventoryItem, {c.item}).u32(), 0u);  // already held
    EXPECT_EQ(List().size(), 1u);
  }
}

// A full pool adds nothing and does not report the item as new.
TEST_F(InventoryTest, FullPoolReportsAndAddsNothing) {
  for (int32_t count : {0, 1}) {
    Pool(count);
    player().inventory_head = 0;
    LogCapture log;
    if (count == 1) {
      EXPECT_EQ(Call(slots::GiveInventoryItem, {4}).u32(), 1u);
    }
    EXPECT_EQ(Call(slots::AllocInventoryEntry).u32(), 0u);
    EXPECT_TRUE(log.Contains("inventory full"));
    EXPECT_EQ(Call(slots::GiveInventoryItem, {6}).u32(), 0u);
    EXPECT_EQ(Call(slots::PlayerHasItem, {6}).u32(), 0u);
    EXPECT_EQ(List().size(), static_cast<size_t>(count));
  }
}

// Only single items count: a pair holding the code does not.
TEST_F(InventoryTest, QueriesSeeSingleItemsAndTheAllItemsWord) {
  GivePair(5, 6);
  EXPECT_EQ(Call(slots::PlayerHasItem, {5}).u32(), 0u);
  EXPECT_EQ(Call(slots::InventoryHasItemA, {5}).u32(), 0u);
  EXPECT_EQ(Call(slots::GiveInventoryItem, {5}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryHasItemA, {5}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryHasItemC, {6}).u32(), 0u);
  // With the word set, 2 and 6 are held without an entry while 0 and 33 are not, and variant mode
  // takes 2 out again.
  player().all_items = 1;
  EXPECT_EQ(Call(slots::InventoryHasItemC, {6}).u32(), 1u);
  EXPECT_EQ(Call(slots::InventoryHasItemC, {0}).u32(), 0u);
  EXPECT_EQ(Call(slots::InventoryHasItemC, {33}).u32(), 0u);
  EXPECT_EQ(Call(slots::InventoryHasItemC, {2}).u32(), 1u);
  WriteU32(kVariantMode, 1);
  EXPECT_EQ(Call(slots::InventoryHasItemC, {2}).u32(), 0u);
}

TEST_F(InventoryTest, WalkRemovesEveryEntryOfTheItemAndKeepsPairs) {
  const uint32_t obj = GiveObject(Object(0, 32));
  const uint32_t other_obj = GiveObject(Object(1, 31));
  Call(slots::GiveInventoryItem, {32});
  Call(slots::GiveInventoryItem, {4});
  const uint32_t item4 = Call(slots::PlayerHasItem, {4}).u32();
  const uint32_t pair = GivePair(32, 1);
  Call(slots::InventoryWalkB, {32});
  EXPECT_EQ(List(), (std::vector<uint32_t>{item4, pair, other_obj}));
  EXPECT_EQ(static_cast<int32_t>(ReadU32(obj)), kInventoryFree);
  // The walk freed entries 0 and 2, the object and the single item; the allocator hands out the
  // lower one first.
  EXPECT_EQ(Call(slots::AllocInventoryEntry).u32(), Entry(0));  // the freed object entry
}

TEST_F(InventoryTest, WalkOverOnlyMatchingEntriesEmptiesTheList) {
  Call(slots::InventoryWalkB, {32});  // empty list: nothing to do
  Call(slots::GiveInventoryItem, {32});
  Call(slots::InventoryWalkB, {32});
  EXPECT_EQ(player().inventory_head, 0u);
  // Both entries match here, so the walk has to remove the head as well as what follows it and
  // still leave 0 behind.
  GiveObject(Object(0, 32));
  Call(slots::GiveInventoryItem, {32});
  Call(slots::InventoryWalkB, {32});
  EXPECT_EQ(player().inventory_head, 0u);
}

TEST_F(InventoryTest, CarriedObjectWithModel248IsFound) {
  EXPECT_EQ(Call(slots::InventoryLeafB).u32(), 0u);
  // Neither an item with code 248 nor an object of model 100 may count; the test is on the
  // object's model number.
  Call(slots::GiveInventoryItem, {248});
  GiveObject(Object(0, 1, 100));
  EXPECT_EQ(Call(slots::InventoryLeafB).u32(), 0u);
  GiveObject(Object(1, 1, 248));
  EXPECT_EQ(Call(slots::InventoryLeafB).u32(), 1u);
}

}  // namespace
}  // namespace tb::test
