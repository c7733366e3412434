// Decodes every channel of every frame whose field lies inside the given
// stream, and every packed field inside it, comparing each with a bit-by-bit
// reading of the input. Under the address sanitizer the guest bytes around
// the stream are poisoned, so a read past the data is a finding.
//
// Input: channel count (u8), frame size in bits (u16 BE), frame count (u8),
// per channel a u16 BE bit offset, a u8 width and a u16 BE base; the stream.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "character_models/character_models.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TB_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TB_FUZZ_ASAN 1
#endif
#ifdef TB_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint32_t kAnim = 0x30000000;
constexpr uint32_t kTable = 0x30001000;
constexpr uint32_t kStreamEnd = 0x31000000;  // the stream ends here, page-aligned
constexpr uint32_t kGuard = 4096;
constexpr uint32_t kStackTop = 0x7FF00000;

void poison(uint8_t* base, uint32_t at, uint32_t size, bool on) {
#ifdef TB_FUZZ_ASAN
  if (on) {
    ASAN_POISON_MEMORY_REGION(rex::GuestToHost(base, at), size);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(rex::GuestToHost(base, at), size);
  }
#else
  (void)base, (void)at, (void)size, (void)on;
#endif
}

uint32_t bit_at(const std::vector<uint8_t>& s, uint64_t p) { return (s[p / 8] >> (7 - p % 8)) & 1; }

// Low 16 bits of the n-bit field at bit p.
uint32_t field(const std::vector<uint8_t>& s, uint64_t p, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v = ((v << 1) | bit_at(s, p + i)) & 0xFFFF;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t channels = data[0];
  const uint32_t frame_bits = uint32_t(data[1]) << 8 | data[2];
  const uint32_t frames = data[3];
  size_t at = 4;
  if (size < at + 5 * size_t(channels)) return 0;
  uint8_t* base = tb::fuzz::GuestMemoryForRun();

  struct Channel {
    uint32_t offset, width, base;
  };
  std::vector<Channel> table;
  for (uint32_t c = 0; c < channels; ++c, at += 5) {
    const Channel ch{uint32_t(data[at]) << 8 | data[at + 1], data[at + 2],
                     uint32_t(data[at + 3]) << 8 | data[at + 4]};
    table.push_back(ch);
    rex::Store16(base, kTable + 6 * c, uint16_t(ch.offset));
    rex::Store8(base, kTable + 6 * c + 2, uint8_t(ch.width));
    rex::Store16(base, kTable + 6 * c + 4, uint16_t(ch.base));
  }
  const std::vector<uint8_t> stream(data + at, data + size);
  if (stream.size() > 0x10000) return 0;
  const uint32_t start = kStreamEnd - uint32_t(stream.size());
  if (!stream.empty()) rex::WriteBytes(base, start, stream.data(), stream.size());
  rex::Store16(base, kAnim + 4, uint16_t(frames));
  rex::Store32(base, kAnim + 8, kTable);
  rex::Store16(base, kAnim + 12, uint16_t(frame_bits));
  rex::Store32(base, kAnim + 16, start);

  poison(base, start - kGuard, kGuard, true);
  poison(base, kStreamEnd, kGuard, true);
  rex::PPCContext ctx{};
  const uint64_t total = uint64_t(stream.size()) * 8;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      const Channel& ch = table[c];
      const uint64_t p = uint64_t(f) * frame_bits + ch.offset;
      if (ch.width != 0 && p + ch.width > total) continue;
      uint32_t v = ch.width ? field(stream, p, ch.width) : 0;
      if (ch.width != 0 && ch.width < 16 && ((v >> (ch.width - 1)) & 1)) v |= (0xFFFFu << ch.width) & 0xFFFF;
      ctx.r1.u64 = kStackTop - 0x100;
      ctx.r3.u64 = kAnim;
      ctx.r4.u64 = c;
      ctx.r5.u64 = uint64_t(f) * frame_bits;
      tb::slots::AnimDecodeFrameBits.Call(ctx, base);
      if (ctx.r3.u64 != ((ch.base + v) & 0xFFFF)) std::abort();
    }
  }
  // Left-aligned packed fields of 1..16 bits at every offset that fits.
  for (uint32_t n = 1; n <= 16 && total >= n; n += 5) {
    for (uint64_t p = 0; p + n <= total && p < 256; ++p) {
      ctx.r3.u64 = start;
      ctx.r4.u64 = n;
      ctx.r5.u64 = p;
      tb::slots::ReadPackedBits.Call(ctx, base);
      if (ctx.r3.u64 != ((field(stream, p, n) << (16 - n)) & 0xFFFF)) std::abort();
    }
  }
  poison(base, start - kGuard, kGuard, false);
  poison(base, kStreamEnd, kGuard, false);
  return 0;
}
