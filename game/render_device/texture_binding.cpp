// A game texture record bound to a sampler by its kind, and the built-in
// pixel shaders made on first use.
#include "render_device/render_device.h"

namespace {

using namespace tb;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BindTexture, uint32_t record, uint32_t sampler) {
  const auto r = ReadRecord<TextureRecord>(base, record);
  uint32_t texture = 0;
  switch (r.kind) {
    case 0: case 2: case 3: case 5:
      texture = r.texture;
      break;
    case 4:  // several textures: the first of the list
      texture = Load32(base, r.texture);
      break;
    default:  // no texture of its own: the sampler keeps what it had
      return;
  }
  const unsigned bit = sampler + 32;
  const uint64_t pending = bit < 64 ? 0x8000000000000000ull >> bit : 0;
  SetArguments(ctx, {Load32(base, kRenderDeviceWord), sampler, texture});
  ctx.r6.u64 = pending;
  TB_CALL(D3DDevice_SetTexture);
}

TB_GUEST_SIGNED_FUNCTION(UseBuiltinPixelShader, uint32_t arg1) {
  const uint32_t entry = kBuiltinPixelShaders + 8 * arg1;
  // A shader the device refuses stays 0 and is asked for again next time.
  if (Load32(base, entry + 4) == 0)
    Store32(base, entry + 4,
            CallGuest(ctx, base, slots::D3DDevice_CreatePixelShader, {Load32(base, entry)}));
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader,
            {Load32(base, kRenderDeviceWord), Load32(base, entry + 4)});
}
