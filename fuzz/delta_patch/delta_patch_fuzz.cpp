// Applies one delta stream to old bytes, into a separate output or in place
// over the old bytes displaced in one block, between guard bytes: the
// applier must never write outside its output, and a stream it refuses must
// leave the output as it was.
//
// Input: big-endian u16 old size, u16 output size, a mode byte (bit 0: in
// place; the other bits times 8: the displacement), then the stream.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "core_resources/core_resources.h"

namespace {

constexpr uint32_t kArea = 0x30000000;
constexpr uint32_t kStream = 0x31000000;
constexpr uint32_t kGuard = 4096;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint8_t kFill = 0xA5;

uint8_t* memory() { return tb::fuzz::GuestMemoryForRun(); }

bool filled(const uint8_t* base, uint32_t at, uint32_t size) {
  const uint8_t* p = rex::GuestToHost(base, at);
  for (uint32_t i = 0; i < size; ++i)
    if (p[i] != kFill) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 0x40000) return 0;
  uint8_t* base = memory();
  uint32_t old_size = uint32_t(data[0]) << 8 | data[1];
  uint32_t out_size = uint32_t(data[2]) << 8 | data[3];
  bool in_place = data[4] & 1;
  uint32_t shift = in_place ? (data[4] >> 1) * 8u : 0;
  const uint8_t* stream = data + 5;
  uint32_t stream_size = static_cast<uint32_t>(size - 5);

  // Output first, then (apart) the old bytes; in place the old bytes lie at
  // the displacement inside the output's block.
  uint32_t out = kArea + kGuard;
  uint32_t block = in_place ? std::max(old_size + shift, out_size) : out_size;
  uint32_t old = in_place ? out + shift : out + block + kGuard;
  uint32_t span = (in_place ? block : block + kGuard + old_size) + 2 * kGuard;
  rex::FillBytes(base, kArea, kFill, span);
  std::vector<uint8_t> old_bytes(old_size);
  for (uint32_t i = 0; i < old_size; ++i) old_bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  rex::WriteBytes(base, old, old_bytes.data(), old_size);
  // The stream ends at its guard: a read past it finds no more stream.
  rex::FillBytes(base, kStream, 0, stream_size + kGuard);
  rex::WriteBytes(base, kStream, stream, stream_size);
  std::vector<uint8_t> before(block);
  rex::ReadBytes(base, out, before.data(), block);

  rex::PPCContext ctx{};
  ctx.r1.u64 = kStackTop - 0x100;
  ctx.r3.u64 = old;
  ctx.r4.u64 = old_size;
  ctx.r5.u64 = out;
  ctx.r6.u64 = out_size;
  ctx.r7.u64 = kStream;
  ctx.r8.u64 = stream_size;
  tb::slots::ApplyDeltaPatch.CallPlaced(ctx, base);
  uint32_t result = ctx.r3.u32;
  if (result > 1) std::abort();
  if (!filled(base, kArea, kGuard) || !filled(base, out + block, kGuard)) std::abort();
  // Outside the output only the old bytes may differ from the fill, and
  // they stay as they were when the areas are apart.
  std::vector<uint8_t> after(block);
  rex::ReadBytes(base, out, after.data(), block);
  if (!in_place) {
    std::vector<uint8_t> old_after(old_size);
    rex::ReadBytes(base, old, old_after.data(), old_size);
    if (old_after != old_bytes) std::abort();
  }
  if (result == 1 && after != before) std::abort();
  for (uint32_t i = out_size; i < block && !in_place; ++i)
    if (after[i] != kFill) std::abort();
  // The stream's bytes past its end are never written.
  for (uint32_t i = 0; i < kGuard; ++i)
    if (rex::Load8(base, kStream + stream_size + i) != 0) std::abort();
  return 0;
}
