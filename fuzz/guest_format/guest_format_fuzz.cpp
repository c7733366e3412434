// Input: one byte of buffer size, a format text up to the first 0, then the
// arguments as 8-byte slots. The output must stay inside the bound and be
// terminated there. The same arguments then go to the guest entry points the
// game calls: as an argument list, and as a call's arguments (the first five
// after the buffer, its size and the format in registers, the rest in the
// caller's stack argument area); each must write the same text, and so must
// the menus' two formatters: the text one as the wide print reads the same
// bytes (16-bit units, the bound in units), the short one cut at 4 bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "consolelib/crt.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_setup.h"

namespace {

constexpr uint32_t kFormat = 0x82F00000;
constexpr uint32_t kList = 0x82F10000;
constexpr uint32_t kBuffer = 0x82F20000;
constexpr uint32_t kCallBuffer = 0x82F40000;
constexpr uint32_t kStack = 0x82F60000;  // the caller's stack pointer
constexpr uint32_t kText = 0x82F30000;  // a string the slots may point at
constexpr uint32_t kArea = 0x1000;
constexpr uint8_t kSentinel = 0xA5;

uint8_t* memory() {
  static rex::GuestMemory* guest = [] {
    auto* m = new rex::GuestMemory;
    if (!m->Reserve()) __builtin_trap();
    return m;
  }();
  return guest->base();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t* base = memory();
  uint32_t bound = data[0];
  const uint8_t* rest = data + 1;
  size_t left = size - 1;
  const void* nul = std::memchr(rest, 0, left);
  size_t format_length = nul ? static_cast<const uint8_t*>(nul) - rest : left;
  if (format_length >= kArea) return 0;

  rex::FillBytes(base, kFormat, 0, kArea);
  rex::FillBytes(base, kList, 0, kArea);
  rex::FillBytes(base, kBuffer, kSentinel, kArea);
  rex::WriteBytes(base, kFormat, rest, format_length);
  static const char kGuestText[] = "text\0w\0i\0d\0e\0\0";
  rex::WriteBytes(base, kText, kGuestText, sizeof kGuestText);
  size_t slots_bytes = nul ? left - format_length - 1 : 0;
  if (slots_bytes > kArea) slots_bytes = kArea;
  if (slots_bytes) rex::WriteBytes(base, kList, rest + format_length + 1, slots_bytes);
  // Slots that are not meant as numbers point at the text, as a game's would.
  for (uint32_t a = kList; a < kList + slots_bytes; a += 8)
    if ((rex::Load32(base, a + 4) & 0xFF000000u) == 0x82000000u)
      rex::Store32(base, a + 4, kText + (rex::Load32(base, a + 4) & 0xF));

  uint32_t length = tb::crt::FormatBounded(base, kBuffer, bound, kFormat,
                                           tb::crt::GuestArgs::FromList(kList));
  for (uint32_t i = bound; i < kArea; ++i)
    if (rex::Load8(base, kBuffer + i) != kSentinel) __builtin_trap();
  if (bound) {
    uint32_t end = length < bound ? length : bound - 1;
    if (rex::Load8(base, kBuffer + end) != 0) __builtin_trap();
  }
  std::string whole = tb::crt::FormatToString(base, kFormat, tb::crt::GuestArgs::FromList(kList));
  if (whole.size() == length && bound) {
    // The stored text is the start of the whole one.
    for (uint32_t i = 0; i < length && i + 1 < bound; ++i)
      if (rex::Load8(base, kBuffer + i) != static_cast<uint8_t>(whole[i])) __builtin_trap();
  }

  // The guest entry points.
  auto same_text = [&] {
    for (uint32_t i = 0; i < kArea; ++i)
      if (rex::Load8(base, kCallBuffer + i) != rex::Load8(base, kBuffer + i)) __builtin_trap();
  };
  rex::PPCContext ctx{};
  rex::FillBytes(base, kCallBuffer, kSentinel, kArea);
  ctx.r1.u64 = kStack;
  ctx.r3.u64 = kCallBuffer;
  ctx.r4.u64 = bound;
  ctx.r5.u64 = kFormat;
  ctx.r6.u64 = kList;
  tb::slots::CrtVsnprintf.Call(ctx, base);
  if (ctx.r3.u32 != length) __builtin_trap();
  same_text();

  // Argument index i (from 0 at r3) past the eighth lies in the 8-byte slot
  // at the caller's r1 + 16 + 8 i.
  constexpr unsigned kFixed = 3;  // buffer, size, format
  rex::FillBytes(base, kStack, 0, 16 + 8 * kFixed + kArea + 64);
  rex::FillBytes(base, kCallBuffer, kSentinel, kArea);
  ctx = {};
  ctx.r1.u64 = kStack;
  ctx.r3.u64 = kCallBuffer;
  ctx.r4.u64 = bound;
  ctx.r5.u64 = kFormat;
  for (uint32_t slot = 0; slot < kArea / 8; ++slot) {
    uint64_t v = rex::Load64(base, kList + 8 * slot);
    unsigned index = kFixed + slot;
    if (index < 8) ctx.gpr(3 + index).u64 = v;
    else rex::Store64(base, kStack + 16 + 8 * index, v);
  }
  const rex::PPCContext call = ctx;
  tb::slots::CrtSnprintf.Call(ctx, base);
  int32_t expect = length < bound ? static_cast<int32_t>(length) : -1;
  if (ctx.r3.s32 != expect) __builtin_trap();
  same_text();

  // The menus' formatter takes the same call and prints the same bytes read
  // as a format of 16-bit units, as the wide print does from the list.
  rex::FillBytes(base, kBuffer, kSentinel, kArea);
  const uint32_t wide_length =
      tb::crt::FormatBoundedWide(base, kBuffer, bound, kFormat, tb::crt::GuestArgs::FromList(kList));
  rex::FillBytes(base, kCallBuffer, kSentinel, kArea);
  ctx = call;
  tb::slots::FormatText.Call(ctx, base);
  if (ctx.r3.u32 != wide_length || ctx.r1.u64 != kStack) __builtin_trap();
  same_text();
  for (uint32_t i = 2 * bound; i < kArea; ++i)
    if (rex::Load8(base, kCallBuffer + i) != kSentinel) __builtin_trap();

  // The short formatter: the format one position earlier, into 4 bytes. Its
  // reference starts from sentinels too: a text shorter than 3 bytes leaves
  // the rest as it found it.
  constexpr uint32_t kShort = 4;
  rex::FillBytes(base, kBuffer, kSentinel, kArea);
  const uint32_t short_length =
      tb::crt::FormatBounded(base, kBuffer, kShort, kFormat, tb::crt::GuestArgs::FromList(kList));
  rex::FillBytes(base, kCallBuffer, kSentinel, kArea);
  ctx = {};
  ctx.r1.u64 = kStack;
  ctx.r3.u64 = kCallBuffer;
  ctx.r4.u64 = kFormat;
  for (uint32_t slot = 0; slot < kArea / 8; ++slot) {
    uint64_t v = rex::Load64(base, kList + 8 * slot);
    unsigned index = 2 + slot;
    if (index < 8) ctx.gpr(3 + index).u64 = v;
    else rex::Store64(base, kStack + 16 + 8 * index, v);
  }
  tb::slots::FormatShortText.Call(ctx, base);
  if (ctx.r3.u32 != short_length) __builtin_trap();
  for (uint32_t i = kShort; i < kArea; ++i)
    if (rex::Load8(base, kCallBuffer + i) != kSentinel) __builtin_trap();
  for (uint32_t i = 0; i < kShort; ++i)
    if (rex::Load8(base, kCallBuffer + i) != rex::Load8(base, kBuffer + i)) __builtin_trap();
  return 0;
}
