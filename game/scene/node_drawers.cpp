// Flat-coloured shapes of the scene written vertex by vertex into immediate
// batches: triangles, triangle outlines, box outlines and spheres subdivided
// from an octahedron.
#include "tb_pch/math_types.h"
#include "core_vector/vector.h"
#include "render_device/render_device.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Draws debug-style solid and outlined shapes through one shared immediate-draw state and one
// shared packed colour, both at fixed addresses. ShapeDrawPrepare has to set matrices, shaders and
// the vertex stride first, and ShapeDrawSetColour the colour and blend states. A shape then begins
// a batch with its primitive count, advances once per primitive, writes that primitive's vertices
// and ends the batch. Spheres do the writing at the bottom of a recursion, inside the batch their
// caller opened.
uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }

ImmediateDrawState& shape_state(uint8_t* base) { return View<ImmediateDrawState>(base, kShapeDrawState); }

void advance(PPCContext& ctx, uint8_t* base) { slots::ImmediateBatchAdvance.Call(ctx, base, kShapeDrawState); }

// One vertex at the write pointer; a batch the device refused has no
// pointer and takes nothing.
void put_vertex(uint8_t* base, float x, float y, float z, uint32_t colour) {
  auto& state = shape_state(base);
  const uint32_t at = state.write;
  if (at == 0) return;
  StoreF32(base, at, x);
  StoreF32(base, at + 4, y);
  StoreF32(base, at + 8, z);
  Store32(base, at + 12, colour);
  // A vertex is three floats and a colour, 16 bytes, which must agree with the stride set in
  // ShapeDrawPrepare.
  state.write = at + 16;
}

void put_point(uint8_t* base, uint32_t p, uint32_t colour) {
  put_vertex(base, LoadF32(base, p), LoadF32(base, p + 4), LoadF32(base, p + 8), colour);
}

uint32_t colour(const uint8_t* base) { return Load32(base, kShapeColour); }

// Lines between pairs of points, one batch.
void draw_lines(PPCContext& ctx, uint8_t* base, std::initializer_list<std::pair<uint32_t, uint32_t>> lines) {
  // The count is in lines, not vertices, and has to match the number of advance calls that follow.
  slots::ImmediateBatchBegin.Call(ctx, base, kShapeDrawState, 2u, uint32_t(lines.size()));
  for (const auto& [from, to] : lines) {
    advance(ctx, base);
    const uint32_t c = colour(base);
    put_point(base, from, c);
    put_point(base, to, c);
  }
  slots::ImmediateBatchEnd.Call(ctx, base);
}

void set_state(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t value) {
  CallGuest(ctx, base, slot, {device(base), value});
}

}  // namespace

// The first argument is the view matrix and the second the world matrix, as ApplySceneMatrices
// passes them.
TB_GUEST_SIGNED_FUNCTION(ShapeDrawPrepare, uint32_t m1, uint32_t m2) {
  slots::SetImmediateWorldMatrix.Call(ctx, base, m2);
  slots::SetImmediateViewMatrix.Call(ctx, base, m1);
  slots::SetImmediateProjectionMatrix.Call(ctx, base, kConst62EB0);
  slots::UseBuiltinVertexShader.Call(ctx, base, 4u);
  slots::UseBuiltinPixelShader.Call(ctx, base, 0u);
  set_state(ctx, base, slots::D3DDevice_SetRenderState_CullMode, 0);
  shape_state(base).stride = 16;
}

TB_GUEST_SIGNED_FUNCTION(ShapeDrawSetColour, uint8_t arg1, uint8_t arg2, uint8_t arg3, uint8_t arg4) {
  // Widened to unsigned before the shifts, so that an alpha of 128 or more does not shift into the
  // sign of an int.
  const uint32_t red = arg1, green = arg2, blue = arg3, alpha = arg4;
  // Alpha sits in the top byte: red 255, green 128, blue 0, alpha 64 gives 0x40FF8000.
  Store32(base, kShapeColour, alpha << 24 | red << 16 | green << 8 | blue);
  // Only a full alpha counts as opaque. This branch sets depth writes and blending again because
  // an earlier translucent colour may have changed them; the blend factors can stay, as blending
  // is off.
  if (alpha == 255) {
    set_state(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, 1);
    set_state(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 1);
    set_state(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, 0);
    return;
  }
  // Translucent shapes are depth-tested but leave the depth alone.
  set_state(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, 1);
  set_state(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, 6);
  set_state(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, 7);
  set_state(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, 1);
  set_state(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 0);
}

TB_GUEST_SIGNED_FUNCTION(ShapeDrawTriangleOutline, uint32_t p0, uint32_t p1, uint32_t p2) {
  draw_lines(ctx, base, {{p0, p1}, {p1, p2}, {p2, p0}});
}

TB_GUEST_SIGNED_FUNCTION(ShapeDrawTriangle, uint32_t p0, uint32_t p1, uint32_t p2) {
  slots::ImmediateBatchBegin.Call(ctx, base, kShapeDrawState, 4u, 1u);
  advance(ctx, base);
  const uint32_t c = colour(base);
  put_point(base, p0, c);
  put_point(base, p1, c);
  put_point(base, p2, c);
  slots::ImmediateBatchEnd.Call(ctx, base);
}

// The two points are any opposite corners. They need no ordering by size, since corners only mix
// their coordinates.
TB_GUEST_SIGNED_FUNCTION(ShapeDrawBoxOutline, uint32_t a, uint32_t b) {
  float ax[3], bx[3];
  for (uint32_t k = 0; k < 3; ++k) {
    ax[k] = LoadF32(base, a + 4 * k);
    bx[k] = LoadF32(base, b + 4 * k);
  }
  // Corner n takes x from B when bit 0 is set, y bit 1, z bit 2.
  auto corner = [&](uint32_t n, float out[3]) {
    // Corner 5 has bits 0 and 2 set, so it is (B.x, A.y, B.z). Two corners joined by an edge
    // differ in exactly one bit.
    out[0] = n & 1 ? bx[0] : ax[0];
    out[1] = n & 2 ? bx[1] : ax[1];
    out[2] = n & 4 ? bx[2] : ax[2];
  };
  // The rectangle at A.z, the one at B.z, then the edges joining them.
  static constexpr uint32_t kLines[12][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}, {4, 6}, {6, 7},
                                             {7, 5}, {5, 4}, {0, 4}, {2, 6}, {3, 7}, {1, 5}};
  slots::ImmediateBatchBegin.Call(ctx, base, kShapeDrawState, 2u, 12u);
  for (const auto& line : kLines) {
    advance(ctx, base);
    const uint32_t c = colour(base);
    for (uint32_t end : line) {
      float p[3];
      corner(end, p);
      put_vertex(base, p[0], p[1], p[2], c);
    }
  }
  slots::ImmediateBatchEnd.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(ShapeDrawWireSphere, uint32_t level) {
  set_state(ctx, base, slots::D3DDevice_SetRenderState_FillMode, 37);
  CallGuest(ctx, base, slots::ShapeDrawSphere, {0, level});
  // The fill mode goes back to 0, not to whatever it was before the call.
  set_state(ctx, base, slots::D3DDevice_SetRenderState_FillMode, 0);
}

TB_GUEST_FUNCTION(ShapeDrawSphere) {
  const uint32_t zero = ctx.r3.u32;
  uint32_t level = ctx.r4.u32;
  // Past this level the batch's byte count no longer fits 32 bits.
  if (level > kSphereLevelLimit) {
    rex::GetLogger("render")->warn("Sphere of level {} drawn at level {}", level, kSphereLevelLimit);
    level = kSphereLevelLimit;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t centre = frame.locals();
  // Centre and radius are image constants, not arguments, so placing and sizing the sphere is left
  // to the matrices.
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, centre + 4 * k, ImageFloat(base, kConstA80));
  const float radius = ImageFloat(base, kConstAD8);
  // Each level splits a face into four, so the batch holds 8 * 4^level triangles: level 2 gives 16
  // << 3 = 128. This must equal the number of level 0 calls below, each of which writes one
  // triangle.
  slots::ImmediateBatchBegin.Call(ctx, base, kShapeDrawState, 4u, (1u << (2 * level)) << 3);
  static constexpr uint32_t kFaces[8][3] = {{3, 2, 0}, {4, 3, 0}, {5, 4, 0}, {2, 5, 0},
                                            {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 2, 1}};
  // Points 0 and 1 are the two tips and 2 to 5 the ring between them; each face joins one tip to
  // two ring neighbours. The ring runs the other way round for the second tip, which keeps the
  // winding consistent.
  for (const auto& face : kFaces) {
    SetArguments(ctx, {kImageOctahedron + 12 * face[0], kImageOctahedron + 12 * face[1],
                       kImageOctahedron + 12 * face[2], zero, level, 0, centre});
    // The radius travels in a floating-point register, and is loaded again for each face because
    // the calls below may overwrite it.
    ctx.f1.f64 = radius;
    TB_CALL(ShapeDrawSphereFace);
  }
  slots::ImmediateBatchEnd.Call(ctx, base);
}

// Splits one face into four until the level reaches 0, then writes the triangle. It opens no
// batch, so it may only run between the begin and end of ShapeDrawSphere.
TB_GUEST_FUNCTION(ShapeDrawSphereFace) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32, c = ctx.r5.u32, zero = ctx.r6.u32;
  const uint32_t level = ctx.r7.u32, centre = ctx.r9.u32;
  const float radius = static_cast<float>(ctx.f1.f64);
  GuestFrame frame(ctx, 48);
  const uint32_t m = frame.locals();  // three points, 12 bytes apart
  // The centre is added only here. Until then points are relative to the origin, which the
  // normalising of midpoints relies on.
  if (level == 0) {
    // The stack copies: corner + centre, one after the other.
    slots::Vec3Add.Call(ctx, base, a, centre, m);
    slots::Vec3Add.Call(ctx, base, b, centre, m + 12);
    slots::Vec3Add.Call(ctx, base, c, centre, m + 24);
    advance(ctx, base);
    const uint32_t col = colour(base);
    for (uint32_t k = 0; k < 3; ++k) put_point(base, m + 12 * k, col);
    return;
  }
  const float factor = ImageFloat(base, kImageHalf) * radius;
  const uint32_t ab = m, bc = m + 12, ca = m + 24;
  const uint32_t pairs[3][3] = {{a, b, ab}, {b, c, bc}, {c, a, ca}};
  for (const auto& p : pairs) {
    // Sum, scale, normalise: corners (1, 0, 0) and (0, 1, 0) sum to (1, 1, 0) and end as (0.7071,
    // 0.7071, 0). Normalising cancels the factor, so only the direction survives.
    slots::Vec3Add.Call(ctx, base, p[0], p[1], p[2]);
    slots::Vec3Scale.Call(ctx, base, p[2], p[2], factor);
    slots::Vec3Normalise.Call(ctx, base, p[2], p[2]);
  }
  // Only the new midpoints are pushed out to the radius.
  for (uint32_t mid : {ab, bc, ca}) {
    slots::Vec3Scale.Call(ctx, base, mid, mid, radius);
  }
  // Three corner faces and the middle one, all wound like a, b, c. The midpoints are passed by
  // address, so this frame must stay alive until the four calls return.
  const uint32_t faces[4][3] = {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}};
  for (const auto& f : faces) {
    SetArguments(ctx, {f[0], f[1], f[2], zero, level - 1, 0, centre});
    ctx.f1.f64 = radius;
    TB_CALL(ShapeDrawSphereFace);
  }
}
