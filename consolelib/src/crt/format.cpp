// The run-time library's formatted print over guest memory: the format text,
// string arguments and the output all live there, the values come from guest
// argument slots. Conversions of numbers go through the host's printf with
// the same flags, so digits and rounding are the C library's.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "consolelib/crt.h"
#include "guest_range.h"
#include "rex/logging.h"

namespace tb::crt {
namespace {

// Widths and precisions past these are pathological in a format text; they
// are honoured by streaming the padding rather than by host buffers.
constexpr int kHostWidthLimit = 4096;
constexpr int kPrecisionLimit = 4096;
// The debug print keeps at most this much of one text.
constexpr uint64_t kStringLimit = 1 << 20;

// Where the formatted characters go: guest memory up to a capacity, or a
// host string. Both count the whole length.
class Sink {
 public:
  // `wide`: the guest output is of 16-bit units, the capacity counted in units.
  Sink(uint8_t* base, uint32_t dst, uint64_t capacity, bool wide = false)
      : base_(base), dst_(dst), capacity_(capacity), wide_(wide) {}
  explicit Sink(std::string* out) : out_(out), capacity_(kStringLimit) {}

  void Put(const char* s, uint64_t n) {
    if (wide_) {
      const uint64_t stored = std::min(room(), n);
      for (uint64_t i = 0; i < stored; ++i)
        Store16(base_, dst_ + static_cast<uint32_t>(2 * (total_ + i)), static_cast<uint8_t>(s[i]));
      total_ += n;
      return;
    }
    uint64_t stored = std::min(room(), n);
    if (stored) {
      if (out_) {
        out_->append(s, stored);
      } else {
        consolelib_detail::WriteRange(base_, dst_ + static_cast<uint32_t>(total_), s,
                                      static_cast<uint32_t>(stored));
      }
    }
    total_ += n;
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  // Units keep their value in a wide output; a narrow one takes '?' for a
  // unit past one byte.
  void Put(const std::u16string& units) {
    if (wide_) {
      const uint64_t stored = std::min<uint64_t>(room(), units.size());
      for (uint64_t i = 0; i < stored; ++i)
        Store16(base_, dst_ + static_cast<uint32_t>(2 * (total_ + i)), units[i]);
      total_ += units.size();
      return;
    }
    std::string text;
    for (char16_t u : units) text += u < 0x100 ? static_cast<char>(u) : '?';
    Put(text);
  }
  void Fill(char c, uint64_t n) {
    char chunk[256];
    std::fill(std::begin(chunk), std::end(chunk), c);
    while (n) {
      uint64_t piece = std::min<uint64_t>(n, sizeof chunk);
      if (total_ >= capacity_) {  // only counting from here
        total_ += n;
        return;
      }
      Put(chunk, piece);
      n -= piece;
    }
  }
  uint64_t total() const { return total_; }
  bool wide() const { return wide_; }

 private:
  uint64_t room() const { return total_ < capacity_ ? capacity_ - total_ : 0; }

  uint8_t* base_ = nullptr;
  uint32_t dst_ = 0;
  std::string* out_ = nullptr;
  uint64_t capacity_;
  bool wide_ = false;
  uint64_t total_ = 0;
};

// The format text: bytes, or 16-bit units for the wide print.
struct FormatText {
  const uint8_t* base;
  bool wide;
  uint16_t at(uint32_t p) const { return wide ? Load16(base, p) : Load8(base, p); }
  uint32_t step() const { return wide ? 2 : 1; }
};

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // none
  enum class Size { kChar, kShort, kWord, kLong, kWide } size = Size::kWord;
  char conversion = 0;
};

template <typename... Args>
std::string host_format(const std::string& spec, Args... args) {
  int n = std::snprintf(nullptr, 0, spec.c_str(), args...);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), spec.c_str(), args...);
  s.resize(static_cast<size_t>(n));
  return s;
}

// The host printf spec for a number, with the width left out when it is too
// large for a host buffer (the caller pads then).
std::string host_spec(const Spec& spec, bool with_width, const char* length) {
  std::string s = "%";
  if (spec.left) s += '-';
  if (spec.plus) s += '+';
  if (spec.space) s += ' ';
  if (spec.alt) s += '#';
  if (spec.zero) s += '0';
  if (with_width) s += '*';
  if (spec.precision >= 0) s += ".*";
  s += length;
  s += spec.conversion;
  return s;
}

template <typename Text>
void put_padded(Sink& sink, const Spec& spec, const Text& text) {
  uint64_t pad = spec.width > 0 && static_cast<uint64_t>(spec.width) > text.size()
                     ? spec.width - text.size()
                     : 0;
  if (!spec.left) sink.Fill(' ', pad);
  sink.Put(text);
  if (spec.left) sink.Fill(' ', pad);
}

template <typename T>
void put_number(Sink& sink, const Spec& spec, const char* length, T value) {
  bool host_width = spec.width <= kHostWidthLimit;
  std::string spec_text = host_spec(spec, host_width, length);
  std::string text;
  if (host_width && spec.precision >= 0) {
    text = host_format(spec_text, spec.width, spec.precision, value);
  } else if (host_width) {
    text = host_format(spec_text, spec.width, value);
  } else if (spec.precision >= 0) {
    text = host_format(spec_text, spec.precision, value);
  } else {
    text = host_format(spec_text, value);
  }
  if (host_width) {
    sink.Put(text);
  } else {
    put_padded(sink, spec, text);
  }
}

void put_integer(Sink& sink, const Spec& spec, uint64_t slot) {
  bool is_signed = spec.conversion == 'd' || spec.conversion == 'i';
  if (is_signed) {
    long long v;
    switch (spec.size) {
      case Spec::Size::kChar: v = static_cast<int8_t>(slot); break;
      case Spec::Size::kShort: v = static_cast<int16_t>(slot); break;
      case Spec::Size::kLong: v = static_cast<int64_t>(slot); break;
      default: v = static_cast<int32_t>(slot); break;
    }
    put_number(sink, spec, "ll", v);
  } else {
    unsigned long long v;
    switch (spec.size) {
      case Spec::Size::kChar: v = static_cast<uint8_t>(slot); break;
      case Spec::Size::kShort: v = static_cast<uint16_t>(slot); break;
      case Spec::Size::kLong: v = slot; break;
      default: v = static_cast<uint32_t>(slot); break;
    }
    put_number(sink, spec, "ll", v);
  }
}

// Whether a string or character argument is wide: h forces narrow, l and w
// wide; otherwise the capital conversion takes the other width than the
// print's own, as the console library does.
bool wide_argument(const Spec& spec, bool wide_print, char capital) {
  if (spec.size == Spec::Size::kShort) return false;
  if (spec.size == Spec::Size::kWide) return true;
  return (spec.conversion == capital) != wide_print;
}

void put_string(const uint8_t* base, Sink& sink, const Spec& spec, uint32_t address) {
  bool wide = wide_argument(spec, sink.wide(), 'S');
  uint64_t limit = spec.precision >= 0 ? static_cast<uint64_t>(spec.precision) : UINT64_MAX;
  std::u16string text;
  if (address == 0) {
    text = u"(null)";
    if (text.size() > limit) text.resize(limit);
  } else if (wide) {
    for (uint32_t a = address; text.size() < limit; a += 2) {
      uint16_t unit = consolelib_detail::LoadAnywhere<uint16_t>(base, a);
      if (!unit) break;
      text += static_cast<char16_t>(unit);
    }
  } else {
    for (uint32_t a = address; text.size() < limit; ++a) {
      uint8_t c = Load8(base, a);
      if (!c) break;
      text += static_cast<char16_t>(c);
    }
  }
  put_padded(sink, spec, text);
}

int read_count(const FormatText& f, uint32_t& p) {
  int64_t n = 0;
  while (true) {
    uint16_t c = f.at(p);
    if (c < '0' || c > '9') break;
    n = std::min<int64_t>(n * 10 + (c - '0'), 0x7FFFFFFF);
    p += f.step();
  }
  return static_cast<int>(n);
}

void format(const uint8_t* base, uint32_t format_text, GuestArgs& args, Sink& sink) {
  const FormatText f{base, sink.wide()};
  const uint32_t step = f.step();
  uint32_t p = format_text;
  std::u16string run;
  while (true) {
    uint16_t c = f.at(p);
    if (c == 0) break;
    if (c != '%') {
      run += static_cast<char16_t>(c);
      p += step;
      continue;
    }
    sink.Put(run);
    run.clear();
    uint32_t start = p;
    p += step;
    Spec spec;
    for (bool flags = true; flags;) {
      switch (f.at(p)) {
        case '-': spec.left = true; p += step; break;
        case '+': spec.plus = true; p += step; break;
        case ' ': spec.space = true; p += step; break;
        case '#': spec.alt = true; p += step; break;
        case '0': spec.zero = true; p += step; break;
        default: flags = false;
      }
    }
    if (f.at(p) == '*') {
      p += step;
      int32_t w = static_cast<int32_t>(args.Next(base));
      if (w < 0) {
        spec.left = true;
        w = w == INT32_MIN ? INT32_MAX : -w;
      }
      spec.width = w;
    } else {
      spec.width = read_count(f, p);
    }
    if (f.at(p) == '.') {
      p += step;
      if (f.at(p) == '*') {
        p += step;
        int32_t prec = static_cast<int32_t>(args.Next(base));
        spec.precision = prec < 0 ? -1 : prec;
      } else {
        spec.precision = read_count(f, p);
      }
    }
    switch (f.at(p)) {
      case 'h':
        p += step;
        if (f.at(p) == 'h') {
          p += step;
          spec.size = Spec::Size::kChar;
        } else {
          spec.size = Spec::Size::kShort;
        }
        break;
      case 'l':
        p += step;
        if (f.at(p) == 'l') {
          p += step;
          spec.size = Spec::Size::kLong;
        } else {
          spec.size = Spec::Size::kWide;  // long is 32-bit; l marks wide c and s
        }
        break;
      case 'w': p += step; spec.size = Spec::Size::kWide; break;
      case 'L': case 'q': case 'j': p += step; spec.size = Spec::Size::kLong; break;
      case 'z': case 't': p += step; break;  // 32-bit on the guest
      case 'I':
        p += step;
        if (f.at(p) == '6' && f.at(p + step) == '4') {
          p += 2 * step;
          spec.size = Spec::Size::kLong;
        } else if (f.at(p) == '3' && f.at(p + step) == '2') {
          p += 2 * step;
        }
        break;
      default: break;
    }
    if (spec.precision > kPrecisionLimit) spec.precision = kPrecisionLimit;
    const uint16_t conversion = f.at(p);
    if (conversion == 0) break;  // a cut-off conversion ends the text
    // A unit past ASCII is no conversion, whatever its low byte.
    spec.conversion = conversion < 0x80 ? static_cast<char>(conversion) : '\x7F';
    p += step;
    switch (spec.conversion) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        put_integer(sink, spec, args.Next(base));
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        put_number(sink, spec, "", std::bit_cast<double>(args.Next(base)));
        break;
      case 'c': case 'C': {
        uint16_t unit = static_cast<uint16_t>(args.Next(base));
        const bool wide = wide_argument(spec, sink.wide(), 'C');
        put_padded(sink, spec, std::u16string(1, wide ? unit : static_cast<char16_t>(unit & 0xFF)));
        break;
      }
      case 's': case 'S':
        put_string(base, sink, spec, static_cast<uint32_t>(args.Next(base)));
        break;
      case 'p': {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(args.Next(base)));
        put_padded(sink, spec, std::string(text));
        break;
      }
      case 'n':
        // Writing the count through a pointer is refused: the argument is
        // taken and nothing is stored.
        args.Next(base);
        break;
      case '%':
        sink.Put("%", 1);
        break;
      default:
        // Not a conversion: the text is kept as written.
        for (uint32_t a = start; a < p; a += step) run += static_cast<char16_t>(f.at(a));
        break;
    }
  }
  sink.Put(run);
}

}  // namespace

GuestArgs GuestArgs::FromCall(const PPCContext& ctx, unsigned first) {
  GuestArgs args;
  args.ctx_ = &ctx;
  args.stack_ = ctx.r1.u32;
  args.index_ = first;
  return args;
}

GuestArgs GuestArgs::FromList(uint32_t list_address) {
  GuestArgs args;
  args.list_ = list_address;
  return args;
}

uint64_t GuestArgs::Next(const uint8_t* base) {
  if (!ctx_) {
    uint64_t v = consolelib_detail::LoadAnywhere<uint64_t>(base, list_);
    list_ += 8;
    return v;
  }
  unsigned n = index_++;
  if (n < 8) return const_cast<PPCContext*>(ctx_)->gpr(3 + n).u64;
  return consolelib_detail::LoadAnywhere<uint64_t>(base, StackArgumentSlot(stack_, n + 1));
}

uint32_t FormatBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t format_text,
                       GuestArgs args) {
  size = consolelib_detail::ClampToSpace(dst, size);
  Sink sink(base, dst, size ? size - 1 : 0);
  format(base, format_text, args, sink);
  if (size) Store8(base, dst + static_cast<uint32_t>(std::min<uint64_t>(sink.total(), size - 1)), 0);
  return static_cast<uint32_t>(std::min<uint64_t>(sink.total(), 0x7FFFFFFF));
}

uint32_t FormatBoundedWide(uint8_t* base, uint32_t dst, uint32_t units, uint32_t format_text, GuestArgs args) {
  units = consolelib_detail::ClampToSpace(dst, static_cast<uint32_t>(std::min<uint64_t>(units * 2ull, UINT32_MAX))) / 2;
  Sink sink(base, dst, units ? units - 1 : 0, true);
  format(base, format_text, args, sink);
  if (units) Store16(base, dst + 2 * static_cast<uint32_t>(std::min<uint64_t>(sink.total(), units - 1)), 0);
  return static_cast<uint32_t>(std::min<uint64_t>(sink.total(), 0x7FFFFFFF));
}

std::string FormatToString(const uint8_t* base, uint32_t format_text, GuestArgs args) {
  std::string out;
  Sink sink(&out);
  format(base, format_text, args, sink);
  return out;
}

}  // namespace tb::crt

TB_GUEST_FUNCTION(CrtSnprintf) {
  uint32_t size = ctx.r4.u32;
  uint32_t length = crt::FormatBounded(base, ctx.r3.u32, size, ctx.r5.u32,
                                       crt::GuestArgs::FromCall(ctx, 3));
  ctx.r3.s64 = length < size ? static_cast<int32_t>(length) : -1;
}

TB_GUEST_FUNCTION(CrtWideSnprintf) {
  const uint32_t units = ctx.r4.u32;
  const uint32_t length = crt::FormatBoundedWide(base, ctx.r3.u32, units, ctx.r5.u32,
                                                 crt::GuestArgs::FromCall(ctx, 3));
  ctx.r3.s64 = length < units ? static_cast<int32_t>(length) : -1;
}

TB_GUEST_FUNCTION(CrtVsnprintf) {
  ctx.r3.s64 = static_cast<int32_t>(crt::FormatBounded(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32,
                                                       crt::GuestArgs::FromList(ctx.r6.u32)));
}

TB_GUEST_FUNCTION(CrtWideVsnprintfLocale) {
  // The locale (r6) is the default one in every call the game makes.
  ctx.r3.s64 = static_cast<int32_t>(crt::FormatBoundedWide(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32,
                                                           crt::GuestArgs::FromList(ctx.r7.u32)));
}

TB_GUEST_FUNCTION(CrtDebugPrint) {
  std::string text = crt::FormatToString(base, ctx.r3.u32, crt::GuestArgs::FromCall(ctx, 1));
  size_t length = text.size();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  rex::GetLogger("crt")->debug("{}", text);
  ctx.r3.s64 = static_cast<int32_t>(std::min<size_t>(length, 0x7FFFFFFF));
}
