// The scene parameter block turned into the factor, colour and third shader
// vectors, written straight into the device's constant shadow; and the
// depth-off pass state.
#include <cmath>

#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

void write_vector(uint8_t* base, uint32_t at, const float v[4]) {
  for (int i = 0; i < 4; ++i) StoreF32(base, at + 4 * i, v[i]);
}

void mark(uint8_t* base, uint32_t word, uint64_t bits) { Store64(base, word, Load64(base, word) | bits); }

}  // namespace

TB_GUEST_FUNCTION(UploadSceneParamConstants) {
  const uint32_t p = ctx.r3.u32, d = ctx.r4.u32;
  const uint32_t device = Load32(base, kRenderDeviceWord);
  const float one = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  const uint32_t flags = Load32(base, p);
  const uint8_t c3 = Load8(base, p + 11);
  float f[4] = {zero, one, zero, one};
  float c[4] = {zero, zero, zero, zero};
  float x[4] = {zero, zero, zero, zero};
  if (flags & 0x80000000u) {
    const uint32_t mode = Load32(base, p + 4);
    const float s = LoadF32(base, p + 12), e = LoadF32(base, p + 16);
    float scale, bias;
    if (mode == 0) {
      scale = ImageFloat(base, kImageMinusOne) / (e - s);
      bias = -(scale * e);
    } else if (!(flags & 0x40000000u)) {
      scale = LoadF32(base, p + 20);
      bias = zero;
    } else {
      const float v = mode == 1 ? ImageFloat(base, kImageTwo) : one;
      scale = ImageFloat(base, kImageSceneKE2) * (v / e);
      bias = -(scale * s);
    }
    f[0] = scale;
    f[1] = bias;
    f[2] = LoadF32(base, p + 24);
    f[3] = LoadF32(base, p + 28);
    const float kc = ImageFloat(base, kImageByteToUnit);
    for (int i = 0; i < 4; ++i) c[i] = static_cast<float>(Load8(base, p + 8 + i)) * kc;
    if (c3 != 255) {
      const float a = static_cast<float>(c3) * kc;
      const float m = (std::fmaf(-a, s, e)) / (e - s);
      x[0] = (m - one) / s;
      x[1] = m;
      x[2] = one;
      x[3] = a;
    }
  }
  const uint32_t factor_reg = Load32(base, d + kHeaderFactorRegister);
  if (factor_reg != kNoRegister) {
    write_vector(base, device + kDevicePixelConstants + 16 * factor_reg, f);
    mark(base, device + kDevicePixelPending, ConstantGroupMask(factor_reg, 1));
  }
  const uint32_t colour_reg = Load32(base, d + kHeaderColourRegister);
  if (colour_reg != kNoRegister) {
    write_vector(base, device + kDevicePixelConstants + 16 * colour_reg, c);
    mark(base, device + kDevicePixelPending, ConstantGroupMask(colour_reg, 1));
  }
  if (c3 != 255) {
    write_vector(base, device + kDeviceSceneVector, x);
    mark(base, device + kDeviceVertexPending, uint64_t{1} << 40);
  }
}

TB_GUEST_FUNCTION(DepthOffPassState) {
  const uint32_t device = Load32(base, kRenderDeviceWord);
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, {device, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ColorWriteEnable,
            {device, Load32(base, kColourWriteMaskWord)});
}
