// Small single-precision routines: roots, reciprocals, absolute value,
// truncation, tangent, the near-zero test and power-of-two rounding.
#include <cstring>

#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_vector/float_registers.h"
#include "core_vector/scalar.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::vector_detail;

// The root of the double register, rounded once to single precision (the
// double root carries enough bits that rounding it again is exact).
TB_GUEST_SIGNED_FUNCTION(FloatSqrt, double x) { return static_cast<float>(std::sqrt(x)); }

// Only the sign bit changes, so a NaN keeps its payload.
TB_GUEST_SIGNED_FUNCTION(FloatAbs, double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits &= ~(uint64_t{1} << 63);
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

TB_GUEST_SIGNED_FUNCTION(FloatToIntTruncate, double x) {
  const int64_t i = ToInt64Saturated(x);
  // Back through double, then to single, as the guest's conversions round.
  return static_cast<float>(static_cast<double>(i));
}

TB_GUEST_SIGNED_FUNCTION(FloatReciprocal, float float1) {
  return ImageFloat(base, kConstAD8) / float1;
}

TB_GUEST_SIGNED_FUNCTION(FloatReciprocalSqrt, double float1) {
  const float root = static_cast<float>(std::sqrt(float1));
  return ImageFloat(base, kConstAD8) / root;
}

// The run-time library's tangent takes and gives the value in f1.
TB_GUEST_SIGNED_FUNCTION(FloatTangent, double x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtTan);
  return static_cast<float>(ctx.f1.f64);
}

TB_GUEST_SIGNED_FUNCTION(FloatIsNearlyZero, float float1) {
  const float magnitude = std::fabs(float1);
  return magnitude < ImageFloat(base, kConst16114) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(NextPowerOfTwo, uint32_t n) {
  if (n == 0) {
    return 1;
  }
  uint32_t v = n - 1;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}
