#pragma once
// Steps shared by the immediate primitives: the device word, the overlay
// render states, colour conversions, the matrix choice and the vertex
// writers that advance the batch's write address.
#include <cmath>
#include <initializer_list>

#include "console_d3d/console_d3d.h"
#include "core_view/view.h"
#include "render_device/render_device.h"
#include "render_immediate/front_draw_calls.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

namespace tb::immediate_detail {

inline float FloatArg(PPCContext& ctx, unsigned n) { return static_cast<float>(ctx.fpr(n).f64); }

// The one shared immediate draw state: the device layer's batch state, the
// screen matrix and the vertex counts of a segmented strip.
struct ImmediateBatchRecord {
  ImmediateDrawState batch;
  be<float> screen_matrix[16];     // +32
  uint8_t unused96[64];
  be<uint32_t> vertices_written;   // +160
  be<uint32_t> vertices_expected;  // +164
};
static_assert(offsetof(ImmediateBatchRecord, screen_matrix) == kImmediateScreenMatrix &&
              offsetof(ImmediateBatchRecord, vertices_written) == kImmediateVerticesWritten &&
              offsetof(ImmediateBatchRecord, vertices_expected) == kImmediateVerticesExpected);
inline ImmediateBatchRecord& Batch(uint8_t* base) { return View<ImmediateBatchRecord>(base, kImmediateDrawState); }

inline uint32_t Device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }

inline void SetState(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                     uint32_t value) {
  CallGuest(ctx, base, slot, {Device(base), value});
}

// Cull off, source alpha over one minus source alpha, no alpha test and no
// depth writes, in the order the device sees them.
inline void ApplyOverlayStates(PPCContext& ctx, uint8_t* base) {
  SetState(ctx, base, slots::D3DDevice_SetRenderState_CullMode, 0);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, 6);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, 7);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, 1);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, 0);
  SetState(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 0);
}

struct Channels {
  float r, g, b, a;
};

// Pixel-shader constant 0 written into the device's shadow and marked
// pending, as the library's inline constant setter does.
inline void SetPixelConstant0(uint8_t* base, const Channels& c) {
  const uint32_t device = Device(base);
  StoreF32(base, device + kDevicePixelConstant0, c.r);
  StoreF32(base, device + kDevicePixelConstant0 + 4, c.g);
  StoreF32(base, device + kDevicePixelConstant0 + 8, c.b);
  StoreF32(base, device + kDevicePixelConstant0 + 12, c.a);
  const uint32_t mask = device + kDevicePendingConstants;
  Store64(base, mask, Load64(base, mask) | (uint64_t{1} << 63));
}

// Colour word (red in the top byte, alpha in the low one) to channel floats.
inline Channels ChannelsFromColourWord(const uint8_t* base, uint32_t word) {
  const float k = ImageFloat(base, kImageByteToUnit);
  return {static_cast<float>(word >> 24) * k, static_cast<float>((word >> 16) & 0xFF) * k,
          static_cast<float>((word >> 8) & 0xFF) * k, static_cast<float>(word & 0xFF) * k};
}

// Truncation toward zero as the guest converts: NaN and values below the
// range give 0x80000000, values at or above 2^31 give 0x7fffffff.
inline uint32_t TruncateToS32(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return 0x80000000u;
  if (v >= 2147483648.0f) return 0x7FFFFFFFu;
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// Channel floats to a vertex colour (alpha in the top byte); each channel
// keeps its low byte unclamped, so 256 wraps to 0.
inline uint32_t VertexColour(const uint8_t* base, const Channels& c) {
  const float k = ImageFloat(base, kConst19C4);
  auto byte = [k](float v) { return TruncateToS32(v * k) & 0xFFu; };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// World, view and projection by the front end's rule: a view matrix alone
// draws in the current player's projection, no matrices in screen units.
inline void SelectMatrices(PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t world) {
  uint32_t w = world;
  if (w == 0) {
    w = view != 0 ? slots::CurrentPlayerWord4496.Call(ctx, base)
                  : kImmediateDrawState + kImmediateScreenMatrix;
  }
  slots::SetImmediateWorldMatrix.Call(ctx, base, w);
  slots::SetImmediateViewMatrix.Call(ctx, base, view != 0 ? view : kConst62EB0);
  slots::SetImmediateProjectionMatrix.Call(ctx, base, kConst62EB0);
}

inline void BatchBegin(PPCContext& ctx, uint8_t* base, uint32_t kind, uint32_t count) {
  slots::ImmediateBatchBegin.Call(ctx, base, kImmediateDrawState, kind, count);
}
inline void BatchEnd(PPCContext& ctx, uint8_t* base) {
  slots::ImmediateBatchEnd.Call(ctx, base);
}

// One vertex at the batch's write address, the address stored back after.
inline uint32_t WriteAddress(const uint8_t* base) {
  return Load32(base, kImmediateDrawState + kImmediateWriteAddress);
}
inline void Advance(uint8_t* base, uint32_t at, uint32_t bytes) {
  Store32(base, kImmediateDrawState + kImmediateWriteAddress, at + bytes);
}

// A batch the device refused has no write address: its vertices are
// dropped rather than written at address 0.
inline void EmitPosition(uint8_t* base, float x, float y, float z) {
  const uint32_t at = WriteAddress(base);
  if (at == 0) return;
  auto& v = View<PositionVertex>(base, at);
  v.x = x;
  v.y = y;
  v.z = z;
  Advance(base, at, sizeof(PositionVertex));
}

inline void EmitColour(uint8_t* base, float x, float y, float z, uint32_t colour) {
  const uint32_t at = WriteAddress(base);
  if (at == 0) return;
  auto& v = View<ColourVertex>(base, at);
  v.x = x;
  v.y = y;
  v.z = z;
  v.colour = colour;
  Advance(base, at, sizeof(ColourVertex));
}

inline void EmitColourTex(uint8_t* base, float x, float y, float z, uint32_t colour, float u,
                          float v) {
  const uint32_t at = WriteAddress(base);
  if (at == 0) return;
  auto& vertex = View<ColourTexVertex>(base, at);
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.colour = colour;
  vertex.u = u;
  vertex.v = v;
  Advance(base, at, sizeof(ColourTexVertex));
}

}  // namespace tb::immediate_detail
