// Render and sampler states: each lands in its register word of the device
// record, where the next draw (and the native renderer) reads it.
#include <algorithm>
#include <cmath>

#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

// The device address is taken from r3 unchecked, so callers pass LiveDevice first; offset, shift
// and mask pick one field of one register word.
void set_bits(uint8_t* base, const PPCContext& ctx, uint32_t offset, unsigned shift,
              uint32_t mask, uint32_t value) {
  SetDeviceBits(base, ctx.r3.u32, offset, shift, mask, value);
}

// Sampler s's fetch-constant word `word`; false for a sampler out of range.
bool sampler_bits(uint8_t* base, const PPCContext& ctx, unsigned word, unsigned shift,
                  uint32_t mask, uint32_t value) {
  // Sampler setters pass the device in r3 and the sampler number in r4, which leaves r5 for the
  // value.
  const uint32_t device = ctx.r3.u32, sampler = ctx.r4.u32;
  if (sampler >= kSamplerCount) {
    rex::GetLogger("gpu")->warn("Sampler {} is out of range; state ignored", sampler);
    return false;
  }
  // Fetch constants lie one after another, and word counts 32-bit words inside one: word 3 starts
  // 12 bytes into the sampler's constant.
  SetDeviceBits(base, device, kFetchConstants + kFetchConstantSize * sampler + 4 * word, shift,
                mask, value);
  // Pending bits run downwards from bit 31, one per sampler: sampler 0 marks 0x80000000 and
  // sampler 5 marks 0x04000000.
  MarkPending(base, device, kFetchPending, 0x80000000ull >> sampler);
  return true;
}

}  // namespace
}  // namespace tb::d3d

// Each setter logs its call under its own name (`__func__`) and writes its
// register word; a call without a device changes nothing.
namespace tb::d3d {
namespace {

// Returns false when r3 holds no device, so that a setter with a second word to write can stop
// there too.
bool render_bits(const char* name, uint8_t* base, const PPCContext& ctx, uint32_t offset, unsigned shift,
                 uint32_t mask, uint32_t value) {
  if (!LiveDevice(name, ctx)) return false;
  set_bits(base, ctx, offset, shift, mask, value);
  return true;
}
// Replaces the whole word with r4, unlike render_bits; use it only for states that share their
// word with no other.
void render_word(const char* name, uint8_t* base, const PPCContext& ctx, uint32_t offset) {
  if (LiveDevice(name, ctx)) Store32(base, ctx.r3.u32 + offset, ctx.r4.u32);
}
void sampler(const char* name, uint8_t* base, const PPCContext& ctx, unsigned word, unsigned shift, uint32_t mask) {
  if (LiveDevice(name, ctx)) sampler_bits(base, ctx, word, shift, mask, ctx.r5.u32);
}
// Any nonzero value counts as on, so a caller passing 2 still gets 1 in a one-bit field.
uint32_t flag(const PPCContext& ctx) { return ctx.r4.u32 != 0 ? 1u : 0u; }

}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(D3DDevice_SetRenderState_CullMode) { render_bits(__func__, base, ctx, kModeControl, 0, 7, ctx.r4.u32); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_FillMode) { render_word(__func__, base, ctx, kFillMode); }
// Three setters share kBlendControl: source factor in bits 0 to 4, operation in bits 5 to 7,
// destination factor in bits 8 to 12. Each must leave the other two fields alone.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_SrcBlend) { render_bits(__func__, base, ctx, kBlendControl, 0, 0x1F, ctx.r4.u32); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_BlendOp) { render_bits(__func__, base, ctx, kBlendControl, 5, 7, ctx.r4.u32); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_DestBlend) { render_bits(__func__, base, ctx, kBlendControl, 8, 0x1F, ctx.r4.u32); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_AlphaBlendEnable) { render_bits(__func__, base, ctx, kBlendEnable, 31, 1, flag(ctx)); }
// Bit 3 sits just above the three-bit compare function that AlphaFunc puts in bits 0 to 2 of the
// same word.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_AlphaTestEnable) { render_bits(__func__, base, ctx, kColourControl, 3, 1, flag(ctx)); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_AlphaFunc) { render_bits(__func__, base, ctx, kColourControl, 0, 7, ctx.r4.u32); }
// The integer reference is converted to a float without scaling: 128 is stored as 128.0, not as a
// fraction of 255.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_AlphaRef) {
  if (LiveDevice(__func__, ctx)) StoreF32(base, ctx.r3.u32 + kAlphaRef, static_cast<float>(ctx.r4.u32));
}
// Depth enable is kept twice, as bit 1 of kDepthControl and as a word of its own at kDepthEnable;
// both are written here so that they agree.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_ZEnable) {
  if (!render_bits(__func__, base, ctx, kDepthControl, 1, 1, flag(ctx))) return;
  Store32(base, ctx.r3.u32 + kDepthEnable, flag(ctx));
}
// kDepthControl is shared: stencil enable in bit 0, depth enable in bit 1, depth write in bit 2,
// depth function in bits 4 to 6.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_ZWriteEnable) { render_bits(__func__, base, ctx, kDepthControl, 2, 1, flag(ctx)); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_ZFunc) { render_bits(__func__, base, ctx, kDepthControl, 4, 7, ctx.r4.u32); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_StencilEnable) { render_bits(__func__, base, ctx, kDepthControl, 0, 1, flag(ctx)); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_StencilRef) { render_word(__func__, base, ctx, kStencilRef); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_StencilPass) { render_word(__func__, base, ctx, kStencilPass); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_StencilFunc) { render_word(__func__, base, ctx, kStencilFunc); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_StencilMask) { render_word(__func__, base, ctx, kStencilMask); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_TwoSidedStencilMode) { render_word(__func__, base, ctx, kTwoSidedStencil); }
// Float states arrive as their bit patterns.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_DepthBias) { render_word(__func__, base, ctx, kDepthBias); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_SlopeScaleDepthBias) { render_word(__func__, base, ctx, kSlopeScaleDepthBias); }
// One switch drives six bits together: any nonzero value sets all of 0x3F, and zero clears them.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_ViewportEnable) {
  render_bits(__func__, base, ctx, kViewportControl, 0, 0x3F, ctx.r4.u32 != 0 ? 0x3F : 0);
}
// Set: the positions already carry the half-pixel offset.
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_HalfPixelOffset) { render_bits(__func__, base, ctx, kVertexControl, 0, 1, flag(ctx)); }
TB_GUEST_FUNCTION(D3DDevice_SetRenderState_ColorWriteEnable) { render_word(__func__, base, ctx, kColourWriteMask); }

// Word 0 holds both address modes, U in bits 10 to 12 and V in bits 13 to 15.
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_AddressU) { sampler(__func__, base, ctx, 0, 10, 7); }
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_AddressV) { sampler(__func__, base, ctx, 0, 13, 7); }
// Word 3 packs the filters side by side: mag from bit 19, min from bit 21, mip from bit 23, two
// bits each, then three bits of anisotropy from bit 25.
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_MagFilter) { sampler(__func__, base, ctx, 3, 19, 3); }
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_MinFilter) { sampler(__func__, base, ctx, 3, 21, 3); }
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_MipFilter) { sampler(__func__, base, ctx, 3, 23, 3); }
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_MaxAnisotropy) { sampler(__func__, base, ctx, 3, 25, 7); }
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_MaxMipLevel) { sampler(__func__, base, ctx, 4, 6, 0xF); }

// The bias arrives as a float's bits; the fetch word holds it in steps of
// 1/32, ten bits with the sign.
TB_GUEST_FUNCTION(D3DDevice_SetSamplerState_MipMapLodBias) {
  // The device is checked here rather than through sampler(), because that helper would store r5
  // unconverted.
  if (!LiveDevice(__func__, ctx)) return;
  const float bias = FloatBits(ctx.r5.u32);
  // Ten signed bits hold -512 to 511, a bias of -16 to just under 16. NaN and infinity become 0,
  // since converting them to an integer would be undefined.
  const float steps = std::isfinite(bias) ? std::clamp(std::round(bias * 32.0f), -512.0f, 511.0f) : 0.0f;
  // The cast goes through a signed integer because a negative float has no defined conversion to
  // unsigned. A bias of -0.5 gives -16, or 0xFFFFFFF0, whose low ten bits are 0x3F0.
  sampler_bits(base, ctx, 4, 12, 0x3FF, static_cast<uint32_t>(static_cast<int32_t>(steps)));
}
