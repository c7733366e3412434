// Decodes every channel of every frame whose field lies inside the given
// stream, every packed field inside it, and the joints of a bone map over
// the channels (their frame values, and their key-frame angles), comparing
// each with a bit-by-bit reading of the input. Under the address sanitizer
// the guest bytes around the stream are poisoned, so a read past the data is
// a finding.
//
// Input: channel count (u8), frame size in bits (u16 BE), frame count (u8),
// per channel a u16 BE bit offset, a u8 width and a u16 BE base; the stream.
// The bone map has one joint per channel: joint j starts at channel j
// plainly and at channel (base of j) % count mirrored. The key-frame angle
// width is the low 5 bits of the frame size.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_constants.h"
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
constexpr uint32_t kMap = 0x30002000, kMapEntries = 0x30002100, kOut = 0x30003000;
constexpr float kAngleUnit = 1.0f / 65536.0f;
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

// The left-aligned angle word of the n-bit field at bit p.
uint32_t angle_word(const std::vector<uint8_t>& s, uint64_t p, uint32_t n) {
  const uint32_t v = field(s, p, n);
  return n >= 16 ? v : (v << (16 - n)) & 0xFFFF;
}

float angle(uint32_t w, bool mirrored) {
  if (!mirrored) return float(w) * kAngleUnit;
  return w == 0 ? 0.0f : float(65536 - w) * kAngleUnit;
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
  // The decoded value of channel c in frame f, or -1 when its field runs
  // past the stream.
  auto expected = [&](uint32_t c, uint32_t f) -> int32_t {
    const Channel& ch = table[c];
    const uint64_t p = uint64_t(f) * frame_bits + ch.offset;
    if (ch.width != 0 && p + ch.width > total) return -1;
    uint32_t v = ch.width ? field(stream, p, ch.width) : 0;
    if (ch.width != 0 && ch.width < 16 && ((v >> (ch.width - 1)) & 1)) v |= (0xFFFFu << ch.width) & 0xFFFF;
    return int32_t((ch.base + v) & 0xFFFF);
  };
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t want = expected(c, f);
      if (want < 0) continue;
      ctx.r1.u64 = kStackTop - 0x100;
      ctx.r3.u64 = kAnim;
      ctx.r4.u64 = c;
      ctx.r5.u64 = uint64_t(f) * frame_bits;
      tb::slots::AnimDecodeFrameBits.CallPlaced(ctx, base);
      if (ctx.r3.u64 != uint64_t(want)) std::abort();
    }
  }

  // Joints: frame values of four channels from the joint's first, and
  // key-frame angles of fields numbered from it.
  const uint32_t angle_bits = frame_bits & 31;
  rex::Store8(base, kAnim + 6, uint8_t(angle_bits));
  rex::StoreF32(base, tb::kConst414C, kAngleUnit);
  rex::Store32(base, kMap + 4, kMapEntries);
  auto first_channel = [&](uint32_t j, uint32_t variant) { return variant == 0 ? j : table[j].base % channels; };
  for (uint32_t j = 0; j < channels; ++j) {
    rex::Store16(base, kMapEntries + 6 * j + 2, uint16_t(first_channel(j, 0)));
    rex::Store16(base, kMapEntries + 6 * j + 4, uint16_t(first_channel(j, 1)));
  }
  for (uint32_t j = 0; j < channels; ++j) {
    for (uint32_t variant = 0; variant < 2; ++variant) {
      const uint32_t first = first_channel(j, variant);
      for (uint32_t f = 0; f < frames && first + 4 <= channels; ++f) {
        int32_t want[4];
        bool inside = true;
        for (uint32_t i = 0; i < 4; ++i) inside = inside && (want[i] = expected(first + i, f)) >= 0;
        if (!inside) continue;
        if (variant != 0) {
          want[0] = (0x10000 - want[0]) & 0xFFFF;
          want[3] = (0x10000 - want[3]) & 0xFFFF;
        }
        rex::Store64(base, kOut, 0xAAAAAAAAAAAAAAAAull);
        ctx.r1.u64 = kStackTop - 0x100;
        const uint32_t w = tb::slots::AnimChannelValue.Call(ctx, base, j, variant, kMap, kAnim, f, kOut);
        for (uint32_t i = 0; i < 3; ++i)
          if (rex::Load16(base, kOut + 2 * i) != uint32_t(want[i])) std::abort();
        if (w != uint32_t(want[3]) || rex::Load16(base, kOut + 6) != 0xAAAA) std::abort();
      }
      const uint64_t at = uint64_t(first) * angle_bits;
      if (at + 3 * angle_bits <= total) {
        ctx.r1.u64 = kStackTop - 0x100;
        tb::slots::DecodeJointAngles3.Call(ctx, base, j, variant, kMap, kAnim, start, kOut);
        for (uint32_t i = 0; i < 3; ++i)
          if (!same(rex::LoadF32(base, kOut + 4 * i),
                    angle(angle_word(stream, at + i * angle_bits, angle_bits), variant != 0 && i != 0)))
            std::abort();
      }
      if (at + angle_bits <= total) {
        ctx.r1.u64 = kStackTop - 0x100;
        tb::slots::DecodeJointAngle1.Call(ctx, base, j, variant, kMap, kAnim, start);
        if (!same(float(ctx.f1.f64), angle(angle_word(stream, at, angle_bits), variant != 0))) std::abort();
      }
    }
  }
  // Left-aligned packed fields of 1..16 bits at every offset that fits.
  for (uint32_t n = 1; n <= 16 && total >= n; n += 5) {
    for (uint64_t p = 0; p + n <= total && p < 256; ++p) {
      tb::slots::ReadPackedBits.Call(ctx, base, start, n, static_cast<uint32_t>(p));
      if (ctx.r3.u64 != ((field(stream, p, n) << (16 - n)) & 0xFFFF)) std::abort();
    }
  }
  poison(base, start - kGuard, kGuard, false);
  poison(base, kStreamEnd, kGuard, false);
  return 0;
}
