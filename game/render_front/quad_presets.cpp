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

// The preset quad: the colour already in f1..f4.
void unit_quad(PPCContext& ctx, uint8_t* base) {
  const double c0 = ImageFloat(base, kConstA80), c1 = ImageFloat(base, kConstAD8);
  ctx.f5.f64 = c0;
  ctx.f6.f64 = c0;
  ctx.f7.f64 = c1;
  ctx.f8.f64 = c1;
  GuestFrame frame(ctx, 0, 10);
  SetStackArgument(base, ctx, 9, kConst62EB0);
  SetStackArgument(base, ctx, 10, kScreenUnitMatrix);
  TB_CALL(DrawQuadImmediate);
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

TB_GUEST_FUNCTION(DrawQuadPreset) { unit_quad(ctx, base); }

TB_GUEST_FUNCTION(DrawViewFadeQuad) {
  colour_floats(ctx, base, ctx.r3.u32);
  unit_quad(ctx, base);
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
