// Quads, rectangles and boxes in the immediate batch: preset arguments of
// the lower drawing routines, single-quad batches, and the textured batch
// that callers fill themselves.
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::front;


// Channel 0 is the high byte: 0x80402010 gives 128, 64, 32 and 16 before scaling. Callers pass
// channels 0 to 3 as red, green, blue and alpha, so alpha is the low byte here, unlike the vertex
// colours of EmitColouredTexturedRect, which hold it in the high byte.
float colour_channel(const uint8_t* base, uint32_t colour, unsigned i) {
  return static_cast<float>((colour >> (24 - 8 * i)) & 0xFF) * ImageFloat(base, kImageByteToUnit);
}

// The preset quad: the screen's unit square in the colour.
void unit_quad(PPCContext& ctx, uint8_t* base, float red, float green, float blue, float alpha) {
  const float c0 = ImageFloat(base, kConstA80), c1 = ImageFloat(base, kConstAD8);
  slots::DrawQuadImmediate.Call(ctx, base, red, green, blue, alpha, c0, c0, c1, c1, kConst62EB0, kScreenUnitMatrix);
}

void one_quad_batch(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& emitter) {
  // The emitter's float arguments stay in their registers across the begin.
  double saved[12];
  // Twelve registers, f1 to f12, cover everything EmitColouredTexturedRect reads.
  for (unsigned i = 0; i < 12; ++i) saved[i] = ctx.fpr(1 + i).f64;
  slots::ImmediateBatchBegin.Call(ctx, base, tb::kImmediateDrawState, kTriangleList, 2u);
  for (unsigned i = 0; i < 12; ++i) ctx.fpr(1 + i).f64 = saved[i];
  // No arguments are passed here; the emitter takes them from the restored registers, and its six
  // vertices fill the two triangles announced above.
  emitter.Call(ctx, base);
  slots::ImmediateBatchEnd.Call(ctx, base);
}

// The signature is a template parameter because emitters differ in type: EmitQuadConstantX takes
// its fourth value as a double, and a[] and b[] convert to whatever the slot declares.
template <typename Signature>
void face(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& emitter, const float (&a)[3],
          const float (&b)[3]) {
  emitter.Call(ctx, base, a[0], a[1], a[2], b[0], b[1], b[2]);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawQuadPreset, float red, float green, float blue, float alpha) {
  unit_quad(ctx, base, red, green, blue, alpha);
}

TB_GUEST_SIGNED_FUNCTION(DrawViewFadeQuad, uint32_t colour) {
  unit_quad(ctx, base, colour_channel(base, colour, 0), colour_channel(base, colour, 1),
            colour_channel(base, colour, 2), colour_channel(base, colour, 3));
}

// The view, world, filter and address mode go on as the core's positions
// 15..18.
TB_GUEST_SIGNED_FUNCTION(DrawDebugTexturedQuad, uint32_t texture, uint32_t colour, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t view, uint32_t world, uint32_t filter, uint32_t address_mode, float x0,
                         float y0, float x1, float y1, float ua, float va, float ub, float vb) {
  slots::DrawTexturedQuadCore.Call(ctx, base, texture, colour_channel(base, colour, 0), colour_channel(base, colour, 1),
                                   colour_channel(base, colour, 2), colour_channel(base, colour, 3), x0, y0, x1, y1,
                                   ua, va, ub, vb, 0u, view, world, filter, address_mode);
}

TB_GUEST_FUNCTION(DrawImmediateShape) { one_quad_batch(ctx, base, slots::EmitColouredTexturedRect); }

// u0 and v0 are passed along only to keep the argument positions; EmitTexturedRect uses the
// kConstA80 constant for the lower texture coordinates.
TB_GUEST_SIGNED_FUNCTION(DrawImmediateQuad2D, float x0, float y0, float x1, float y1, double u0, double v0, float u1,
                         float v1) {
  slots::ImmediateBatchBegin.Call(ctx, base, tb::kImmediateDrawState, kTriangleList, 2u);
  slots::EmitTexturedRect.Call(ctx, base, x0, y0, x1, y1, u0, v0, u1, v1);
  slots::ImmediateBatchEnd.Call(ctx, base);
}

TB_GUEST_FUNCTION(DrawBoxFaces) {
  const uint32_t box = ctx.r3.u32;
  // The fifth argument, r7, is skipped, so r8 and r9 move down one place to become the state
  // routine's fifth and sixth.
  SetArguments(ctx, {box, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r8.u32, ctx.r9.u32});
  TB_CALL(ApplyFlatColourStates);
  // Six faces of two triangles each make 12, or 36 vertices; adding or dropping a face means
  // changing this count.
  slots::ImmediateBatchBegin.Call(ctx, base, tb::kImmediateDrawState, kTriangleList, 12u);
  const auto& b = View<AxisBox>(base, box);
  const float x0 = b.x[0], x1 = b.x[1];
  const float y0 = b.y[0], y1 = b.y[1];
  const float z0 = b.z[0], z1 = b.z[1];
  // The coordinate that both corners share fixes the face's plane: z0, y0, x0, then z1, y1, x1.
  // The last three start from the opposite corner of the box.
  face(ctx, base, slots::EmitAxisQuad, {x0, y0, z0}, {x1, y1, z0});
  face(ctx, base, slots::EmitAxisQuad, {x0, y0, z0}, {x1, y0, z1});
  face(ctx, base, slots::EmitQuadConstantX, {x0, y0, z0}, {x0, y1, z1});
  face(ctx, base, slots::EmitAxisQuad, {x1, y1, z1}, {x0, y0, z1});
  face(ctx, base, slots::EmitAxisQuad, {x1, y1, z1}, {x0, y1, z0});
  face(ctx, base, slots::EmitQuadConstantX, {x1, y1, z1}, {x1, y0, z0});
  slots::ImmediateBatchEnd.Call(ctx, base);
}

// The caller adds the vertices between this and ImmediateBatchFinish. The target is in vertices
// while n is in triangles, so n = 2 stores 6.
TB_GUEST_SIGNED_FUNCTION(ImmediateBatchBeginTextured, uint32_t texture, uint32_t view, uint32_t world, uint32_t n,
                         uint32_t filter, uint32_t address_mode, uint32_t flags) {
  CallGuest(ctx, base, slots::ApplyTexturedDrawStates,
            {texture, view, world, filter, address_mode, flags});
  Store32(base, front::kImmediateVertexTarget, 3 * n);
  slots::ImmediateBatchBegin.Call(ctx, base, tb::kImmediateDrawState, kTriangleList, n);
}

// The count must return to 0 here because ImmediateBatchVertex only adds to it and the begin
// routines above set only the target; a leftover count would carry into the next batch.
TB_GUEST_SIGNED_FUNCTION(ImmediateBatchFinish) {
  slots::ImmediateBatchEnd.Call(ctx, base);
  Store32(base, front::kImmediateVertexCount, 0);
  Store32(base, front::kImmediateVertexTarget, 0);
}
