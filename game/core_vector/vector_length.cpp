// Dot products, lengths and normalisation. The order of accumulation is the
// game's: callers compare these results bit for bit.
#include "tb_pch/math_types.h"
#include "core_vector/float_registers.h"
#include "core_vector/vector.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::vector_detail;

float q2(float x, float y) { return FusedMulAdd(x, x, y * y); }
float q3(float x, float y, float z) { return FusedMulAdd(z, z, q2(x, y)); }

float q3_at(const uint8_t* base, uint32_t v) {
  return q3(Element(base, v, 0), Element(base, v, 1), Element(base, v, 2));
}

float distance_squared(const uint8_t* base, uint32_t a, uint32_t b) {
  const float dx = Element(base, a, 0) - Element(base, b, 0);
  const float dy = Element(base, a, 1) - Element(base, b, 1);
  const float dz = Element(base, a, 2) - Element(base, b, 2);
  return q3(dx, dy, dz);
}

float call_float(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float x) {
  ctx.f1.f64 = x;
  slot.Call(ctx, base);
  return FloatArg(ctx, 1);
}

// Scales `count` elements of src by 1 / sqrt(q) into dst, with no guard:
// a zero vector gives 0 x infinity in every element.
void scale_by_reciprocal_sqrt(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, float q, unsigned count) {
  const uint32_t src = arg1, dst = arg2;
  const float r = call_float(ctx, base, tb::slots::FloatReciprocalSqrt, q);
  for (unsigned k = 0; k < count; ++k) SetElement(base, dst, k, Element(base, src, k) * r);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Vec3Dot, uint32_t a, uint32_t b) {
  float t = Element(base, a, 1) * Element(base, b, 1);
  t = FusedMulAdd(Element(base, a, 2), Element(base, b, 2), t);
  t = FusedMulAdd(Element(base, a, 0), Element(base, b, 0), t);
  return t;
}

TB_GUEST_SIGNED_FUNCTION(Vec3LengthSquared, uint32_t arg1) { return q3_at(base, arg1); }

TB_GUEST_SIGNED_FUNCTION(Vec3DistanceSquared, uint32_t a, uint32_t b) { return distance_squared(base, a, b); }

TB_GUEST_SIGNED_FUNCTION(Vec3IsNearlyZero, uint32_t v) {
  // A NaN length compares below nothing and so is not "nearly zero".
  return q3_at(base, v) < ImageFloat(base, kConst62DFC) ? 1u : 0u;
}

TB_GUEST_SIGNED_FUNCTION(Vec3Distance, uint32_t a, uint32_t b) {
  return slots::FloatSqrt.Call(ctx, base, slots::Vec3DistanceSquared.Call(ctx, base, a, b));
}

TB_GUEST_SIGNED_FUNCTION(Vec3Length, uint32_t v) { return slots::FloatSqrt.Call(ctx, base, q3_at(base, v)); }

TB_GUEST_SIGNED_FUNCTION(Vec4Normalise, uint32_t src, uint32_t arg2) {
  const float q = FusedMulAdd(Element(base, src, 3), Element(base, src, 3), q3_at(base, src));
  scale_by_reciprocal_sqrt(ctx, base, src, arg2, q, 4);
}

TB_GUEST_SIGNED_FUNCTION(Vec2Normalise, uint32_t src, uint32_t arg2) {
  scale_by_reciprocal_sqrt(ctx, base, src, arg2, q2(Element(base, src, 0), Element(base, src, 1)), 2);
}

// The game's four-lane form: a reciprocal square root with one refinement
// step, and a zero vector kept at zero instead of NaN. The fourth lane is
// never stored, so dst +12 keeps whatever it held.
TB_GUEST_SIGNED_FUNCTION(Vec3Normalise, uint32_t src, uint32_t dst) {
  const float v[3] = {Element(base, src, 0), Element(base, src, 1), Element(base, src, 2)};
  const float d = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  float r = 1.0f / std::sqrt(d);
  const float half = 0.5f;
  float t = r * r;
  t = t * (half * d);
  t = t - half;
  t = t * r;
  r = r - t;
  for (unsigned k = 0; k < 3; ++k) SetElement(base, dst, k, d == 0.0f ? d : v[k] * r);
}
