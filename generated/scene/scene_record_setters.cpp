// Word, colour and float setters of scene-layer records.
#include "render_device/render_device.h"
#include "scene/scene.h"

TB_GUEST_FUNCTION(StoreWordAt4) { Store32(base, ctx.r3.u32 + 4, ctx.r4.u32); }

// Each argument is cut to its low byte, so 0x1FF is stored as 0xFF; the other bits are dropped
// without clamping.
TB_GUEST_FUNCTION(StoreColourBytes) {
  const uint32_t record = ctx.r3.u32;
  Store8(base, record + 8, static_cast<uint8_t>(ctx.r4.u32));
  Store8(base, record + 9, static_cast<uint8_t>(ctx.r5.u32));
  Store8(base, record + 10, static_cast<uint8_t>(ctx.r6.u32));
  Store8(base, record + 11, static_cast<uint8_t>(ctx.r7.u32));
}

// The registers hold doubles, so both values are rounded to single precision before each fills
// four bytes.
TB_GUEST_FUNCTION(SceneSetTwoFloats) {
  StoreF32(base, ctx.r3.u32 + 12, static_cast<float>(ctx.f1.f64));
  StoreF32(base, ctx.r3.u32 + 16, static_cast<float>(ctx.f2.f64));
}
