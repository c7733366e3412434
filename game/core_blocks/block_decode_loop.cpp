// The symbol loop of the block decoder. A fast path without per-step input
// checks runs while both positions are well inside their limits; the guarded
// path finishes the block. Both give the same output and the same failures.
#include "core_blocks/blocks.h"

namespace {

using tb::BlockDecoderState;

struct Cursor {
  // Guest addresses; host pointers come from the base.
  uint32_t in;
  uint32_t out;
  uint32_t window;
  int32_t credit;
};

struct Limits {
  uint32_t out_start, out_end, out_limit, out_fast;
  uint32_t in_end, in_fast, in_end_less1, in_unit_limit;
  bool in_place;
};

enum class Step { kGoOn, kEnd, kBad };

inline uint16_t table_entry(const uint8_t* table, uint32_t index) {
  uint16_t v;
  std::memcpy(&v, table + 2 * index, 2);
  return rex::ByteSwap(v);
}

// A write of [at, at + size) in place must stay clear of the packed bytes
// not read yet.
inline bool overwrites_unread(const Limits& l, const Cursor& c, uint32_t at, uint32_t size) {
  return l.in_place && at < l.in_end && uint64_t(at) + size > c.in;
}

template <bool kFast>
inline bool refill(uint8_t* base, const Limits& l, Cursor& c) {
  if (c.credit >= 0) return true;
  if (!kFast && !(c.in < l.in_unit_limit)) return false;
  uint32_t unit = rex::Load16(base, c.in);
  c.window += unit << (-c.credit);
  c.credit += 16;
  c.in += 2;
  return true;
}

template <bool kFast>
inline Step step(uint8_t* base, const uint8_t* table, const Limits& l, Cursor& c, bool& end_marker) {
  uint32_t entry = table_entry(table, c.window >> (32 - tb::kBlockFirstLevelBits));
  if (entry < 0x8000) {
    c.window <<= (entry & 15);
    c.credit -= static_cast<int32_t>(entry & 15);
  } else {
    c.window <<= tb::kBlockFirstLevelBits;
    do {
      uint32_t bit = c.window >> 31;
      c.window <<= 1;
      entry = table_entry(table, (entry & 0x7FFF) + bit);
    } while (entry & 0x8000);
    c.credit -= static_cast<int32_t>(entry & 15);
  }
  uint32_t symbol = entry >> 4;
  if (!refill<kFast>(base, l, c)) return Step::kBad;

  if (c.out == l.out_limit) {
    if (symbol == tb::kBlockEndSymbol && c.out == l.out_end) end_marker = true;
    return Step::kEnd;
  }
  if (symbol < 256) {
    if (overwrites_unread(l, c, c.out, 1)) return Step::kBad;
    rex::Store8(base, c.out, static_cast<uint8_t>(symbol));
    ++c.out;
    return Step::kGoOn;
  }

  uint32_t s = symbol - 256;
  uint32_t bits = s >> 4;
  uint32_t offset = 1;
  if (bits) {
    offset = (1u << bits) | (c.window >> (32 - bits));
    c.window <<= bits;
    c.credit -= static_cast<int32_t>(bits);
  }
  uint32_t length = (s & 15) + 3;
  if ((s & 15) == 15) {
    if (!kFast && !(c.in < l.in_end)) return Step::kBad;
    uint32_t byte = rex::Load8(base, c.in);
    ++c.in;
    if (byte < 255) {
      length = byte + 18;
    } else {
      if (!kFast && !(c.in < l.in_end_less1)) return Step::kBad;
      uint32_t v = rex::Load16(base, c.in);
      c.in += 2;
      if (v < tb::kBlockMinLongLength) return Step::kBad;
      length = v + 3;
    }
  }
  if (!refill<kFast>(base, l, c)) return Step::kBad;

  if (offset > c.out - l.out_start) return Step::kBad;
  uint32_t room = l.out_limit - c.out;
  uint32_t count = length < room ? length : room;
  if (overwrites_unread(l, c, c.out, count)) return Step::kBad;
  uint8_t* dst = rex::GuestToHost(base, c.out);
  const uint8_t* src = dst - offset;
  if (kFast && offset >= 8 && uint64_t(length) + 8 <= room) {
    // Whole 8-byte moves: each source chunk lies wholly before its
    // destination, and the overrun is overwritten by later output.
    for (uint32_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
  } else {
    for (uint32_t i = 0; i < count; ++i) dst[i] = src[i];
  }
  c.out += count;
  return count < length ? Step::kEnd : Step::kGoOn;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BlockDecodeLoop, uint32_t record) {
  auto& state = tb::View<BlockDecoderState>(base, record);
  Limits l{state.output_start, state.output_end, state.output_limit, state.output_fast_limit,
           state.input_end, state.input_fast_limit, state.input_end_less1,
           state.input_unit_limit, state.in_place != 0};
  const uint8_t* table = reinterpret_cast<const uint8_t*>(state.table);

  uint32_t start = state.input_start;
  Cursor c{start + 4, l.out_start,
           (uint32_t(rex::Load16(base, start)) << 16) | rex::Load16(base, start + 2), 16};
  bool end_marker = false;
  Step result = Step::kGoOn;
  // The fast path needs margins on both sides, and is left out in place,
  // where every write is measured against the input position.
  if (!l.in_place) {
    while (result == Step::kGoOn && c.in < l.in_fast && c.out < l.out_fast)
      result = step<true>(base, table, l, c, end_marker);
  }
  while (result == Step::kGoOn) result = step<false>(base, table, l, c, end_marker);

  if (result == Step::kBad) {
    state.loop_result = 0;
    return;
  }
  state.input_final = c.in;
  state.output_final = c.out;
  state.loop_result = 1;
  if (end_marker) state.end_marker = 1;
}
