// Untiling and block decoding of one 1024x1024 texture, against a plain copy
// of the same bytes (the memory-bandwidth bound that untiling should stay
// within twice of).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "rex/memory.h"
#include "tb_native_gpu/textures/texture_convert.h"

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

using namespace tb::native_gpu;

constexpr uint32_t kSide = 1024;
constexpr uint32_t kTexels = 0xA0100000;

uint8_t* guest() {
  static rex::GuestMemory* memory = [] {
    auto* m = new rex::GuestMemory;
    m->Reserve();
    for (uint32_t i = 0; i < 8u << 20; ++i) rex::Store8(m->base(), kTexels + i, uint8_t(i * 131));
    return m;
  }();
  return memory->base();
}

void Memcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<uint8_t> out(bytes);
  const uint8_t* src = rex::GuestToHost(guest(), kTexels);
  for (auto _ : state) {
    std::memcpy(out.data(), src, bytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(Memcpy)->Arg(kSide * kSide * 4)->Arg(kSide * kSide)->Arg(kSide * kSide / 2);

void UntileRgba8(benchmark::State& state) {
  std::vector<uint8_t> out(kSide * kSide * 4);
  GuestTexels src = TexelsAt(guest(), kTexels);
  for (auto _ : state) {
    ConvertLevelRgba(src, 6, 2, true, kSide, kSide, kSide, kIdentitySwizzle, out.data(), kSide * 4,
                     0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(UntileRgba8);

void UntileBc(benchmark::State& state) {
  const uint32_t block_bytes = uint32_t(state.range(0));
  const uint32_t blocks = kSide / 4;
  const uint32_t row_pitch = blocks * block_bytes;
  std::vector<uint8_t> out(size_t(row_pitch) * blocks);
  GuestTexels src = TexelsAt(guest(), kTexels);
  for (auto _ : state) {
    CopyBcLevel(src, 1, true, blocks, blocks, blocks, block_bytes, out.data(), row_pitch, 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(UntileBc)->Arg(8)->Arg(16);

void DecodeDxt(benchmark::State& state) {
  const uint32_t format = uint32_t(state.range(0));
  std::vector<uint8_t> out(kSide * kSide * 4);
  GuestTexels src = TexelsAt(guest(), kTexels);
  for (auto _ : state) {
    ConvertLevelRgba(src, format, 1, true, kSide, kSide, kSide, kIdentitySwizzle, out.data(),
                     kSide * 4, 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(DecodeDxt)->Arg(18)->Arg(20);

// A 1024x1024 DXT texture made ready for upload, against a copy of the
// RGBA8 image a decode gives, taken in turns in the same run: range(0) the
// format (18 DXT1, 20 DXT5), range(1) = 1 with a device that samples BC
// (the blocks are copied, nothing decoded), 0 without (decoded to RGBA8).
void PrepareDxtAgainstCopy(benchmark::State& state) {
  const uint32_t format = uint32_t(state.range(0));
  GuestTextureFetchConstant fetch;
  fetch.words[0] = 0x80000000u | ((kSide / 32) << 22);
  fetch.words[1] = format | (1u << 6) | (kTexels & 0x1FFFF000u);
  fetch.words[2] = (kSide - 1) | ((kSide - 1) << 13);
  fetch.words[3] = kIdentitySwizzle << 1;
  fetch.words[5] = 1u << 9;
  ConversionContext ctx;
  ctx.options.bc_textures = state.range(1) != 0;
  std::vector<uint8_t> rgba(kSide * kSide * 4), copy(kSide * kSide * 4);
  // Totals, not the best turn: on a busy machine the thread clock can miss a
  // whole short turn, and a best of zero says nothing.
  double prepare_total = 0, copy_total = 0;
  using clock = ThreadClock;
  for (auto _ : state) {
    const auto t0 = clock::now();
    PreparedTexture out;
    PrepareTexture(guest(), fetch, kTexels, 0x40001000, ctx, out);
    benchmark::DoNotOptimize(out.data.data());
    const auto t1 = clock::now();
    std::memcpy(copy.data(), rgba.data(), rgba.size());
    benchmark::DoNotOptimize(copy.data());
    const auto t2 = clock::now();
    if (!out.ready) state.SkipWithError("the texture was not prepared");
    prepare_total += std::chrono::duration<double, std::milli>(t1 - t0).count();
    copy_total += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double turns = double(state.iterations());
  state.counters["prepare_ms"] = prepare_total / turns;
  state.counters["copy_rgba_ms"] = copy_total / turns;
  state.counters["prepare_per_copy"] = prepare_total / copy_total;
}
BENCHMARK(PrepareDxtAgainstCopy)->Args({18, 0})->Args({20, 0})->Args({18, 1})->Args({20, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
