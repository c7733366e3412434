// The menus' two volume reads: a slot's stored byte halved, and 0 with no
// slot, whatever lies where a slot at address 0 would keep its byte.
#include "game_hooks/game_hooks.h"
#include "game_menus/in_game_menu.h"
#include "players/player_slots.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

using VolumeReadHooks = GuestBench;

TEST_F(VolumeReadHooks, ASlotsByteIsReadHalvedAndNoSlotReadsZero) {
  constexpr uint32_t kSlot = 0x42200000;
  InstallFunctionTable();
  for (const bool music : {false, true}) {
    const rex::GuestFunctionSlot& hook = music ? slots::MusicVolumeReadHook : slots::VolumeAReadHook;
    SCOPED_TRACE(hook.name());
    for (const uint32_t slot : {kSlot, 0u}) {
      auto& settings = View<PlayerSlot>(base(), slot).settings;
      (music ? settings.volume_b : settings.volume_a) = 201;
      (music ? settings.volume_a : settings.volume_b) = 0;
    }
    EXPECT_EQ(Call(hook, {kSlot}).u32(), 100u);
    EXPECT_EQ(Call(hook, {0}).u32(), 0u);
  }
}

// The options page's row loop: past row 8 it ends, at row 8 a selection
// left on the game's row 11 moves to the last row, and row 2 gets the
// crosshair option's text.
TEST_F(VolumeReadHooks, TheOptionRowLoopEndsAfterRowEightAndMovesRowElevenToTheLast) {
  constexpr uint32_t kWord = 0x42200000;
  auto& text = Double(slots::CrosshairOptionText);
  struct Case {
    uint32_t row, selected, row_after, selected_after;
    bool crosshair_text;
  } cases[] = {
      {8, 11, 8, 10, false}, {8, 12, 8, 12, false}, {8, 10, 8, 10, false}, {7, 11, 7, 11, false},
      {9, 11, 10, 11, false}, {9, 3, 10, 3, false}, {3, 11, 3, 11, false}, {2, 11, 2, 11, true},
      {1, 3, 1, 3, false},
  };
  for (const Case& c : cases) {
    const size_t texts = text.count();
    WriteU32(kWord, c.row);
    WriteU32(kOptionsPageRow, c.selected);
    ASSERT_FALSE(Call(slots::OptionRowLoopHook, {kWord}).stopped);
    EXPECT_EQ(ReadU32(kWord), c.row_after) << c.row << "," << c.selected;
    EXPECT_EQ(ReadU32(kOptionsPageRow), c.selected_after) << c.row << "," << c.selected;
    EXPECT_EQ(text.count() - texts, c.crosshair_text ? 1u : 0u) << c.row;
  }
}

// The options page's eleven rows wrap past either end; a row inside them is
// left as it is, the row word too.
TEST_F(VolumeReadHooks, TheOptionsRowWrapsPastEitherEndOfItsElevenRows) {
  constexpr uint32_t kUntouched = 0xCDCDCDCD;
  struct Case {
    int32_t row;
    uint32_t row_after, word_after;
  } cases[] = {{-1, 10, 10}, {0, 0, kUntouched}, {1, 1, kUntouched}, {10, 10, kUntouched}, {11, 0, 0}};
  for (const Case& c : cases) {
    WriteU32(kOptionsPageRow, kUntouched);
    EXPECT_EQ(Call(slots::OptionsRowWrapHook, {static_cast<uint32_t>(c.row)}).u32(), c.row_after) << c.row;
    EXPECT_EQ(ReadU32(kOptionsPageRow), c.word_after) << c.row;
  }
}

}  // namespace
}  // namespace tb::test
