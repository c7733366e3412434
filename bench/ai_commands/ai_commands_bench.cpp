// AI commands run per second over a mixed list: counters, flag bits, the
// timer, conditions that jump and fall through, label jumps and a lookup of
// another character, ending in a yield so each run is one pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai_commands/ai_commands.h"
#include "ai_commands/run_ai_commands.h"
#include "characters/characters.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kSlots = 0x30000000;
constexpr uint32_t kList = 0x30100000;
constexpr uint32_t kStackTop = 0x7FF00000;

// The list: label 0 at the start, a loop run three times, a yield; the next
// run jumps back to label 0.
std::vector<uint8_t> mixed_list() {
  const std::vector<uint8_t> pass = {
      0x81, 3,                      // counter A = 3
      0x02, 1,                      // label 1
      0x83, 1,                      // counter A -= 1
      0x84, 1, 2,                   // counter A < 1: to label 2
      0x94, 0x04,                   // flag byte |= 4
      0x96, 0x04, 3,                // flag byte has 4: to label 3
      0x95, 0x04,                   // (skipped)
      0x02, 3,                      // label 3
      0x9D, 0, 0, 0, 0x10,          // flags20 |= 0x10
      0x9F, 0, 0, 0, 0x10, 4,       // all of 0x10: to label 4
      0x02, 4,                      // label 4
      0xB1,                         // the timer runs
      0xB3, 0, 0, 9, 5,             // timer below 9: to label 5
      0x02, 5,                      // label 5
      0x97, 2, 0x01,                // character 2's flag byte |= 1
      0x9A, 0, 0, 1, 0,             // global flags |= 0x100
      0x01, 1,                      // back to label 1
      0x02, 2,                      // label 2
      0x86, 7,                      // counter B = 7
      0x03,                         // yield
      0x01, 0,                      // (next run) to label 0 at the start
      0x04,
  };
  std::vector<uint8_t> list = {0x02, 0};
  list.insert(list.end(), pass.begin(), pass.end());
  return list;
}

void BM_MixedList(benchmark::State& state) {
  rex::GuestMemory memory;
  if (!memory.Reserve()) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint8_t* base = memory.base();
  rex::SetCurrentGuestBase(base);
  Store32(base, kChrSlotsWord, kSlots);
  Store32(base, kChrSlotCountWord, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    auto& c = View<CharacterRecord>(base, kSlots + kCharacterRecordSize * i);
    c.id = static_cast<int16_t>(i + 1);
    c.model = 1;
  }
  StoreF32(base, kConst19B0, 1.0f);
  const std::vector<uint8_t> list = mixed_list();
  rex::WriteBytes(base, kList, list.data(), list.size());
  auto& chr = View<CharacterRecord>(base, kSlots);
  chr.ai_list = kList;

  // Commands of one run, counted once with a command that counts itself.
  static uint64_t counted = 0;
  uint64_t per_run = 0;
  {
    std::vector<AiCommandFn> originals(kAiCommandCount);
    static std::vector<AiCommandFn>* saved = nullptr;
    saved = &originals;
    for (uint32_t b = 0; b < kAiCommandCount; ++b) {
      originals[b] = SetAiCommand(static_cast<uint8_t>(b), [](AiRun& run, PPCContext& ctx, uint8_t* base) {
        ++counted;
        return (*saved)[Load8(base, run.command())](run, ctx, base);
      });
    }
    PPCContext ctx{};
    chr.ai_offset = 0;
    ctx.r1.u64 = kStackTop - rex::kGuestStackTopReserve;
    ctx.r3.u64 = kSlots;
    ctx.r4.u64 = kAiOwnerCharacter;
    slots::RunAiCommands.Call(ctx, base);
    counted = 0;
    ctx.r3.u64 = kSlots;
    ctx.r4.u64 = kAiOwnerCharacter;
    slots::RunAiCommands.Call(ctx, base);  // a steady pass, resumed after the yield
    per_run = counted;
    for (uint32_t b = 0; b < kAiCommandCount; ++b) SetAiCommand(static_cast<uint8_t>(b), originals[b]);
  }

  PPCContext ctx{};
  for (auto _ : state) {
    ctx.r1.u64 = kStackTop - rex::kGuestStackTopReserve;
    ctx.r3.u64 = kSlots;
    ctx.r4.u64 = kAiOwnerCharacter;
    slots::RunAiCommands.Call(ctx, base);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * per_run));
  state.counters["commands_per_run"] = static_cast<double>(per_run);
  rex::SetCurrentGuestBase(nullptr);
}
BENCHMARK(BM_MixedList);

}  // namespace
