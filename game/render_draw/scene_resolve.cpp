// Frame-level steps around the scene textures: the colour and depth copied
// out of the frame, the full-screen post effect that samples them, and a
// full-screen pass of any texture.
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "scene/scene.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kResolveColour = 0x10;
constexpr uint32_t kResolveDepth = 0x14;
// Sampler n's fetch-constant shadow and its pending bit.
constexpr uint32_t kDeviceFetchShadow = 0x480;
constexpr uint32_t kDeviceFetchPendingMask = 0x18;
constexpr uint32_t kAddressUField = 0x1C00, kAddressUClamp = 0x800;
constexpr uint32_t kAddressVField = 0xE000, kAddressVClamp = 0x4000;

uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }
uint32_t sampler_bit(uint32_t n) { return 0x80000000u >> n; }

void state(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t value) {
  CallGuest(ctx, base, slot, {device(base), value});
}

void resolve(PPCContext& ctx, uint8_t* base, uint32_t flags, uint32_t target) {
  // Eleven arguments: the depth in f1 leaves position 9 empty; stencil and
  // parameters in the stack slots of positions 10 and 11.
  GuestFrame frame(ctx, 0, 11);
  SetArguments(ctx, {device(base), flags, 0, target, 0, 0, 0, 0});
  ctx.f1.f64 = ImageFloat(base, kConstA80);
  SetStackArgument(base, ctx, 10, 0);
  SetStackArgument(base, ctx, 11, 0);
  slots::D3DDevice_Resolve.Call(ctx, base);
}

// The sampler's address field set in its shadow, the fetch constant marked
// pending, as the device's own setter does.
void set_address(uint8_t* base, uint32_t sampler, uint32_t field, uint32_t value) {
  const uint32_t d = device(base);
  const uint32_t word = d + kDeviceFetchShadow + 24 * sampler;
  Store32(base, word, (Load32(base, word) & ~field) | value);
  const uint32_t pending = d + kDeviceFetchPendingMask;
  Store64(base, pending, Load64(base, pending) | sampler_bit(sampler));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ResolveSceneTextures) {
  state(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 0);
  state(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, 0);
  state(ctx, base, slots::D3DDevice_SetRenderState_StencilPass, 0);
  resolve(ctx, base, kResolveColour, Load32(base, tb::kSceneColourTexture));
  resolve(ctx, base, kResolveDepth, Load32(base, tb::kSceneDepthTexture));
}

TB_GUEST_SIGNED_FUNCTION(DrawScenePostEffect) {
  state(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, 1);
  state(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 0);
  state(ctx, base, slots::D3DDevice_SetRenderState_HalfPixelOffset, 1);
  state(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, 1);
  state(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, 6);
  state(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, 7);
  state(ctx, base, slots::D3DDevice_SetRenderState_CullMode, 0);
  const uint32_t textures[3] = {Load32(base, tb::kSceneColourTexture), Load32(base, tb::kSceneDepthTexture),
                                Load32(base, tb::kDepthColourView)};
  for (uint32_t n = 0; n < 3; ++n)
    CallGuest(ctx, base, slots::D3DDevice_SetTexture, {device(base), n, textures[n], sampler_bit(n)});
  for (uint32_t n = 0; n < 3; ++n) {
    set_address(base, n, kAddressUField, kAddressUClamp);
    set_address(base, n, kAddressVField, kAddressVClamp);
  }
  // The colour view of the depth is filtered; the two scene copies are not.
  for (uint32_t n = 0; n < 3; ++n) {
    const uint32_t filter = n == 2 ? 1 : 0;
    CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MinFilter, {device(base), n, filter});
    CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MagFilter, {device(base), n, filter});
  }
  slots::UseBuiltinVertexShader.Call(ctx, base, 2u);
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device(base), Load32(base, draw::kScenePixelShader1)});
  slots::StoreWordAt4.Call(ctx, base, tb::kImmediateDrawState, 20u);
  const uint32_t unit = slots::GetScreenUnitMatrix.Call(ctx, base);
  slots::SetImmediateWorldMatrix.Call(ctx, base, unit);
  slots::SetImmediateViewMatrix.Call(ctx, base, tb::kConst62EB0);
  slots::SetImmediateProjectionMatrix.Call(ctx, base, tb::kConst62EB0);
  const float c0 = ImageFloat(base, kConstA80), c1 = ImageFloat(base, kConstAD8);
  // The unit square, on the screen and in the texture.
  slots::DrawImmediateQuad2D.Call(ctx, base, c0, c0, c1, c1,
                                  c0, c0, c1, c1);
  state(ctx, base, slots::D3DDevice_SetRenderState_HalfPixelOffset, 0);
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device(base), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device(base), 0});
  for (uint32_t n = 0; n < 3; ++n)
    CallGuest(ctx, base, slots::D3DDevice_SetTexture, {device(base), n, 0, sampler_bit(n)});
}

TB_GUEST_SIGNED_FUNCTION(DrawTextureFullScreen, uint32_t shader, uint32_t texture, uint32_t filter) {
  CallGuest(ctx, base, slots::D3DDevice_SetTexture, {device(base), 0, texture, sampler_bit(0)});
  slots::DrawFullScreenPass.Call(ctx, base, shader, filter);
}
