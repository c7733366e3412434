// Drawing with the mesh font: the element's vertex and index buffers (made
// once, from style 0), the begin-draw state, one indexed draw per glyph with
// its transform in vertex constants 0..3, and the run loop. The shader set
// the begin-draw picks from is created once at start-up.
#include "console_d3d/console_d3d.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Turns runs of characters into device draws. Begin-draw must come first: it leaves the combined
// transform in the element and the viewport rows in the text state, and every glyph draw reads the
// transform back. The run loop resolves each character into a shared cursor, calls the glyph draw
// on it and moves the pen by the advance that comes back in f1. Most shader constants are written
// straight into the device block, where they count only together with a pending bit.
constexpr uint32_t kVertexConstant = 0x780, kPixelConstant = 0x1780;
// One pending bit stands for four constants, counted down from bit 63: constants 0 to 3 use bit
// 63, constant 4 uses bit 62 and constant 9 (9 / 4 = 2) uses bit 61.
constexpr uint64_t kGroup0 = 1ull << 63;

// Adds bits and keeps those already pending. Offset 0 is used for the vertex constants and offset
// 8 for the pixel constants.
void set_pending(uint8_t* base, uint32_t device, uint32_t mask_offset, uint64_t bits) {
  Store64(base, device + mask_offset, Load64(base, device + mask_offset) | bits);
}

// Writes one 16-byte constant and flags nothing, so a write into the device block needs a
// set_pending for its group.
void store_constant(uint8_t* base, uint32_t address, float a, float b, float c, float d) {
  auto& v = View<Vec4>(base, address);
  v.x = a;
  v.y = b;
  v.z = c;
  v.w = d;
}

// The mask is 64 bits wide and therefore goes into r7 whole, after the four word arguments. It
// must cover every group the constants touch.
void set_constants_fn(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t first,
                      uint32_t data, uint32_t count, uint64_t mask) {
  SetArguments(ctx, {device, first, data, count});
  ctx.r7.u64 = mask;
  slots::D3DDevice_SetVertexShaderConstantFN.Call(ctx, base);
}

// Accepts the letters whose capital lies exactly 32 lower, such as 0xE9 to 0xC9. 0xF7 is left out
// because it is the division sign, and 0xFF because 32 lower is 0xDF, not its capital.
bool folds_to_capital(uint16_t c) {
  return (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE);
}

}  // namespace

// Can run at every begin-draw: each buffer is tested on its own, and one that exists is neither
// recreated nor refilled.
TB_GUEST_SIGNED_FUNCTION(EnsureMeshFontBuffers, uint32_t element) {
  const auto h = text::MeshHeaderOf(base, element, 0);
  // A failed creation leaves the word 0: nothing is locked, and the draw
  // skips glyphs until a later begin-draw makes the buffer.
  if (View<MeshFontElement>(base, element).vertex_buffer == 0) {
    // A vertex takes 8 bytes for a nonzero kind and 4 otherwise, so 100 vertices need 800 or 400
    // bytes. MeshBeginDraw chooses the vertex declaration by the same test, and the two must
    // agree.
    const uint32_t size = h.vertex_count * (h.vertex_kind != 0 ? 8u : 4u);
    const uint32_t buffer = CallGuest(ctx, base, slots::D3DDevice_CreateVertexBuffer, {size, 0, 1});
    View<MeshFontElement>(base, element).vertex_buffer = buffer;
    if (buffer != 0) {
      const uint32_t p = CallGuest(ctx, base, slots::D3DVertexBuffer_Lock, {buffer, 0, size, 0});
      if (p != 0) text::CopyGuest(base, p, h.vertices, size);
      CallGuest(ctx, base, slots::D3DVertexBuffer_Unlock, {buffer});
    }
  }
  if (View<MeshFontElement>(base, element).index_buffer == 0) {
    // Indices are 16 bits each.
    const uint32_t size = h.index_count * 2;
    const uint32_t buffer = CallGuest(ctx, base, slots::D3DDevice_CreateIndexBuffer, {size, 0, 1, 1});
    View<MeshFontElement>(base, element).index_buffer = buffer;
    if (buffer != 0) {
      const uint32_t p = CallGuest(ctx, base, slots::D3DIndexBuffer_Lock, {buffer, 0, size, 0});
      if (p != 0) text::CopyGuest(base, p, h.indices, size);
      CallGuest(ctx, base, slots::D3DIndexBuffer_Unlock, {buffer});
    }
  }
}

// Sets up everything the glyph draws of a run share: buffers, blend state, shaders, viewport rows,
// depth state and the element's transform. The element's device word must already be set.
TB_GUEST_SIGNED_FUNCTION(MeshBeginDraw, uint32_t element, uint32_t state) {
  const uint32_t device = View<FontElement>(base, element).device;
  const auto& t = View<TextState>(base, state);
  // Reduced to 0 or 1 because it indexes the shader pairs below.
  const uint32_t v = t.b496[1] != 0 ? 1 : 0;
  const uint8_t wire = t.b496[2];
  const auto& shaders = View<MeshFontShaders>(base, kMeshFontShaders);
  const float z = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);

  // Must precede SetIndices, which passes on the index buffer word that this call may fill.
  slots::EnsureMeshFontBuffers.Call(ctx, base, element);
  CallGuest(ctx, base, slots::D3DDevice_SetIndices, {device, View<MeshFontElement>(base, element).index_buffer});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_CullMode, {device, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, {device, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, {device, 6});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, {device, 7});

  if (text::MeshHeaderOf(base, element, 0).vertex_kind == 0) {
    CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, shaders.declaration4});
    CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, shaders.vertex4[v]});
    const uint32_t pixel = wire == 0 ? shaders.pixel_plain[v] : Load32(base, kMeshFontShaders + 16 + 4 * v);
    CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, pixel});
  } else {
    CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, shaders.declaration8});
    CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, shaders.vertex8[v]});
    if (wire != 0) {
      CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, shaders.pixel8_wire});
    } else {
      // Written as a negated comparison, so a NaN in f464 also takes the plain shader.
      if (!(float(t.f464) > z)) {
        CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, shaders.pixel8[v]});
      } else {
        // The second effect needs constant 3 in addition to constants 1 and 2, which both effects
        // use.
        const bool second = t.b496[0] != 0;
        CallGuest(ctx, base, slots::D3DDevice_SetPixelShader,
                  {device, second ? shaders.pixel8_effect2[v] : shaders.pixel8_effect[v]});
        if (second) {
          store_constant(base, device + kPixelConstant + 16 * 3, t.f484[0], t.f484[1],
                         t.half_factor, one - float(t.half_factor));
          set_pending(base, device, 8, kGroup0);
        }
        store_constant(base, device + kPixelConstant + 16 * 1, t.f464, z, z, z);
        set_pending(base, device, 8, kGroup0);
        store_constant(base, device + kPixelConstant + 16 * 2, t.f468[0], t.f468[1], t.f468[2], t.f468[3]);
        set_pending(base, device, 8, kGroup0);
      }
      // Only the v == 0 case binds the white texture; otherwise the texture already bound to
      // sampler 0 stays.
      if (v == 0)
        CallGuest(ctx, base, slots::D3DDevice_SetTexture, {device, 0, shaders.white_texture, 0x80000000u});
    }
    // The viewport transform, for the shaders' line constant.
    GuestFrame frame(ctx, 32);
    // The viewport is returned through guest memory, so it is read into a stack frame that lives
    // until the end of this branch.
    CallGuest(ctx, base, slots::D3DDevice_GetViewport, {device, frame.locals()});
    const auto& vp = View<DeviceViewport>(base, frame.locals());
    const float h = ImageFloat(base, kImageHalf), n = ImageFloat(base, kConst19B8);
    const float w = float(uint32_t(vp.width)), ht = float(uint32_t(vp.height));
    // Scale rows for x, y and depth, then the translation: the viewport's origin plus its size
    // times h. Points are row vectors, which is why the translation stands in the last row.
    const float rows[16] = {w * h, z, z, z,
                            z, ht * n, z, z,
                            z, z, float(vp.max_z) - float(vp.min_z), z,
                            float(uint32_t(vp.x)) + w * h, float(uint32_t(vp.y)) + ht * h, vp.min_z, one};
    // Kept in the text state as well as sent to the shaders, because MeshDrawGlyph multiplies by
    // these rows to find its line constant.
    for (int i = 0; i < 16; ++i) StoreF32(base, state + 64 + 4 * i, rows[i]);
    // Constants 5 to 8 straddle two groups of four, hence bits 62 and 61 in the mask.
    set_constants_fn(ctx, base, device, 5, state + 64, 4, 0x6000000000000000ull);
  }
  // Constants 10 to 13 come from the state's second matrix and touch groups 2 and 3, so the mask
  // has bits 61 and 60.
  if (v != 0) set_constants_fn(ctx, base, device, 10, state + 128, 4, 0x3000000000000000ull);
  if (t.projection != 0) {
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 1});
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZFunc, {device, 7});
  } else {
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 0});
  }
  Store64(base, device, Load64(base, device) & ~(1ull << 7));
  if (wire != 0) CallGuest(ctx, base, slots::D3DDevice_SetRenderState_FillMode, {device, 0x25});

  // The draw transform: the text's 2D transform before its matrix.
  float m2[16] = {t.plane[3], t.plane[4], t.plane[5], z,  t.plane[6], t.plane[7], t.plane[8], z,
                  z,          z,          z,          z,  z,          z,          z,          one};
  // The 2D transform is stored in the state in both modes, even though the projection case below
  // does not multiply by it.
  for (int i = 0; i < 16; ++i) StoreF32(base, state + 192 + 4 * i, m2[i]);
  auto& e = View<MeshFontElement>(base, element);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // With projection on, the state's matrix is taken over unchanged.
      if (t.projection != 0) {
        e.transform[4 * i + j] = float(t.matrix[4 * i + j]);
        continue;
      }
      // Row i of the 2D transform times column j of the matrix. The sum is built in single
      // precision from k = 0 upwards; another order can round differently.
      float sum = m2[4 * i] * float(t.matrix[j]);
      for (int k = 1; k < 4; ++k) sum = sum + m2[4 * i + k] * float(t.matrix[4 * k + j]);
      e.transform[4 * i + j] = sum;
    }
}

// Draws the glyph held in the cursor. r3 is the cursor, r6 the text state, f1 and f2 the position
// and f3 an extra scale; r4 and r5 are not read. The advance is returned in f1, also when the
// glyph is skipped for want of a packet or buffer.
TB_GUEST_FUNCTION(MeshDrawGlyph) {
  const uint32_t cursor = ctx.r3.u32, state = ctx.r6.u32;
  // The float arguments are copied out first, because CallFloatSlot below returns its own answer
  // in f1.
  const float x = static_cast<float>(ctx.f1.f64), y = static_cast<float>(ctx.f2.f64);
  const float g = static_cast<float>(ctx.f3.f64);
  const uint32_t element = View<MeshGlyphCursor>(base, cursor).element;
  const int32_t index = View<MeshGlyphCursor>(base, cursor).glyph;
  const auto& t = View<TextState>(base, state);
  const float a = text::CallFloatSlot(ctx, base, element, kFontSlotAdvanceScale);
  const float spacing = float(t.char_spacing) * float(t.spacing_unit);
  // A glyph index that is not a glyph draws nothing and does not move the pen.
  if (index < 0) {
    ctx.f1.f64 = ImageFloat(base, kConstA80);
    return;
  }
  const auto& e = View<MeshFontElement>(base, element);
  const uint32_t device = e.device;
  const uint32_t glyphs = text::MeshStyleOf(base, element, e.style).glyphs;
  const auto glyph = ReadRecord<MeshGlyph>(base, glyphs + 40 * uint32_t(index));
  const float base_advance = t.proportional != 0 ? float(glyph.advance) : float(t.fixed_advance);
  // The scales apply to the glyph's advance but not to the spacing: advance 10, scale_x 2, a 1, g
  // 0.8 and spacing 3 give 10 * 2 * 0.8 + 3 = 19.
  const float advance = base_advance * float(t.scale_x) * a * g + spacing;

  const float z = ImageFloat(base, kConstA80);
  const float sx = float(t.screen_scale_x) * float(t.scale_x) * a * g;
  // The factor read from the image turns the sign of the vertical scale relative to sx.
  const float sy = ImageFloat(base, kImageMinusOne) * float(t.screen_scale_y) * float(t.scale_y) * a * g;
  const float px = float(t.screen_scale_x) * x, py = float(t.screen_scale_y) * y;
  float rows[4][4];
  // Puts the glyph's scale and position in front of the element's transform without a full matrix
  // product: rows 0 and 1 are scaled, row 2 passes through, and row 3 adds the pen position
  // carried through rows 0 and 1.
  for (int j = 0; j < 4; ++j) {
    const float r0 = e.transform[j], r1 = e.transform[4 + j], r2 = e.transform[8 + j], r3 = e.transform[12 + j];
    rows[0][j] = sx * r0;
    rows[1][j] = sy * r1;
    rows[2][j] = r2;
    rows[3][j] = px * r0 + py * r1 + r3;
  }
  // The kind and stride come from style 0, the style the buffers were filled from, even when the
  // glyph record belongs to another style.
  const auto header = text::MeshHeaderOf(base, element, 0);
  if (header.vertex_kind != 0) {
    // The glyph's x and y rows carried on through the viewport rows that MeshBeginDraw stored in
    // the state.
    float p[2][4];
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < 4; ++j) {
        float sum = rows[r][0] * LoadF32(base, state + 64 + 4 * j);
        for (int k = 1; k < 4; ++k) sum = sum + rows[r][k] * LoadF32(base, state + 64 + 16 * k + 4 * j);
        p[r][j] = sum;
      }
    // Cross product of the two rows, taken over components 0, 1 and 3.
    const float A = p[0][1] * p[1][3] - p[0][3] * p[1][1];
    const float B = p[0][3] * p[1][0] - p[0][0] * p[1][3];
    const float C = p[0][0] * p[1][1] - p[0][1] * p[1][0];
    // Scales the result so that (A, B) has length 1: A = 3, B = 4, C = 10 give L = 25, s = 0.2 and
    // the constant (0.6, 0.8, z, 2). Below the threshold the fallbacks replace a division by
    // almost nothing. At exactly L == k, s is still computed but w already takes its fallback.
    const double L = double(A) * A + double(B) * B;
    const double k = ImageDouble(base, kImageLineThreshold);
    const double s = L - k >= 0.0 ? 1.0 / std::sqrt(L) : ImageDouble(base, kConstAC0);
    const float w = L > k ? float(C * s) : float(ImageDouble(base, kImageLineFallbackW));
    store_constant(base, device + kVertexConstant + 16 * 9, float(A * s), float(B * s), z, w);
    set_pending(base, device, 0, 1ull << 61);
  }
  // No packet room, or a buffer that could not be made: the glyph is skipped.
  const uint32_t packet = CallGuest(ctx, base, slots::D3DCommandPacketWriter, {device, 0, 0, 4});
  if (packet == 0 || e.vertex_buffer == 0 || e.index_buffer == 0) {
    // The advance is still reported, so the characters after a skipped glyph keep their places.
    ctx.f1.f64 = advance;
    return;
  }
  // The transform goes into the command packet itself, 64 bytes row by row, so it needs no pending
  // bit.
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 4; ++j) StoreF32(base, packet + 16 * r + 4 * j, rows[r][j]);
  store_constant(base, device + kPixelConstant, t.colour[0], t.colour[1], t.colour[2], t.colour[3]);
  set_pending(base, device, 8, kGroup0);
  store_constant(base, device + kVertexConstant + 16 * 4, glyph.constants[0], glyph.constants[1],
                 glyph.constants[2], glyph.constants[3]);
  set_pending(base, device, 0, 1ull << 62);
  // The stream starts at the glyph's own vertices, so its indices count from there. Three indices
  // make a triangle: 12 triangles draw 36.
  CallGuest(ctx, base, slots::D3DDevice_SetStreamSource,
            {device, 0, e.vertex_buffer, glyph.vertex_offset, header.stride});
  CallGuest(ctx, base, slots::D3DDevice_DrawIndexedVertices,
            {device, 4, 0, glyph.first_index, 3 * uint32_t(glyph.triangles)});
  // Set after the last device call, since a call may change f1.
  ctx.f1.f64 = advance;
}

// Draws one glyph by index without a character lookup. The floats arrive as scale, x, y and must
// be reordered, as MeshDrawGlyph expects x, y, scale. The state is passed twice so that it also
// lands in r6.
TB_GUEST_SIGNED_FUNCTION(MeshDrawGlyphEntry, uint32_t element, uint32_t glyph, uint32_t state, double g, double x,
                         double y) {
  GuestFrame frame(ctx, 16);
  auto& cursor = View<MeshGlyphCursor>(base, frame.locals());
  cursor.element = element;
  cursor.glyph = static_cast<int32_t>(glyph);
  ctx.f1.f64 = x;
  ctx.f2.f64 = y;
  ctx.f3.f64 = g;
  CallGuest(ctx, base, slots::MeshDrawGlyph, {frame.locals(), glyph, state, state});
}

// Supplies the cursor for a run, on a stack frame that ends with the call. It leaves f1 alone,
// because MeshDrawText takes the caller's gap from there.
TB_GUEST_SIGNED_FUNCTION(MeshDrawEntry, uint32_t element, uint32_t chars, uint32_t count, uint32_t state,
                         uint32_t handlers) {
  GuestFrame frame(ctx, 16);
  auto& cursor = View<MeshGlyphCursor>(base, frame.locals());
  cursor.element = element;
  cursor.glyph = -1;
  CallGuest(ctx, base, slots::MeshDrawText, {element, chars, count, frame.locals(), state, handlers});
}

TB_GUEST_FUNCTION(MeshDrawText) {
  const uint32_t element = ctx.r3.u32, chars = ctx.r4.u32, count = ctx.r5.u32;
  const uint32_t cursor = ctx.r6.u32, state = ctx.r7.u32, handlers = ctx.r8.u32;
  // Saved before the space-advance query overwrites f1.
  const float gap = static_cast<float>(ctx.f1.f64);
  auto& t = View<TextState>(base, state);
  const float s = text::CallFloatSlot(ctx, base, element, kFontSlotSpaceAdvance);
  const float w = float(t.scale_x) * (t.proportional != 0 ? s : float(t.fixed_advance)) +
                  float(t.char_spacing) * float(t.spacing_unit);
  // The gap widens spaces only: scale_x 2, space advance 5, spacing 1 and gap 3 give a step of 14.
  const float step = w + gap;
  GuestFrame frame(ctx, 16);
  const uint32_t pen = frame.locals();  // handlers move the pen through its address
  StoreF32(base, pen, t.pen_x);
  const uint32_t line_y = state + offsetof(TextState, line_y);

  auto lookup = [&](uint32_t ch) {
    return slots::GeometryGlyphLookupFind.Call(ctx, base, cursor, static_cast<uint16_t>(ch & 0xFFFF)) != 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t c = Load16(base, chars + 2 * i);
    // A no-break space always counts as a space, a carriage return only while the switch is off;
    // otherwise it is looked up like any other character.
    if ((c == 0x0D && t.switches453[0] == 0) || c == 0xA0) c = 0x20;
    const float x = LoadF32(base, pen);
    if (c == 0x20) {
      StoreF32(base, pen, x + step);
      continue;
    }
    if (c == 0x09) {
      // The answer in f1 is a distance from x, not a position.
      slots::NextTabStop.Call(ctx, base, element, 0u, 0u, state, x, step);
      StoreF32(base, pen, x + static_cast<float>(ctx.f1.f64));
      continue;
    }
    float scale = ImageFloat(base, kConstAD8);
    // Folding comes before the lookup, so the handler table is also asked for the capital.
    if (t.small_caps != 0 && folds_to_capital(c)) {
      c = static_cast<uint16_t>(c - 32);
      scale = t.small_caps_scale;
    }
    bool found = lookup(c);
    if (!found) {
      // The draw table lies 24 bytes past the handler words (block + 8 + 24 = block + 32). A
      // handler that ran has moved the pen itself if it wanted to, so the pen is not written here.
      if (slots::HandlerTableDispatch.Call(ctx, base, handlers + 24, pen, line_y, c) != 0)
        continue;
      const uint16_t f = t.replacement;
      found = lookup(f);
      if (!found) {
        const uint16_t d = static_cast<uint16_t>(text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}));
        // The font's replacement equals the one that has just failed, so a further lookup would be
        // useless.
        if (d == f) continue;
        found = lookup(text::CallSlot(ctx, base, element, kFontSlotReplacement, {element}));
        if (!found) continue;
      }
    }
    // The float registers are loaded last because the slot calls above overwrite f1. line_y is
    // read afresh, as handlers get its address.
    ctx.f1.f64 = x;
    ctx.f2.f64 = float(t.line_y);
    ctx.f3.f64 = scale;
    CallGuest(ctx, base, slots::MeshDrawGlyph, {cursor, 0, 0, state, handlers});
    StoreF32(base, pen, x + static_cast<float>(ctx.f1.f64));
  }
  // Leaves the pen in the state, where the next run picks it up.
  t.pen_x = LoadF32(base, pen);
}

// Fills the block of device objects at kMeshFontShaders that MeshBeginDraw chooses from, so it has
// to run before any mesh text is drawn.
TB_GUEST_SIGNED_FUNCTION(CreatePassShaderSet) {
  auto declaration = [&](uint32_t word, uint32_t elements) {
    Store32(base, kMeshFontShaders + word, CallGuest(ctx, base, slots::D3DDevice_CreateVertexDeclaration, {elements}));
  };
  declaration(60, kMeshDeclaration4Elements);
  declaration(64, kMeshDeclaration8Elements);
  // Each table entry tells which kind of shader to create, where its data lies and which byte
  // offset in the block receives the result.
  for (const MeshShaderPart& part : kMeshShaderParts) {
    const uint32_t made = CallGuest(ctx, base, part.vertex ? slots::D3DDevice_CreateVertexShader
                                                           : slots::D3DDevice_CreatePixelShader,
                                    {kMeshShaderData + part.offset});
    Store32(base, kMeshFontShaders + part.word, made);
  }
  Store32(base, kMeshFontShaders + 56,
          CallGuest(ctx, base, slots::D3DDevice_CreateTexture, {1, 1, 1, 1, 0, 0x28000102u, 0, 3}));
}
