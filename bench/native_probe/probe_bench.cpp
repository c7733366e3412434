// The probe's hooks run at the entry of every Direct3D call: off they cost a
// byte test, on about one uncontended atomic increment. Its table's look-up
// runs once at every start.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>

#include "tb_native_probe/probe.h"
#include "tb_native_probe/probe_logs.h"

namespace {

namespace p = tb::probe;

void set_probe(uint8_t on) {
  // The frame end writes its files outside the build.
  p::SetProgramFolder(std::filesystem::temp_directory_path() / "tb_bench_native_probe");
  p::SettingValue() = on;
  p::SwapHook();
}

void BM_CountingHookOff(benchmark::State& state) {
  set_probe(0);
  rex::PPCContext ctx{};
  for (auto _ : state) p::Hook(p::kSetTexture, ctx);
}
BENCHMARK(BM_CountingHookOff);

void BM_CountingHookOn(benchmark::State& state) {
  set_probe(1);
  rex::PPCContext ctx{};
  for (auto _ : state) p::Hook(p::kSetTexture, ctx);
  set_probe(0);
  p::TakeFrameCounts();
}
BENCHMARK(BM_CountingHookOn);

void BM_DrawHookOn(benchmark::State& state) {
  set_probe(1);
  rex::PPCContext ctx{};
  ctx.r4.u64 = 4;
  ctx.r7.u64 = 300;
  for (auto _ : state) p::Hook(p::kDrawIndexedVertices, ctx);
  set_probe(0);
  p::TakeFrameCounts();
}
BENCHMARK(BM_DrawHookOn);

void BM_AtomicIncrement(benchmark::State& state) {
  std::atomic<uint32_t> counter{0};
  for (auto _ : state) counter.fetch_add(1, std::memory_order_relaxed);
  benchmark::DoNotOptimize(counter.load());
}
BENCHMARK(BM_AtomicIncrement);

// The look-up of the table's names among the tree's declarations, which
// InstallProbeHooks runs once at every start, before the image loads.
void BM_ResolveEntryAddresses(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(p::ResolveEntryAddresses());
}
BENCHMARK(BM_ResolveEntryAddresses)->Unit(benchmark::kMillisecond);

}  // namespace
