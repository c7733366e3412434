// The scene parameter block turned into the factor, colour and third shader
// vectors, written straight into the device's constant shadow; and the
// depth-off pass state.
#include <cmath>

#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "image_constants.h"
#include "record_reads.h"

using namespace tb;
using namespace tb::scene;

namespace {

void write_vector(uint8_t* base, uint32_t at, const float v[4]) {
  for (int i = 0; i < 4; ++i) StoreF32(base, at + 4 * i, v[i]);
}

// ORs the bits in, so groups already marked pending by earlier writes stay marked.
void mark(uint8_t* base, uint32_t word, uint64_t bits) { Store64(base, word, Load64(base, word) | bits); }

}  // namespace

// The scene parameters UploadSceneParamConstants turns into constants.
struct SceneParams {
  be<uint32_t> flags;     // bit 31: a depth fade; bit 30: its scale from the far end
  be<uint32_t> mode;      // +4
  uint8_t colour[4];      // +8, the fourth 255: no scene vector
  be<float> start, end;   // +12
  // Used only when mode is non-zero and bit 30 of flags is clear.
  be<float> scale;        // +20
  be<float> factor[2];    // +24
};
// View reads guest memory through this layout, so a moved field would read the wrong bytes.
static_assert(offsetof(SceneParams, colour) == 8 && offsetof(SceneParams, scale) == 20 &&
              sizeof(SceneParams) == 32);

TB_GUEST_SIGNED_FUNCTION(UploadSceneParamConstants, uint32_t params, uint32_t d) {
  const auto& p = View<SceneParams>(base, params);
  const auto header = ReadRecord<ModelHeader>(base, d);
  const uint32_t device = Load32(base, kRenderDeviceWord);
  const float one = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  const uint32_t flags = p.flags;
  const uint8_t c3 = p.colour[3];
  // Defaults for a clear bit 31: scale 0 and bias 1 give 1 for any input. They are still uploaded
  // below, replacing whatever the registers held before.
  float f[4] = {zero, one, zero, one};
  float c[4] = {zero, zero, zero, zero};
  float x[4] = {zero, zero, zero, zero};
  if (flags & 0x80000000u) {
    const uint32_t mode = p.mode;
    const float s = p.start, e = p.end;
    float scale, bias;
    // Mode 0 is tested first, so bit 30 has no effect on it. With kImageMinusOne as -1, start 10
    // and end 30, scale is -0.05 and bias 1.5: an input of 10 gives 1, and 30 gives 0.
    if (mode == 0) {
      scale = ImageFloat(base, kImageMinusOne) / (e - s);
      bias = -(scale * e);
    } else if (!(flags & 0x40000000u)) {
      scale = p.scale;
      bias = zero;
    } else {
      const float v = mode == 1 ? ImageFloat(base, kImageTwo) : one;
      scale = ImageFloat(base, kImageSceneKE2) * (v / e);
      // This bias makes the result zero at the start distance.
      bias = -(scale * s);
    }
    f[0] = scale;
    f[1] = bias;
    f[2] = p.factor[0];
    f[3] = p.factor[1];
    const float kc = ImageFloat(base, kImageByteToUnit);
    for (int i = 0; i < 4; ++i) c[i] = static_cast<float>(p.colour[i]) * kc;
    if (c3 != 255) {
      const float a = static_cast<float>(c3) * kc;
      // Needs end to differ from start, and start to be non-zero. With start 10, end 30 and a =
      // 0.5, m is 25 / 20 = 1.25 and x[0] is 0.025, so x[0] * 10 + 1 gives m again.
      const float m = (std::fmaf(-a, s, e)) / (e - s);
      x[0] = (m - one) / s;
      x[1] = m;
      x[2] = one;
      x[3] = a;
    }
  }
  const uint32_t factor_reg = header.factor_register;
  // Register 5, for example, is written 80 bytes into the pixel constants and marks bit 62, the
  // group of registers 4 to 7.
  if (factor_reg != kNoRegister) {
    write_vector(base, device + kDevicePixelConstants + 16 * factor_reg, f);
    mark(base, device + kDevicePixelPending, ConstantGroupMask(factor_reg, 1));
  }
  const uint32_t colour_reg = header.colour_register;
  if (colour_reg != kNoRegister) {
    write_vector(base, device + kDevicePixelConstants + 16 * colour_reg, c);
    mark(base, device + kDevicePixelPending, ConstantGroupMask(colour_reg, 1));
  }
  // Tested apart from bit 31: with the fade off and a fourth byte below 255, a zero vector is
  // written. At 255 the device keeps its current one.
  if (c3 != 255) {
    write_vector(base, device + kDeviceSceneVector, x);
    // Bit 40 is the bit ConstantGroupMask gives for registers 92 to 95 (63 - 23).
    mark(base, device + kDeviceVertexPending, uint64_t{1} << 40);
  }
}

TB_GUEST_SIGNED_FUNCTION(DepthOffPassState) {
  const uint32_t device = Load32(base, kRenderDeviceWord);
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, {device, 0});
  // The mask is loaded from its global on each call, so the pass follows its current value.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ColorWriteEnable,
            {device, Load32(base, kColourWriteMaskWord)});
}
