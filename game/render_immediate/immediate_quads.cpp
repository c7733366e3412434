// Quads that set their own states: the constant-colour rectangle, the open
// constant-colour triangle batch and the full-screen pass through a
// caller's pixel shader.
#include "tb_pch/math_types.h"
#include "render_immediate/front_immediate.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::front;

// Built-in vertex shader 0 and pixel shader 1 with the colour in pixel
// constant c0, 12-byte positions.
void constant_colour_setup(PPCContext& ctx, uint8_t* base, const float (&colour)[4],
                           uint32_t view, uint32_t world) {
  SetStride(ctx, base, 12);
  SetImmediateRenderStates(ctx, base, 0);
  slots::UseBuiltinVertexShader.Call(ctx, base, 0u);
  slots::UseBuiltinPixelShader.Call(ctx, base, 1u);
  for (unsigned i = 0; i < 4; ++i) StoreF32(base, Device(base) + kDevicePixelC0 + 4 * i, colour[i]);
  const uint32_t pending = Device(base) + kDevicePixelPending;
  Store64(base, pending, Load64(base, pending) | kPixelC0To3Pending);
  ApplyMatrixSlots(ctx, base, view, world);
}

// A refused batch (write pointer 0) drops its vertices.
void write_position(uint8_t* base, uint32_t& p, float x, float y, float z) {
  if (p == 0) return;
  auto& vertex = View<PositionVertex>(base, p);
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  p += sizeof(PositionVertex);
}

}  // namespace

// The eight floats take positions 1 to 8: the matrices come on the stack.
TB_GUEST_SIGNED_FUNCTION(DrawQuadImmediate, float red, float green, float blue, float alpha, float x0, float y0,
                         float x1, float y1, uint32_t view, uint32_t world) {
  const float colour[4] = {red, green, blue, alpha};
  constant_colour_setup(ctx, base, colour, view, world);
  BeginTriangles(ctx, base, 2);
  const float z = ImageFloat(base, kConstA80);
  uint32_t p = WritePointer(base);
  write_position(base, p, x0, y0, z);
  write_position(base, p, x1, y0, z);
  write_position(base, p, x1, y1, z);
  write_position(base, p, x0, y0, z);
  write_position(base, p, x1, y1, z);
  write_position(base, p, x0, y1, z);
  SetWritePointer(base, p);
  EndBatch(ctx, base);
}

// The colour takes positions 2 to 5, so the matrices are arguments 6, 7.
TB_GUEST_SIGNED_FUNCTION(ImmediateBatchBeginSolidColour, uint32_t n, float red, float green, float blue, float alpha,
                         uint32_t view, uint32_t world) {
  const float colour[4] = {red, green, blue, alpha};
  constant_colour_setup(ctx, base, colour, view, world);
  BeginTriangles(ctx, base, n);
}

TB_GUEST_SIGNED_FUNCTION(SubmitOverlayBatch) { EndBatch(ctx, base); }

TB_GUEST_SIGNED_FUNCTION(DrawFullScreenPass, uint32_t shader, uint32_t filter) {
  // Clamped on both axes; no texture is bound here.
  SetupSampler0(ctx, base, filter, filter, 2);
  SetImmediateRenderStates(ctx, base, 0);
  slots::UseBuiltinVertexShader.Call(ctx, base, 2u);
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {Device(base), shader});
  slots::SetImmediateWorldMatrix.Call(ctx, base, kScreenUnitMatrix);
  slots::SetImmediateViewMatrix.Call(ctx, base, kConst62EB0);
  slots::SetImmediateProjectionMatrix.Call(ctx, base, kConst62EB0);
  SetStride(ctx, base, 20);
  BeginTriangles(ctx, base, 2);
  const float z = ImageFloat(base, kConstA80), k = ImageFloat(base, kConstAD8);
  // The unit square: texture coordinates equal the position.
  const float corners[6][2] = {{z, z}, {k, z}, {k, k}, {z, z}, {k, k}, {z, k}};
  uint32_t p = WritePointer(base);
  for (const auto& c : corners) {
    if (p == 0) break;
    auto& vertex = View<TexVertex>(base, p);
    vertex.x = c[0];
    vertex.y = c[1];
    vertex.z = z;
    vertex.u = c[0];
    vertex.v = c[1];
    p += sizeof(TexVertex);
  }
  SetWritePointer(base, p);
  EndBatch(ctx, base);
}
