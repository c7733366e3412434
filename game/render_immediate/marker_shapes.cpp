// Flat-colour geometry in the current view: the colour sits in pixel-shader
// constant 0 and the vertices carry positions only.
#include "tb_pch/math_types.h"
#include "render_immediate/immediate_internal.h"
#include "image_constants.h"
#include "scene/scene.h"

namespace {

using namespace tb;
using namespace tb::immediate_detail;

void flat_colour_shading(PPCContext& ctx, uint8_t* base, const Channels& c) {
  ApplyOverlayStates(ctx, base);
  slots::UseBuiltinVertexShader.Call(ctx, base, 0u);
  slots::UseBuiltinPixelShader.Call(ctx, base, 1u);
  SetPixelConstant0(base, c);
}

void set_stride(PPCContext& ctx, uint8_t* base, uint32_t stride) {
  slots::StoreWordAt4.Call(ctx, base, kImmediateDrawState, stride);
}

}  // namespace

TB_GUEST_FUNCTION(ApplyFlatColourStates) {
  const Channels c{FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3), FloatArg(ctx, 4)};
  const uint32_t view = ctx.r7.u32;
  const uint32_t world = ctx.r8.u32;
  flat_colour_shading(ctx, base, c);
  SelectMatrices(ctx, base, view, world);
  set_stride(ctx, base, 12);
}

// Corners A = (xA, yA, zA), B = (xA, yB, zB), C = (xB, yB, zB),
// D = (xB, yA, zA) as A, B, C, A, C, D.
TB_GUEST_SIGNED_FUNCTION(EmitAxisQuad, float xa, float ya, float za, float xb, float yb, float zb) {
  EmitPosition(base, xa, ya, za);
  EmitPosition(base, xa, yb, zb);
  EmitPosition(base, xb, yb, zb);
  EmitPosition(base, xa, ya, za);
  EmitPosition(base, xb, yb, zb);
  EmitPosition(base, xb, ya, za);
}

// Three axis lines through the centre, and a fourth to the origin when the
// flag byte is set, in the current player's view and projection.
TB_GUEST_FUNCTION(DrawAxisCross) {
  const Channels c{FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3), FloatArg(ctx, 4)};
  const float cx = FloatArg(ctx, 5), cy = FloatArg(ctx, 6), cz = FloatArg(ctx, 7);
  const float half = FloatArg(ctx, 8);
  const bool to_origin = (StackArgument(base, ctx, 9) & 0xFFu) != 0;

  set_stride(ctx, base, 12);
  flat_colour_shading(ctx, base, c);
  const uint32_t world = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::SetImmediateWorldMatrix.Call(ctx, base, world);
  const uint32_t view = slots::CurrentPlayerWord4476.Call(ctx, base);
  slots::SetImmediateViewMatrix.Call(ctx, base, view);
  slots::SetImmediateProjectionMatrix.Call(ctx, base, kConst62EB0);

  BatchBegin(ctx, base, kPrimitiveLineList, to_origin ? 4 : 3);
  EmitPosition(base, cx - half, cy, cz);
  EmitPosition(base, cx + half, cy, cz);
  EmitPosition(base, cx, cy - half, cz);
  EmitPosition(base, cx, cy + half, cz);
  EmitPosition(base, cx, cy, cz - half);
  EmitPosition(base, cx, cy, cz + half);
  if (to_origin) {
    const float z = ImageFloat(base, kConstA80);
    EmitPosition(base, cx, cy, cz);
    EmitPosition(base, z, z, z);
  }
  BatchEnd(ctx, base);
}
