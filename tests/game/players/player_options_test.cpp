// The option accessors over a slot whose option words and volume bytes the
// doubles of the local players' slot routines keep.
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "players/player_options.h"
#include "players/option_bits.h"
#include "render_text/text_bank.h"
#include "players/local_players.h"
#include "players/player_record.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "game/game_menus/menus_bench.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// Keeps two slots in guest memory, kSlot for player 1 and kPrimary for the primary player. The
// doubles work on the option word at +664 and the volume bytes at +660 and +661, so a test can set
// up a state by writing memory and check an accessor by reading it back.
class PlayerOptionsTest : public MenusBench {
 protected:
  static constexpr uint32_t kSlot = 0x42200000, kPrimary = 0x42300000;
  uint32_t Word(uint32_t slot) const { return ReadU32(slot + 664); }
  void SetUp() override {
    MenusBench::SetUp();
    // Any player but 1 gets a null slot, which is how the tests reach the case of a player without
    // one.
    Stub(0x82183908, "PlayerSlotByPlayer", [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? kSlot : 0; });
    Stub(0x82183D48, "GetPlayerVolumeA", [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 660); });
    Stub(0x82183D40, "GetPlayerVolumeB", [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 661); });
    Stub(0x82184E48, "SetPlayerVolumeA", [](PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 660, c.r4.u32); });
    Stub(0x82184E18, "SetPlayerVolumeB", [](PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 661, c.r4.u32); });
    Stub(0x82183FC8, "MarkPlayerSettingsChanged");
    Install();
    // Read at call time, so setting primary_ to 0 in the middle of a test takes the primary slot
    // away.
    Double(slots::PrimaryPlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = primary_; });
    Double(slots::TestPlayerOptionBit, [](PPCContext& c, uint8_t* b) { c.r3.u64 = (Load32(b, c.r3.u32 + 664) >> c.r4.u32) & 1; });
    Double(slots::SetPlayerOptionBit, [](PPCContext& c, uint8_t* b) {
      const uint32_t w = Load32(b, c.r3.u32 + 664), bit = 1u << c.r4.u32;
      // Any nonzero value sets the bit here, so the rule that 1 alone sets it has to come from the
      // accessors under test.
      Store32(b, c.r3.u32 + 664, c.r5.u32 ? w | bit : w & ~bit);
    });
  }
  uint32_t primary_ = kPrimary;
};

TEST_F(PlayerOptionsTest, OnlyTheValueOneSetsABit) {
  Call(slots::SetPlayerOptionBit3, {1, 1});
  EXPECT_EQ(Word(kSlot), 0x8u);
  EXPECT_EQ(Call(slots::GetPlayerOptionBit3, {1}).u32(), 1u);
  // The value 2 does not leave the bit as it was; it clears it.
  Call(slots::SetPlayerOptionBit3, {1, 2});
  EXPECT_EQ(Word(kSlot), 0u);
  Call(slots::SetPlayerOptionBit18, {1, 1});
  EXPECT_EQ(Word(kSlot), 1u << 18);
  Call(slots::SetPlayerOptionBit9, {0, 1});  // no slot: nothing written
  EXPECT_EQ(Call(slots::GetPlayerOptionBit18, {0}).u32(), 0u);
}

// The bit asked for in r3, not the primary slot's address that the slot's
// query leaves there.
TEST_F(PlayerOptionsTest, APrimaryBitIsTheOneAskedFor) {
  WriteU32(kPrimary + 664, 1u << 5);
  EXPECT_EQ(Call(slots::GetPrimaryOptionBit, {5}).u32(), 1u);
  EXPECT_EQ(Call(slots::GetPrimaryOptionBit, {6}).u32(), 0u);
  // All bits but 6 are set, so testing a wrong bit would answer 1.
  WriteU32(kPrimary + 664, ~(1u << 6));
  EXPECT_EQ(Call(slots::GetPrimaryOptionBit, {6}).u32(), 0u);
}

TEST_F(PlayerOptionsTest, TriStateOptionsReadTheirBitsInOppositeOrder) {
  // With both bits of a pair set, the higher one decides: bit 11 makes option 11 answer 2, and bit
  // 13 makes option 13 answer 1. The lower bits, 10 and 12, stand for 1 and 2.
  WriteU32(kPrimary + 664, (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13));
  EXPECT_EQ(Call(slots::GetPrimaryOption11).u32(), 2u);
  EXPECT_EQ(Call(slots::GetPrimaryOption13).u32(), 1u);
  Call(slots::SetPrimaryOption11, {1});
  Call(slots::SetPrimaryOption13, {2});
  // Each setter also clears the other bit of its pair; otherwise bits 11 and 13 would still be set
  // and would win the next read.
  EXPECT_EQ(Word(kPrimary), (1u << 10) | (1u << 12));
  EXPECT_EQ(Call(slots::GetPrimaryOption11).u32(), 1u);
  EXPECT_EQ(Call(slots::GetPrimaryOption13).u32(), 2u);
  // A value outside 1 and 2 clears both bits, which reads back as 0.
  Call(slots::SetPrimaryOption11, {7});
  EXPECT_EQ(Call(slots::GetPrimaryOption11).u32(), 0u);
  primary_ = 0;
  EXPECT_EQ(Call(slots::GetPrimaryOption13).u32(), 0u);
}

TEST_F(PlayerOptionsTest, AspectFactorFollowsOption13) {
  WriteF32(kConst3D40, 1.25f);
  WriteF32(kConst3D44, 0.75f);
  WriteF32(kConst372C, 1.0f);
  // Bit 13 is option value 1, bit 12 is value 2, and neither bit gives the neutral factor.
  const std::pair<uint32_t, float> cases[] = {{1u << 13, 1.25f}, {1u << 12, 0.75f}, {0, 1.0f}};
  for (const auto& [bits, factor] : cases) {
    WriteU32(kPrimary + 664, bits);
    EXPECT_EQ(Call(slots::DisplayAspectFactor).f32(), factor) << bits;
  }
  // The viewport's widened width reads it: 640 x 1.25 x 1.0.
  constexpr uint32_t kViewport = 0x42400000;
  WriteU32(kPrimary + 664, 1u << 13);
  WriteF32(kConst3258, 1.0f);
  WriteU32(kCurrentViewportWord, kViewport);
  View<ViewportRecord>(base(), kViewport).extent_width = 640;
  EXPECT_EQ(Call(slots::ViewportAspectWidth).u32(), 800u);
}

// Levels are 16 bits wide and the slot keeps their high byte. Reading gives 255 x 256 = 65280, and
// writing 255 stores 255 / 256 = 0, so the low byte of a level is lost on the way through.
TEST_F(PlayerOptionsTest, VolumeBytesAreHighBytesOfLevels) {
  WriteU8(kPrimary + 661, 255);
  EXPECT_EQ(Call(slots::GetPrimaryVolumeB).u32(), 65280u);
  Call(slots::SetPrimaryVolumeA, {65535});
  EXPECT_EQ(ReadU8(kPrimary + 660), 255);
  Call(slots::SetPrimaryVolumeA, {255});
  EXPECT_EQ(ReadU8(kPrimary + 660), 0);
  primary_ = 0;
  EXPECT_EQ(Call(slots::GetPrimaryVolumeB).u32(), 0u);
}

TEST_F(PlayerOptionsTest, OptionByIndexMapsTheTableAndAnswersZeroOutside) {
  WriteU32(kSlot + 664, 1u << 7);
  WriteU32(kPrimary + 664, 1u << 11);
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {1, 4}).u32(), 1u);   // bit 7
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {1, 3}).u32(), 0u);   // bit 6
  // Player 3 has no slot, yet index 8 answers, because it reads the primary player's option and
  // ignores the player asked for.
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {3, 8}).u32(), 2u);   // primary's option 11
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {1, 10}).u32(), 0u);
  // Taken as signed this index is -1, so the range check has to refuse it as well as 10, or the
  // table would be read outside its bounds.
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {1, 0xFFFFFFFF}).u32(), 0u);
}

TEST_F(PlayerOptionsTest, EachBitAccessorReadsAndWritesItsOwnBit) {
  struct Pair {
    uint32_t bit;
    rex::GuestFunctionSlot &get, &set;
  } pairs[] = {{3, slots::GetPlayerOptionBit3, slots::SetPlayerOptionBit3}, {4, slots::GetPlayerOptionBit4, slots::SetPlayerOptionBit4},
               {5, slots::GetPlayerOptionBit5, slots::SetPlayerOptionBit5}, {6, slots::GetPlayerOptionBit6, slots::SetPlayerOptionBit6},
               {7, slots::GetPlayerOptionBit7, slots::SetPlayerOptionBit7}, {8, slots::GetPlayerOptionBit8, slots::SetPlayerOptionBit8},
               {9, slots::GetPlayerOptionBit9, slots::SetPlayerOptionBit9}, {18, slots::GetPlayerOptionBit18, slots::SetPlayerOptionBit18}};
  // Each pair is tested from an empty word and then from its inverse. The first shows that the
  // setter touches no other bit, the second that the getter reads no other bit.
  for (const auto& p : pairs) {
    WriteU32(kSlot + 664, 0);
    Call(p.set, {1, 1});
    EXPECT_EQ(Word(kSlot), 1u << p.bit) << p.bit;
    EXPECT_EQ(Call(p.get, {1}).u32(), 1u) << p.bit;
    Call(p.set, {1, 0});
    EXPECT_EQ(Word(kSlot), 0u) << p.bit;
    WriteU32(kSlot + 664, ~(1u << p.bit));
    EXPECT_EQ(Call(p.get, {1}).u32(), 0u) << p.bit;
    // Player 0 has no slot, so the inverse pattern must come through unchanged.
    Call(p.set, {0, 1});
    EXPECT_EQ(Word(kSlot), ~(1u << p.bit)) << p.bit << ": no slot, nothing written";
  }
  // The primary's second volume, and option index 9 as the primary's option 13.
  Call(slots::SetPrimaryVolumeB, {0x1234});
  EXPECT_EQ(ReadU8(kPrimary + 661), 0x12);
  WriteU32(kPrimary + 664, 1u << 13);
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {1, 9}).u32(), 1u);
  WriteU32(kPrimary + 664, 1u << 12);
  // The answers run against the bit order: bit 13 gives 1 and bit 12 gives 2.
  EXPECT_EQ(Call(slots::GetPlayerOptionByIndex, {1, 9}).u32(), 2u);
}

// The layout reaches the player's slot and its record's four layout words;
// the list offset steps by 14 rows with the item-set variant, 10 without.
TEST_F(PlayerOptionsTest, CurrentPlayerLayoutReachesSlotAndRecord) {
  Player(1).Current();
  const uint32_t record = RecordAddress(1);
  // The upper five bits are set beforehand to show that they survive: 0xF8 with layout 3 becomes
  // 0xFB.
  WriteU8(kSlot + 796, 0xF8);
  Call(slots::SetCurrentPlayerControlLayout, {3});
  EXPECT_EQ(ReadU8(kSlot + 796), 0xFB);
  EXPECT_EQ(Count("MarkPlayerSettingsChanged"), 1u);
  EXPECT_EQ(ReadU32(record + 8412), 3u);
  EXPECT_EQ(LoadF32(base(), record + 8416), 3.0f);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(record + 8420)), -30);
  EXPECT_EQ(ReadU32(record + 8424), 1u);
  WriteU32(kVariantMode, 1);
  Call(slots::SetCurrentPlayerControlLayout, {3});
  // The record is refreshed even when the slot already holds the layout, so the offset follows the
  // variant, from -(3 x 10) to -(3 x 14).
  EXPECT_EQ(static_cast<int32_t>(ReadU32(record + 8420)), -42);
  EXPECT_EQ(Count("MarkPlayerSettingsChanged"), 1u);  // same layout: no change to save
  Call(slots::SetCurrentPlayerControlLayout, {0});
  EXPECT_EQ(ReadU32(record + 8420), 0u);
  EXPECT_EQ(Call(slots::GetCurrentPlayerControlLayout).u32(), 0u);
}

TEST_F(PlayerOptionsTest, LayoutNamesAreTextsOfTheLayoutTable) {
  // The answer carries the id that was asked for, so the test sees which text was chosen without a
  // real text bank.
  Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x50000000 + c.r3.u32; });
  WriteU16(kControlLayoutTable, 0x8001);  // unsigned: no sign reaches the id
  // Entries are 20 bytes apart and begin with their 16-bit text id.
  WriteU16(kControlLayoutTable + 20 * 3, 0x0123);
  EXPECT_EQ(Call(slots::ControlLayoutNameText, {0}).u32(), 0x50008001u);
  EXPECT_EQ(Call(slots::ControlLayoutNameText, {3}).u32(), 0x50000123u);
}

}  // namespace
