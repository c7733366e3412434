// The fixes' memory scans against the library searches they stand beside:
// one frame's door-scan chunk (16 MB) against memchr over the same bytes,
// and a dam pass against memmem for the first pattern.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rex/diagnostics.h"
#include "rex/memory.h"
#include "tb_hooks/dam_worker.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/door_blocks.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/guest_scan.h"

namespace {

constexpr uint32_t kChunk = tb::hooks::kScanChunk;
constexpr uint32_t kStart = tb::hooks::kPhysicalWindowStart;

// Guest memory whose first 16 MB of the physical window hold vertex-like
// bytes, with twelve references whose first bytes occur among them.
uint8_t* memory() {
  static uint8_t* base = [] {
    auto* m = new rex::GuestMemory;
    if (!m->Reserve()) std::abort();
    uint8_t* b = m->base();
    uint32_t x = 12345;
    for (uint32_t i = 0; i < kChunk; i += 4) {
      x = x * 1664525u + 1013904223u;
      rex::Store32(b, kStart + i, x & 0x7F7F7F7Fu);  // no byte above 0x7F: memchr for 0xFF reads it all
    }
    rex::RegisterGuestRegion(kStart, kChunk);
    std::vector<std::vector<uint8_t>> refs;
    for (uint32_t r = 0; r < tb::hooks::kDoorReferenceCount; ++r) {
      std::vector<uint8_t> v(24 * 24);
      for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(r * 31 + k * 7 + 1);
      refs.push_back(std::move(v));
    }
    tb::hooks::SetDoorReferencesForTesting(std::move(refs));
    return b;
  }();
  return base;
}

void BM_DoorScanChunk(benchmark::State& state) {
  uint8_t* base = memory();
  rex::Store32(base, tb::hooks::kCurrentStage, 21);
  for (auto _ : state) {
    // The chunk of the pass's second frame: the scan starts anew each time.
    tb::hooks::ResetDataFixesForTesting();
    tb::hooks::SeeThroughDoorsTick(base);
    tb::hooks::SeeThroughDoorsTick(base);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_DoorScanChunk)->Unit(benchmark::kMillisecond);

void BM_MemchrChunk(benchmark::State& state) {
  const uint8_t* h = rex::GuestToHost(memory(), kStart);
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(h, 0xFF, kChunk));
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_MemchrChunk)->Unit(benchmark::kMillisecond);

void BM_DamPass(benchmark::State& state) {
  uint8_t* base = memory();
  for (auto _ : state) benchmark::DoNotOptimize(tb::hooks::CollapseDamRuns(base, kStart, kStart + kChunk));
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_DamPass)->Unit(benchmark::kMillisecond);

void BM_MemmemPass(benchmark::State& state) {
  const uint8_t* h = rex::GuestToHost(memory(), kStart);
  for (auto _ : state)
    benchmark::DoNotOptimize(memmem(h, kChunk, tb::hooks::kDamPatternA, tb::hooks::kDamRunA));
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_MemmemPass)->Unit(benchmark::kMillisecond);

}  // namespace
