// Frames per second of the native renderer's frame end on the installed
// Vulkan driver (headless; the frame limiter does not take part): an empty
// frame, and a frame that clears the scene's colour and depth.
#include <benchmark/benchmark.h>

#include "rex/render/vulkan.h"
#include "tb_native_gpu/device_creation.h"
#include "tb_native_gpu/frame_begin.h"
#include "tb_native_gpu/frame_present.h"
#include "tb_native_gpu/native_host.h"
#include "tb_native_gpu/native_state.h"

namespace {

using namespace tb::native;

struct VulkanRenderer {
  VulkanRenderer() {
    saved = Host();
    Host().game_window = [this] { return reinterpret_cast<rex::ui::Window*>(this); };
    Host().sdl_window = [] { return nullptr; };
    Host().presenter = [] { return nullptr; };
    Host().create_vulkan = [] {
      rex::render::VulkanOptions o;
      o.surfaces = false;
      return rex::render::CreateVulkanInterface(o);
    };
    State().Reset();
    up = EnsureDevice(State());
  }
  ~VulkanRenderer() {
    if (State().device) State().device->WaitIdle();
    State().Reset();
    Host() = saved;
  }
  NativeHost saved;
  bool up = false;
};

void run_frames(benchmark::State& bench, bool clear) {
  VulkanRenderer renderer;
  if (!renderer.up) {
    bench.SkipWithError("no Vulkan device");
    return;
  }
  auto& s = State();
  for (auto _ : bench) {
    BeginFrame(s);
    if (clear) {
      s.command_list->ClearColor(0, {0.125f, 0.5f, 0.75f, 1.0f});
      s.command_list->ClearDepthStencil(true, true, 1.0f, 0);
    }
    PresentFrame(s);
  }
  bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmptyFrame(benchmark::State& bench) { run_frames(bench, false); }
void BM_ClearFrame(benchmark::State& bench) { run_frames(bench, true); }
BENCHMARK(BM_EmptyFrame)->UseRealTime();
BENCHMARK(BM_ClearFrame)->UseRealTime();

}  // namespace
