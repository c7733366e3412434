// Decodes one packed chunk, or expands one block stream, into guest memory
// between guard bytes; the decoder must never write outside its output, and
// in place never over input bytes it has not read.
//
// Input: a mode byte (0 one chunk, 1 a stream, 2 a stream expanded in place
// behind its output, 3 one chunk decoded only in part), a big-endian u32
// (output size or room), for mode 3 a big-endian u32 (the largest output the
// decode may give, below the output size for a partial decode), the data.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "core_blocks/blocks.h"

namespace {

constexpr uint32_t kOut = 0x30000000;
constexpr uint32_t kIn = 0x31000000;
constexpr uint32_t kCountWord = 0x32000000;
constexpr uint32_t kGuard = 4096;
constexpr uint32_t kStackTop = 0x7FF00000;

uint8_t* memory() { return tb::fuzz::GuestMemoryForRun(); }

void check_fill(const uint8_t* base, uint32_t at, uint32_t size, uint8_t value) {
  const uint8_t* p = rex::GuestToHost(base, at);
  for (uint32_t i = 0; i < size; ++i)
    if (p[i] != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 0x100000) return 0;
  uint8_t* base = memory();
  auto be32 = [](const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  uint32_t mode = data[0] & 3;
  uint32_t n = be32(data + 1);
  const uint8_t* body = data + 5;
  uint32_t body_size = static_cast<uint32_t>(size - 5);
  uint32_t largest = tb::kBlockMaxOutput;
  if (mode == 3) {
    if (size < 9) return 0;
    largest = be32(data + 5);
    body += 4;
    body_size -= 4;
    mode = 0;
  }
  uint32_t room = mode == 0 ? n : (n & 0x3FFFFF);

  rex::PPCContext ctx{};
  ctx.r1.u64 = kStackTop - 0x100;
  rex::Store32(base, tb::kBlockDecoderHandle, 1);
  uint32_t out_area = (mode == 0 ? std::min<uint32_t>(n, 0x20000) : room) + 2 * kGuard;
  rex::FillBytes(base, kOut - kGuard, 0xA5, out_area + kGuard);
  if (mode == 0) {
    rex::WriteBytes(base, kIn, body, body_size);
    int32_t r = tb::slots::BlockDecode.Call(ctx, base, 1u, kOut, static_cast<int32_t>(n),
                                            static_cast<int32_t>(largest), kIn, static_cast<int32_t>(body_size));
    // The decode never gives (nor writes) more than the output size, the
    // largest output allowed, or a block's 64 KiB. (A negative largest
    // output comes back as it is when there is nothing to decode.)
    int32_t bound = int32_t(largest) < int32_t(n) ? int32_t(largest) : int32_t(n);
    uint32_t limit = static_cast<uint32_t>(std::clamp<int32_t>(bound, 0, 0x10000));
    if (r > int32_t(limit)) std::abort();
    check_fill(base, kOut - kGuard, kGuard, 0xA5);
    check_fill(base, kOut + (r >= 0 ? uint32_t(r) : limit), kGuard, 0xA5);
    return 0;
  }
  // In place: the stream lies at the tail of the output, as the loader puts it.
  uint32_t in = mode == 1 ? kIn : ((kOut + (room > body_size ? room - body_size : 0) + 67) & ~3u);
  rex::WriteBytes(base, in, body, body_size);
  rex::Store32(base, kCountWord, room);
  tb::slots::ReadCompressedBlocks.Call(ctx, base, in, body_size, kOut, kCountWord);
  uint32_t produced = rex::Load32(base, kCountWord);
  if (produced > room) std::abort();
  check_fill(base, kOut - kGuard, kGuard, 0xA5);
  if (mode == 1) check_fill(base, kOut + room, kGuard, 0xA5);
  return 0;
}
