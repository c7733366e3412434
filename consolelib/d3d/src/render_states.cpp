// Render and sampler states: each lands in its register word of the device
// record, where the next draw (and the native renderer) reads it.
#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

void set_bits(uint8_t* base, const PPCContext& ctx, uint32_t offset, unsigned shift,
              uint32_t mask, uint32_t value) {
  SetDeviceBits(base, ctx.r3.u32, offset, shift, mask, value);
}

// Sampler s's fetch-constant word `word`; false for a sampler out of range.
bool sampler_bits(uint8_t* base, const PPCContext& ctx, unsigned word, unsigned shift,
                  uint32_t mask) {
  const uint32_t device = ctx.r3.u32, sampler = ctx.r4.u32;
  if (sampler >= kSamplerCount) {
    rex::GetLogger("gpu")->warn("Sampler {} is out of range; state ignored", sampler);
    return false;
  }
  SetDeviceBits(base, device, kFetchConstants + kFetchConstantSize * sampler + 4 * word, shift,
                mask, ctx.r5.u32);
  MarkPending(base, device, kFetchPending, 0x80000000ull >> sampler);
  return true;
}

}  // namespace
}  // namespace tb::d3d

#define TB_D3D_STATE(state, ...)                                  \
  TB_GUEST_FUNCTION(D3DDevice_SetRenderState_##state) {           \
    using namespace tb::d3d;                                      \
    if (!LiveDevice("D3DDevice_SetRenderState_" #state, ctx)) return; \
    const uint32_t device = ctx.r3.u32, value = ctx.r4.u32;       \
    (void)device;                                                 \
    __VA_ARGS__;                                                  \
  }

#define TB_D3D_SAMPLER(state, word, shift, mask)                        \
  TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_##state) {                \
    using namespace tb::d3d;                                            \
    if (!LiveDevice("D3DDevice_SetSamplerState_" #state, ctx)) return;  \
    sampler_bits(base, ctx, word, shift, mask);                         \
  }

TB_D3D_STATE(CullMode, set_bits(base, ctx, kModeControl, 0, 7, value))
TB_D3D_STATE(FillMode, Store32(base, device + kFillMode, value))
TB_D3D_STATE(SrcBlend, set_bits(base, ctx, kBlendControl, 0, 0x1F, value))
TB_D3D_STATE(BlendOp, set_bits(base, ctx, kBlendControl, 5, 7, value))
TB_D3D_STATE(DestBlend, set_bits(base, ctx, kBlendControl, 8, 0x1F, value))
TB_D3D_STATE(AlphaBlendEnable, set_bits(base, ctx, kBlendEnable, 31, 1, value != 0))
TB_D3D_STATE(AlphaTestEnable, set_bits(base, ctx, kColourControl, 3, 1, value != 0))
TB_D3D_STATE(AlphaFunc, set_bits(base, ctx, kColourControl, 0, 7, value))
TB_D3D_STATE(AlphaRef, StoreF32(base, device + kAlphaRef, static_cast<float>(value)))
TB_D3D_STATE(ZEnable, Store32(base, device + kDepthEnable, value != 0);
             set_bits(base, ctx, kDepthControl, 1, 1, value != 0))
TB_D3D_STATE(ZWriteEnable, set_bits(base, ctx, kDepthControl, 2, 1, value != 0))
TB_D3D_STATE(ZFunc, set_bits(base, ctx, kDepthControl, 4, 7, value))
TB_D3D_STATE(StencilEnable, set_bits(base, ctx, kDepthControl, 0, 1, value != 0))
TB_D3D_STATE(StencilRef, Store32(base, device + kStencilRef, value))
TB_D3D_STATE(StencilPass, Store32(base, device + kStencilPass, value))
TB_D3D_STATE(StencilFunc, Store32(base, device + kStencilFunc, value))
TB_D3D_STATE(StencilMask, Store32(base, device + kStencilMask, value))
TB_D3D_STATE(TwoSidedStencilMode, Store32(base, device + kTwoSidedStencil, value))
// Float states arrive as their bit patterns.
TB_D3D_STATE(DepthBias, Store32(base, device + kDepthBias, value))
TB_D3D_STATE(SlopeScaleDepthBias, Store32(base, device + kSlopeScaleDepthBias, value))
TB_D3D_STATE(ViewportEnable, set_bits(base, ctx, kViewportControl, 0, 0x3F, value ? 0x3F : 0))
// Set: the positions already carry the half-pixel offset.
TB_D3D_STATE(HalfPixelOffset, set_bits(base, ctx, kVertexControl, 0, 1, value != 0))
TB_D3D_STATE(ColorWriteEnable, Store32(base, device + kColourWriteMask, value))

TB_D3D_SAMPLER(AddressU, 0, 10, 7)
TB_D3D_SAMPLER(AddressV, 0, 13, 7)
TB_D3D_SAMPLER(MagFilter, 3, 19, 3)
TB_D3D_SAMPLER(MinFilter, 3, 21, 3)
TB_D3D_SAMPLER(MipFilter, 3, 23, 3)
TB_D3D_SAMPLER(MaxAnisotropy, 3, 25, 7)
