// The port's own texts answered through the game's text lookup.
#include <string>

#include "game_hooks/game_hooks.h"
#include "render_text/text_bank.h"
#include "game_menus/menu_hooks.h"
#include "support/guest_bench.h"
#include "consolelib/system_heap.h"
#include "tb_native_menu/custom_texts.h"

namespace {

using namespace tb;
using namespace tb::menu;

// These tests drive the port's own menu texts: a guest memory block of 128-byte entries for ids
// 61440 to 61695, and a longer item list for the options screen. Texts are stored by id, then read
// back from guest memory or asked for through the game's lookup and the menu hooks. The block and
// the table live in module state outside the fixture, so that state is reset before and after each
// test. The later tests make allocations fail and expect the lookup to pass the id on.
class CustomTextsTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ResetCustomTextsForTesting();
  }
  void TearDown() override {
    ResetCustomTextsForTesting();
    GuestBench::TearDown();
  }
  // Narrows each unit to a char, so it suits plain ASCII texts only. The limit ends the read when
  // a terminator is missing.
  std::string Utf16At(uint32_t a, size_t max = 200) {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
      const uint16_t u = rex::Load16(base(), a + 2 * static_cast<uint32_t>(i));
      if (u == 0) break;
      s.push_back(static_cast<char>(u));
    }
    return s;
  }
};

TEST_F(CustomTextsTest, TextByIdAnswersThePortsIdsFromTheBlock) {
  AddPcMenuTexts(base());
  const uint32_t block = CustomTextBlock();
  ASSERT_NE(block, 0u);
  EXPECT_EQ(block % 32, 0u);
  // An entry sits at (id - 61440) * 128, so 61441 is at block + 128.
  EXPECT_EQ(Call(slots::TextById, {61441}).u32(), block + 128);
  // Big-endian code units: high byte 0, then the character.
  EXPECT_EQ(rex::Load8(base(), block + 128), 0);
  EXPECT_EQ(rex::Load8(base(), block + 129), 'K');
  EXPECT_EQ(Utf16At(block + 128), "Keyboard & Mouse");
  // A game id outside the port's range is answered from the block too, here by entry 199.
  EXPECT_EQ(Call(slots::TextById, {40335}).u32(), block + 128 * 199);
  EXPECT_EQ(Utf16At(block + 128 * 199), "Screen Layout:");
}

TEST_F(CustomTextsTest, OptionsScreenTakesTheLongerListAndItsEnd) {
  ctx().r26.u64 = kOptionsMenuItems;
  Call(slots::PcMenuTextTableHook);
  const uint32_t table = CustomTextTable();
  ASSERT_NE(table, 0u);
  EXPECT_EQ(ctx().r26.u32, table);
  const uint32_t items[] = {40277, 61441, 61440, 61447, 61442, 61443, 40276, 61446, 40295, 40294};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(rex::Load32(base(), table + 4 * i), items[i]) << i;
  EXPECT_EQ(rex::LoadF32(base(), kOptionsMenuTop), 112.0f);
  EXPECT_EQ(rex::LoadF32(base(), kOptionsMenuRowHeight), 19.5f);
  // The end follows the list r26 holds: ten 4-byte ids give table + 40, the game's five give + 20.
  Call(slots::PcMenuItemListEndHook);
  EXPECT_EQ(ctx().r11.u32, table + 40);
  // The game's own five-entry list keeps its own end.
  ctx().r26.u64 = kOptionsMenuItems;
  Call(slots::PcMenuItemListEndHook);
  EXPECT_EQ(ctx().r11.u32, kOptionsMenuItems + 20);
}

TEST_F(CustomTextsTest, EntriesAreBoundedAndRewrittenOnlyWhenChanged) {
  ASSERT_TRUE(EnsureCustomTextBlock(base()));
  const uint32_t block = CustomTextBlock();
  const std::string seventy(70, 'x');
  SetCustomText(base(), 61442, seventy);
  // An entry holds 64 units, so 70 characters are cut to 63 and the terminator fills the last
  // unit, short of the next entry at block + 384.
  EXPECT_EQ(Utf16At(block + 256), std::string(63, 'x'));
  EXPECT_EQ(rex::Load16(base(), block + 256 + 2 * 63), 0);
  // The same text again writes nothing: a poked unit survives.
  rex::Store16(base(), block + 256, 'y');
  SetCustomText(base(), 61442, seventy);
  EXPECT_EQ(rex::Load16(base(), block + 256), 'y');
  // Ids on either side of the range change nothing.
  SetCustomText(base(), 61439, "below");
  SetCustomText(base(), 61696, "above");
  // An index wrapped into the block would show here: 61439 would land in entry 255 and 61696 in
  // entry 0.
  for (uint32_t a = block; a < block + kCustomTextBlockBytes; a += 128) {
    if (a == block + 256) continue;
    EXPECT_EQ(rex::Load16(base(), a), 0) << std::hex << a;
  }
  SetCustomText(base(), 61695, "last");
  EXPECT_EQ(Utf16At(block + 255 * 128), "last");
}

TEST_F(CustomTextsTest, AFailedTableAllocationGivesTheBlockBack) {
  int calls = 0;
  uint32_t released = 0;
  // The first allocation, the block, succeeds and the second, the table, fails.
  SetCustomTextAllocatorForTesting([&](uint8_t*, uint32_t, uint32_t) { return ++calls == 1 ? 0x40100000u : 0u; },
                                   [&](uint8_t*, uint32_t block) { released = block; });
  EXPECT_FALSE(EnsureCustomText(base(), 61441, "Keyboard & Mouse"));
  EXPECT_EQ(released, 0x40100000u);
  EXPECT_EQ(CustomTextBlock(), 0u);
  // The game's own text then answers the layout id.
  SetCustomTextAllocatorForTesting([](uint8_t*, uint32_t, uint32_t) { return 0u; }, {});
  // Not answered means the id comes back unchanged and the low byte of r4 is 0.
  const test::CallResult r = Call(slots::CustomTextLookupHook, {40335});
  EXPECT_EQ(r.u32(), 40335u);
  EXPECT_EQ(ctx().r4.u32 & 0xFF, 0u);
}

// Without a release of its own the block goes back to the default heap.
TEST_F(CustomTextsTest, AFailedTableGivesTheBlockBackToTheHeapByDefault) {
  uint32_t block = 0;
  int calls = 0;
  SetCustomTextAllocatorForTesting(
      [&](uint8_t* b, uint32_t size, uint32_t alignment) {
        if (++calls > 1) return 0u;
        // The block has to come from the real default heap, since the release under test hands it
        // back there.
        block = tb::sysheap::Allocate(b, tb::sysheap::DefaultHeap(b), 0, size, alignment);
        return block;
      },
      {});
  EXPECT_FALSE(EnsureCustomText(base(), 61441, "Keyboard & Mouse"));
  ASSERT_NE(block, 0u);
  EXPECT_EQ(tb::sysheap::BlockSize(base(), tb::sysheap::DefaultHeap(base()), block), 0xFFFFFFFFu)
      << "the block was kept";
  EXPECT_EQ(CustomTextBlock(), 0u);
}

// The lookup alone does not create the block for an id of the port's range.
TEST_F(CustomTextsTest, IdsOfTheRangeWithoutABlockGoToTheBanks) {
  const test::CallResult r = Call(slots::CustomTextLookupHook, {61441});
  EXPECT_EQ(r.u32(), 61441u);
  EXPECT_EQ(ctx().r4.u32 & 0xFF, 0u);
}

}  // namespace
