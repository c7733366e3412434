// Guest memory loads and calls through the indirect-call table, against a
// native load and a direct call: the cost every translated function pays.
#include <benchmark/benchmark.h>

#include <vector>

#include "tb_pch.h"

// The address given here is the one BM_IndirectTableCall uses as its target, so the two must
// change together.
TB_DECLARE_GUEST(BenchIncrement, 0x82100000)
TB_GUEST_FUNCTION(BenchIncrement) { ctx.r3.u64 += 1; }

namespace {

constexpr uint32_t kWords = 4096;
constexpr uint32_t kArea = 0x82F00000;

// Has the signature of a guest function, so a plain function pointer can hold it. Without noinline
// the call being measured could vanish.
[[gnu::noinline]] void native_increment(rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 += 1; }

void BM_NativeLoad32(benchmark::State& state) {
  std::vector<uint32_t> words(kWords, 0x01020304);
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(words[i]);
    // The mask wraps the index without a division: 4095 + 1 becomes 0. It works because kWords is
    // a power of two.
    i = (i + 1) & (kWords - 1);
  }
}
BENCHMARK(BM_NativeLoad32);

void BM_GuestLoad32(benchmark::State& state) {
  rex::GuestMemory memory;
  if (!memory.Reserve()) {
    state.SkipWithError("no guest memory");
    return;
  }
  // Writing the whole area first also touches its pages before the timed loop, so the loop does
  // not pay for their first use.
  for (uint32_t w = 0; w < kWords; ++w) rex::Store32(memory.base(), kArea + w * 4, 0x01020304);
  uint8_t* base = memory.base();
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rex::Load32(base, kArea + i * 4));
    i = (i + 1) & (kWords - 1);
  }
}
BENCHMARK(BM_GuestLoad32);

void BM_DirectCall(benchmark::State& state) {
  rex::PPCContext ctx{};
  rex::PPCFunc* volatile fn = &native_increment;  // keep the call a call
  // The volatile pointer is read once, outside the loop. The compiler cannot tell what f points
  // at, and the loop is not charged for a volatile load.
  rex::PPCFunc* f = fn;
  for (auto _ : state) {
    f(ctx, nullptr);
    benchmark::DoNotOptimize(ctx.r3.u64);
  }
}
BENCHMARK(BM_DirectCall);

void BM_SeamCall(benchmark::State& state) {
  rex::PPCContext ctx{};
  // A null base is enough here, because the body of BenchIncrement changes r3 and touches no guest
  // memory.
  uint8_t* base = nullptr;
  for (auto _ : state) {
    TB_CALL(BenchIncrement);
    benchmark::DoNotOptimize(ctx.r3.u64);
  }
}
BENCHMARK(BM_SeamCall);

void BM_IndirectTableCall(benchmark::State& state) {
  rex::GuestMemory memory;
  if (!memory.Reserve()) {
    state.SkipWithError("no guest memory");
    return;
  }
  // The table has to be built before the indirect table in guest memory can be filled from it, and
  // it must outlive the loop, as both hold on to its data.
  auto table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(memory.base(), table.data());
  rex::PPCContext ctx{};
  uint8_t* base = memory.base();
  // Being volatile, the target is read again in each iteration and cannot be folded into a direct
  // call.
  volatile uint32_t target = 0x82100000;
  for (auto _ : state) {
    TB_CALL_INDIRECT(target);
    benchmark::DoNotOptimize(ctx.r3.u64);
  }
  // Both pointers are withdrawn while the table and the memory still exist; the locals are
  // destroyed on return.
  rex::FillIndirectTable(nullptr, nullptr);
  rex::SetFunctionTable(nullptr);
}
BENCHMARK(BM_IndirectTableCall);

}  // namespace
