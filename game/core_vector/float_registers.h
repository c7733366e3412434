#pragma once
// Float arguments and results of the scalar and vector routines. The guest
// keeps floats in double registers; a single-precision routine rounds what
// it reads and writes back a value that is exact in single precision.
#include <bit>
#include <limits>

#include "tb_pch.h"

namespace tb::vector_detail {

inline float FloatArg(PPCContext& ctx, unsigned n) { return static_cast<float>(ctx.fpr(n).f64); }
inline void ReturnFloat(PPCContext& ctx, float v) { ctx.f1.f64 = v; }
inline void ReturnInt(PPCContext& ctx, uint32_t v) { ctx.r3.u64 = v; }

// The k-th element of a vector record of floats.
inline float Element(const uint8_t* base, uint32_t v, unsigned k) {
  return LoadF32(base, v + 4 * k);
}
inline void SetElement(uint8_t* base, uint32_t v, unsigned k, float x) {
  StoreF32(base, v + 4 * k, x);
}

// The guest's conversion to a signed 64-bit integer: NaN and values below
// the range give the lowest value, values at or above 2^63 the highest. A
// value inside the range loses its fraction toward zero.
inline int64_t ToInt64Saturated(double v) {
  constexpr double kTwo63 = 9223372036854775808.0;
  if (std::isnan(v) || v < -kTwo63) return std::numeric_limits<int64_t>::min();
  if (v >= kTwo63) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(v);
}

}  // namespace tb::vector_detail
