// The GPU-wait hook per call, on the path of a wait that has just ended and
// of one that paces by yielding; the 0.5 ms pacing sleep's overshoot against
// the host sleep it stands on.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "consolelib/d3d/device_record.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "tb_hooks/diagnostics_env.h"
#include "tb_hooks/frame_statistics.h"

namespace {

using namespace tb::diag;

constexpr uint32_t kDevice = 0x40100000, kIdBlock = 0x40108000;

struct HookWorld {
  rex::GuestMemory memory;
  std::unique_ptr<rex::ThreadState> state;
  uint32_t count = 0;
  explicit HookWorld(bool moving) {
    memory.Reserve();
    DiagnosticsEnv e = DefaultEnv();
    e.guest_base = [this] { return memory.base(); };
    e.start_thread = [](std::function<void()>) { return true; };
    // Pacing costs nothing here: what is timed is the hook's own work.
    e.yield = [] {};
    e.sleep_half_ms = [] { return true; };
    // A command processor that moves at every call ends each wait at once.
    if (moving) e.command_processor = [this] { return rex::CommandProcessorCounters{++count, 0, 0}; };
    SetEnvForTesting(std::move(e));
    ResetFrameStatisticsForTesting();
    state = std::make_unique<rex::ThreadState>(memory.base(), 1, 0x70000000, 0x10000);
    rex::ThreadState::Bind(state.get());
    state->context().r11.u64 = kIdBlock;
    state->context().r29.u64 = kDevice;
    rex::Store32(memory.base(), kDevice + tb::d3d::kIdBlockAddress, kIdBlock);
  }
  ~HookWorld() {
    rex::ThreadState::Bind(nullptr);
    SetEnvForTesting(DefaultEnv());
  }
};

void BM_GpuWaitHook(benchmark::State& state) {
  HookWorld world(state.range(0) != 0);
  rex::PPCRegister block{}, tick{};
  for (auto _ : state) {
    tb_dbg_now(&block, &tick);
    benchmark::DoNotOptimize(tick.u64);
  }
}
// 1: every wait ends at the call; 0: one long wait that paces.
BENCHMARK(BM_GpuWaitHook)->Arg(1)->Arg(0);

double elapsed_us(auto&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Overshoot past 500 us, the hook's sleep and the bare host sleep in turns.
void BM_HalfMillisecondSleep(benchmark::State& state) {
  const DiagnosticsEnv env = DefaultEnv();
  double hook = 0, bare = 0;
  int64_t n = 0;
  for (auto _ : state) {
    hook += elapsed_us([&] { env.sleep_half_ms(); }) - 500.0;
    bare += elapsed_us([] {
              const timespec half{0, 500000};
              clock_nanosleep(CLOCK_MONOTONIC, 0, &half, nullptr);
            }) - 500.0;
    ++n;
  }
  state.counters["hook_overshoot_us"] = hook / double(n);
  state.counters["bare_overshoot_us"] = bare / double(n);
}
BENCHMARK(BM_HalfMillisecondSleep)->Iterations(400);

}  // namespace
