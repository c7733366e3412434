// Element-wise vector routines: set, clear, copy, negate, scale, add.
#include <array>

#include "tb_pch/math_types.h"
#include "core_vector/float_registers.h"
#include "core_vector/vector.h"

namespace {

using namespace tb;
using namespace tb::vector_detail;

// Element k takes float argument 1 + k, so a count of 3 stores f1, f2 and f3. Vec3Set relies on
// this because its signature carries only dst: the floats must still be untouched in ctx when this
// runs.
void set_from_floats(PPCContext& ctx, uint8_t* base, uint32_t dst, unsigned count) {
  for (unsigned k = 0; k < count; ++k) SetElement(base, dst, k, FloatArg(ctx, 1 + k));
}

// N has to be written out at each call, as in set_elements<4>, because it can't be deduced from a
// braced list.
template <size_t N>
void set_elements(uint8_t* base, uint32_t dst, const std::array<float, N>& v) {
  for (unsigned k = 0; k < N; ++k) SetElement(base, dst, k, v[k]);
}

// Zero comes from the image's word, copied as it is.
void zero(uint8_t* base, uint32_t dst, unsigned count) {
  const uint32_t word = ImageWord(base, kConstA80);
  for (unsigned k = 0; k < count; ++k) Store32(base, dst + 4 * k, word);
}

// Each product is stored before the next element is read. Scaling in place works, but a dst that
// starts one element after src reads its own output: with source (1, 2, 3) and s = 2, element 1
// reads back the 2 just written and stores 4.
void scale(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, float s, unsigned count) {
  const uint32_t src = arg1, dst = arg2;
  for (unsigned k = 0; k < count; ++k) SetElement(base, dst, k, Element(base, src, k) * s);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Vec4Set, uint32_t dst, float x, float y, float z, float w) {
  set_elements<4>(base, dst, {x, y, z, w});
}
TB_GUEST_SIGNED_FUNCTION(Vec3Set, uint32_t dst) { set_from_floats(ctx, base, dst, 3); }
TB_GUEST_SIGNED_FUNCTION(Vec2Set, uint32_t dst, float x, float y) { set_elements<2>(base, dst, {x, y}); }

TB_GUEST_SIGNED_FUNCTION(Vec3Zero, uint32_t arg1) { zero(base, arg1, 3); }
TB_GUEST_SIGNED_FUNCTION(Vec2Zero, uint32_t arg1) { zero(base, arg1, 2); }

TB_GUEST_SIGNED_FUNCTION(Vec4Scale, uint32_t arg1, uint32_t arg2, float s) { scale(ctx, base, arg1, arg2, s, 4); }
TB_GUEST_SIGNED_FUNCTION(Vec3Scale, uint32_t arg1, uint32_t arg2, float s) { scale(ctx, base, arg1, arg2, s, 3); }

// Words, not floats: NaN payloads and denormals pass unchanged.
TB_GUEST_SIGNED_FUNCTION(Vec3Copy, uint32_t src, uint32_t dst) {
  for (unsigned k = 0; k < 3; ++k) Store32(base, dst + 4 * k, Load32(base, src + 4 * k));
}

TB_GUEST_SIGNED_FUNCTION(Vec3Negate, uint32_t src, uint32_t dst) {
  for (unsigned k = 0; k < 3; ++k) {
    // Only the sign bit flips, with no float arithmetic: 0x3F800000 (1.0) becomes 0xBF800000
    // (-1.0), +0 becomes -0, and a NaN keeps its payload.
    Store32(base, dst + 4 * k, Load32(base, src + 4 * k) ^ 0x80000000u);
  }
}

TB_GUEST_SIGNED_FUNCTION(Vec3Add, uint32_t a, uint32_t b, uint32_t out) {
  for (unsigned k = 0; k < 3; ++k) {
    // Both inputs at k are read before the store at k, so out may be exactly a or b.
    SetElement(base, out, k, Element(base, a, k) + Element(base, b, k));
  }
}

TB_GUEST_SIGNED_FUNCTION(Vec3SubtractShared, uint32_t a, uint32_t b, uint32_t out) {
  for (unsigned k = 0; k < 3; ++k) {
    SetElement(base, out, k, Element(base, a, k) - Element(base, b, k));
  }
}

// The output is the fourth argument: the float takes the third position.
TB_GUEST_SIGNED_FUNCTION(Vec3AddScaled, uint32_t a, uint32_t b, uint32_t, uint32_t out, float s) {
  for (unsigned k = 0; k < 3; ++k) {
    // The product and sum round once. Splitting them into a multiply and an add would round twice
    // and could change the last bit. With a = (1, 2, 3), s = 2 and every element of b 10, out is
    // (12, 14, 16).
    SetElement(base, out, k, FusedMulAdd(Element(base, a, k), s, Element(base, b, k)));
  }
}

TB_GUEST_SIGNED_FUNCTION(Vec3ScaleSubtract, uint32_t a, uint32_t b, uint32_t, uint32_t out, float s) {
  for (unsigned k = 0; k < 3; ++k) {
    // Negating b turns the fused add into a subtraction that still rounds once; the inputs of the
    // example above give (-8, -6, -4).
    SetElement(base, out, k, FusedMulAdd(Element(base, a, k), s, -Element(base, b, k)));
  }
}

TB_GUEST_SIGNED_FUNCTION(Vec3Cross, uint32_t a, uint32_t b, uint32_t out) {
  // All six elements are read before any is written: out may be a or b.
  const float ax = Element(base, a, 0), ay = Element(base, a, 1), az = Element(base, a, 2);
  const float bx = Element(base, b, 0), by = Element(base, b, 1), bz = Element(base, b, 2);
  // These three products are rounded here, while their counterparts below stay exact inside the
  // fused step. Crossing a vector with itself can therefore leave a tiny remainder instead of 0.
  // For a = (1, 0, 0) and b = (0, 1, 0), pz is 0 and element 2 becomes 1.
  const float py = ax * bz, px = az * by, pz = ay * bx;
  SetElement(base, out, 1, FusedMulAdd(bx, az, -py));
  SetElement(base, out, 0, FusedMulAdd(ay, bz, -px));
  SetElement(base, out, 2, FusedMulAdd(by, ax, -pz));
}
