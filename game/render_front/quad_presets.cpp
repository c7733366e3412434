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


void colour_floats(PPCContext& ctx, const uint8_t* base, uint32_t colour) {
  const float k = ImageFloat(base, kImageByteToUnit);
  for (unsigned i = 0; i < 4; ++i)
    ctx.fpr(1 + i).f64 = static_cast<float>(static_cast<float>((colour >> (24 - 8 * i)) & 0xFF) * k);
}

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
  for (unsigned i = 0; i < 12; ++i) saved[i] = ctx.fpr(1 + i).f64;
  CallGuest(ctx, base, slots::ImmediateBatchBegin, {tb::kImmediateDrawState, kTriangleList, 2});
  for (unsigned i = 0; i < 12; ++i) ctx.fpr(1 + i).f64 = saved[i];
  emitter.Call(ctx, base);
  slots::ImmediateBatchEnd.Call(ctx, base);
}

void face(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& emitter,
          const float (&a)[3], const float (&b)[3]) {
  for (unsigned i = 0; i < 3; ++i) {
    ctx.fpr(1 + i).f64 = a[i];
    ctx.fpr(4 + i).f64 = b[i];
  }
  emitter.Call(ctx, base);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawQuadPreset, float red, float green, float blue, float alpha) {
  unit_quad(ctx, base, red, green, blue, alpha);
}

TB_GUEST_SIGNED_FUNCTION(DrawViewFadeQuad, uint32_t colour) {
  unit_quad(ctx, base, colour_channel(base, colour, 0), colour_channel(base, colour, 1),
            colour_channel(base, colour, 2), colour_channel(base, colour, 3));
}

TB_GUEST_FUNCTION(DrawDebugTexturedQuad) {
  const uint32_t first_stack = StackArgument(base, ctx, 9), second_stack = StackArgument(base, ctx, 10);
  const uint32_t a7 = ctx.r9.u32, a8 = ctx.r10.u32;
  for (unsigned i = 8; i >= 1; --i) ctx.fpr(4 + i).f64 = ctx.fpr(i).f64;
  colour_floats(ctx, base, ctx.r4.u32);
  ctx.r6.u64 = first_stack;
  // The callee's stack word 1 is not written.
  GuestFrame frame(ctx, 0, 13);
  SetStackArgument(base, ctx, 10, a7);
  SetStackArgument(base, ctx, 11, a8);
  SetStackArgument(base, ctx, 12, first_stack);
  SetStackArgument(base, ctx, 13, second_stack);
  TB_CALL(DrawTexturedQuadCore);
}

TB_GUEST_FUNCTION(DrawImmediateShape) { one_quad_batch(ctx, base, slots::EmitColouredTexturedRect); }

TB_GUEST_FUNCTION(DrawImmediateQuad2D) { one_quad_batch(ctx, base, slots::EmitTexturedRect); }

TB_GUEST_FUNCTION(DrawBoxFaces) {
  const uint32_t box = ctx.r3.u32;
  SetArguments(ctx, {box, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r8.u32, ctx.r9.u32});
  TB_CALL(ApplyFlatColourStates);
  CallGuest(ctx, base, slots::ImmediateBatchBegin, {tb::kImmediateDrawState, kTriangleList, 12});
  const auto& b = View<AxisBox>(base, box);
  const float x0 = b.x[0], x1 = b.x[1];
  const float y0 = b.y[0], y1 = b.y[1];
  const float z0 = b.z[0], z1 = b.z[1];
  face(ctx, base, slots::EmitAxisQuad, {x0, y0, z0}, {x1, y1, z0});
  face(ctx, base, slots::EmitAxisQuad, {x0, y0, z0}, {x1, y0, z1});
  face(ctx, base, slots::EmitQuadConstantX, {x0, y0, z0}, {x0, y1, z1});
  face(ctx, base, slots::EmitAxisQuad, {x1, y1, z1}, {x0, y0, z1});
  face(ctx, base, slots::EmitAxisQuad, {x1, y1, z1}, {x0, y1, z0});
  face(ctx, base, slots::EmitQuadConstantX, {x1, y1, z1}, {x1, y0, z0});
  slots::ImmediateBatchEnd.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(ImmediateBatchBeginTextured, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t n,
                         uint32_t arg5, uint32_t arg6, uint32_t arg7) {
  CallGuest(ctx, base, slots::ApplyTexturedDrawStates,
            {arg1, arg2, arg3, arg5, arg6, arg7});
  Store32(base, front::kImmediateVertexTarget, 3 * n);
  CallGuest(ctx, base, slots::ImmediateBatchBegin, {tb::kImmediateDrawState, kTriangleList, n});
}

TB_GUEST_FUNCTION(ImmediateBatchFinish) {
  slots::ImmediateBatchEnd.Call(ctx, base);
  Store32(base, front::kImmediateVertexCount, 0);
  Store32(base, front::kImmediateVertexTarget, 0);
}
