// The immediate draw state's address, the flat triangle batch and the two
// small state set-ups of the blend factors and the stencil pre-pass.
#include "render_immediate/immediate_internal.h"

using namespace tb;
using namespace tb::immediate_detail;

TB_GUEST_SIGNED_FUNCTION(ImmediateDrawStateAddress) { return kImmediateDrawState; }

// The caller appends 3N coloured, textured vertices and finishes the batch.
TB_GUEST_SIGNED_FUNCTION(ImmediateBatchBeginFlat, uint32_t view, uint32_t world, int32_t triangles, uint32_t selector) {
  slots::ApplyFlatDrawStates.Call(ctx, base, view, world, selector);
  Store32(base, kImmediateDrawState + kImmediateVerticesExpected,
          static_cast<uint32_t>(3 * triangles));
  BatchBegin(ctx, base, kPrimitiveTriangleList, static_cast<uint32_t>(triangles));
}

TB_GUEST_SIGNED_FUNCTION(SetAlphaBlendFactors) {
  SetState(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, 6);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, 7);
}

// Reference, masks and comparison stay as the device has them.
TB_GUEST_SIGNED_FUNCTION(EnableStencilReplace) {
  SetState(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 1);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_StencilPass, 2);
}
