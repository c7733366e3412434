// The device state of atlas glyph quads: the atlas shaders and texture,
// blending and alpha test, no depth, and the constants that map atlas texels
// and text coordinates.
#include "atlas_font/atlas_font.h"
#include "consolelib/crt.h"
#include "core_matrix4/matrix4.h"
#include "render_device/render_device.h"
#include "rex/guest_support.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kSamplerConstant0 = 0x480, kFetchPendingWord = 0x18;
constexpr uint32_t kVertexConstants = 0x780, kPixelConstants = 0x1780;
constexpr uint32_t kTable = 0x82063818;
constexpr uint64_t kGroup0 = 1ull << 63, kGroup1 = 1ull << 62;

// Writes a shader constant straight into the device's stored copy and marks its group as pending.
// A constant takes 16 bytes, so number 1 of the vertex area starts at device + 0x790.
void set_constant(uint8_t* base, uint32_t device, uint32_t area, uint32_t n, const float (&v)[4],
                  uint32_t mask_word, uint64_t bit) {
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, device + area + 16 * n + 4 * i, v[i]);
  // Without the pending bit the stored values would change but not be marked for sending. The OR
  // keeps bits set by earlier writes.
  Store64(base, device + mask_word, Load64(base, device + mask_word) | bit);
}

// Replaces only the masked bits of a sampler word. The value must already be shifted into place: 6
// for mask 0x1C00 is passed as 6 << 10.
void set_field(uint8_t* base, uint32_t device, uint32_t word, uint32_t mask, uint32_t value) {
  const uint32_t at = device + kSamplerConstant0 + 4 * word;
  Store32(base, at, (Load32(base, at) & ~mask) | (value & mask));
  Store64(base, device + kFetchPendingWord, Load64(base, device + kFetchPendingWord) | 0x80000000ull);
}

}  // namespace

TB_GUEST_FUNCTION(GlyphCacheFontBeginDraw) {
  const uint32_t font = ctx.r3.u32, style = ctx.r4.u32;
  // The device address is read from the font again at each use, so it isn't held across guest
  // calls.
  auto dev = [&] { return View<FontElement>(base, font).device.get(); };
  // Must come before the shader and declaration handles are read below, since the first draw
  // creates them.
  slots::CreateAtlasShaders.Call(ctx, base);
  GuestFrame frame(ctx, 64 + 16);
  // The 16 extra bytes leave room for rounding up: locals at 0x1008 put the matrix at 0x1010, and
  // it ends at 0x1050, within the 80 bytes reserved.
  const uint32_t matrix = (frame.locals() + 15) & ~15u;
  // Takes the first 64 bytes of the style as a private copy, so the transpose below leaves the
  // style's own matrix untouched.
  CallGuest(ctx, base, slots::CrtMemcpy, {matrix, style, 64});
  const float k = LoadF32(base, kConstAD8), z = LoadF32(base, kConstA80);
  auto& state = View<TextState>(base, style);
  state.screen_scale_x = k;
  state.screen_scale_y = k;
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ViewportEnable, {dev(), 1});
  CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {dev(), Load32(base, kAtlasShaderGlobals + 8)});
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {dev(), Load32(base, kAtlasShaderGlobals + 4)});
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {dev(), Load32(base, kAtlasShaderGlobals)});
  const uint32_t atlas = Load32(base, kGlyphAtlasWord);
  // Without an atlas the texture address is 0, and both stages are bound to nothing.
  const uint32_t texture = atlas ? View<GlyphAtlas>(base, atlas).texture.get() : 0;
  CallGuest(ctx, base, slots::D3DDevice_SetTexture, {dev(), 0, texture, 0x80000000u});
  CallGuest(ctx, base, slots::D3DDevice_SetTexture, {dev(), 1, texture, 0x40000000u});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, {dev(), 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, {dev(), 6});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, {dev(), 7});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, {dev(), 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaRef, {dev(), 8});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaFunc, {dev(), 6});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_FillMode, {dev(), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_CullMode, {dev(), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {dev(), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MinFilter, {dev(), 0, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MagFilter, {dev(), 0, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MaxAnisotropy, {dev(), 0, 2});
  // Written as 3, 3 and 1 rotated into place and masked, which leaves 6, 6 and 2.
  set_field(base, dev(), 0, 0x1C00, 6u << 10);
  // These fields are patched after the sampler calls above, so that the values set here are the
  // ones that stay.
  set_field(base, dev(), 0, 0xE000, 6u << 13);
  set_field(base, dev(), 0, 0x70000, 2u << 16);
  set_field(base, dev(), 5, 3, 0);
  const float w = float(atlas ? View<GlyphAtlas>(base, atlas).width.get() : 0),
              h = float(atlas ? View<GlyphAtlas>(base, atlas).height.get() : 0);
  // Turns texels into texture coordinates: with k equal to 1 and an atlas 1024 wide, texel 512
  // becomes 0.5.
  set_constant(base, dev(), kVertexConstants, 1, {k / w, k / h, z, z}, 0, kGroup0);
  slots::Matrix4Transpose.Call(ctx, base, matrix, matrix);
  // The pending mask is a 64-bit argument: groups 0 and 1.
  SetArguments(ctx, {dev(), 2, matrix, 4});
  // Set after SetArguments because it is a full 64-bit register. The matrix fills constants 2 to
  // 5, and with four constants to a group these lie in groups 0 and 1, so both bits are needed.
  ctx.r7.u64 = kGroup0 | kGroup1;
  slots::D3DDevice_SetVertexShaderConstantFN.Call(ctx, base);
  const float cw = LoadF32(base, kImageTwo) * w;
  set_constant(base, dev(), kPixelConstants, 1, {k / cw - LoadF32(base, kConst16114), z, z, z}, 8, kGroup0);
  const float t0 = LoadF32(base, kTable), t1 = LoadF32(base, kTable + 4);
  const float t4 = LoadF32(base, kTable + 16), t9 = LoadF32(base, kTable + 36);
  set_constant(base, dev(), kPixelConstants, 2, {t0, t1, t0, t1}, 8, kGroup0);
  set_constant(base, dev(), kPixelConstants, 3, {t1, t4, t1, t0}, 8, kGroup0);
  // Constant 4 is the first of the second group, hence the other pending bit.
  set_constant(base, dev(), kPixelConstants, 4, {t0, t1, t0, t9}, 8, kGroup1);
}

TB_GUEST_SIGNED_FUNCTION(FontProjectionFromStyle, uint32_t, uint32_t arg2, uint32_t arg3) {
  slots::Matrix4Transpose.Call(ctx, base, arg2, arg3);
}
