// The stand-ins on the game's hot paths: every random draw enters and leaves
// one critical section, and text is formatted every frame.
#include <benchmark/benchmark.h>

#include "consolelib/crt.h"
#include "consolelib/kernel.h"

namespace {

constexpr uint32_t kRecord = 0x83092FA8;
constexpr uint32_t kFormat = 0x82F00000;
constexpr uint32_t kBuffer = 0x82F10000;

uint8_t* memory() {
  static rex::GuestMemory* guest = [] {
    auto* m = new rex::GuestMemory;
    m->Reserve();
    return m;
  }();
  return guest->base();
}

void BM_CriticalSectionEnterLeave(benchmark::State& state) {
  uint8_t* base = memory();
  tb::kernel::RtlInitializeCriticalSection(base, kRecord);
  for (auto _ : state) {
    // One thread enters and leaves, so this is the cost without contention.
    tb::kernel::RtlEnterCriticalSection(base, kRecord);
    tb::kernel::RtlLeaveCriticalSection(base, kRecord);
  }
}
BENCHMARK(BM_CriticalSectionEnterLeave);

void BM_FormatFrameRate(benchmark::State& state) {
  uint8_t* base = memory();
  const char text[] = "%.1f fps";
  rex::WriteBytes(base, kFormat, text, sizeof text);
  rex::PPCContext ctx{};
  // The three named parameters take r3 to r5, so the first variadic value is in r6, passed there
  // as a double; FromCall's 3 skips the named ones.
  ctx.r6.f64 = 59.94;
  for (auto _ : state) {
    // Gives "59.9 fps", 8 characters, well within the bound of 20.
    uint32_t n = tb::crt::FormatBounded(base, kBuffer, 20, kFormat,
                                        tb::crt::GuestArgs::FromCall(ctx, 3));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FormatFrameRate);

void BM_KeTlsGetValue(benchmark::State& state) {
  // The slot is allocated and filled once, so the loop times the read alone.
  uint32_t index = tb::kernel::KeTlsAlloc();
  tb::kernel::KeTlsSetValue(index, 7);
  for (auto _ : state) benchmark::DoNotOptimize(tb::kernel::KeTlsGetValue(index));
  tb::kernel::KeTlsFree(index);
}
BENCHMARK(BM_KeTlsGetValue);

}  // namespace
