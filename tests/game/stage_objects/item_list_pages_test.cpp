// The item pages' texts and item values of list positions, through the real
// list walk, item-text records and item table.
#include <vector>

#include "players/item_lists.h"
#include "render_text/text_bank.h"
#include "item_list_builder.h"
#include "game/game_menus/menus_bench.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"
#include "support/item_table_builder.h"
#include "stage_objects/item_list_pages.h"

namespace {

using namespace tb;
using tb::test::ItemTextRecord;
using tb::test::MenusBench;

constexpr uint32_t kTextBase = 0x50000000;  // TextById answers this + id

class ItemListPagesTest : public MenusBench {
 protected:
  static constexpr uint32_t kEntries = 0x42500000, kRecords = 0x42510000, kObjects = 0x42520000;
  static constexpr uint32_t kOwnerA = 0x42530000, kOwnerB = 0x42530200, kOwnerC = 0x42530400;

  void SetUp() override {
    MenusBench::SetUp();
    Player(0).Current();
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kTextBase + c.r3.u32; });
    tb::test::ItemTableBuilder items(base());
    for (int32_t code : {0, 3, 32, 40, 41, 45}) {
      auto& e = items.Entry(code);
      e.screen_text[0] = static_cast<uint16_t>(0x1000 + code);
      e.screen_text[1] = static_cast<uint16_t>(0x2000 + code);
      e.entry_text = static_cast<uint16_t>(0x3000 + code);
    }
    // Objects A, B and C of type 1, listed (not hidden).
    for (uint32_t i = 0; i < 3; ++i) {
      WriteU8(kObjects + 16 * i, 1);
      WriteU32(kObjects + 16 * i + 8, kOwnerA + 0x200 * i);
    }
    tb::test::WriteItemList(base(), Player0(), kEntries,
                            {{1, 40, 0}, {1, 41, 0}, {3, 40, 41}, {2, static_cast<int32_t>(kObjects), 0},
                             {2, static_cast<int32_t>(kObjects + 16), 0}, {2, static_cast<int32_t>(kObjects + 32), 0}});
    // Pushed in reverse: the last pushed is found first.
    Push({0, 0, 0, 0, 0, 0x777, kOwnerA});                 // behind A's first record
    Push({2, 46, 0x5012, 0x5016, 0x5020, 0x888, kOwnerB});  // describes an object
    Push({0, 45, 0, 0, 0, 0, kOwnerA});
    Push({0, 41, 0, 0, 0, 0, 0});
    Push({0, 40, 0x4012, 0x4016, 0x4020, 0x999, 0});
    Push({1, 40, 0x6012, 0x6016, 0x6020, 0x666, 0});  // not found by code
  }
  uint32_t Player0() const { return RecordAddress(0); }
  void Push(const ItemTextRecord& r) { tb::test::PushItemText(base(), Player0(), kRecords + 0x40 * pushed_++, r); }
  uint32_t pushed_ = 0;
};

// Positions: 0 item 40 with record texts, 1 item 41 whose record has none,
// 2 object A (record code 45, no texts), 3 object B with record texts,
// 4 object C with no record, 5 past the end. The pair is never listed.
TEST_F(ItemListPagesTest, TextsTakeTheRecordsWordElseTheItemTablesText) {
  struct Member {
    const rex::GuestFunctionSlot* routine;
    uint32_t word, table;
  };
  for (const Member& m : {Member{&slots::ItemListTextAt16, 0x12, 0x1000}, Member{&slots::InventoryNameTextAt, 0x16, 0x2000},
                          Member{&slots::InventoryEntryText, 0x20, 0x3000}}) {
    SCOPED_TRACE(m.word);
    const std::vector<uint32_t> expected = {0x4000 + m.word, m.table + 41, m.table + 45,
                                            0x5000 + m.word, m.table + 0,  m.table + 0};
    for (uint32_t q = 0; q < expected.size(); ++q)
      EXPECT_EQ(Call(*m.routine, {q}).u32(), kTextBase + expected[q]) << "position " << q;
    WriteU32(Player0() + 4756, 1);
    WriteU32(kVariantMode, 1);
    EXPECT_EQ(Call(*m.routine, {1}).u32(), kTextBase + m.table + 3);  // the run without code 2
    EXPECT_EQ(Call(*m.routine, {30}).u32(), kTextBase + m.table + 32);  // its last position
    EXPECT_EQ(Call(*m.routine, {31}).u32(), kTextBase + 0x4000 + m.word);
    WriteU32(Player0() + 4756, 0);
    WriteU32(kVariantMode, 0);
  }
}

TEST_F(ItemListPagesTest, RecordsAreFoundByCodeOrByObjectAndTheFirstDecides) {
  EXPECT_EQ(Call(slots::FindPlayerEntryById, {40}).u32(), kRecords + 0x40 * 4);  // skips the +4 = 1 record
  EXPECT_EQ(Call(slots::FindPlayerEntryById, {46}).u32(), 0u);                   // an object's record
  EXPECT_EQ(Call(slots::LookupEntryText, {40}).u32(), kTextBase + 0x999);
  EXPECT_EQ(Call(slots::LookupEntryText, {41}).u32(), 0u);
  EXPECT_EQ(Call(slots::LookupEntryText, {99}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerEntryTextByKey, {kOwnerB}).u32(), kTextBase + 0x888);
  EXPECT_EQ(Call(slots::PlayerEntryTextByKey, {kOwnerA}).u32(), 0u);  // a later record's text is not used
  EXPECT_EQ(Call(slots::PlayerEntryTextByKey, {kOwnerC}).u32(), 0u);
}

TEST_F(ItemListPagesTest, ValuesAreTheItemTablesOfThePositionsItem) {
  tb::test::ItemTableBuilder items(base());
  auto set = [&](int32_t code, float sign) {
    auto& e = items.Entry(code);
    e.screen_value20 = sign * 20, e.screen_value24 = sign * 24, e.screen_value28 = sign * 28;
    e.screen_value32 = sign * 32, e.screen_value36 = sign * 36, e.screen_value44 = sign * 44;
    e.screen_value48 = sign * 48, e.screen_value52 = sign * 52;
  };
  set(46, 1);   // object B's item, position 3
  set(0, -1);   // outside the list
  WriteF32(kZoomStepTime, 0.5f);
  struct Member {
    const rex::GuestFunctionSlot* routine;
    float value;
  };
  for (const Member& m : {Member{&slots::ItemListFloatAt20, 20}, Member{&slots::InventoryItemFloatAt24, 24},
                          Member{&slots::ItemListFloatAt28, 28}, Member{&slots::InventoryItemFloatAt32, 32},
                          Member{&slots::ItemListFloatAt36, 36}, Member{&slots::InventoryItemFloatAt44, 44},
                          Member{&slots::ItemListFloatAt48, 48}, Member{&slots::ItemListFloatAt52, 52}}) {
    EXPECT_EQ(Call(*m.routine, {3}).f32(), m.value);
    EXPECT_EQ(Call(*m.routine, {9}).f32(), -m.value);
  }
  EXPECT_EQ(Call(slots::ItemListFloatConst, {3}).f32(), 0.5f);
  EXPECT_EQ(Call(slots::ItemListFloatConst, {9}).f32(), 0.5f);
}

TEST_F(ItemListPagesTest, SelectionIsTheRecordsWord) {
  Call(slots::SetCurrentPlayerWord4760, {7});
  EXPECT_EQ(ReadU32(Player0() + 4760), 7u);
  EXPECT_EQ(Call(slots::GetItemListSelection).u32(), 7u);
}

}  // namespace
