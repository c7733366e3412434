#pragma once
// Float arguments and results of the scalar and vector routines. The guest
// keeps floats in double registers; a single-precision routine rounds what
// it reads and writes back a value that is exact in single precision.
#include <bit>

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

}  // namespace tb::vector_detail
