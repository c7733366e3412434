// The menus' two volume reads: a slot's stored byte halved, and 0 with no
// slot, whatever lies where a slot at address 0 would keep its byte.
#include "game_hooks/game_hooks.h"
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

}  // namespace
}  // namespace tb::test
