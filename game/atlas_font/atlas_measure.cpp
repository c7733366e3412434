// Measuring one character of an atlas font: the advance under the text
// state's scales and spacing, the line height and the third metric, with
// the handler table and the replacement characters for missing glyphs.
#include <cmath>

#include "atlas_font/atlas_font.h"
#include "rex/guest_support.h"

namespace {

using namespace tb;

// Numbers of the font object's virtual calls. Slots 17 to 20 answer a float, slot 23 a character
// code.
constexpr uint32_t kSlotHeight = 17, kSlotSpace = 18, kSlotThird = 19, kSlotUnit = 20, kSlotDefault = 23;

// The gaps keep out codes that have no capital 0x20 below them: 0xF7 would become 0xD7, a
// multiplication sign, and 0xFF would become 0xDF, a sharp s. A letter such as 0xE9 becomes 0xC9.
bool lower_to_capital(uint32_t c) {
  return (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD);
}

bool found(PPCContext& ctx, uint8_t* base, uint32_t lookup, uint32_t c) {
  return (slots::GlyphLookupFind.Call(ctx, base, lookup, c & 0xFFFF) & 0xFF) != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GlyphCacheFontMeasureChar, uint32_t font, uint32_t arg2, uint32_t lookup, uint32_t s,
                         uint32_t handlers, uint32_t advance, uint32_t line, uint32_t third) {
  uint32_t c = arg2 & 0xFFFF;
  auto st = [&](uint32_t offset) { return LoadF32(base, s + offset); };
  // All three results are written before the first return, so a line break that is skipped still
  // reports a zero advance with a valid line height.
  StoreF32(base, advance, LoadF32(base, kConstA80));
  const float h = text::CallFloatSlot(ctx, base, font, kSlotHeight);
  StoreF32(base, line, std::fmaf(st(368) * h, st(352), st(364)));
  const float t = text::CallFloatSlot(ctx, base, font, kSlotThird);
  StoreF32(base, third, st(352) * t);
  if (c == 10 || c == 13) {
    if (Load8(base, s + 453) != 0) return;
    c = 32;
  }
  const float spacing = st(356) * st(360);
  // Fixed advance: no glyph is looked up. With a unit of 10, factors 0.5 and 2 and spacing 1, the
  // result is 11.
  if (Load8(base, s + 452) == 0) {
    const float w = text::CallFloatSlot(ctx, base, font, kSlotUnit);
    StoreF32(base, advance, std::fmaf(st(420) * st(348), w, spacing));
    return;
  }
  if (c == 32 || c == 160 || c == 9) {
    const float sp = text::CallFloatSlot(ctx, base, font, kSlotSpace);
    const float a = std::fmaf(st(360), st(356), st(348) * sp);
    // A tab multiplies the spacing along with the space: (2 * 5 + 1) * 4 = 44.
    StoreF32(base, advance, c == 9 ? a * st(392) : a);
    return;
  }
  float f = LoadF32(base, kConstAD8);
  if (Load8(base, s + 450) != 0 && lower_to_capital(c)) {
    c = (c - 0x20) & 0xFFFF;
    f = st(400);
  }
  bool have = found(ctx, base, lookup, c);
  if (!have) {
    // The handler table comes before any replacement glyph. A nonzero answer ends the measuring,
    // with whatever advance and line then hold.
    if (slots::HandlerTableDispatch.Call(ctx, base, handlers, advance, line, c) != 0) return;
    const uint32_t replacement = Load16(base, s + 416);
    have = found(ctx, base, lookup, replacement);
    if (!have) {
      const uint32_t d = text::CallSlot(ctx, base, font, kSlotDefault, {font}) & 0xFFFF;
      // A default equal to the replacement has just been missed, so it isn't looked up again.
      if (d != replacement)
        have = found(ctx, base, lookup, text::CallSlot(ctx, base, font, kSlotDefault, {font}));
    }
    if (!have) {
      const float m = LoadF32(base, kConstB88);
      StoreF32(base, advance, std::fmaf(st(360), st(356), m * st(348)) * f);
      return;
    }
  }
  const float w = text::CallFloatSlot(ctx, base, font, kSlotUnit);
  slots::GlyphLookupAdvance.Call(ctx, base, lookup);
  // The advance comes back in f1, so it is read before another call can overwrite it.
  const float g = float(ctx.f1.f64);
  StoreF32(base, advance, std::fmaf(g * st(348), w, spacing) * f);
}

TB_GUEST_SIGNED_FUNCTION(AtlasLayoutEntry, uint32_t element, uint32_t c, uint32_t state, uint32_t handlers,
                         uint32_t out1, uint32_t out2, uint32_t out3) {
  GuestFrame frame(ctx, 16);
  const uint32_t cursor = MakeAtlasGlyphCursor(base, frame, element);
  slots::GlyphCacheFontMeasureChar.Call(ctx, base, element, c, cursor, state, handlers, out1, out2, out3);
}
