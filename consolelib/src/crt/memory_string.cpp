// Block copy and fill, and the 8-bit string routines.
#include <cstring>

#include "consolelib/crt.h"
#include "guest_range.h"

namespace tb::crt {
namespace {

using consolelib_detail::ClampToSpace;
using consolelib_detail::ForEachPiece;

// The size test comes first because an empty range at address 0 would otherwise get 0xFFFFFFFF as
// its last byte and count as crossing. Memcpy clamps the size beforehand, so the sum cannot wrap.
bool crosses_shift(uint32_t address, uint32_t size) {
  return size && address < rex::kHighRangeStart && address + size - 1 >= rex::kHighRangeStart;
}

}  // namespace

uint32_t Memcpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t size) {
  size = std::min(ClampToSpace(dst, size), ClampToSpace(src, size));
  if (!crosses_shift(dst, size) && !crosses_shift(src, size)) {
    // Each range lies on one side of the shift, so it is contiguous on the host, and memmove
    // allows the two to overlap.
    std::memmove(rex::GuestToHost(base, dst), rex::GuestToHost(base, src), size);
  } else if (dst <= src) {
    for (uint32_t i = 0; i < size; ++i) Store8(base, dst + i, Load8(base, src + i));
  } else {
    // Copies from the end when dst is above src, so overlapping source bytes are read before they
    // are overwritten.
    for (uint32_t i = size; i-- > 0;) Store8(base, dst + i, Load8(base, src + i));
  }
  return dst;
}

uint32_t Memset(uint8_t* base, uint32_t dst, uint8_t value, uint32_t size) {
  ForEachPiece(base, dst, ClampToSpace(dst, size),
               [&](uint8_t* host, uint32_t, uint32_t n) { std::memset(host, value, n); });
  return dst;
}

int32_t Strncmp(const uint8_t* base, uint32_t a, uint32_t b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t ca = Load8(base, a + i);
    uint8_t cb = Load8(base, b + i);
    // Bytes compare as unsigned: 0x80 sorts after 0x7F.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

int32_t Strcmp(const uint8_t* base, uint32_t a, uint32_t b) {
  return Strncmp(base, a, b, 0xFFFFFFFFu);
}

uint32_t Strncpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t count) {
  count = ClampToSpace(dst, count);
  uint32_t i = 0;
  for (; i < count; ++i) {
    uint8_t c = Load8(base, src + i);
    if (c == 0) break;
    Store8(base, dst + i, c);
  }
  // Zeroes what is left of the count: "ab" with a count of 5 gives two letters and three zeros. A
  // source of count bytes or more leaves no terminator.
  Memset(base, dst + i, 0, count - i);
  return dst;
}

}  // namespace tb::crt

TB_GUEST_FUNCTION(CrtMemcpy) {
  ctx.r3.u64 = crt::Memcpy(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(CrtMemset) {
  ctx.r3.u64 = crt::Memset(base, ctx.r3.u32, ctx.r4.u8, ctx.r5.u32);
}

TB_GUEST_FUNCTION(CrtStrcmp) {
  ctx.r3.s64 = crt::Strcmp(base, ctx.r3.u32, ctx.r4.u32);
}

TB_GUEST_FUNCTION(CrtStrncmp) {
  ctx.r3.s64 = crt::Strncmp(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(CrtStrncpy) {
  ctx.r3.u64 = crt::Strncpy(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

// The console library's bisection, step for step: which element a search
// compares first decides which of equal keys it finds.
TB_GUEST_FUNCTION(CrtBsearch) {
  const uint32_t key = ctx.r3.u32;
  const uint32_t size = ctx.r6.u32;
  const uint32_t compare = ctx.r7.u32;
  uint32_t count = ctx.r5.u32;
  uint32_t lo = ctx.r4.u32;
  uint32_t hi = lo + (count - 1) * size;
  auto compare_at = [&](uint32_t element) {
    return static_cast<int32_t>(tb::CallGuestAddress(ctx, base, compare, {key, element}));
  };
  while (lo <= hi) {
    const uint32_t half = count / 2;
    if (half == 0) {
      // At most one element is left here. The count test covers an element size of 0, where lo <=
      // hi holds even with nothing to search.
      ctx.r3.u64 = (count != 0 && compare_at(lo) == 0) ? lo : 0;
      return;
    }
    // An even count takes the lower middle. For 4 elements half is 2 and m is 1, so index 1 is
    // compared first, leaving m = 1 element below it and half = 2 above.
    const uint32_t m = (count & 1) ? half : half - 1;
    const uint32_t mid = lo + m * size;
    const int32_t r = compare_at(mid);
    if (r == 0) {
      ctx.r3.u64 = mid;
      return;
    }
    if (r < 0) {
      hi = mid - size;
      count = m;
    } else {
      lo = mid + size;
      count = half;
    }
  }
  ctx.r3.u64 = 0;
}
