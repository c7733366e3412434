// One inline tag out of a text: an optional opening brace, filler, a name,
// optionally = and a value in apostrophes, and the closing brace. Nothing is
// copied; the four words tell where the name and the value lie.
#include "text_engine/text_engine.h"

namespace {

constexpr uint16_t kOpen = 0x7B, kClose = 0x7D, kEquals = 0x3D, kSpace = 0x20, kQuote = 0x27;

}  // namespace

TB_GUEST_FUNCTION(ParseMarkupTag) {
  uint32_t p = ctx.r3.u32;
  const uint32_t name_start = ctx.r4.u32, name_length = ctx.r5.u32;
  const uint32_t value_start = ctx.r6.u32, value_length = ctx.r7.u32;
  Store32(base, name_start, 0);
  Store32(base, value_start, 0);
  Store32(base, name_length, 0);
  Store32(base, value_length, 0);
  auto unit = [&](uint32_t a) { return Load16(base, a); };
  auto count = [&](uint32_t start_word, uint32_t length_word, uint32_t at) {
    if (Load32(base, start_word) == 0) {
      Store32(base, start_word, at);
      Store32(base, length_word, 1);
    } else {
      Store32(base, length_word, Load32(base, length_word) + 1);
    }
  };
  if (p == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (unit(p) == kOpen) p += 2;
  if (unit(p) == 0 || unit(p) == kClose) {
    ctx.r3.u64 = p;
    return;
  }
  while (unit(p) == kSpace || unit(p) == kClose) p += 2;
  for (;;) {
    const uint16_t c = unit(p);
    if (c == 0 || c == kEquals || c == kSpace || c == kClose) break;
    if (c == kQuote) {
      ctx.r3.u64 = 0;
      return;
    }
    count(name_start, name_length, p);
    p += 2;
  }
  while (unit(p) == kSpace) p += 2;
  if (unit(p) != kEquals) {
    ctx.r3.u64 = p;
    return;
  }
  uint32_t q = p + 2;
  while (unit(q) == kSpace) q += 2;
  if (unit(q) != kQuote) {
    ctx.r3.u64 = 0;
    return;
  }
  for (;;) {
    p = q + 2;
    const uint16_t c = unit(p);
    if (c == 0) {
      // A value running to the end of the text is kept as far as it goes.
      ctx.r3.u64 = p;
      return;
    }
    if (c == kQuote) {
      p += 2;
      while (unit(p) == kSpace) p += 2;
      ctx.r3.u64 = p;
      return;
    }
    if (c == kClose) {
      ctx.r3.u64 = 0;
      return;
    }
    count(value_start, value_length, p);
    q = p;
  }
}
