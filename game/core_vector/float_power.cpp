// x to the power y from a base-2 logarithm and a base-2 exponential
// polynomial; the integer part of the exponent goes straight into the
// result's exponent field.
#include <limits>

#include "tb_pch/math_types.h"
#include "core_vector/float_registers.h"
#include "core_vector/scalar.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::vector_detail;

// The guest's conversion to a signed 32-bit integer toward zero: NaN and
// values below the range give the lowest value, values above it the highest.
int32_t truncate_to_int32(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (static_cast<double>(v) >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// 0 to the power y; also a negative base with an exponent that is no
// integer, which has no real result.
float zero_base(const uint8_t* base, float y) {
  const float zero = ImageFloat(base, kConstA80);
  if (y < zero) return ImageFloat(base, kConst6484);
  if (y == zero) return ImageFloat(base, kConstAD8);
  return zero;
}

float power(const uint8_t* base, float x, float y) {
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  if (x < zero) {
    const int32_t k = truncate_to_int32(y);
    if (std::isnan(y) || static_cast<float>(k) != y) return zero_base(base, y);
  }
  if (x == zero) return zero_base(base, y);

  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | (127u << 23));
  const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFF) - 127);
  const float u = m - one;

  auto lc = [&](size_t k) { return ImageFloat(base, kPowerLogCoefficients[k]); };
  float p = FusedMulAdd(-u, lc(0), lc(1));
  p = FusedMulAdd(p, u, -lc(2));
  p = FusedMulAdd(p, u, lc(3));
  p = FusedMulAdd(p, u, -lc(4));
  p = FusedMulAdd(p, u, lc(5));
  p = FusedMulAdd(p, u, -lc(6));
  p = FusedMulAdd(p, u, lc(7));
  p = FusedMulAdd(p, u, lc(8));
  const float l = (p + e) * y;

  if (!(l > ImageFloat(base, kPowerLogLower))) return zero;
  if (!(l < ImageFloat(base, kPowerLogUpper))) return ImageFloat(base, kConst6484);

  const int32_t i = static_cast<int16_t>(truncate_to_int32(l));
  const float f = l - static_cast<float>(i);
  float w = one;
  if (f != 0.0f) {
    auto ec = [&](size_t k) { return ImageFloat(base, kPowerExpCoefficients[k]); };
    w = FusedMulAdd(f, ec(0), ec(1));
    for (size_t k = 2; k < std::size(kPowerExpCoefficients); ++k) w = FusedMulAdd(w, f, ec(k));
    // Keep w inside [0.5, 2) so adding i to its exponent field lands in the
    // binade the result needs.
    if (w < ImageFloat(base, kImageHalf)) {
      w = ImageFloat(base, kImageHalf);
    } else if (!(w < ImageFloat(base, kImageTwo))) {
      w = ImageFloat(base, kPowerExpReplacement);
    }
  }
  if ((bits & 0x80000000u) && (truncate_to_int32(y) & 1)) w = -w;
  return std::bit_cast<float>(std::bit_cast<uint32_t>(w) + (static_cast<uint32_t>(i) << 23));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FloatPower, float float1, float float2) { return power(base, float1, float2); }
