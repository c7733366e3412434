#pragma once
// Host-side vector arithmetic of the query tests, rounded exactly as the
// engine's vector routines round (the tests compare times bit for bit with
// what those routines give): single precision, the same fused steps and the
// same order of accumulation.
#include <cmath>
#include <cstdint>

#include "tb_pch/math_types.h"
#include "core_vector/scalar.h"
#include "core_vector/vector.h"
#include "tb_pch.h"
#include "image_constants.h"

namespace tb::scene::qmath {

struct F3 {
  float x = 0, y = 0, z = 0;
  float& operator[](unsigned k) { return k == 0 ? x : (k == 1 ? y : z); }
  float operator[](unsigned k) const { return k == 0 ? x : (k == 1 ? y : z); }
};

inline F3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}
inline void Store3(uint8_t* base, uint32_t a, const F3& v) {
  StoreF32(base, a, v.x);
  StoreF32(base, a + 4, v.y);
  StoreF32(base, a + 8, v.z);
}

inline F3 Sub(const F3& a, const F3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline F3 Add(const F3& a, const F3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline F3 Scale(const F3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// a x s + b, one rounding per component.
inline F3 AddScaled(const F3& a, float s, const F3& b) {
  return {std::fmaf(a.x, s, b.x), std::fmaf(a.y, s, b.y), std::fmaf(a.z, s, b.z)};
}
// a x s - b, one rounding per component.
inline F3 ScaleSubtract(const F3& a, float s, const F3& b) {
  return {std::fmaf(a.x, s, -b.x), std::fmaf(a.y, s, -b.y), std::fmaf(a.z, s, -b.z)};
}
inline F3 Mul(const F3& a, const F3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// y products first, then z, then x, fused.
inline float Dot(const F3& a, const F3& b) {
  float t = a.y * b.y;
  t = std::fmaf(a.z, b.z, t);
  return std::fmaf(a.x, b.x, t);
}
// ((y y) + x x) + z z.
inline float LengthSquared(const F3& v) { return std::fmaf(v.z, v.z, std::fmaf(v.x, v.x, v.y * v.y)); }
inline float DistanceSquared(const F3& a, const F3& b) {
  const F3 d = Sub(a, b);
  return std::fmaf(d.x, d.x, std::fmaf(d.z, d.z, d.y * d.y));
}
inline float Distance(const F3& a, const F3& b) { return std::sqrt(DistanceSquared(a, b)); }

inline F3 Cross(const F3& a, const F3& b) {
  const float py = a.x * b.z, px = a.z * b.y, pz = a.y * b.x;
  return {std::fmaf(a.y, b.z, -px), std::fmaf(b.x, a.z, -py), std::fmaf(b.y, a.x, -pz)};
}

// Reciprocal square root with one refinement step; a zero vector stays zero.
inline F3 Normalise(const F3& v) {
  const float d = (v.x * v.x + v.y * v.y) + v.z * v.z;
  float r = 1.0f / std::sqrt(d);
  const float half = 0.5f;
  float t = r * r;
  t = t * (half * d);
  t = t - half;
  t = t * r;
  r = r - t;
  if (d == 0.0f) return {d, d, d};
  return {v.x * r, v.y * r, v.z * r};
}

inline float Reciprocal(const uint8_t* base, float x) { return ImageFloat(base, kConstAD8) / x; }
inline bool IsNearZero(const uint8_t* base, const F3& v) {
  return LengthSquared(v) < ImageFloat(base, kConst62DFC);
}
inline bool FloatIsNearZero(const uint8_t* base, float x) {
  return std::fabs(x) < ImageFloat(base, kConst16114);
}
// Normalised unless near zero (then left as it is).
inline F3 NormaliseUnlessNearZero(const uint8_t* base, const F3& v) {
  return IsNearZero(base, v) ? v : Normalise(v);
}

// Float arguments live in the double registers.
inline float FloatArg(const PPCContext& ctx, unsigned n) {
  return static_cast<float>(const_cast<PPCContext&>(ctx).fpr(n).f64);
}
inline void ReturnInt(PPCContext& ctx, uint32_t v) { ctx.r3.u64 = v; }

}  // namespace tb::scene::qmath
