// One pass of the port's frame tick in a mission with keys held and the
// mouse moving: the bindings from their parsed snapshot, against the same
// tick reading and parsing every setting by name first.
#include <benchmark/benchmark.h>

#include "game_hooks/game_hooks.h"
#include "players/player_slots.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/scripted_input.h"

namespace {

using namespace tb;

constexpr uint32_t kPlayer = 0x40100000, kSlot = 0x40200000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;

struct TickBench {
  TickBench() {
    memory.Reserve();
    uint8_t* base = memory.base();
    Store32(base, game_main::kCurrentStage, 20);
    Store32(base, kPlayerRecords, kPlayer);
    Store32(base, kCurrentPlayerWord, kPlayer);
    Store32(base, kPlayerSlots, kSlot);
    Store8(base, kSlot + hooks::kSlotInUse, 1);
    hooks::ResetInputHooksForTesting();
    for (int key : {int{'W'}, int{'D'}, rex::ui::vk::kRButton}) input.Hold(key);
    input::SetInputSource(&input);
    ctx.r1.u64 = kStackTop;
    for (int i = 0; i < 70; ++i) Tick();  // past the stage's settling frames
  }
  ~TickBench() {
    input::SetInputSource(nullptr);
    hooks::ResetInputHooksForTesting();
  }
  void Tick() {
    hooks::Shared().mouse_dx = 3;
    hooks::Shared().mouse_dy = -2;
    slots::tb_inject_keyboard.Call(ctx, memory.base());
  }
  rex::GuestMemory memory;
  rex::PPCContext ctx{};
  input::ScriptedInput input;
};

void BM_HostTick(benchmark::State& state) {
  TickBench bench;
  for (auto _ : state) bench.Tick();
  benchmark::DoNotOptimize(hooks::Pad0(bench.memory.base()).left_x.get());
}
BENCHMARK(BM_HostTick);

void BM_HostTickParsingEverySetting(benchmark::State& state) {
  TickBench bench;
  for (auto _ : state) {
    hooks::InvalidateHookSettings();
    bench.Tick();
  }
}
BENCHMARK(BM_HostTickParsingEverySetting);

}  // namespace
