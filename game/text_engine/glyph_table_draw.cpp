// Drawing and measuring with the glyph-table font: one textured quad per
// glyph (flat with culling, or on the text's plane), the run loop with its
// spaces, tabs, small capitals, handlers and replacement characters, the
// measure of one character, and the font's begin- and end-draw states.
#include "console_d3d/console_d3d.h"
#include "core_vector/scalar.h"
#include "render_device/render_device.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

// The callers subtract 32 from a character this accepts, so the ranges cover just the codes where
// that result is wanted: 0x61 becomes 0x41 and 0xE9 becomes 0xC9. 0xF7, the division sign, is left
// out because it would turn into 0xD7, the multiplication sign. 0xFF is left out too, as 0xDF is
// not its capital.
bool folds_to_capital(uint16_t c) {
  return (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD);
}

// Follows the style index to a face and the glyph index to a 20-byte record in it. Neither index
// is range-checked, so the cursor must come from a successful lookup and the element's style must
// be a valid face.
TableGlyph cursor_glyph(const uint8_t* base, const TableGlyphCursor& cursor) {
  const auto& e = View<GlyphTableFontElement>(base, cursor.element);
  const auto face = ReadRecord<GlyphFace>(base, Load32(base, e.faces + 4 * uint32_t(e.style)));
  return ReadRecord<TableGlyph>(base, face.glyphs + 20 * uint32_t(cursor.glyph));
}

struct Point {
  float x, y, z;
};

// The callbacks of a glyph draw: the draw-state block's handler words (+8)
// as the drawing reads them.
struct GlyphCallbacks {
  be<uint32_t> colour_callback;  // 0 none
  be<uint32_t> colour_argument;  // +4 handed over in r9
  // DrawFontGlyph skips this span, but DrawGlyphTableRun passes callbacks + 24, an address inside
  // it, to HandlerTableDispatch. The size keeps quad_callback in place: 8 + 6160 = 6168.
  uint8_t unused8[6160];
  be<uint32_t> quad_callback;  // +6168, 0 none
};
static_assert(offsetof(GlyphCallbacks, quad_callback) == 6168);

// A matrix that turns the text (a rotated layout) carries the quad far from
// the reference area, so the area's bounds no longer tell an unseen glyph:
// such a glyph is drawn and left to the screen's clipping.
bool turns_text(const TextState& t) { return float(t.matrix[1]) != 0.0f || float(t.matrix[4]) != 0.0f; }

// The lookup writes the glyph index straight into the cursor through cursor + 4, and its yes-or-no
// result goes into found. After a miss the glyph word may still hold an older index, so found has
// to be tested before glyph is used.
bool find_glyph(PPCContext& ctx, uint8_t* base, uint32_t element, uint32_t cursor, uint32_t c) {
  const uint32_t found = CallGuest(ctx, base, slots::ShaderGlyphLookup, {element, c & 0xFFFF, cursor + 4});
  View<TableGlyphCursor>(base, cursor).found = found;
  return found != 0;
}

}  // namespace

// Takes the pen, the line position and an extra scale k in f1 to f3, and returns the advance in f1
// on every path. It does not move the pen itself; DrawGlyphTableRun adds the returned advance.
TB_GUEST_FUNCTION(DrawFontGlyph) {
  const uint32_t cursor_at = ctx.r3.u32, state = ctx.r6.u32, callbacks = ctx.r7.u32;
  const float pen = static_cast<float>(ctx.f1.f64), y = static_cast<float>(ctx.f2.f64);
  const float k = static_cast<float>(ctx.f3.f64);
  const auto& t = View<TextState>(base, state);
  // A copy rather than a reference, so the element used after the callbacks is the one the glyph
  // was read from.
  const auto cursor = View<TableGlyphCursor>(base, cursor_at);
  const float spacing_x = t.char_spacing, spacing_y = t.spacing_unit;
  // A cursor without a glyph draws nothing and moves by the fallback advance.
  if (cursor.found == 0) {
    const float base_advance = t.proportional != 0 ? ImageFloat(base, kConstB88) : float(t.fixed_advance);
    // The spacing product is added after scaling, so k and scale_x do not affect it. With a base
    // of 10, k 0.5, scale_x 2 and a spacing of 2 * 0.5, the advance is 10 + 1 = 11.
    ctx.f1.f64 = std::fmaf(spacing_x, spacing_y, (base_advance * k) * float(t.scale_x));
    return;
  }
  const TableGlyph g = cursor_glyph(base, cursor);
  const float base_advance = t.proportional != 0 ? float(int16_t(g.advance)) : float(t.fixed_advance);
  // Worked out before the culling test, because a glyph outside the area must still move the pen
  // or the text after it would shift.
  const float advance = std::fmaf(spacing_x, spacing_y, (base_advance * k) * float(t.scale_x));
  const float zero = ImageFloat(base, kConstA80);
  const float sx = float(t.scale_x) * k, sy = float(t.scale_y) * k;
  float plane[9];  // origin (0..2), x axis (3..5), y axis (6..8)
  for (int i = 0; i < 9; ++i) plane[i] = t.plane[i];
  Point p00, p10, p11, p01;
  if (t.projection == 0) {
    const float x0 = std::fmaf(float(g.left), sx, pen);
    // top is a signed distance up from the line, hence the negation. With y 50, top 12, height 14
    // and sy 1, the quad runs from 38 to 52.
    const float y0 = std::fmaf(-float(int16_t(g.top)), sy, y);
    const float x1 = std::fmaf(float(g.width), sx, x0);
    const float y1 = std::fmaf(float(g.height), sy, y0);
    // The test runs in design units, before the screen scale and the pair offset are applied. The
    // comparisons are strict, so a glyph that just touches an edge is still drawn.
    if (!turns_text(t) &&
        (x0 > float(t.design_width) || y0 > float(t.design_height) || x1 < zero || y1 < zero)) {
      ctx.f1.f64 = advance;
      return;
    }
    const float z = t.depth_z;
    p00 = {x0, y0, z};
    p10 = {x1, y0, z};
    p11 = {x1, y1, z};
    p01 = {x0, y1, z};
  } else {
    // lx and ly are coordinates on the text's plane. Each corner is the origin plus lx times the x
    // axis plus ly times the y axis, which can give the four corners different depths. No culling
    // is done on this path.
    const float lx = std::fmaf(float(g.left), float(t.scale_x), pen);
    const float ly = std::fmaf(-float(int16_t(g.top)), float(t.scale_y), y);
    const float w = float(g.width) * sx, h = float(g.height) * sy;
    p00 = {std::fmaf(lx, plane[3], std::fmaf(ly, plane[6], plane[0])),
           std::fmaf(lx, plane[4], std::fmaf(ly, plane[7], plane[1])),
           std::fmaf(lx, plane[5], std::fmaf(ly, plane[8], plane[2]))};
    // The other corners are reached by stepping from p00 along the axes, w along x and h along y.
    // Starting p11 from p10 keeps the quad a parallelogram.
    p10 = {std::fmaf(w, plane[3], p00.x), std::fmaf(w, plane[4], p00.y), std::fmaf(w, plane[5], p00.z)};
    p01 = {std::fmaf(h, plane[6], p00.x), std::fmaf(h, plane[7], p00.y), std::fmaf(h, plane[8], p00.z)};
    p11 = {std::fmaf(h, plane[6], p10.x), std::fmaf(h, plane[7], p10.y), std::fmaf(h, plane[8], p10.z)};
  }
  // The corners go round the outline: top left, top right, bottom right, bottom left. The texture
  // coordinates below and the vertex order given to the device depend on this sequence.
  Point* corners[4] = {&p00, &p10, &p11, &p01};
  for (Point* p : corners) {
    // The screen scale applies to x and y; depth stays as computed.
    p->x = p->x * float(t.screen_scale_x);
    p->y = p->y * float(t.screen_scale_y);
  }
  // Snaps the left edge to a whole coordinate for flat text. The width is taken first and added
  // back, so the quad moves without being stretched. With a half of 0.5, a left edge of 10.6 and a
  // width of 8.3, 11.1 truncates to 11 and the right edge becomes 19.3.
  if (t.switches453[1] != 0 && t.projection == 0) {
    const float width = p10.x - p00.x;
    slots::FloatToIntTruncate.Call(ctx, base, p00.x + ImageFloat(base, kImageHalf));
    const float left = static_cast<float>(ctx.f1.f64);
    p00.x = p01.x = left;
    p10.x = p11.x = left + width;
  }
  // The vertices sit in guest stack memory because the callbacks and the device receive them by
  // guest address.
  GuestFrame frame(ctx, 4 * sizeof(TableGlyphVertex));
  const uint32_t vertices = frame.locals();
  // Entry i belongs to corners[i], so p00 gets (u0, v0), p10 (u1, v0), p11 (u1, v1) and p01 (u0,
  // v1). Changing one order without the other would twist the glyph image.
  const uint16_t us[4] = {g.u0, g.u1, g.u1, g.u0}, vs[4] = {g.v0, g.v0, g.v1, g.v1};
  for (int i = 0; i < 4; ++i) {
    auto& v = View<TableGlyphVertex>(base, vertices + 20 * i);
    // The pair offset is added after the screen scale, so it counts in screen units and is not
    // scaled.
    v.x = corners[i]->x + float(t.pair[0]);
    v.y = corners[i]->y + float(t.pair[1]);
    v.z = corners[i]->z;
    v.alpha = t.colour_bytes[3];
    v.red = t.colour_bytes[0];
    v.green = t.colour_bytes[1];
    v.blue = t.colour_bytes[2];
    v.u = us[i];
    v.v = vs[i];
  }
  const auto& calls = View<GlyphCallbacks>(base, callbacks);
  const uint32_t colour_callback = calls.colour_callback;
  // Runs once per corner with the corner's position in f1 and f2, before the pair offset. It gets
  // the addresses of the red, green, blue and alpha bytes, in that order, so it can recolour each
  // corner separately, for instance as a gradient. The bytes already hold the text colour when it
  // is called.
  if (colour_callback != 0) {
    const uint32_t argument = calls.colour_argument;
    for (int i = 0; i < 4; ++i) {
      const uint32_t v = vertices + 20 * i;
      ctx.f1.f64 = corners[i]->x;
      ctx.f2.f64 = corners[i]->y;
      SetArguments(ctx, {colour_callback, 0, v + 13, v + 14, v + 15, v + 12, argument});
      rex::CallIndirect(ctx, base, colour_callback);
    }
  }
  const uint32_t quad_callback = calls.quad_callback;
  const uint32_t element = cursor.element;
  // Called once with all four vertices, after the colour callback and before the draw, so its
  // changes to positions, colours or texture coordinates reach the device.
  if (quad_callback != 0) {
    ctx.f1.f64 = View<GlyphTableFontElement>(base, element).current.float84;
    CallGuestAddress(ctx, base, quad_callback, {vertices});
  }
  CallGuest(ctx, base, slots::D3DDevice_DrawVerticesUP,
            {View<FontElement>(base, element).device, 5, 4, vertices, 20});
  // Stored last, because the callbacks and the draw call may overwrite f1.
  ctx.f1.f64 = advance;
}

TB_GUEST_SIGNED_FUNCTION(DrawFontGlyphIndex, uint32_t element, uint32_t glyph, uint32_t state, uint32_t callbacks,
                         double k, double x, double y) {
  GuestFrame frame(ctx, 16);
  auto& cursor = View<TableGlyphCursor>(base, frame.locals());
  cursor.element = element;
  cursor.glyph = glyph;
  cursor.found = 0;
  // DrawFontGlyph expects x, y and k in f1, f2 and f3, which is not the order of this function's
  // own parameters.
  ctx.f1.f64 = x;
  ctx.f2.f64 = y;
  ctx.f3.f64 = k;
  CallGuest(ctx, base, slots::DrawFontGlyph, {frame.locals(), 0, 0, state, callbacks});
}

// Lends the run a blank cursor on the guest stack that lives for this one call. DrawGlyphTableRun
// also reads an extra space width from f1, which is not among these parameters, so nothing before
// the call may disturb that register.
TB_GUEST_SIGNED_FUNCTION(ShaderDrawEntry, uint32_t element, uint32_t chars, uint32_t count, uint32_t state,
                         uint32_t callbacks) {
  GuestFrame frame(ctx, 16);
  auto& cursor = View<TableGlyphCursor>(base, frame.locals());
  cursor.element = element;
  cursor.glyph = 0;
  cursor.found = 0;
  CallGuest(ctx, base, slots::DrawGlyphTableRun, {element, chars, count, frame.locals(), state, callbacks});
}

// Draws count 16-bit characters starting at the state's pen position; a zero character does not
// end the run. The pen is kept in a guest stack word during the loop and goes back to the state at
// the end.
TB_GUEST_FUNCTION(DrawGlyphTableRun) {
  const uint32_t element = ctx.r3.u32, chars = ctx.r4.u32, count = ctx.r5.u32;
  const uint32_t cursor = ctx.r6.u32, state = ctx.r7.u32, callbacks = ctx.r8.u32;
  // Read before the first font slot call, which returns its own result through a float register.
  const float extra = static_cast<float>(ctx.f1.f64);
  auto& t = View<TextState>(base, state);
  const float s = text::CallFloatSlot(ctx, base, element, kFontSlotSpaceAdvance);
  const float spacing = float(t.char_spacing) * float(t.spacing_unit);
  const float a = t.proportional != 0
                      ? std::fmaf(t.char_spacing, t.spacing_unit, float(t.scale_x) * s)
                      : std::fmaf(t.fixed_advance, t.scale_x, spacing);
  // The extra width goes to spaces and to the tab-stop call, not to glyphs. With scale_x 2, a font
  // space of 5, spacing 1 and extra 3, a proportional space moves the pen by 10 + 1 + 3 = 14.
  const float space_advance = a + extra;
  GuestFrame frame(ctx, 16);
  const uint32_t pen = frame.locals();  // handlers move the pen through its address
  StoreF32(base, pen, t.pen_x);
  // This address points into the text state itself, so a handler that changes the line position
  // changes it for the rest of the run and for later runs.
  const uint32_t line_y = state + offsetof(TextState, line_y);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t c = Load16(base, chars + 2 * i);
    // A no-break space is drawn as a plain space, and so is a carriage return while the switch is
    // clear. With the switch set, the carriage return goes on to the glyph lookup and the
    // handlers.
    if ((c == 13 && t.switches453[0] == 0) || c == 0xA0) c = 32;
    // Reloaded for each character, since a handler may have moved the pen through its address.
    const float x = LoadF32(base, pen);
    if (c == 32) {
      StoreF32(base, pen, x + space_advance);
      continue;
    }
    if (c == 9) {
      // The result in f1 is a distance to add to the pen, not the position of the stop.
      slots::NextTabStop.Call(ctx, base, element, 0u, 0u, state, x, space_advance);
      StoreF32(base, pen, x + static_cast<float>(ctx.f1.f64));
      continue;
    }
    float k = ImageFloat(base, kConstAD8);
    // A folded letter is drawn as its capital at small_caps_scale. Letters that are already
    // capitals keep the normal scale. The folded code is also what the handlers see after a failed
    // lookup.
    if (t.small_caps != 0 && folds_to_capital(c)) {
      c = static_cast<uint16_t>(c - 32);
      k = t.small_caps_scale;
    }
    if (!find_glyph(ctx, base, element, cursor, c)) {
      // A non-zero answer means the handler dealt with the character, including any pen movement.
      // After a zero answer drawing continues from the x read earlier, and the store at the end of
      // the loop body replaces the pen.
      if (slots::HandlerTableDispatch.Call(ctx, base, callbacks + 24, pen, line_y, c) != 0)
        continue;
      const uint32_t f = uint16_t(t.replacement);
      if (!find_glyph(ctx, base, element, cursor, f)) {
        // The state's replacement has just failed here, so asking for the same character again
        // would be pointless. If the font's own replacement is missing too, the character draws
        // nothing and the pen stays put.
        if (text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}) == f) continue;
        const uint32_t again = text::CallSlot(ctx, base, element, kFontSlotReplacement, {element});
        if (!find_glyph(ctx, base, element, cursor, again)) continue;
      }
    }
    ctx.f1.f64 = x;
    ctx.f2.f64 = float(t.line_y);
    ctx.f3.f64 = k;
    CallGuest(ctx, base, slots::DrawFontGlyph, {cursor, 0, 0, state, callbacks});
    StoreF32(base, pen, x + static_cast<float>(ctx.f1.f64));
  }
  // Lets the next run carry on where this one stopped.
  t.pen_x = LoadF32(base, pen);
}

TB_GUEST_SIGNED_FUNCTION(ShaderMeasureEntry, uint32_t element, uint32_t c, uint32_t state, uint32_t table, uint32_t r1,
                         uint32_t r2, uint32_t r3) {
  GuestFrame frame(ctx, 16);
  auto& cursor = View<TableGlyphCursor>(base, frame.locals());
  cursor.element = element;
  cursor.glyph = 0;
  cursor.found = 0;
  slots::MeasureGlyphTableChar.Call(ctx, base, element, static_cast<uint16_t>(c), frame.locals(), state, table, r1, r2,
                                    r3);
}

// Writes the advance to out1 and two vertical sizes to out2 and out3. The vertical sizes are
// stored before the first return, so they are set for every character, even a line break or one
// that a handler takes over.
TB_GUEST_SIGNED_FUNCTION(MeasureGlyphTableChar, uint32_t element, uint16_t c, uint32_t cursor, uint32_t state,
                         uint32_t table, uint32_t out1, uint32_t out2, uint32_t out3) {
  const auto& t = View<TextState>(base, state);
  const float spacing = float(t.spacing_unit) * float(t.char_spacing);
  StoreF32(base, out1, ImageFloat(base, kConstA80));
  const float line_unit = text::CallFloatSlot(ctx, base, element, kFontSlotHeight);
  // Line spacing is added after scaling: a factor of 1.5, a height of 20, scale_y 2 and spacing 4
  // give 64.
  StoreF32(base, out2, std::fmaf(float(t.line_height_factor) * line_unit, t.scale_y, t.line_spacing));
  const float third_unit = text::CallFloatSlot(ctx, base, element, kFontSlotDepth);
  StoreF32(base, out3, float(t.scale_y) * third_unit);
  if (c == 10 || c == 13) {
    // With the switch set, a line break keeps the starting advance stored above; otherwise it is
    // measured as a space.
    if (t.switches453[0] != 0) return;
    c = 32;
  }
  // Fixed-width text returns before any lookup, so missing glyphs, handlers and small capitals do
  // not affect its advance.
  if (t.proportional == 0) {
    const float factor = text::CallFloatSlot(ctx, base, element, kFontSlotAdvanceScale);
    StoreF32(base, out1, std::fmaf(float(t.fixed_advance) * float(t.scale_x), factor, spacing));
    return;
  }
  if (c == 32 || c == 0xA0 || c == 9) {
    const float space = text::CallFloatSlot(ctx, base, element, kFontSlotSpaceAdvance);
    const float a = std::fmaf(t.char_spacing, t.spacing_unit, float(t.scale_x) * space);
    // A tab is measured as tab_width spaces, without regard to the pen position, which is not
    // known here. With tab_width 4 and a space of 6 the result is 24.
    StoreF32(base, out1, c == 9 ? float(t.tab_width) * a : a);
    return;
  }
  float k = ImageFloat(base, kConstAD8);
  if (t.small_caps != 0 && folds_to_capital(c)) {
    c = static_cast<uint16_t>(c - 32);
    k = t.small_caps_scale;
  }
  // Must follow a successful find_glyph, because ShaderCursorMetric reads the cursor that call
  // filled. k multiplies the whole sum, spacing included: an advance of 10, scale and factor 1,
  // spacing 2 and k 0.5 give 6.
  auto measure_glyph = [&]() {
    slots::ShaderCursorMetric.Call(ctx, base, cursor);
    const float advance = static_cast<float>(ctx.f1.f64);
    const float factor = text::CallFloatSlot(ctx, base, element, kFontSlotAdvanceScale);
    StoreF32(base, out1, std::fmaf(advance * float(t.scale_x), factor, spacing) * k);
  };
  if (find_glyph(ctx, base, element, cursor, c)) return measure_glyph();
  // The handler receives out1 and out2 where the drawing run passes the pen and the line position,
  // so its movements are recorded as sizes.
  if (slots::HandlerTableDispatch.Call(ctx, base, table, out1, out2, c) != 0) return;
  const uint32_t f = uint16_t(t.replacement);
  if (find_glyph(ctx, base, element, cursor, f)) return measure_glyph();
  if (text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}) != f) {
    const uint32_t again = text::CallSlot(ctx, base, element, kFontSlotReplacement, {element});
    if (find_glyph(ctx, base, element, cursor, again)) return measure_glyph();
  }
  StoreF32(base, out1, std::fmaf(t.char_spacing, t.spacing_unit, ImageFloat(base, kConstB88) * float(t.scale_x)) * k);
}

// Prepares the device for glyph quads: texture, blending, shaders, matrix and sampler.
// CreateShaderFontShaders must have run first, since the shader and declaration handles are loaded
// from the globals it fills.
TB_GUEST_FUNCTION(ShaderBeginDraw) {
  const uint32_t element = ctx.r3.u32, state = ctx.r4.u32;
  const auto& e = View<GlyphTableFontElement>(base, element);
  const uint32_t device = e.device;
  const auto& t = View<TextState>(base, state);
  GuestFrame frame(ctx, 96);
  const uint32_t flags = frame.locals(), matrix = frame.locals() + 16;
  Store32(base, flags, t.pixel_shader != 0);
  Store32(base, flags + 4, e.flag != 0);
  // This word is 0 whenever it is uploaded, because a set b496[2] selects the other shader and
  // skips the boolean constants.
  Store32(base, flags + 8, t.b496[2] != 0);
  const bool second = t.b496[2] != 0;
  text::CopyGuest(base, matrix, state, 64);
  const uint32_t style = Load32(base, e.faces + 4 * uint32_t(e.style));
  const uint32_t texture = ReadRecord<GlyphFace>(base, style).texture;
  slots::BindTexture.Call(ctx, base, texture, static_cast<uint32_t>(0));
  // Depth states are set just for text on a plane; flat text leaves the device's current depth
  // states alone.
  if (t.projection != 0) {
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 1});
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZFunc, {device, 7});
  }
  if (second) CallGuest(ctx, base, slots::D3DDevice_SetRenderState_FillMode, {device, 0x25});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_CullMode, {device, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, {device, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, {device, 7});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, {device, 6});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ViewportEnable, {device, 1});
  if (second) {
    CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, Load32(base, kGlyphTablePixelShaderB)});
  } else {
    CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, Load32(base, kGlyphTablePixelShaderA)});
    for (uint32_t b = 0; b < 3; ++b)
      CallGuest(ctx, base, slots::D3DDevice_SetPixelShaderConstantB, {device, b, flags + 4 * b, 1});
    const auto record = ReadRecord<TextureRecord>(base, texture);
    const float w = float(record.width.get()), h = float(record.height.get());
    // f380 is a distance in texels, divided by the texture size to become a texture-coordinate
    // step: 2 on a 512-wide texture gives 0.00390625. The values are written directly into the
    // device's memory, so bit 63 at device + 8 must be set by hand to mark them as changed.
    StoreF32(base, device + 0x1780, float(t.f380) / w);
    StoreF32(base, device + 0x1784, float(t.f380) / h);
    Store64(base, device + 8, Load64(base, device + 8) | (1ull << 63));
  }
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, Load32(base, kGlyphTableVertexShader)});
  CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, Load32(base, kGlyphTableDeclaration)});
  SetArguments(ctx, {device, 0, matrix, 4});
  // The last argument is a 64-bit value, so it goes into r7 separately from the 32-bit ones. The
  // four constants uploaded are the 64-byte matrix copied above.
  ctx.r7.u64 = 0x8000000000000000ull;
  slots::D3DDevice_SetVertexShaderConstantFN.Call(ctx, base);
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MagFilter, {device, 0, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MinFilter, {device, 0, 1});
  // Sampler 0's address modes, straight into its fetch-constant word.
  const uint32_t fetch = device + 0x480;
  const uint32_t fields[3][2] = {{10, 0}, {13, 0}, {16, 2}};
  for (const auto& [shift, value] : fields) {
    // Clears one three-bit field and writes its new value, leaving the rest of the word alone. For
    // shift 16 and value 2, the mask clears 0x70000 and 0x20000 is put in. The bit set at device +
    // 0x18 marks the change, as no device call does it here.
    Store32(base, fetch, (Load32(base, fetch) & ~(7u << shift)) | (value << shift));
    Store64(base, device + 0x18, Load64(base, device + 0x18) | (1ull << 39));
  }
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, {device, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaRef, {device, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaFunc, {device, 6});
}

// Unbinds the font texture from sampler 0. The render states, shaders and sampler settings from
// ShaderBeginDraw stay in force, so later drawing must set what it needs.
TB_GUEST_SIGNED_FUNCTION(ShaderEndDraw, uint32_t element) {
  CallGuest(ctx, base, slots::D3DDevice_SetTexture,
            {View<FontElement>(base, element).device, 0, 0, 0x80000000u});
}

TB_GUEST_SIGNED_FUNCTION(CreateShaderFontShaders) {
  Store32(base, kGlyphTableDeclaration,
          CallGuest(ctx, base, slots::D3DDevice_CreateVertexDeclaration, {kGlyphTableElements}));
  Store32(base, kGlyphTableVertexShader,
          CallGuest(ctx, base, slots::D3DDevice_CreateVertexShader, {kGlyphTableVertexCode}));
  Store32(base, kGlyphTablePixelShaderA,
          CallGuest(ctx, base, slots::D3DDevice_CreatePixelShader, {kGlyphTablePixelCodeA}));
  Store32(base, kGlyphTablePixelShaderB,
          CallGuest(ctx, base, slots::D3DDevice_CreatePixelShader, {kGlyphTablePixelCodeB}));
}
