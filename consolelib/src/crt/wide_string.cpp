// The wide-string routines (UTF-16 with big-endian units) the text engine
// calls: length, search, compares, bounded copy and the number conversions.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "consolelib/crt.h"
#include "guest_range.h"

namespace tb::crt {
namespace {

using consolelib_detail::ClampToSpace;

// Units that may be read from s: never past the end of the space.
uint32_t readable_units(uint32_t s, uint32_t limit) {
  // Halving the byte count rounds down, so a lone last byte is never read as half a unit: from
  // 0xFFFFFFF9, 7 bytes remain and 3 units may be read.
  return std::min(limit, ClampToSpace(s, 0xFFFFFFFFu) / 2);
}

// Folds ASCII letters only; accented letters stay distinct.
uint16_t fold(uint16_t c) { return (c >= 'A' && c <= 'Z') ? uint16_t(c + 32) : c; }

// Orders by unit value, not by any language's rules. Folding goes to lower case, which matters for
// the characters between the two alphabets: '_' (0x5F) sorts after 'Z' as is, but before it once
// folded to 'z'. Strings that agree up to the read limit count as equal.
int32_t compare(const uint8_t* base, uint32_t a, uint32_t b, bool no_case) {
  const uint32_t n = std::min(readable_units(a, kWideLimit), readable_units(b, kWideLimit));
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t ca = Load16(base, a + 2 * i), cb = Load16(base, b + 2 * i);
    if (no_case) {
      ca = fold(ca);
      cb = fold(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

bool is_space(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

}  // namespace

uint32_t WideLength(const uint8_t* base, uint32_t s) {
  const uint32_t n = readable_units(s, kWideLimit);
  uint32_t i = 0;
  while (i < n && Load16(base, s + 2 * i) != 0) ++i;
  // Without a terminator within the limit, the limit itself is the length.
  return i;
}

std::u16string ReadWide(const uint8_t* base, uint32_t s, uint32_t limit) {
  const uint32_t n = readable_units(s, limit);
  std::u16string out;
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = Load16(base, s + 2 * i);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

int32_t WideCompare(const uint8_t* base, uint32_t a, uint32_t b) {
  return compare(base, a, b, false);
}

int32_t WideCompareNoCase(const uint8_t* base, uint32_t a, uint32_t b) {
  return compare(base, a, b, true);
}

uint32_t WideCopyBounded(uint8_t* base, uint32_t dst, uint32_t src, uint32_t count) {
  count = std::min(count, readable_units(dst, 0xFFFFFFFFu));
  uint32_t i = 0;
  // The source may end at the top of the space before count units are read; the loop below then
  // fills the rest with zeros, as it does after a terminator. A source of count units or more
  // leaves no terminator.
  const uint32_t readable = readable_units(src, count);
  for (; i < readable; ++i) {
    const uint16_t c = Load16(base, src + 2 * i);
    if (c == 0) break;
    Store16(base, dst + 2 * i, c);
  }
  for (; i < count; ++i) Store16(base, dst + 2 * i, 0);
  return dst;
}

// The size is that of the whole buffer in units, terminator included. With size 8 and "abc" in
// place, end is 3 and room is 4, so appending "defgh" stores "defg", puts the 0 at index 7 and
// returns 4.
uint32_t WideAppendBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src) {
  size = std::min(size, readable_units(dst, 0xFFFFFFFFu));
  uint32_t end = 0;
  while (end < size && Load16(base, dst + 2 * end) != 0) ++end;
  // Also catches a size of 0, before size - 1 could wrap.
  if (end >= size) return 0;  // no terminator to append at
  const uint32_t room = size - 1 - end;
  const uint32_t readable = readable_units(src, room);
  uint32_t n = 0;
  for (; n < readable; ++n) {
    const uint16_t c = Load16(base, src + 2 * n);
    if (c == 0) break;
    Store16(base, dst + 2 * (end + n), c);
  }
  Store16(base, dst + 2 * (end + n), 0);
  return n;
}

// Decimal numbers only (no hexadecimal, no infinity or NaN words), as the
// console library reads them.
WideNumber ParseWideDecimal(const std::u16string& text, size_t from, size_t width) {
  size_t i = from;
  while (i < text.size() && is_space(text[i])) ++i;
  const size_t start = i;
  // The width is counted from after the white space.
  const size_t end = width == SIZE_MAX ? text.size() : std::min(text.size(), start + width);
  std::string narrow;
  if (i < end && (text[i] == '+' || text[i] == '-')) narrow.push_back(char(text[i++]));
  size_t digits = 0;
  while (i < end && is_digit(text[i])) narrow.push_back(char(text[i++])), ++digits;
  if (i < end && text[i] == '.') {
    narrow.push_back('.');
    ++i;
    while (i < end && is_digit(text[i])) narrow.push_back(char(text[i++])), ++digits;
  }
  // A sign or a point alone is no number; WideScan recognises this by a used count of 0.
  if (digits == 0) return {};
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is read ahead with its own index and accepted only if it has digits. "2e+"
    // therefore gives 2 with one unit used, and the "e+" stays in the input.
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < end && (text[j] == '+' || text[j] == '-')) exponent.push_back(char(text[j++]));
    size_t exponent_digits = 0;
    while (j < end && is_digit(text[j])) exponent.push_back(char(text[j++])), ++exponent_digits;
    if (exponent_digits) {
      narrow += exponent;
      i = j;
    }
  }
  // The used count includes the skipped white space, so callers can add it straight to their
  // starting position: "  2.5" uses 5 units.
  return {std::strtod(narrow.c_str(), nullptr), static_cast<uint32_t>(i - from)};
}

}  // namespace tb::crt

TB_GUEST_FUNCTION(CrtWcslen) { ctx.r3.u64 = crt::WideLength(base, ctx.r3.u32); }

TB_GUEST_FUNCTION(CrtWcschr) {
  const uint32_t s = ctx.r3.u32;
  const uint16_t unit = ctx.r4.u16;
  const uint32_t n = crt::WideLength(base, s);
  // The terminating 0 is part of the string, as the standard routine has it.
  for (uint32_t i = 0; i <= n; ++i) {
    if (Load16(base, s + 2 * i) == unit) {
      ctx.r3.u64 = s + 2 * i;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(CrtWcstodEnd) {
  const uint32_t s = ctx.r3.u32, end = ctx.r4.u32;
  const crt::WideNumber n = crt::ParseWideDecimal(crt::ReadWide(base, s));
  if (end != 0) Store32(base, end, s + 2 * n.used);
  ctx.f1.f64 = n.value;
}

TB_GUEST_FUNCTION(CrtWcstod) {
  // A zero end address tells CrtWcstodEnd not to store where the number stopped.
  ctx.r4.u64 = 0;
  TB_CALL(CrtWcstodEnd);
}

TB_GUEST_FUNCTION(CrtWtoi) {
  const std::u16string text = crt::ReadWide(base, ctx.r3.u32);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
  std::string narrow;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) narrow.push_back(char(text[i++]));
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && narrow.size() < 64)
    narrow.push_back(char(text[i++]));
  // No digits give 0. strtoll saturates on overflow and the clamps below narrow that to 32 bits,
  // so "4294967297" gives 2147483647 instead of wrapping to 1.
  long long v = std::strtoll(narrow.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  ctx.r3.s64 = static_cast<int32_t>(v);
}

TB_GUEST_FUNCTION(CrtWcscmp) { ctx.r3.s64 = crt::WideCompare(base, ctx.r3.u32, ctx.r4.u32); }

TB_GUEST_FUNCTION(CrtWcsicmp) {
  ctx.r3.s64 = crt::WideCompareNoCase(base, ctx.r3.u32, ctx.r4.u32);
}

TB_GUEST_FUNCTION(CrtWcsncpy) {
  ctx.r3.u64 = crt::WideCopyBounded(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(CrtWcscatBounded) {
  const uint32_t dst = ctx.r3.u32;
  // The count of appended units is dropped, so the guest cannot tell from r3 that the text was cut
  // short.
  crt::WideAppendBounded(base, dst, ctx.r4.u32, ctx.r5.u32);
  ctx.r3.u64 = dst;
}
