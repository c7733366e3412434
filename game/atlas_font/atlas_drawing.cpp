// Atlas glyph quads and text runs: each glyph one textured quad of four
// vertices from the atlas, its channel picked by a pixel constant mask.
#include "atlas_font/atlas_font.h"
#include "rex/guest_support.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kQuadList = 13;
constexpr uint32_t kVertexConstant0 = 0x780, kPixelConstant0 = 0x1780;

float f32(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

// Bit 63 stands for the first group of constants, so this marks constant 0 of the chosen mask word
// as changed.
void or_bit63(uint8_t* base, uint32_t a) { Store64(base, a, Load64(base, a) | (1ull << 63)); }

// 0xF7 is the division sign and has no capital, and 0xFF minus 0x20 would give a different letter,
// so both are left out. For example, 0xE9 passes and becomes 0xC9.
bool lower_to_capital(uint32_t c) {
  return (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE);
}

// The glyph of `c` drawn at x when the cursor finds it; its advance, or
// nothing found.
bool draw_if_found(PPCContext& ctx, uint8_t* base, uint32_t cursor, uint32_t state, uint32_t c,
                   float& x, float g) {
  // Only the low byte of the result counts. On a miss x is unchanged, so the caller can try
  // another character at the same place.
  if ((slots::GlyphLookupFind.Call(ctx, base, cursor, c) & 0xFF) != 1) return false;
  slots::AtlasDrawGlyph.Call(ctx, base, cursor, 0u, 0u, state, x, f32(base, state + 340), g);
  x = float(x + float(ctx.f1.f64));
  return true;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GlyphCacheFontLineHeight, uint32_t element) {
  auto& e = View<AtlasFontElement>(base, element);
  // The height is worked out once per element. The flag is tested instead of the height, so a
  // height of zero is cached as well.
  if (e.height_cached == 0) {
    slots::FontDefinitionLineHeight.Call(ctx, base, static_cast<uint32_t>(e.definition));
    auto& again = View<AtlasFontElement>(base, element);
    again.height = float(ctx.f1.f64);
    again.height_cached = 1;
  }
  return float(View<AtlasFontElement>(base, element).height);
}

TB_GUEST_SIGNED_FUNCTION(AtlasLineHeightEntry,
                         uint32_t arg1) { slots::GlyphCacheFontLineHeight.Call(ctx, base, arg1); }

// Draws the glyph the cursor was last set to and returns its advance, so GlyphLookupFind has to
// run on that cursor first. The advance comes back to the caller, which moves the pen itself.
TB_GUEST_SIGNED_FUNCTION(AtlasDrawGlyph, uint32_t cursor, uint32_t, uint32_t, uint32_t t, double float1, double float2,
                         double float3) {
  const float x = float(float1), y = float(float2), g = float(float3);
  const auto& c = View<AtlasGlyphCursor>(base, cursor);
  const uint32_t element = c.element, slot = c.slot;
  const auto& e = View<AtlasFontElement>(base, element);
  const auto& style = View<TextState>(base, t);
  const uint32_t definition = e.definition, device = e.base.device;
  const float yb = f32(base, t + 308) * y;
  slots::GlyphCacheFontLineHeight.Call(ctx, base, element);
  const float line = float(ctx.f1.f64);
  const float gs = float(View<AtlasGlyphCursor>(base, cursor).scale) * g;
  // A glyph without a slot, or one whose header has not come in, draws nothing and returns the
  // constant at kConstA80.
  if (slot == 0 || Load8(base, slot) == kSlotAwaitingHeader) {
    return f32(base, kConstA80);
  }
  const auto& s = View<GlyphSlot>(base, slot);
  const float a = float(s.bearing), w = float(s.width), trailing = float(s.trailing);
  const float row = float(uint32_t(s.top)), col = float(uint32_t(s.left));
  const float cell_h = float(Load32(base, Load32(base, kGlyphAtlasWord) + 20));
  const float sx = f32(base, t + 348), sy = f32(base, t + 352);
  const float k_half = f32(base, kImageHalf), k1 = f32(base, kConstAD8), z = f32(base, kConstA80);
  const float h = float(f32(base, t + 308) * gs) * line;
  // The height is taken off the scaled y, so the quad stands on the line: 100 with a height of 20
  // and sy of 1 gives a top of 80.
  float top = yb - h * sy;
  const float left = x + float(a * gs) * sx;
  const float right = left + float(w * gs) * sx;
  // The edges are pulled inward so that filtering doesn't pick up the neighbouring cell. With an
  // inset of 0.5 and 1, column 10 and width 8 run from 10.5 to 17.
  const float s_left = col + k_half, s_right = float(col + w) - k1;
  const float t_top = row + k_half, t_bottom = float(float(row + cell_h) - 1.0f) - k1;
  // Tests the top four bits: 0x4E00 gives 0x4000 and takes the extra shift, while 0x2026 gives
  // 0x2000 and doesn't.
  if ((uint32_t(View<AtlasGlyphCursor>(base, cursor).character) & 0xF000) >= 0x3000)
    top = top + float(float(float(f32(base, t + 308) * float(View<FontDefinition>(base, definition).extra)) * gs) * sy);
  const float bottom = top + h * sy;

  float mask[4] = {z, z, z, z};
  static constexpr int kMaskComponent[4] = {2, 1, 0, 3};
  // Channels 0, 1 and 2 map to mask components 2, 1 and 0, and channel 3 to itself. For a higher
  // number the mask keeps its initial values.
  if (s.channel < 4) mask[kMaskComponent[s.channel]] = k1;
  for (int i = 0; i < 4; ++i) StoreF32(base, device + kPixelConstant0 + 4 * i, mask[i]);
  // The mask and the colour are written into the device directly, so their pending bits must be
  // set before the draw call.
  or_bit63(base, device + 8);
  const float colour_scale = f32(base, 0x820019C0);
  for (uint32_t i = 0; i < 4; ++i)
    StoreF32(base, device + kVertexConstant0 + 4 * i, float(Load8(base, t + 444 + i)) * colour_scale);
  or_bit63(base, device + 0);

  const float ssx = f32(base, t + 264), ssy = f32(base, t + 268);
  GuestFrame frame(ctx, 64);
  const uint32_t v = frame.locals();
  // The corners run round the quad from the top left through top right and bottom right to bottom
  // left, as a quad list needs.
  const float quad[4][4] = {{left, top, s_left, t_top},
                            {right, top, s_right, t_top},
                            {right, bottom, s_right, t_bottom},
                            {left, bottom, s_left, t_bottom}};
  for (uint32_t i = 0; i < 4; ++i) {
    StoreF32(base, v + 16 * i, quad[i][0] * ssx);
    StoreF32(base, v + 16 * i + 4, quad[i][1] * ssy);
    StoreF32(base, v + 16 * i + 8, quad[i][2]);
    StoreF32(base, v + 16 * i + 12, quad[i][3]);
  }
  CallGuest(ctx, base, slots::D3DDevice_DrawVerticesUP, {device, kQuadList, 4, v, 16});
  float advance;
  // The proportional advance is measured from the quad's left edge, so the bearing is already in
  // it. Otherwise the fixed advance at +420 is used. Both then get the extra spacing.
  if (style.proportional != 0)
    advance = float(float(left + float(float(w + trailing) * gs) * sx) - x) * sx;
  else
    advance = f32(base, t + 420) * sx;
  return advance + f32(base, t + 360) * f32(base, t + 356);
}

// Walks the text once and moves the pen along. A character without a glyph goes first to the
// handler table, then to the style's replacement and last to the font's own replacement.
TB_GUEST_SIGNED_FUNCTION(AtlasDrawText, uint32_t element, uint32_t text, uint32_t count, uint32_t cursor, uint32_t t,
                         uint32_t block, double float1) {
  const float gap = float(float1);
  GuestFrame frame(ctx, 16);
  const uint32_t pen = frame.locals();
  auto& style = View<TextState>(base, t);
  float x = style.pen_x;
  text::CallSlot(ctx, base, element, kFontSlotSpaceAdvance, {element});
  const float sp = float(ctx.f1.f64);
  const float spacing = f32(base, t + 356) * f32(base, t + 360);
  // A space takes its width from here and not from a glyph, so it needs no quad.
  float space = style.proportional != 0 ? f32(base, t + 348) * sp + spacing
                                           : f32(base, t + 420) * f32(base, t + 348) + spacing;
  space = space + gap;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t c = Load16(base, text + 2 * i);
    // A carriage return becomes a space only while this switch is clear; otherwise it goes through
    // the look-up like other characters.
    if (c == 0x0D && style.switches453[0] == 0) c = 0x20;
    if (c == 0xA0) c = 0x20;
    if (c == 0x20) {
      x = x + space;
      continue;
    }
    if (c == 0x09) {
      slots::NextTabStop.Call(ctx, base, element, 0u, 0u, t, x, space);
      x = float(x + float(ctx.f1.f64));
      continue;
    }
    float g = f32(base, kConstAD8);
    // Small capitals draw the capital's glyph at the scale from +400. The changed code is also
    // what the handler table receives.
    if (style.small_caps != 0 && lower_to_capital(c)) {
      c -= 0x20;
      g = f32(base, t + 400);
    }
    if (draw_if_found(ctx, base, cursor, t, c, x, g)) continue;
    // The handler gets the pen position by address, so x is stored before the call and loaded
    // again after it, even when the handler declines.
    StoreF32(base, pen, x);
    const uint32_t handled = slots::HandlerTableDispatch.Call(ctx, base,
                                                              block + kAtlasDrawTableOffset, pen, t + 340, c);
    x = f32(base, pen);
    if (handled != 0) continue;
    const uint32_t f = style.replacement;
    if (draw_if_found(ctx, base, cursor, t, f, x, g)) continue;
    const uint32_t own = text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}) & 0xFFFF;
    // The same replacement has just failed, so another look-up would be useless; the character is
    // skipped without moving the pen.
    if (own == f) continue;
    const uint32_t again = text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}) & 0xFFFF;
    draw_if_found(ctx, base, cursor, t, again, x, g);
  }
  // The next run of text starts where this one ended, because the pen is read from the style at
  // the top.
  style.pen_x = x;
}

// Asks for the text's glyphs before drawing. Those that are still not ready take the fallback path
// in AtlasDrawText.
TB_GUEST_SIGNED_FUNCTION(AtlasDrawEntry, uint32_t element, uint32_t text, uint32_t count, uint32_t state,
                         uint32_t block, double gap) {
  GuestFrame frame(ctx, 16);
  const uint32_t cursor = MakeAtlasGlyphCursor(base, frame, element);
  slots::RequestGlyphs.Call(ctx, base, Load32(base, kGlyphAtlasWord), text,
                            View<AtlasFontElement>(base, element).definition.get());
  slots::AtlasDrawText.Call(ctx, base, element, text, count, cursor, state, block, gap);
}
