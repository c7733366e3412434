// Frames per second of the native renderer's frame end on the installed
// Vulkan driver (headless; the frame limiter does not take part): an empty
// frame, a frame that clears the scene's colour and depth, and the output
// pass over a 1280x720 frame (plain, with FXAA).
#include <benchmark/benchmark.h>

#include "rex/render/vulkan.h"
#include "tb_native_gpu/device_creation.h"
#include "tb_native_gpu/frame_begin.h"
#include "tb_native_gpu/frame_present.h"
#include "tb_native_gpu/native_host.h"
#include "tb_native_gpu/native_state.h"
#include "tb_native_gpu/output_pass.h"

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

void BM_OutputPass(benchmark::State& bench) {
  using namespace rex::render;
  rex::render::VulkanOptions o;
  o.surfaces = false;
  auto vulkan = CreateVulkanInterface(o);
  auto device = vulkan ? vulkan->CreateDevice("") : nullptr;
  if (!device) {
    bench.SkipWithError("no Vulkan device");
    return;
  }
  auto queue = device->CreateCommandQueue();
  auto list = device->CreateCommandList(queue.get());
  auto fence = device->CreateFence();
  TextureDesc d;
  d.width = 1280;
  d.height = 720;
  d.format = Format::kB8G8R8A8Unorm;
  auto frame = device->CreateTexture(d);
  d.format = Format::kR10G10B10A2Unorm;
  d.usage = texture_usage::kStorage | texture_usage::kSampled;
  auto target = device->CreateTexture(d);
  auto pass = OutputPass::Create(*device, "/nonexistent");
  OutputConstants c;
  c.width = 1280;
  c.height = 720;
  c.mode = uint32_t(bench.range(0));
  uint32_t slot = 0;
  for (auto _ : bench) {
    list->Begin();
    pass->Record(*list, slot++, *frame, *target, c, -1, nullptr, 0);
    list->End();
    CommandList* lists[] = {list.get()};
    queue->Execute(lists, {}, {}, fence.get());
    queue->WaitForFence(fence.get());
  }
  bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
  device->WaitIdle();
}
BENCHMARK(BM_OutputPass)->Arg(0)->Arg(output_mode::kFxaa)->UseRealTime();

}  // namespace
