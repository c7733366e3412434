// The mesh font's measure of one character: line breaks, spaces, tabs,
// small capitals, the glyph's own advance, the handler table, then the
// replacement characters and at last the fallback advance.
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// Computes the advance, line height and depth of one character without drawing it. The entry
// routine lends a cursor to the measuring routine, which writes height and depth first and then
// tries its cases in a fixed order until one settles the advance. Glyph indices pass from the
// lookup to the advance calculation through that cursor. Small capitals fold by the same ranges as
// in the draw loop, so both look up the same glyph.
bool folds_to_capital(uint16_t c) {
  return (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MeshMeasureEntry, uint32_t element, uint32_t c, uint32_t state, uint32_t table, uint32_t r1,
                         uint32_t r2, uint32_t r3) {
  GuestFrame frame(ctx, 16);
  auto& cursor = View<MeshGlyphCursor>(base, frame.locals());
  cursor.element = element;
  cursor.glyph = -1;
  slots::MeshMeasureCharacter.Call(ctx, base, element, static_cast<uint16_t>(c), frame.locals(), state, table, r1, r2,
                                   r3);
}

TB_GUEST_SIGNED_FUNCTION(MeshMeasureCharacter, uint32_t element, uint16_t c, uint32_t cursor, uint32_t state,
                         uint32_t table, uint32_t out1, uint32_t out2, uint32_t out3) {
  const auto& t = View<TextState>(base, state);
  // Preset so that a line break, which returns early, leaves this value as its advance.
  StoreF32(base, out1, ImageFloat(base, kConstA80));
  const float height = text::CallFloatSlot(ctx, base, element, kFontSlotHeight);
  // The line spacing is added unscaled: factor 1, height 20, scale_y 1.5 and spacing 4 give 34.
  StoreF32(base, out2, float(t.line_height_factor) * height * float(t.scale_y) + float(t.line_spacing));
  const float depth = text::CallFloatSlot(ctx, base, element, kFontSlotDepth);
  StoreF32(base, out3, float(t.scale_y) * depth);
  const float spacing = float(t.spacing_unit) * float(t.char_spacing);

  if (c == 0x0A || c == 0x0D) {
    if (t.switches453[0] != 0) return;
    c = 0x20;
  }
  // Fixed pitch gives every remaining character one width, tabs included, with no lookup, handler
  // or small capitals.
  if (t.proportional == 0) {
    const float scale = text::CallFloatSlot(ctx, base, element, kFontSlotAdvanceScale);
    StoreF32(base, out1, float(t.fixed_advance) * float(t.scale_x) * scale + spacing);
    return;
  }
  if (c == 0x20 || c == 0xA0 || c == 0x09) {
    const float space = text::CallFloatSlot(ctx, base, element, kFontSlotSpaceAdvance);
    const float a = float(t.scale_x) * space + spacing;
    // A tab counts as tab_width spaces, wherever the pen stands: width 4 and a space of 7 give 28.
    StoreF32(base, out1, c == 0x09 ? float(t.tab_width) * a : a);
    return;
  }
  float g = ImageFloat(base, kConstAD8);
  if (t.small_caps != 0 && folds_to_capital(c)) {
    c = static_cast<uint16_t>(c - 0x20);
    g = t.small_caps_scale;
  }
  // Valid only after a successful lookup, which has put a glyph index of 0 or more into the
  // cursor. The spacing is inside the brackets, so g scales it too.
  auto measure_glyph = [&]() {
    const auto& cur = View<MeshGlyphCursor>(base, cursor);
    const uint32_t glyphs = text::MeshStyleOf(base, element, View<FontElement>(base, element).style).glyphs;
    const float a = ReadRecord<MeshGlyph>(base, glyphs + 40 * uint32_t(int32_t(cur.glyph))).advance;
    const float scale = text::CallFloatSlot(ctx, base, element, kFontSlotAdvanceScale);
    StoreF32(base, out1, (float(t.scale_x) * a * scale + spacing) * g);
  };
  auto lookup = [&](uint32_t ch) {
    return slots::GeometryGlyphLookupFind.Call(ctx, base, cursor, static_cast<uint16_t>(ch)) != 0;
  };
  if (lookup(c)) return measure_glyph();
  // The handler receives the addresses of the advance and the height and may change both; nothing
  // is written after it ran.
  if (slots::HandlerTableDispatch.Call(ctx, base, table, out1, out2, c) != 0) return;
  const uint16_t f = t.replacement;
  if (lookup(f)) return measure_glyph();
  const uint16_t s = static_cast<uint16_t>(text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}));
  if (s != f) {
    const uint32_t again = text::CallSlot(ctx, base, element, kFontSlotReplacement, {element});
    if (lookup(again & 0xFFFF)) return measure_glyph();
  }
  // No glyph was found anywhere: a constant width takes the place of the glyph's advance.
  StoreF32(base, out1, (ImageFloat(base, kConstB88) * float(t.scale_x) + spacing) * g);
}
