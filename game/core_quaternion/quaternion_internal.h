#pragma once
// Helpers shared by the quaternion and matrix-builder translations.
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"

namespace tb::quat {

// The run-time library's sine and cosine work in double precision; the game
// keeps the result as a float.
inline float Sine(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtSin);
  return static_cast<float>(ctx.f1.f64);
}
inline float Cosine(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtCos);
  return static_cast<float>(ctx.f1.f64);
}

// Sum of products: the first product rounded, each later one fused in.
inline float Dot3(float ax, float ay, float az, float bx, float by, float bz) {
  return FusedMulAdd(az, bz, FusedMulAdd(ay, by, ax * bx));
}
inline float Dot4(const Quaternion& a, const Quaternion& b) {
  return FusedMulAdd(a.z, b.z, FusedMulAdd(a.y, b.y, FusedMulAdd(a.x, b.x, a.w * b.w)));
}
// a*b - c*d with the second product rounded first.
inline float MulSub(float a, float b, float c, float d) { return FusedMulAdd(a, b, -(c * d)); }

struct Q {
  float w, x, y, z;
};
inline Q Load(const Quaternion& q) { return {q.w, q.x, q.y, q.z}; }
inline void Store(Quaternion& q, const Q& v) {
  q.w = v.w;
  q.x = v.x;
  q.y = v.y;
  q.z = v.z;
}

// Word-by-word copy in ascending order, bit for bit (NaN patterns kept).
inline void CopyWords(uint8_t* base, uint32_t dst, uint32_t src, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) Store32(base, dst + 4 * i, Load32(base, src + 4 * i));
}

}  // namespace tb::quat
