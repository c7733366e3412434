/*
 * Runs the guest functions that look up item records, count and give ammunition, pick the item a
 * hand displays and bump statistics, and checks each against guest memory laid out by the test. A
 * test first fills the item tables through a builder and the player words through raw writes, then
 * calls a function through its slot and compares the return value or the words it left behind.
 * Most calls name no player, so they depend on the current player that the fixture sets before
 * each test body.
 */
#include <cstdint>

#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "render_text/text_bank.h"
#include "player_hands/player_hands.h"
#include "player_support/player_support.h"
#include "players/item_tables.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kTablesPlayer = 0x40200000;
// Must match the slot chosen in SetUp. Records are 112 bytes apart, so subtracting 112 gives
// player 0's record.
constexpr uint32_t kTablesStats = 0x82F1FAB0 + 112;  // player index 1's statistics

// Player words spelled by offset, apart from the code's views.
uint32_t Pool(uint32_t type) { return kTablesPlayer + 4580 + 4 * type; }
// Hand blocks are 936 bytes apart. Offset 536 of hand 0 is player offset 2872, and the same field
// of hand 1 is at 3808.
uint32_t HandWord(uint32_t hand, uint32_t offset) { return kTablesPlayer + 2336 + 936 * hand + offset; }

class ItemTablesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Index 1 rather than 0 lets the statistics test tell the current player's record from the
    // first one.
    PlayerRecordBuilder(base(), kTablesPlayer).Slot(1).Current();
  }
  // Omitting the rounds writes zero, so a second call for the same hand leaves nothing of the
  // earlier load.
  void Hold(uint32_t hand, int32_t item, int32_t loaded = 0) {
    WriteU32(HandWord(hand, 8), uint32_t(item));
    WriteU32(HandWord(hand, 52), uint32_t(loaded));
  }
  int32_t Loaded(uint32_t hand) { return int32_t(ReadU32(HandWord(hand, 52))); }
  // Read as signed because a pool can go below zero; one case below expects -5.
  int32_t PoolOf(uint32_t type) { return int32_t(ReadU32(Pool(type))); }
};

TEST_F(ItemTablesTest, DefaultRecordWinsOverTheEntrysOwnRecord) {
  ItemTableBuilder items(base());
  items.Ammo(9, 7);                     // a record that must not be read
  // Item 3 is pointed at item 9's record, whose type is 7. Getting 4 back shows that the default
  // record was used instead.
  items.UsesDefault(3, ItemTableBuilder::InfoAddress(9));
  items.DefaultInfo().ammo_type = 4;
  items.Ammo(5, 6);
  EXPECT_EQ(Call(slots::ItemAmmoType, {3}).s32(), 4);
  EXPECT_EQ(Call(slots::ItemAmmoType, {5}).s32(), 6);
}

// Each accessor reads its own field of the entry.
TEST_F(ItemTablesTest, EntryAccessorsReadTheirFields) {
  ItemTableBuilder items(base());
  items::ItemTableEntry& e = items.Entry(12);
  // Each float equals its own byte offset, so a failing comparison shows which field was read by
  // mistake.
  e.screen_value20 = 20.0f;
  e.screen_value24 = 24.0f;
  e.screen_value28 = 28.0f;
  e.screen_value32 = 32.0f;
  e.screen_value36 = 36.0f;
  e.screen_value44 = 44.0f;
  e.screen_value48 = 48.0f;
  e.screen_value52 = 52.0f;
  e.screen_text[0] = 0x116;
  e.screen_text[1] = 0x118;
  e.name_text = 0x140;
  e.entry_text = 0x142;
  struct FloatCase {
    rex::GuestFunctionSlot* slot;
    float value;
  };
  for (const FloatCase& c : {FloatCase{&slots::ItemFloatAt20, 20}, FloatCase{&slots::ItemFloatAt24, 24},
                             FloatCase{&slots::ItemFloatAt28, 28}, FloatCase{&slots::ItemFloatAt32, 32},
                             FloatCase{&slots::ItemFloatAt36, 36}, FloatCase{&slots::ItemFloatAt44, 44},
                             FloatCase{&slots::ItemFloatAt48, 48}, FloatCase{&slots::ItemFloatAt52, 52}}) {
    EXPECT_EQ(Call(*c.slot, {12}).f32(), c.value) << c.slot->name();
  }
  // A typed call passes the item code the entry is read at.
  ctx().r3.u64 = 0;
  // r3 was just cleared, so 44.0 can come back only if the typed call loads item 12 into the
  // register itself.
  EXPECT_EQ(slots::ItemFloatAt44.Call(ctx(), base(), 12), 44.0);
  CallRecorder& texts = Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x83000000 + c.r3.u32; });
  struct TextCase {
    rex::GuestFunctionSlot* slot;
    uint32_t id;
  };
  for (const TextCase& c : {TextCase{&slots::ItemTextAt16, 0x116}, TextCase{&slots::ItemTextAt18, 0x118},
                            TextCase{&slots::ItemNameText, 0x140}, TextCase{&slots::ItemTextAt42, 0x142}}) {
    EXPECT_EQ(Call(*c.slot, {12}).u32(), 0x83000000 + c.id) << c.slot->name();
  }
  EXPECT_EQ(texts.count(), 4u);
  WriteF32(0x82003718, 2.5f);
  EXPECT_EQ(Call(slots::MenuConstantFloat, {12}).f32(), 2.5f);
  // Items 12 and 60 give the same value, since it comes from one fixed address and not from an
  // item's entry.
  EXPECT_EQ(Call(slots::MenuConstantFloat, {60}).f32(), 2.5f);
}

TEST_F(ItemTablesTest, PlayerAndTypeAccessors) {
  ItemTableBuilder items(base());
  // Item 14 uses type 3, so queries by item and by type must agree: 17 in the pool, with a
  // capacity of 90.
  items.Ammo(14, 3).AmmoType(3, 90);
  WriteU32(Pool(3), 17);
  Hold(1, 14, 6);
  WriteF32(HandWord(1, 536), 0.75f);
  WriteU32(kTablesPlayer + 4376, 0x55);
  EXPECT_EQ(Call(slots::GetAmmoCount, {3}).s32(), 17);
  EXPECT_EQ(Call(slots::GetAmmoCountForItem, {14}).s32(), 17);
  EXPECT_EQ(Call(slots::AmmoTypeAmount, {3}).s32(), 90);
  EXPECT_EQ(Call(slots::ItemAmmoCapacity, {14}).s32(), 90);
  EXPECT_EQ(Call(slots::GetHandLoadedRounds, {1}).s32(), 6);
  EXPECT_EQ(Call(slots::HandFloatAt2872, {1}).f32(), 0.75f);
  EXPECT_EQ(Call(slots::GetCurrentPlayerWord4376).u32(), 0x55u);
}

TEST_F(ItemTablesTest, AmmoAvailabilityNeedsTheCyclingFlagAndRounds) {
  ItemTableBuilder items(base());
  items.Ammo(1, 2).Flags(1, 0);                     // no flag: never, even with a full pool
  items.Ammo(2, 0).Flags(2, items::kItemCycled);    // no ammunition type: always
  items.Ammo(3, 4).Flags(3, items::kItemCycled);
  WriteU32(Pool(2), 50);
  struct Case {
    int32_t item;
    int32_t pool4;
    uint32_t result;
  };
  // The varying pool is type 4, which only item 3 uses. A count of 0 or -3 is unavailable and 1 is
  // available, so the test is for more than zero.
  for (const Case& c : {Case{1, 5, 0}, Case{2, 0, 1}, Case{3, 0, 0}, Case{3, -3, 0}, Case{3, 1, 1}}) {
    WriteU32(Pool(4), uint32_t(c.pool4));
    EXPECT_EQ(Call(slots::ItemAmmoAvailable, {uint32_t(c.item)}).u32(), c.result) << c.item << " pool " << c.pool4;
  }
}

TEST_F(ItemTablesTest, RoundsOfATypeCountTheHandsThatUseIt) {
  ItemTableBuilder items(base());
  items.Ammo(10, 3).Ammo(11, 3).Ammo(12, 5);
  WriteU32(Pool(3), 10);
  Hold(0, 10, 4);
  Hold(1, 11, 2);
  // Pool 10 plus 4 and 2 loaded rounds makes 16. Once hand 1 switches to an item of type 5, its
  // rounds leave this sum, giving 14.
  EXPECT_EQ(Call(slots::AiHandItemQuery, {3}).s32(), 16);
  Hold(1, 12, 2);
  EXPECT_EQ(Call(slots::AiHandItemQuery, {3}).s32(), 14);
  EXPECT_EQ(Call(slots::AiHandItemQuery, {5}).s32(), 2);
}

TEST_F(ItemTablesTest, GivingAmmoSetsThePoolWithinItsCapacity) {
  ItemTableBuilder items(base());
  items.AmmoType(3, 100).Ammo(10, 3, 8).Ammo(11, 3, 8);
  struct Case {
    int32_t amount, pool;
  };
  // The pool restarts at 77 each time, so 40 ending as 40 shows that giving replaces the count
  // instead of adding to it. 150 is cut to the capacity of 100, while -5 is stored as is: there is
  // no lower limit.
  for (const Case& c : {Case{150, 100}, Case{0, 0}, Case{40, 40}, Case{100, 100}, Case{-5, -5}}) {
    WriteU32(Pool(3), 77);
    Call(slots::GivePlayerAmmo, {3, uint32_t(c.amount)});
    EXPECT_EQ(PoolOf(3), c.pool) << c.amount;
  }
  // Hand 1 holding the type changes nothing: only hand 0 takes ammunition.
  items.Flags(11, items::kItemHandHeldAmmo);
  Hold(1, 11, 1);
  Call(slots::GivePlayerAmmo, {3, 30});
  EXPECT_EQ(PoolOf(3), 30);
  EXPECT_EQ(Loaded(1), 1);
  // Hand 0's item holds the whole supply: its rounds grow to the magazine
  // and the pool stays empty.
  items.Flags(10, items::kItemHandHeldAmmo);
  Hold(0, 10, 3);
  Call(slots::GivePlayerAmmo, {3, 4});
  EXPECT_EQ(Loaded(0), 7);
  EXPECT_EQ(PoolOf(3), 0);
  // 7 + 4 would be 11, but the magazine holds 8. The other 3 rounds are dropped and do not spill
  // into the pool.
  Call(slots::GivePlayerAmmo, {3, 4});
  EXPECT_EQ(Loaded(0), 8);
  Call(slots::GiveAmmoForItem, {11, 2});  // the same type, through the item
  EXPECT_EQ(Loaded(0), 8);
  EXPECT_EQ(PoolOf(3), 0);
}

TEST_F(ItemTablesTest, AllAmmoFillsEveryTypeInOrder) {
  ItemTableBuilder items(base());
  for (int32_t t = 0; t < 30; ++t) items.AmmoType(t, 10 + t);
  // Type 6 has an amount of 16 and goes to hand 0: 1 + 16 is cut to the magazine of 12, and its
  // pool ends at 0. The other 29 types fill their pools with differing amounts, so a mixed-up type
  // would show.
  items.Ammo(10, 6, 12).Flags(10, items::kItemHandHeldAmmo);
  Hold(0, 10, 1);
  Call(slots::GiveAllAmmo);
  for (uint32_t t = 0; t < 30; ++t) EXPECT_EQ(PoolOf(t), t == 6 ? 0 : int32_t(10 + t)) << t;
  EXPECT_EQ(Loaded(0), 12);
}

TEST_F(ItemTablesTest, DisplayedItemFollowsTheChangeAndItsDirection) {
  WriteU32(HandWord(0, 8), 4);    // held
  WriteU32(HandWord(0, 68), 9);   // incoming
  struct Case {
    int32_t state, progress, direction, shown;
  };
  // State 0 shows the held item and state 6 the incoming one. In state 5 the held item shows only
  // when progress and direction have opposite signs, as in -1 and 1; a zero in either gives the
  // incoming item.
  for (const Case& c : {Case{0, 1, 1, 4}, Case{6, -1, -1, 9}, Case{5, 1, 0, 9}, Case{5, 0, 1, 9}, Case{5, -1, 1, 4},
                        Case{5, 1, -1, 4}, Case{5, 0, -1, 9}, Case{5, -1, -1, 9}}) {
    WriteU32(HandWord(0, 44), uint32_t(c.state));
    WriteU32(HandWord(0, 80), uint32_t(c.progress));
    EXPECT_EQ(Call(slots::HandDisplayedItem, {0, uint32_t(c.direction)}).s32(), c.shown)
        << c.state << " " << c.progress << " " << c.direction;
  }
}

TEST_F(ItemTablesTest, StatisticsCountersOfTheCurrentPlayer) {
  ItemTableBuilder items(base());
  // Item 8 lacks the counted flag, so its bump must leave counter 3 at 2.
  items.Flags(7, items::kItemCounted).Flags(8, items::kItemCycled);
  Call(slots::BumpItemStatistic, {7, 3});
  Call(slots::BumpItemStatistic, {7, 3});
  Call(slots::BumpItemStatistic, {8, 3});
  Call(slots::BumpItemStatistic, {7, 6});
  // Counters are four-byte words: counter 3 is at offset 12, counter 6 at 24 and counter 27 at
  // 108.
  EXPECT_EQ(ReadU32(kTablesStats + 12), 2u);
  EXPECT_EQ(ReadU32(kTablesStats + 24), 1u);
  EXPECT_EQ(ReadU32(kTablesStats - 112 + 12), 0u);  // player 0's record untouched
  Call(slots::BumpStatisticCounter27);
  EXPECT_EQ(ReadU32(kTablesStats + 108), 1u);
  EXPECT_EQ(Call(slots::GetStatisticsWord108).u32(), 1u);
  WriteU32(kTablesStats + 28, 9);
  EXPECT_EQ(Call(slots::GetEndScreenWord).u32(), 9u);
}

}  // namespace
}  // namespace tb::test
