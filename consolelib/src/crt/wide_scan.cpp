// The formatted scan of a wide text (swscanf): numbers, single units and
// literal matching. A string conversion without a width is refused (the scan
// stops there): the target's size is not known, so nothing is written
// unbounded.
#include <cstdlib>
#include <string>

#include "consolelib/crt.h"

namespace tb::crt {
namespace {

bool is_space(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// The radix check at the end rejects digits too large for the base, such as '9' in octal or 'g'
// (16) in hexadecimal.
int digit_value(char16_t c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
  return v >= 0 && v < radix ? v : -1;
}

// An integer of the given radix (0: decided by its prefix, as %i does).
bool scan_integer(const std::u16string& in, size_t& pos, size_t width, int radix, uint64_t& out) {
  size_t i = pos;
  // SIZE_MAX means no width and is tested first, because pos + width would overflow. The sign and
  // any prefix count towards the width.
  const size_t end = std::min(in.size(), width == SIZE_MAX ? in.size() : pos + width);
  bool negative = false;
  if (i < end && (in[i] == '+' || in[i] == '-')) negative = in[i++] == '-';
  if (radix == 0) {
    radix = 10;
    if (i < end && in[i] == '0') {
      // The leading 0 is not skipped for octal, so it is read as a digit and a plain "0" still
      // converts. The x must lie within the width: "0x1F" gives 31, but with a width of 1 only the
      // 0 is read.
      radix = 8;
      if (i + 1 < end && (in[i + 1] == 'x' || in[i + 1] == 'X')) radix = 16, i += 2;
    }
  } else if (radix == 16 && i + 1 < end && in[i] == '0' && (in[i + 1] == 'x' || in[i + 1] == 'X')) {
    i += 2;
  }
  uint64_t v = 0;
  size_t digits = 0;
  for (; i < end; ++i) {
    const int d = digit_value(in[i], radix);
    if (d < 0) break;
    v = v * radix + d;  // wraps as the console's does
    ++digits;
  }
  if (digits == 0 && !(radix == 8 && i > pos)) return false;
  // Negation is modulo 2^64, so the low bits are right for each store size: "-5" ends in
  // 0xFFFFFFFB when stored as 32 bits. pos and out change only on success.
  out = negative ? uint64_t(0) - v : v;
  pos = i;
  return true;
}

}  // namespace

// Both texts are copied to host strings first, so stores through the targets cannot alter what is
// being scanned. "12,0x1F" under "%d,%i" stores 12 and 31 and returns 2.
int32_t WideScan(uint8_t* base, uint32_t text, uint32_t format, GuestArgs targets) {
  const std::u16string in = ReadWide(base, text);
  const std::u16string fmt = ReadWide(base, format);
  size_t pos = 0;
  int32_t stored = 0;
  bool converted_any = false;
  // Gives -1 only if the input ran out before any conversion succeeded. A suppressed conversion
  // counts as a success here, though not in stored, so the result after one can be 0.
  auto input_end = [&] { return !converted_any && pos >= in.size() ? -1 : stored; };

  for (size_t f = 0; f < fmt.size(); ++f) {
    const char16_t c = fmt[f];
    if (is_space(c)) {
      while (pos < in.size() && is_space(in[pos])) ++pos;
      continue;
    }
    if (c != '%') {
      if (pos >= in.size()) return input_end();
      if (in[pos] != c) return stored;
      ++pos;
      continue;
    }
    if (++f >= fmt.size()) return stored;
    if (fmt[f] == '%') {
      while (pos < in.size() && is_space(in[pos])) ++pos;
      if (pos >= in.size()) return input_end();
      if (in[pos] != '%') return stored;
      ++pos;
      continue;
    }
    bool suppress = false;
    if (fmt[f] == '*') suppress = true, ++f;
    size_t width = 0;
    bool has_width = false;
    while (f < fmt.size() && fmt[f] >= '0' && fmt[f] <= '9') {
      // The cap keeps a long run of digits from overflowing the width.
      width = std::min<size_t>(width * 10 + (fmt[f] - '0'), 1u << 20);
      has_width = true;
      ++f;
    }
    if (has_width && width == 0) return stored;
    int longs = 0;
    bool is_short = false;
    // Both l and L add to longs, while w is accepted without effect. Two make an integer target
    // 64-bit; one is enough to make a floating-point target a double.
    while (f < fmt.size() && (fmt[f] == 'l' || fmt[f] == 'h' || fmt[f] == 'L' || fmt[f] == 'w')) {
      if (fmt[f] == 'h') is_short = true;
      else if (fmt[f] != 'w') ++longs;
      ++f;
    }
    if (f >= fmt.size()) return stored;
    const char16_t conv = fmt[f];
    const size_t limit = has_width ? width : SIZE_MAX;

    // Consumes no input and is not counted in the result; it stores the number of units read so
    // far.
    if (conv == 'n') {
      if (!suppress) Store32(base, static_cast<uint32_t>(targets.Next(base)), uint32_t(pos));
      continue;
    }
    // Unlike the conversions below, this one keeps leading white space and adds no terminator. It
    // is all or nothing: a width of 3 with two units left stores none of them.
    if (conv == 'c') {
      const size_t n = has_width ? width : 1;
      if (pos >= in.size()) return input_end();
      if (in.size() - pos < n) return stored;
      if (!suppress) {
        const uint32_t dst = static_cast<uint32_t>(targets.Next(base));
        for (size_t k = 0; k < n; ++k) Store16(base, dst + 2 * uint32_t(k), in[pos + k]);
        ++stored;
      }
      pos += n;
      converted_any = true;
      continue;
    }
    while (pos < in.size() && is_space(in[pos])) ++pos;
    if (pos >= in.size()) return input_end();

    switch (conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
        const int radix = conv == 'i' ? 0 : (conv == 'x' || conv == 'X') ? 16 : conv == 'o' ? 8 : 10;
        uint64_t v = 0;
        if (!scan_integer(in, pos, limit, radix, v)) return stored;
        if (!suppress) {
          // A target is taken from the arguments only when something is stored, so a suppressed
          // conversion uses up no argument.
          const uint32_t dst = static_cast<uint32_t>(targets.Next(base));
          if (is_short) Store16(base, dst, uint16_t(v));
          else if (longs >= 2) Store64(base, dst, v);
          else Store32(base, dst, uint32_t(v));
          ++stored;
        }
        break;
      }
      case 'f': case 'e': case 'g': case 'E': case 'G': {
        const WideNumber n = ParseWideDecimal(in, pos, limit);
        if (n.used == 0) return stored;
        pos += n.used;
        if (!suppress) {
          const uint32_t dst = static_cast<uint32_t>(targets.Next(base));
          if (longs) StoreF64(base, dst, n.value);
          else StoreF32(base, dst, static_cast<float>(n.value));
          ++stored;
        }
        break;
      }
      case 's': {
        if (!has_width && !suppress) return stored;
        const uint32_t dst = suppress ? 0 : static_cast<uint32_t>(targets.Next(base));
        size_t k = 0;
        while (pos < in.size() && !is_space(in[pos]) && k < limit) {
          if (!suppress) Store16(base, dst + 2 * uint32_t(k), in[pos]);
          ++pos, ++k;
        }
        if (!suppress) {
          // The terminator comes on top of the width, so "%7s" can write 8 units.
          Store16(base, dst + 2 * uint32_t(k), 0);
          ++stored;
        }
        break;
      }
      default:
        return stored;  // conversions the game never uses
    }
    converted_any = true;
  }
  return stored;
}

}  // namespace tb::crt

TB_GUEST_FUNCTION(CrtSwscanf) {
  // The text and the format are arguments 0 and 1, so the targets start at index 2.
  ctx.r3.s64 = crt::WideScan(base, ctx.r3.u32, ctx.r4.u32, crt::GuestArgs::FromCall(ctx, 2));
}
