// Flat boxes and textured rectangles: one rectangle of two triangles per
// call, in a batch of its own.
#include "tb_pch/math_types.h"
#include "render_immediate/immediate_internal.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::immediate_detail;

// Draws flat boxes and textured rectangles. The image entries unpack their guest arguments, ask
// for the texture's size, scale it into a rectangle and pass through call_textured_core to
// DrawTexturedQuadCore, which sets the states and writes two triangles. DrawImageQuadAt sits one
// step earlier: it expands a packed colour and rebuilds the argument layout that DrawImageQuad
// reads. DrawBox hands its work to DrawQuadImmediate, and BindSurfaceTexture runs a full-screen
// pass instead of a rectangle.
struct Rect {
  float x0, y0, x1, y1;
};
// ua and va belong to the corner (x0, y0), ub and vb to (x1, y1); giving ua the larger value
// mirrors the image.
struct TexRect {
  float ua, va, ub, vb;
};

void call_textured_core(PPCContext& ctx, uint8_t* base, uint32_t texture, const Channels& c,
                        const Rect& r, const TexRect& t, uint32_t view, uint32_t world,
                        uint32_t filter, uint32_t address_mode) {
  // The 0u fills the parameter that DrawTexturedQuadCore leaves unnamed; without it view and world
  // would shift by one position.
  slots::DrawTexturedQuadCore.Call(ctx, base, texture, c.r, c.g, c.b, c.a, r.x0, r.y0, r.x1, r.y1, t.ua, t.va,
                                   t.ub, t.vb, 0u, view, world, filter, address_mode);
}

struct ImageArgs {
  uint32_t texture;
  Channels c;
  float x, y, scale;
  TexRect t;
  uint32_t filter, address_mode;
};

// DrawImageQuad and DrawImageQuadCentred share their arguments.
ImageArgs read_image_args(PPCContext& ctx, const uint8_t* base) {
  // The texture takes position 1 and the eleven floats positions 2 to 12, so the filter and
  // address mode fall at 13 and 14 on the stack.
  return {ctx.r3.u32,
          {FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3), FloatArg(ctx, 4)},
          FloatArg(ctx, 5),
          FloatArg(ctx, 6),
          FloatArg(ctx, 7),
          {FloatArg(ctx, 8), FloatArg(ctx, 9), FloatArg(ctx, 10), FloatArg(ctx, 11)},
          StackArgument(base, ctx, 13),
          StackArgument(base, ctx, 14)};
}

// The texture's size through the render layer's accessors.
struct Size {
  float w, h;
};
Size texture_size(PPCContext& ctx, uint8_t* base, uint32_t texture) {
  GuestFrame frame(ctx, 16);
  const uint32_t words = frame.locals();
  // Both sizes share one buffer as 16-bit values, width at +0 and height at +2, and are read back
  // unsigned.
  slots::TextureRecordWidth.Call(ctx, base, texture, words);
  slots::TextureRecordHeight.Call(ctx, base, texture, words + 2);
  return {static_cast<float>(Load16(base, words)), static_cast<float>(Load16(base, words + 2))};
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawBox, uint32_t colour, float x0, float y0, float x1, float y1, uint32_t view,
                         uint32_t world) {
  const Channels c = ChannelsFromColourWord(base, colour);
  slots::DrawQuadImmediate.Call(ctx, base, c.r, c.g, c.b, c.a, x0, y0, x1, y1, view, world);
}

// Corners (x0, y0), (x1, y0), (x1, y1), then (x0, y0), (x1, y1), (x0, y1).
TB_GUEST_SIGNED_FUNCTION(DrawTexturedQuadCore, uint32_t texture, float red, float green, float blue, float alpha,
                         float x0, float y0, float x1, float y1, float ua, float va, float ub, float vb, uint32_t,
                         uint32_t view, uint32_t world, uint32_t filter, uint32_t address_mode) {
  const Channels c{red, green, blue, alpha};
  const Rect r{x0, y0, x1, y1};
  const TexRect t{ua, va, ub, vb};
  slots::ApplyTextureAndShaders.Call(ctx, base, texture, view, world, filter, address_mode);
  // Converted once and given to all six vertices, so the tint is even across the rectangle.
  const uint32_t colour = VertexColour(base, c);
  // The count is in triangles and has to agree with the six vertices written below.
  BatchBegin(ctx, base, kPrimitiveTriangleList, 2);
  const float z = ImageFloat(base, kConstA80);
  EmitColourTex(base, r.x0, r.y0, z, colour, t.ua, t.va);
  EmitColourTex(base, r.x1, r.y0, z, colour, t.ub, t.va);
  EmitColourTex(base, r.x1, r.y1, z, colour, t.ub, t.vb);
  // A triangle list shares no vertices, so both ends of the diagonal are written again. This order
  // gives the second triangle the same winding as the first.
  EmitColourTex(base, r.x0, r.y0, z, colour, t.ua, t.va);
  EmitColourTex(base, r.x1, r.y1, z, colour, t.ub, t.vb);
  EmitColourTex(base, r.x0, r.y1, z, colour, t.ua, t.vb);
  BatchEnd(ctx, base);
}

TB_GUEST_FUNCTION(DrawImageQuad) {
  const ImageArgs a = read_image_args(ctx, base);
  const Size s = texture_size(ctx, base, a.texture);
  // (x, y) is the upper left corner: a 64 by 32 texture at (10, 20) with scale 2 spans (10, 20) to
  // (138, 84).
  const Rect r{a.x, a.y, std::fmaf(s.w, a.scale, a.x), std::fmaf(s.h, a.scale, a.y)};
  // The zeros mean no view or world matrix is given.
  call_textured_core(ctx, base, a.texture, a.c, r, a.t, 0, 0, a.filter, a.address_mode);
}

TB_GUEST_FUNCTION(DrawImageQuadCentred) {
  const ImageArgs a = read_image_args(ctx, base);
  const Size s = texture_size(ctx, base, a.texture);
  const float half = ImageFloat(base, kImageHalf);
  const float w = s.w * a.scale;
  const float h = s.h * a.scale;
  const float hw = half * w;
  const float hh = half * h;
  // (x, y) is the middle: a 64 by 32 texture at (100, 100) with scale 2 spans (36, 68) to (164,
  // 132).
  const Rect r{a.x - hw, a.y - hh, a.x + hw, a.y + hh};
  call_textured_core(ctx, base, a.texture, a.c, r, a.t, 0, 0, a.filter, a.address_mode);
}

TB_GUEST_FUNCTION(DrawImageQuadAt) {
  const uint32_t texture = ctx.r3.u32;
  const Channels c = ChannelsFromColourWord(base, ctx.r4.u32);
  // Every float is read into a local before the loop below refills f1 to f11; x, y and scale
  // arrive in f1 to f3 but leave in f5 to f7.
  const float x = FloatArg(ctx, 1);
  const float y = FloatArg(ctx, 2);
  const float scale = FloatArg(ctx, 3);
  const uint32_t filter = ctx.r8.u32;
  const uint32_t address_mode = ctx.r9.u32;
  const TexRect t{FloatArg(ctx, 4), FloatArg(ctx, 5), FloatArg(ctx, 6), FloatArg(ctx, 7)};
  // Opened before the stack arguments are set, with room for 14 positions, so that they go into
  // this call's own area and not the caller's frame.
  GuestFrame frame(ctx, 0, 14);
  ctx.r3.u64 = texture;
  // The order must match read_image_args: four colour channels, position, scale, then the texture
  // coordinates.
  const float floats[11] = {c.r, c.g, c.b, c.a, x, y, scale, t.ua, t.va, t.ub, t.vb};
  for (unsigned i = 0; i < 11; ++i) ctx.fpr(1 + i).f64 = floats[i];
  SetStackArgument(base, ctx, 13, filter);
  SetStackArgument(base, ctx, 14, address_mode);
  TB_CALL(DrawImageQuad);
}

TB_GUEST_SIGNED_FUNCTION(BindSurfaceTexture, uint32_t shader, uint32_t texture, uint32_t filter) {
  // The texture is bound first because the pass is handed only the shader and the filter.
  slots::BindTexture.Call(ctx, base, texture, static_cast<uint32_t>(0));
  slots::DrawFullScreenPass.Call(ctx, base, shader, filter);
}
