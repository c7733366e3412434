// A game-sized frame on the installed Vulkan driver (mesa's software one on
// a machine without a GPU): 2,000 indexed draws of 64 vertices with 40
// textures (DXT1, DXT5, RGBA8) and 20 render states, through the whole
// native path: shader records that hit, the draw path, the texture and
// geometry caches, the GPU's work and the frame end. The shaders are the
// benchmark's own (shaders/game_frame.*), standing in for translated ones.
//
// Real time per frame, and per frame the stages: `draws` the 2,000
// SubmitDraw calls, `end` PresentFrame, `fence` the part of it spent waiting
// for the GPU to finish the slot three frames back. The serial form waits
// for the GPU after every frame, so `gpu` is the GPU's whole frame.
// range(0): scene samples (the game's default is 4).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_vulkan.h"
#include "consolelib/d3d/device_record.h"
#include "game_frame_frag_spirv.h"
#include "game_frame_vert_spirv.h"
#include "rex/memory.h"
#include "rex/render/vulkan.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

using namespace tb::native;

constexpr uint32_t kDraws = 2000, kVerts = 64, kStride = 32, kTextures = 40, kStates = 20;
constexpr uint32_t kGrid = 8, kIndexCount = (kGrid - 1) * (kGrid - 1) * 6;
constexpr uint32_t kDevice = 0x40000000, kVs = 0x40010000, kPs = 0x40011000, kDecl = 0x40012000;
constexpr uint32_t kBuffer = 0x40013000, kIndices = 0x40020000, kTextureObjects = 0x40030000;
constexpr uint32_t kVertices = 0x41000000;
constexpr uint32_t kTexelsPhysical = 0x02000000;  // read through the physical view at 0xA0000000

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint16_t half(float f) {
  // Values in [0, 1] only: enough for the normals here.
  if (f <= 0) return 0;
  int exponent = 0;
  const float m = std::frexp(f, &exponent);  // f = m * 2^exponent, m in [0.5, 1)
  return uint16_t(((exponent + 14) << 10) | (uint32_t((m * 2 - 1) * 1024) & 0x3FF));
}

// Run time so far of each of the process's threads but the calling one, in
// ms, from the kernel's scheduler figures: on a shared machine the driver's
// CPU time per frame says more than the frame's real time.
std::map<std::string, double> thread_cpu_ms() {
  std::map<std::string, double> out;
  const std::string self = std::to_string(gettid());
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const std::string tid = task.path().filename().string();
    if (tid == self) continue;
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    if (stat >> ns) out[tid] = ns / 1e6;
  }
  return out;
}

void write_scene(uint8_t* base) {
  // Declaration: position, colour, texture coordinate, half-float normal.
  struct Element {
    uint16_t offset;
    uint32_t format;
    uint8_t usage;
  } elements[] = {{0, 57, 0}, {12, 6, 10}, {16, 25, 5}, {20, 31, 3}};
  rex::Store32(base, kDecl + 24, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    rex::Store16(base, kDecl + 52 + 12 * i, 0);
    rex::Store16(base, kDecl + 54 + 12 * i, elements[i].offset);
    rex::Store32(base, kDecl + 56 + 12 * i, elements[i].format);
    rex::Store8(base, kDecl + 61 + 12 * i, elements[i].usage);
  }
  rex::Store16(base, kDecl + 52 + 48, 0xFF);
  rex::Store32(base, kBuffer + 24, kVertices);
  rex::Store32(base, kBuffer + 28, 2);
  // One 8x8 grid of vertices per draw, a small patch of the screen each.
  for (uint32_t d = 0; d < kDraws; ++d) {
    const float x0 = -1.0f + 2.0f * float(d % 50) / 50.0f, y0 = -1.0f + 2.0f * float(d / 50) / 40.0f;
    const float z = 0.1f + 0.8f * float(d % 97) / 97.0f;
    for (uint32_t v = 0; v < kVerts; ++v) {
      const uint32_t gx = v % kGrid, gy = v / kGrid;
      const uint32_t at = kVertices + (d * kVerts + v) * kStride;
      rex::StoreF32(base, at, x0 + 0.06f * float(gx) / (kGrid - 1));
      rex::StoreF32(base, at + 4, y0 + 0.09f * float(gy) / (kGrid - 1));
      rex::StoreF32(base, at + 8, z);
      rex::Store32(base, at + 12, 0xFF000000u | (d * 2654435761u >> 8));
      rex::Store16(base, at + 16, uint16_t(gx * 65535 / (kGrid - 1)));
      rex::Store16(base, at + 18, uint16_t(gy * 65535 / (kGrid - 1)));
      rex::Store16(base, at + 20, half(0.5f));
      rex::Store16(base, at + 22, half(float(gy) / kGrid));
    }
  }
  uint32_t n = 0;
  for (uint32_t y = 0; y + 1 < kGrid; ++y) {
    for (uint32_t x = 0; x + 1 < kGrid; ++x) {
      const uint16_t a = uint16_t(y * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), e = uint16_t(c + 1);
      for (uint16_t i : {a, b, c, b, e, c}) rex::Store16(base, kIndices + 2 * n++, i);
    }
  }
  // Textures: DXT1 and DXT5 at 64x64, RGBA8 at 32x32, untiled, one level.
  uint32_t texels = kTexelsPhysical;
  for (uint32_t t = 0; t < kTextures; ++t) {
    const uint32_t format = t < 20 ? 18 : t < 30 ? 20 : 6;
    const uint32_t side = format == 6 ? 32 : 64;
    const uint32_t bytes = format == 18 ? side * side / 2 : side * side;
    for (uint32_t i = 0; i < bytes; ++i) rex::Store8(base, 0xA0000000u + texels + i, uint8_t(i * 37 + t * 11));
    const uint32_t object = kTextureObjects + 64 * t;
    const uint32_t words[6] = {(side / 32) << 22, format | (2u << 6) | texels, (side - 1) | ((side - 1) << 13),
                               0x688u << 1, 0, 1u << 9};
    for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, object + 28 + 4 * i, words[i]);
    texels += (bytes + 4095) & ~4095u;
  }
}

// Render state k of 20: depth test and write, function, blending, cull and
// the alpha reference (which makes every record its own).
void write_state(uint8_t* base, uint32_t k) {
  const bool depth = k % 4 != 3;
  rex::Store32(base, kDevice + 11868, depth ? 1 : 0);
  rex::Store32(base, kDevice + 10548, (k % 2 == 0 ? 4u : 0u) | ((k % 5 == 4 ? 7u : 3u) << 4));
  const uint32_t blend = k % 3;
  rex::Store32(base, kDevice + 11844, blend ? 0x80000000u : 0u);
  rex::Store32(base, kDevice + 11840, blend == 1 ? (6u | (7u << 8)) : (1u | (1u << 8)));
  rex::Store32(base, kDevice + 10568, (k / 3) % 3 == 0 ? 0u : (k / 3) % 3 == 1 ? 6u : 2u);
  rex::Store32(base, kDevice + 11852, 0xF);
  rex::StoreF32(base, kDevice + 10500, float(k) / 64.0f);
}

struct GameFrame {
  explicit GameFrame(uint32_t samples) {
    if (!std::getenv("LP_NUM_THREADS")) setenv("LP_NUM_THREADS", "8", 1);
    saved = Host();
    saved_msaa = cfg::msaa;
    saved_async = cfg::async_textures;
    cfg::msaa = int32_t(samples);
    cfg::async_textures = false;
    Host().game_window = [this] { return reinterpret_cast<rex::ui::Window*>(this); };
    Host().sdl_window = [] { return nullptr; };
    Host().presenter = [] { return nullptr; };
    Host().create_vulkan = [] {
      return rex::render::CreateVulkanInterface(tb::BenchVulkanOptions());
    };
    if (!memory.Reserve()) return;
    State().Reset();
    if (!EnsureDevice(State())) return;
    auto& s = State();
    s.base = memory.base();
    using rex::render::ShaderFormat;
    const std::span<const uint8_t> vs(reinterpret_cast<const uint8_t*>(kGameFrame_vert), sizeof kGameFrame_vert);
    const std::span<const uint8_t> ps(reinterpret_cast<const uint8_t*>(kGameFrame_frag), sizeof kGameFrame_frag);
    s.shaders->records[kVs].shader = s.device->CreateShader(vs, "main", ShaderFormat::kSpirv);
    s.shaders->records[kPs].shader = s.device->CreateShader(ps, "main", ShaderFormat::kSpirv);
    if (!s.shaders->records[kVs].shader || !s.shaders->records[kPs].shader) return;
    uint8_t* base = memory.base();
    rex::Store32(base, kDevice + tb::d3d::kVertexShader, kVs);
    rex::Store32(base, kDevice + tb::d3d::kPixelShader, kPs);
    rex::Store32(base, kDevice + tb::d3d::kVertexDeclaration, kDecl);
    write_scene(base);
    s.device_state->streams[0] = {kBuffer, 0, kStride};
    up = true;
  }
  ~GameFrame() {
    if (State().device) State().device->WaitIdle();
    State().Reset();
    Host() = saved;
    cfg::msaa = saved_msaa;
    cfg::async_textures = saved_async;
  }

  // One frame; the stage times go to the totals.
  void Run(bool serial) {
    auto& s = State();
    uint8_t* base = memory.base();
    const double begun = now_ms();
    BeginFrame(s);
    s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    s.frame.command_list->ClearDepthStencil(true, false, 1.0f, 0);
    const uint32_t before = s.counters.draws, flushes_before = s.upload->flush_count;
    for (uint32_t d = 0; d < kDraws; ++d) {
      // Draws come in runs of one state, as a game's sorted lists do.
      if (d % (kDraws / kStates / 5) == 0) write_state(base, (d / (kDraws / kStates / 5)) % kStates);
      s.device_state->textures[0] = kTextureObjects + 64 * ((d / 4) % kTextures);
      SubmitDraw(s, {kDevice, 4, kIndexCount, d * kVerts, 0, 0, 0, true, kIndices, false});
    }
    drawn = s.counters.draws - before;
    const double drawn_at = now_ms();
    PresentFrame(s);
    const double ended = now_ms();
    double gpu_ms = 0;
    if (serial) {
      s.device->WaitIdle();
      gpu_ms = now_ms() - ended;
    }
    totals.flushes += s.upload->flush_count - flushes_before;
    totals.draws += drawn_at - begun;
    totals.end += ended - drawn_at;
    totals.fence += s.end->stats.last_present.fence;
    totals.gpu += gpu_ms;
    totals.frames += 1;
  }

  rex::GuestMemory memory;
  NativeHost saved;
  int32_t saved_msaa = 4;
  bool saved_async = true;
  bool up = false;
  uint32_t drawn = 0;
  struct {
    double draws = 0, end = 0, fence = 0, gpu = 0;
    uint64_t frames = 0, flushes = 0;
  } totals;
};

void run_game_frames(benchmark::State& bench, bool serial) {
  GameFrame frame(uint32_t(bench.range(0)));
  if (!frame.up) {
    bench.SkipWithError("no Vulkan device or the frame's shaders did not load");
    return;
  }
  // Warm-up: pipelines, textures and cached geometry are made here.
  for (int i = 0; i < 4; ++i) frame.Run(serial);
  if (frame.drawn != kDraws) {
    bench.SkipWithError("draws were skipped");
    return;
  }
  frame.totals = {};
  const auto cpu_before = thread_cpu_ms();
  for (auto _ : bench) frame.Run(serial);
  const auto cpu_after = thread_cpu_ms();
  const double n = double(frame.totals.frames);
  double busiest = 0, driver = 0;
  for (const auto& [tid, ms] : cpu_after) {
    const auto it = cpu_before.find(tid);
    const double spent = ms - (it == cpu_before.end() ? 0.0 : it->second);
    busiest = std::max(busiest, spent);
    driver += spent;
  }
  // The driver's threads: the busiest one (a software driver's submission
  // thread) and all of them, per frame.
  bench.counters["busiest_cpu_ms"] = busiest / n;
  bench.counters["driver_cpu_ms"] = driver / n;
  bench.counters["draws_ms"] = frame.totals.draws / n;
  bench.counters["end_ms"] = frame.totals.end / n;
  bench.counters["fence_ms"] = frame.totals.fence / n;
  if (serial) bench.counters["gpu_ms"] = frame.totals.gpu / n;
  bench.counters["flushes"] = double(frame.totals.flushes) / n;
  bench.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}

void BM_GameFrame(benchmark::State& bench) { run_game_frames(bench, false); }
void BM_GameFrameSerial(benchmark::State& bench) { run_game_frames(bench, true); }
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrameSerial)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
