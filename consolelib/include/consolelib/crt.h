#pragma once
// The console C run-time routines that lie inside the game image, as host
// functions at their guest addresses. Arguments and results follow the guest
// convention: integers and pointers in r3.., doubles in f1.., results in r3
// or f1. Routines the image description gives no address are reached by
// name (address 0).
//
// Variadic routines read their variable arguments the way the guest passes
// them: one 8-byte slot per argument, in the argument registers first and
// then in the caller's stack argument area (StackArgumentSlot; a variadic
// callee spills r3..r10 to the slots below it). An int lies in the low word of its slot; a double's bits fill its
// slot (in the integer register of its position, not in an f register).
// A guest argument list (va_list) is the address of its next slot.
#include <cstdint>
#include <cstddef>
#include <string>

#include "tb_pch.h"

namespace tb::crt {

// --- memory and strings ---
// Ranges are clamped to the end of the 32-bit space rather than wrap.
uint32_t Memcpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t size);  // overlap safe
uint32_t Memset(uint8_t* base, uint32_t dst, uint8_t value, uint32_t size);
int32_t Strcmp(const uint8_t* base, uint32_t a, uint32_t b);  // unsigned bytes
int32_t Strncmp(const uint8_t* base, uint32_t a, uint32_t b, uint32_t count);
// Copies at most count bytes and pads the rest of count with zeros; like the
// standard routine it leaves dst unterminated when src is count bytes or
// longer.
uint32_t Strncpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t count);

class GuestArgs;

// --- wide strings (UTF-16, big-endian units) ---
// Every wide routine stops at the first 0 unit, at kWideLimit units or at
// the end of the 32-bit space, whichever comes first.
inline constexpr uint32_t kWideLimit = 1u << 20;
uint32_t WideLength(const uint8_t* base, uint32_t s);
std::u16string ReadWide(const uint8_t* base, uint32_t s, uint32_t limit = kWideLimit);
int32_t WideCompare(const uint8_t* base, uint32_t a, uint32_t b);
// Only the letters A..Z fold to a..z, as the console library does.
int32_t WideCompareNoCase(const uint8_t* base, uint32_t a, uint32_t b);
// At most count units, padded with zeros to count.
uint32_t WideCopyBounded(uint8_t* base, uint32_t dst, uint32_t src, uint32_t count);
// src after dst's text, cut to keep the whole within size units with its
// terminator; answers the units appended.
uint32_t WideAppendBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src);
// The decimal number at the start of `text` (after white space): its value
// and the units it took (0 when there is none).
struct WideNumber {
  double value = 0;
  uint32_t used = 0;
};
WideNumber ParseWideDecimal(const std::u16string& text, size_t from = 0, size_t width = SIZE_MAX);
// Formatted scan of a wide text by a wide format; values go to the guest
// addresses `targets` hands out. Answers the number of values stored, or -1
// when the text ended before the first conversion.
int32_t WideScan(uint8_t* base, uint32_t text, uint32_t format, GuestArgs targets);

// --- formatting ---
// The next argument of a guest call or argument list.
class GuestArgs {
 public:
  // Variable arguments of the call in ctx that start at argument index
  // `first` (0 for r3).
  static GuestArgs FromCall(const PPCContext& ctx, unsigned first);
  // A guest argument list.
  static GuestArgs FromList(uint32_t list_address);

  uint64_t Next(const uint8_t* base);

 private:
  const PPCContext* ctx_ = nullptr;
  uint32_t stack_ = 0;  // the caller's r1 for FromCall
  uint32_t list_ = 0;   // the next slot for FromList
  unsigned index_ = 0;  // the next argument index for FromCall
};

// Bounded formatting into guest memory by the C99 rules: at most size - 1
// characters and a terminating 0 when size > 0, nothing written when size is
// 0; the result is the length the whole text has (so >= size means it was
// cut).
uint32_t FormatBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t format,
                       GuestArgs args);
// The same from a format of 16-bit units into `units` 16-bit units, where %s
// and %c take wide arguments and %S and %C narrow ones (h and l force).
uint32_t FormatBoundedWide(uint8_t* base, uint32_t dst, uint32_t units, uint32_t format,
                           GuestArgs args);
// The whole text as a host string (the debug print and host callers).
std::string FormatToString(const uint8_t* base, uint32_t format, GuestArgs args);

// --- maths (double precision; callers that work in single round the result) ---
double Sin(double x);
double Cos(double x);
double Tan(double x);
double Floor(double x);
double Ceil(double x);

// --- random numbers: one process-wide generator, 0..32767 per draw ---
uint32_t Rand();
void Srand(uint32_t seed);

}  // namespace tb::crt

// Memory and strings: (dst, src, size) -> dst; (dst, value, size) -> dst;
// (a, b) -> <0, 0, >0; (a, b, count) -> <0, 0, >0; (dst, src, count) -> dst.
TB_DECLARE_GUEST(CrtMemcpy, 0x823EE010)
TB_DECLARE_GUEST(CrtMemset, 0)
TB_DECLARE_GUEST(CrtStrcmp, 0x823F3A50)
TB_DECLARE_GUEST(CrtStrncmp, 0x823EE630)
TB_DECLARE_GUEST(CrtStrncpy, 0)
// (key, first element, count, element size, comparator) -> the matching
// element or 0; the comparator (a guest routine) gets (key, element).
TB_DECLARE_GUEST(CrtBsearch, 0x8240BAC8)

// Wide strings: (s) -> units; (s, unit) -> address of the first or 0;
// (s) -> f1; (s, end address or 0) -> f1; (s) -> base-10 integer,
// saturated; (a, b) -> <0, 0, >0 (the no-case form folds A..Z only);
// (dst, src, count) -> dst; (text, format, targets...) -> values stored.
TB_DECLARE_GUEST(CrtWcslen, 0x823EDBB8)
TB_DECLARE_GUEST(CrtWcschr, 0x823F2EF8)
TB_DECLARE_GUEST(CrtWcstod, 0x823F2EF0)
TB_DECLARE_GUEST(CrtWcstodEnd, 0x823F2E30)
TB_DECLARE_GUEST(CrtWtoi, 0x823F2F38)
TB_DECLARE_GUEST(CrtWcscmp, 0x823EDA40)
TB_DECLARE_GUEST(CrtWcsicmp, 0x823F2F48)
TB_DECLARE_GUEST(CrtWcsncpy, 0x823F2C18)
// (dst, size in units of dst's buffer, src) -> dst: src appended as far as
// it fits, dst always terminated within size; nothing written when dst
// holds no terminator within size.
TB_DECLARE_GUEST(CrtWcscatBounded, 0)
TB_DECLARE_GUEST(CrtSwscanf, 0x823F2DD0)

// Formatted print. The bounded prints (buffer, size, format, values...)
// always terminate within size and answer the length written, or -1 when
// the text was cut: the wide one counts 16-bit units and takes a wide
// format (the texts the game draws), the byte one bytes (names of files and
// resources). The argument-list forms follow the C99 rules: the byte one
// (buffer, size, format, list) FormatBounded's, the wide one (buffer, units,
// format, locale, list), which the menus' formatter prints their texts
// with, FormatBoundedWide's.
// The debug print (format, values...) writes the text to the "crt" log and
// answers its length.
TB_DECLARE_GUEST(CrtWideSnprintf, 0x823EDA88)
TB_DECLARE_GUEST(CrtSnprintf, 0)
TB_DECLARE_GUEST(CrtVsnprintf, 0x823ED808)
TB_DECLARE_GUEST(CrtWideVsnprintfLocale, 0x823ED710)
TB_DECLARE_GUEST(CrtDebugPrint, 0x823ED380)

// Maths: f1 -> f1, in double precision.
TB_DECLARE_GUEST(CrtSin, 0x823EDBE0)
TB_DECLARE_GUEST(CrtCos, 0x823EDCB0)
TB_DECLARE_GUEST(CrtTan, 0x823F1500)
TB_DECLARE_GUEST(CrtFloor, 0)
TB_DECLARE_GUEST(CrtCeil, 0)

// Random numbers: () -> 0..32767; (seed) -> none.
TB_DECLARE_GUEST(CrtRand, 0)
TB_DECLARE_GUEST(CrtSrand, 0)
