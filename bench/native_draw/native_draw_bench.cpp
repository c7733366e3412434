// A frame of 2,000 small draws: recorded through the draw path on the null
// back end, their vertices decoded one draw at a time on this thread and as
// one range with the parallel decode, against copying the same bytes.
// BM_DecodeAgainstCopy times the decode and the copy in the same run,
// alternating, and reports their ratio (best of the repetitions of each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "consolelib/d3d/device_record.h"
#include "rex/memory.h"
#include "rex/render/null.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/draw/vertex_decode.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

// This thread's processor time: what another program on a shared machine
// takes from it does not count, so turns of the two loops compare fairly.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadClock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
  }
};

using namespace tb::native;

constexpr uint32_t kDraws = 2000, kVertsPerDraw = 64, kStride = 32;
constexpr uint32_t kDevice = 0x40000000, kVs = 0x40010000, kPs = 0x40011000, kDecl = 0x40012000;
constexpr uint32_t kBuffer = 0x40013000, kVertices = 0x41000000;

struct Frame {
  Frame() {
    memory.Reserve();
    base = memory.base();
    for (uint32_t i = 0; i < kDraws * kVertsPerDraw * kStride / 4; ++i)
      rex::StoreBE<uint32_t>(base, kVertices + 4 * i, 0x3F800000u + i);
    layout.elements = {VertexElement{0, 0, 57, 0, 0, 0, kIdentitySwizzle},
                       VertexElement{0, 12, 6, 10, 0, 0, kIdentitySwizzle},
                       VertexElement{0, 16, 25, 5, 0, 0, kIdentitySwizzle},
                       VertexElement{0, 20, 31, 3, 0, 0, kIdentitySwizzle}};
    layout.sources = {{kVertices, kStride, 2}};
    layout.source_of = {0, 0, 0, 0};
    PlaceElements(&layout);
  }
  rex::GuestMemory memory;
  uint8_t* base = nullptr;
  DecodeLayout layout;
};

void BM_DecodeSmallDraws(benchmark::State& bench) {
  Frame f;
  std::vector<uint8_t> out(size_t(kDraws) * kVertsPerDraw * f.layout.host_stride);
  for (auto _ : bench) {
    for (uint32_t d = 0; d < kDraws; ++d)
      DecodeVertices(f.base, f.layout, d * kVertsPerDraw, kVertsPerDraw,
                     out.data() + size_t(d) * kVertsPerDraw * f.layout.host_stride);
    benchmark::DoNotOptimize(out.data());
  }
  bench.SetItemsProcessed(int64_t(bench.iterations()) * kDraws);
  bench.SetBytesProcessed(int64_t(bench.iterations()) * kDraws * kVertsPerDraw * kStride);
}
BENCHMARK(BM_DecodeSmallDraws)->Unit(benchmark::kMicrosecond);

void BM_DecodeParallel(benchmark::State& bench) {
  Frame f;
  std::vector<uint8_t> out(size_t(kDraws) * kVertsPerDraw * f.layout.host_stride);
  for (auto _ : bench) {
    DecodeVertices(f.base, f.layout, 0, kDraws * kVertsPerDraw, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  bench.SetItemsProcessed(int64_t(bench.iterations()) * kDraws);
  bench.SetBytesProcessed(int64_t(bench.iterations()) * kDraws * kVertsPerDraw * kStride);
}
BENCHMARK(BM_DecodeParallel)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CopyVertexBytes(benchmark::State& bench) {
  Frame f;
  const size_t bytes = size_t(kDraws) * kVertsPerDraw * kStride;
  std::vector<uint8_t> out(bytes);
  for (auto _ : bench) {
    std::memcpy(out.data(), rex::GuestToHost(f.base, kVertices), bytes);
    benchmark::DoNotOptimize(out.data());
  }
  bench.SetItemsProcessed(int64_t(bench.iterations()) * kDraws);
  bench.SetBytesProcessed(int64_t(bench.iterations()) * bytes);
}
BENCHMARK(BM_CopyVertexBytes)->Unit(benchmark::kMicrosecond);

// The decode of the whole frame draw by draw on this thread, and the copy of
// its bytes, taken in turns so both see the same machine; range(0) = 1 runs
// the per-element path alone (the plan's reference).
void BM_DecodeAgainstCopy(benchmark::State& bench) {
  Frame f;
  const size_t bytes = size_t(kDraws) * kVertsPerDraw * kStride;
  std::vector<uint8_t> out(size_t(kDraws) * kVertsPerDraw * f.layout.host_stride), copy(bytes);
  const bool general = bench.range(0) != 0;
  double best_decode = 1e30, best_copy = 1e30;
  using clock = ThreadClock;
  for (auto _ : bench) {
    const auto t0 = clock::now();
    for (uint32_t d = 0; d < kDraws; ++d) {
      uint8_t* dest = out.data() + size_t(d) * kVertsPerDraw * f.layout.host_stride;
      if (general)
        DecodeRangeGeneral(f.base, f.layout, d * kVertsPerDraw, kVertsPerDraw, dest);
      else
        DecodeVertices(f.base, f.layout, d * kVertsPerDraw, kVertsPerDraw, dest);
    }
    benchmark::DoNotOptimize(out.data());
    const auto t1 = clock::now();
    std::memcpy(copy.data(), rex::GuestToHost(f.base, kVertices), bytes);
    benchmark::DoNotOptimize(copy.data());
    const auto t2 = clock::now();
    best_decode = std::min(best_decode, std::chrono::duration<double, std::milli>(t1 - t0).count());
    best_copy = std::min(best_copy, std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  bench.counters["decode_ms"] = best_decode;
  bench.counters["copy_ms"] = best_copy;
  bench.counters["decode_per_copy"] = best_decode / best_copy;
}
BENCHMARK(BM_DecodeAgainstCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Whole draws recorded on the null back end (its text lines off, so the
// draw path is timed and not the test recorder; range(1) = 1 keeps them);
// range(0) = 1 changes every draw's vertices each frame (decode path), 0
// keeps them (cache hits).
void BM_SubmitFrame(benchmark::State& bench) {
  Frame f;
  rex::render::NullRecorder recorder;
  NativeHost saved = Host();
  Host().game_window = [&] { return reinterpret_cast<rex::ui::Window*>(&f); };
  Host().sdl_window = [] { return nullptr; };
  Host().create_vulkan = [&] { return rex::render::CreateNullInterface(recorder); };
  auto& s = State();
  s.Reset();
  EnsureDevice(s);
  s.base = f.base;
  const uint8_t code[4] = {3, 2, 35, 7};
  for (uint32_t object : {kVs, kPs})
    s.shaders->records[object].shader = s.device->CreateShader(code, "main", rex::render::ShaderFormat::kSpirv);
  rex::StoreBE<uint32_t>(f.base, kDevice + tb::d3d::kVertexShader, kVs);
  rex::StoreBE<uint32_t>(f.base, kDevice + tb::d3d::kPixelShader, kPs);
  rex::StoreBE<uint32_t>(f.base, kDevice + tb::d3d::kVertexDeclaration, kDecl);
  rex::StoreBE<uint32_t>(f.base, kDecl + 24, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    const auto& e = f.layout.elements[i];
    rex::StoreBE<uint16_t>(f.base, kDecl + 52 + 12 * i, 0);
    rex::StoreBE<uint16_t>(f.base, kDecl + 54 + 12 * i, e.offset);
    rex::StoreBE<uint32_t>(f.base, kDecl + 56 + 12 * i, e.format);
    rex::Store8(f.base, kDecl + 61 + 12 * i, e.usage);
  }
  rex::StoreBE<uint32_t>(f.base, kBuffer + 24, kVertices);
  rex::StoreBE<uint32_t>(f.base, kBuffer + 28, 2);
  s.device_state->streams[0] = {kBuffer, 0, kStride};
  const bool changing = bench.range(0) != 0;
  recorder.KeepCommandLines(bench.range(1) != 0);
  uint32_t frame = 0;
  for (auto _ : bench) {
    // What the frame end resets.
    s.upload->ring_cursor = 0;
    s.upload->constant_cursor = 0;
    s.upload->constant_offsets.clear();
    recorder.Clear();
    for (uint32_t d = 0; d < kDraws; ++d) {
      if (changing) rex::StoreBE<uint32_t>(f.base, kVertices + d * kVertsPerDraw * kStride + 8, frame);
      SubmitDraw(s, {kDevice, 4, kVertsPerDraw - 1, 0, d * kVertsPerDraw, 0, 0, true, 0, false});
    }
    ++frame;
  }
  bench.SetItemsProcessed(int64_t(bench.iterations()) * kDraws);
  s.Reset();
  Host() = saved;
}
BENCHMARK(BM_SubmitFrame)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
