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

// The options page's row loop: past row 8 it ends, and at row 8 a selection
// left on the game's row 11 moves to the last row.
TEST_F(VolumeReadHooks, TheOptionRowLoopEndsAfterRowEightAndMovesRowElevenToTheLast) {
  constexpr uint32_t kWord = 0x42200000;
  struct Case {
    uint32_t row, selected, row_after, selected_after;
  } cases[] = {
      {8, 11, 8, 10}, {8, 12, 8, 12}, {8, 10, 8, 10}, {7, 11, 7, 11},
      {9, 11, 10, 11}, {9, 3, 10, 3}, {3, 11, 3, 11},
  };
  for (const Case& c : cases) {
    WriteU32(kWord, c.row);
    WriteU32(kOptionsPageRow, c.selected);
    ASSERT_FALSE(Call(slots::OptionRowLoopHook, {kWord}).stopped);
    EXPECT_EQ(ReadU32(kWord), c.row_after) << c.row << "," << c.selected;
    EXPECT_EQ(ReadU32(kOptionsPageRow), c.selected_after) << c.row << "," << c.selected;
  }
}

}  // namespace
}  // namespace tb::test
