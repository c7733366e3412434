// The modifier selection and the modifier records' queries.
#include <algorithm>
#include <utility>
#include <vector>

#include "front_end_setup/modifier_selection.h"
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "players/player_record.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;

// Checks how a pack mask turns into one selection byte per modifier id and back, and how two
// summary words follow from those bytes. The tests write records, selection bytes or active bits
// straight into guest memory, call one routine, then read the memory or its answer. Record flags
// must be in place before the selection is reset, because the flagged summary depends on them.
class ModifierSelectionTest : public tb::test::GuestBench {
 protected:
  // Records are 16 bytes apart with the flags word at offset 12, so id 24 has its flags at offset
  // 396.
  void Flags(uint32_t id, uint32_t flags) { WriteU32(kModifierRecords + 16 * id + 12, flags); }
};

TEST_F(ModifierSelectionTest, PackMaskSelectsItsMembersAndReadsBack) {
  Flags(24, 0x04);
  // 18 is 2 + 16, bits 1 and 4, which pick ids 12 and 24; only 24 carries flag 0x04.
  Call(slots::ResetModifierSelection, {18});
  for (uint32_t id = 1; id <= 80; ++id) EXPECT_EQ(ReadU8(kModifierSelection + id), (id == 12 || id == 24) ? 1 : 0) << id;
  EXPECT_EQ(Call(slots::SelectedModifierPackMask).u32(), 18u);
  EXPECT_EQ(ReadU32(kModifierSwitch), 1u);
  EXPECT_EQ(ReadU32(kFlaggedModifierSelected), 1u);
  // Each bit stands for its own pack member, the first and the last too.
  const std::pair<uint32_t, std::vector<uint32_t>> masks[] = {
      {1, {11}}, {2, {12}}, {4, {15}}, {8, {23}}, {16, {24}}, {31, {11, 12, 15, 23, 24}}};
  for (const auto& [mask, ids] : masks) {
    Call(slots::ResetModifierSelection, {mask});
    for (uint32_t id = 1; id <= 80; ++id)
      EXPECT_EQ(ReadU8(kModifierSelection + id), std::count(ids.begin(), ids.end(), id) ? 1 : 0) << mask << " " << id;
    EXPECT_EQ(Call(slots::SelectedModifierPackMask).u32(), mask);
  }
  // Both words were 1 after mask 18, so an empty selection must clear them.
  Call(slots::ResetModifierSelection, {0xFFFFFFE0});  // bits above 4 ignored
  EXPECT_EQ(ReadU32(kModifierSwitch), 0u);
  EXPECT_EQ(ReadU32(kFlaggedModifierSelected), 0u);
}

TEST_F(ModifierSelectionTest, ASelectionOutsideThePackCountsButHasNoBit) {
  WriteU8(kModifierSelection + 30, 1);
  WriteU8(kModifierSelection + 0, 1);  // id 0 is not a modifier
  Call(slots::Screens22And43Leave);
  EXPECT_EQ(ReadU32(kModifierSwitch), 1u);
  EXPECT_EQ(ReadU32(kFlaggedModifierSelected), 0u);
  EXPECT_EQ(Call(slots::SelectedModifierPackMask).u32(), 0u);
}

TEST_F(ModifierSelectionTest, ActiveBitsOfTheCurrentPlayerAndOnlyForKnownIds) {
  // One byte per modifier, one bit per player: 0x04 is 1 << 2, player 2.
  WriteU8(kModifierActiveBits + 7, 0x04);
  WriteU32(kControlPlayerIndex, 2);
  EXPECT_EQ(Call(slots::IsModifierActiveForCurrentPlayer, {7}).u32(), 1u);
  WriteU32(kControlPlayerIndex, 1);
  EXPECT_EQ(Call(slots::IsModifierActiveForCurrentPlayer, {7}).u32(), 0u);
  // With every bit set, only the id check can make the answer 0.
  WriteU8(kModifierActiveBits + 152, 0xFF);  // a game word past the bytes
  EXPECT_EQ(Call(slots::IsModifierActiveForCurrentPlayer, {152}).u32(), 0u);
  Flags(9, 0x04);
  EXPECT_EQ(Call(slots::ModifierFlagBit2, {9}).u32(), 1u);
  EXPECT_EQ(Call(slots::ModifierFlagBit2, {10}).u32(), 0u);
}

TEST_F(ModifierSelectionTest, NameTextFallsBackToTheDefaultText) {
  // The double adds the text id to a base, so the answer shows which id was asked for.
  auto& text = Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x43000000 + c.r3.u32; });
  WriteU16(kModifierRecords + 16 * 5 + 8, 40100);
  EXPECT_EQ(Call(slots::ModifierNameText, {5}).u32(), 0x43000000u + 40100);
  EXPECT_EQ(Call(slots::ModifierNameText, {6}).u32(), 0x43000000u + 45096);
  EXPECT_EQ(text.count(), 2u);
}

}  // namespace
