// Output speed of the block decoder on one 64 KiB block, next to zlib's
// inflate of the same bytes and a plain copy of them.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "core_blocks/blocks.h"
#include "support/block_encoder.h"

namespace {

// Times three ways of producing the same 64 KiB: the guest block decoder, zlib, and a bare memcpy
// as the upper mark. Every benchmark regenerates its input from the same kind number, so bytes per
// second compare directly across them. Compression happens before the timed loops, and both
// decoders report their compressed size as a ratio.
constexpr uint32_t kOut = 0x30000000;
// 1 MiB above the output area, so a 64 KiB block written at kOut cannot run into the input.
constexpr uint32_t kIn = 0x30100000;
constexpr uint32_t kStackTop = 0x7FF00000;

// The size and the last argument are fixed for each kind, so every benchmark asks for the same
// data.
std::vector<uint8_t> data_for(int64_t kind) {
  return kind == 0 ? tb::test::TextLikeData(65536, 1) : tb::test::SkewedData(65536, 2);
}

struct Guest {
  rex::GuestMemory memory;
  Guest() {
    memory.Reserve();
    rex::SetCurrentGuestBase(memory.base());
  }
};

// Shared by both block decoder runs, so the address space is reserved only once.
Guest& guest() {
  static Guest g;
  return g;
}

void BM_BlockDecode(benchmark::State& state) {
  auto data = data_for(state.range(0));
  auto chunk = tb::test::CompressBlock(data);
  uint8_t* base = guest().memory.base();
  rex::WriteBytes(base, kIn, chunk.data(), chunk.size());
  rex::PPCContext ctx{};
  for (auto _ : state) {
    // The arguments travel in registers, and r3 also brings back the result, so they are loaded
    // again before each call.
    ctx.r1.u64 = kStackTop - 0x100;
    ctx.r3.u64 = 1;
    ctx.r4.u64 = kOut;
    ctx.r5.u64 = data.size();
    ctx.r6.u64 = 0x10000;
    ctx.r7.u64 = kIn;
    ctx.r8.u64 = chunk.size();
    tb::slots::BlockDecode.CallPlaced(ctx, base);
    // r3 returns the decoded size as a signed number; anything but the full size counts as
    // failure.
    if (ctx.r3.s32 != int32_t(data.size())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(base + kOut);
  }
  // Compares the last iteration's output once, outside the timed loop.
  if (std::memcmp(rex::GuestToHost(base, kOut), data.data(), data.size()) != 0) state.SkipWithError("wrong output");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  // Compressed size over plain size: 16384 bytes for 65536 would give 0.25.
  state.counters["ratio"] = double(chunk.size()) / double(data.size());
}

void BM_ZlibInflate(benchmark::State& state) {
  auto data = data_for(state.range(0));
  uLongf packed_size = compressBound(data.size());
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, data.data(), data.size(), 6);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    // Holds the room on entry and the inflated size on return, so it starts afresh each time.
    uLongf n = out.size();
    if (uncompress(out.data(), &n, packed.data(), packed_size) != Z_OK) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["ratio"] = double(packed_size) / double(data.size());
}

void BM_Memcpy(benchmark::State& state) {
  auto data = data_for(state.range(0));
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), data.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the repeated memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

}  // namespace

// Argument: 0 text-like bytes, 1 skewed bytes (long codes).
BENCHMARK(BM_BlockDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);
