// Frames per second of the native renderer's frame end on the installed
// Vulkan driver (headless; the frame limiter does not take part): an empty
// frame, a frame that clears the scene's colour and depth, the small test
// frame (a clear and four coloured quadrants through the draw path, with two
// hand-assembled shaders), a frame's clears and resolve against their bytes,
// and the output pass over a 1280x720 frame (plain,
// with FXAA); and what a texture table written after a bind costs: one fresh
// set with every slot written.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_vulkan.h"
#include "consolelib/d3d/device_record.h"
#include "draw_test_shaders.h"
#include "rex/memory.h"
#include "rex/render/vulkan.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_pass.h"

namespace {

using namespace tb::native;

// Swaps the global Host() hooks for headless ones and starts the renderer in the global State(),
// then undoes both on destruction. Since both are process-wide, two of these must not be alive at
// once. Callers test `up` before they touch the device or the scene targets.
struct VulkanRenderer {
  VulkanRenderer() {
    saved = Host();
    // Only a non-null value in the shape of a window pointer: no Window lives at this address, so
    // nothing may read through it.
    Host().game_window = [this] { return reinterpret_cast<rex::ui::Window*>(this); };
    Host().sdl_window = [] { return nullptr; };
    Host().presenter = [] { return nullptr; };
    Host().create_vulkan = [] {
      return rex::render::CreateVulkanInterface(tb::BenchVulkanOptions());
    };
    // Drops what an earlier benchmark left in the shared state. The hooks above are set first, so
    // that the device start finds them.
    State().Reset();
    up = EnsureDevice(State());
  }
  ~VulkanRenderer() {
    // The GPU may still be using what Reset frees, so it has to finish first. The device is null
    // when the start failed. The hooks go back last, once the state made under them is gone.
    if (State().device) State().device->WaitIdle();
    State().Reset();
    Host() = saved;
  }
  NativeHost saved;
  bool up = false;
};

// The renderer is built before the loop, so device start stays out of the timing. The clears go on
// the frame's command list, which is why they sit between BeginFrame and PresentFrame.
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
      s.frame.command_list->ClearColor(0, {0.125f, 0.5f, 0.75f, 1.0f});
      s.frame.command_list->ClearDepthStencil(true, true, 1.0f, 0);
    }
    PresentFrame(s);
  }
  bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmptyFrame(benchmark::State& bench) { run_frames(bench, false); }

// What a frame's clears and resolve cost on the GPU against their bytes: the
// scene's colour and depth cleared and, with range(1) 1, the colour resolved
// (or copied, with one sample) into a picture, waited for each frame.
// range(0): samples.
void BM_ClearAndResolve(benchmark::State& bench) {
  const int32_t saved_msaa = cfg::msaa;
  // Set before the renderer is built, so its start sees this sample count. The inner scope
  // destroys the renderer before the old value is put back.
  cfg::msaa = int32_t(bench.range(0));
  {
    VulkanRenderer renderer;
    auto& s = State();
    if (!renderer.up) {
      bench.SkipWithError("no Vulkan device");
    } else {
      rex::render::TextureDesc d;
      d.width = s.targets->scene_width;
      d.height = s.targets->scene_height;
      d.format = rex::render::Format::kB8G8R8A8Unorm;
      // Has the scene's size, as the target of the resolve. It goes out of scope before the
      // renderer does, while the device still exists.
      auto picture = s.device->CreateTexture(d);
      for (auto _ : bench) {
        BeginFrame(s);
        s.frame.command_list->ClearColor(0, {0.125f, 0.5f, 0.75f, 1.0f});
        s.frame.command_list->ClearDepthStencil(true, true, 1.0f, 0);
        if (bench.range(1)) CopySceneColour(s, picture.get());
        PresentFrame(s);
        // Inside the timed loop on purpose: without the wait, the time could leave out GPU work
        // still in flight.
        s.device->WaitIdle();
      }
      // Written by the clears, read and written by the resolve.
      const uint64_t pixels = uint64_t(s.targets->scene_width) * s.targets->scene_height;
      // Colour and depth are counted at four bytes a sample, and the resolve as reading each
      // colour sample and writing one pixel. With 4 samples and a resolve that is 4 * (2 * 4 + 4 +
      // 1) = 52 bytes a pixel; with 1 sample and no copy, 8. The samples come from the targets,
      // not from range(0), so the figure follows what was really set up.
      const uint64_t bytes = pixels * 4 * (2 * s.targets->scene_samples + (bench.range(1) ? s.targets->scene_samples + 1 : 0));
      bench.SetBytesProcessed(int64_t(bytes) * bench.iterations());
      bench.counters["samples"] = double(s.targets->scene_samples);
    }
  }
  // Reached after a failed start too, since that path does not return early.
  cfg::msaa = saved_msaa;
}
BENCHMARK(BM_ClearAndResolve)->ArgsProduct({{1, 4}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TextureTableVersion(benchmark::State& bench) {
  VulkanRenderer renderer;
  if (!renderer.up) {
    bench.SkipWithError("no Vulkan device");
    return;
  }
  auto& s = State();
  uint64_t frame = 0;
  // Binds once before timing, so the first timed write also comes after a bind.
  s.texture_set->Bind(frame);
  for (auto _ : bench) {
    s.texture_set->SetTexture(5, s.white_texture.get(), rex::render::TextureLayout::kShaderRead);
    // The frame number rises with each bind, so no two binds in the run share one.
    benchmark::DoNotOptimize(s.texture_set->Bind(++frame));
  }
}
BENCHMARK(BM_TextureTableVersion);
void BM_ClearFrame(benchmark::State& bench) { run_frames(bench, true); }
BENCHMARK(BM_EmptyFrame)->UseRealTime();
BENCHMARK(BM_ClearFrame)->UseRealTime();

constexpr uint32_t kDevice = 0x40000000, kVs = 0x40010000, kPs = 0x40011000, kDecl = 0x40012000;
constexpr uint32_t kBuffer = 0x40013000, kVertices = 0x40100000;
// Twelve bytes of position and four of colour.
constexpr uint32_t kStride = 16;

void BM_SmallTestFrame(benchmark::State& bench) {
  // Declared before the renderer so that it is destroyed after it: the shared state keeps a
  // pointer into this memory until Reset.
  rex::GuestMemory memory;
  if (!memory.Reserve()) {
    bench.SkipWithError("no guest memory");
    return;
  }
  uint8_t* base = memory.base();
  VulkanRenderer renderer;
  if (!renderer.up) {
    bench.SkipWithError("no Vulkan device");
    return;
  }
  auto& s = State();
  s.base = base;
  // The shaders are filed under the same guest addresses that are written to the device record
  // below, which ties a draw to them.
  s.shaders->records[kVs].shader = s.device->CreateShader(tb::test::AssembleSpirv(tb::test::kDrawVertexShader), "main", rex::render::ShaderFormat::kSpirv);
  s.shaders->records[kPs].shader = s.device->CreateShader(tb::test::AssembleSpirv(tb::test::kDrawPixelShader), "main", rex::render::ShaderFormat::kSpirv);
  if (!s.shaders->records[kVs].shader || !s.shaders->records[kPs].shader) {
    bench.SkipWithError("shaders did not assemble");
    return;
  }
  rex::Store32(base, kDevice + tb::d3d::kVertexShader, kVs);
  rex::Store32(base, kDevice + tb::d3d::kPixelShader, kPs);
  rex::Store32(base, kDevice + tb::d3d::kVertexDeclaration, kDecl);
  rex::Store32(base, kDevice + 11852, 0xF);  // colour writes on
  // Declaration: three floats of position, four bytes of colour.
  rex::Store32(base, kDecl + 24, 2);
  // Elements lie 12 bytes apart, so the second one's format is at 56 + 12 = 68. Its offset of 12
  // skips the three position floats.
  rex::Store32(base, kDecl + 56, 57);
  rex::Store16(base, kDecl + 66, 12);
  rex::Store32(base, kDecl + 68, 6);
  rex::Store8(base, kDecl + 73, 10);
  rex::Store32(base, kBuffer + 24, kVertices);
  rex::Store32(base, kBuffer + 28, 2);
  // The stream names the buffer object, and the object's word at 24 gives the address of the
  // vertices.
  s.device_state->streams[0] = {kBuffer, 0, kStride};
  // Corners are in strip order: the first three make one triangle and the last three the other.
  // The four quadrants meet at (0, 0) and together fill -1 to 1 both ways.
  const float corners[4][4][2] = {{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
                                  {{0, -1}, {1, -1}, {0, 0}, {1, 0}},
                                  {{-1, 0}, {0, 0}, {-1, 1}, {0, 1}},
                                  {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  const uint32_t colours[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  for (uint32_t q = 0; q < 4; ++q) {
    for (uint32_t v = 0; v < 4; ++v) {
      // Quadrant 2, corner 3 is vertex 11, at byte 176. Each draw picks its quadrant by starting
      // at vertex 4 * q.
      const uint32_t at = kVertices + (4 * q + v) * kStride;
      rex::StoreF32(base, at, corners[q][v][0]);
      rex::StoreF32(base, at + 4, corners[q][v][1]);
      rex::StoreF32(base, at + 8, 0.5f);
      rex::Store32(base, at + 12, colours[q]);
    }
  }
  uint32_t drawn = 0;
  for (auto _ : bench) {
    BeginFrame(s);
    s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    // Triangle strips, one quadrant each.
    for (uint32_t q = 0; q < 4; ++q) SubmitDraw(s, {kDevice, 5, 4, 0, 4 * q, 0, 0, true, 0, false});
    // Read before PresentFrame. The check after the loop wants exactly 4, so it relies on the
    // count starting again each frame.
    drawn = s.counters.draws;
    PresentFrame(s);
  }
  // Skipped draws would make the frame look cheap, so the run is reported as an error instead.
  // Only the last frame's count is tested.
  if (drawn != 4) bench.SkipWithError("the draws were skipped");
  bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTestFrame)->UseRealTime();

void BM_OutputPass(benchmark::State& bench) {
  using namespace rex::render;
  auto vulkan = CreateVulkanInterface(tb::BenchVulkanOptions());
  // A missing interface and a missing device both end up as a null device, so one check covers
  // them.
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
  // The descriptor is reused, so the source frame must be created before this change. The target
  // gets storage usage for the pass to write to.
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
    // The same list is recorded again on the next turn, so the GPU must be done with it. The wait
    // also brings the GPU's work into the measured time.
    queue->WaitForFence(fence.get());
  }
  bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
  device->WaitIdle();
}
BENCHMARK(BM_OutputPass)->Arg(0)->Arg(output_mode::kFxaa)->UseRealTime();

}  // namespace
