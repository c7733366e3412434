// The sine and cosine of one angle: a reduction to half turns and one
// polynomial for both, in double precision until the results are stored.
#include <cmath>
#include <limits>

#include "core_matrix4/matrix4.h"
#include "image_constants.h"

namespace {

using namespace tb;

// The series' coefficients, highest last.
constexpr uint32_t kSinCosP0 = 0x82062FA8;

// Rounded to the nearest integer as the console converts: NaN to -2^63,
// too large to 2^63 - 1.
int64_t to_integer(double v) {
  if (std::isnan(v)) return std::numeric_limits<int64_t>::min();
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::nearbyint(v));
}

double series(const uint8_t* base, double r) {
  const double z = r * r;
  double p = LoadF64(base, kSinCosP0 + 8 * 7);
  for (int k = 6; k >= 0; --k) p = std::fma(p, z, LoadF64(base, kSinCosP0 + 8 * k));
  return (z * p + double(ImageFloat(base, kConst62F8C))) * r;
}

double reduce(const uint8_t* base, double a, double v) {
  const double c1 = LoadF64(base, kConst62F98), c2 = LoadF64(base, kConst62FA0);
  return -std::fma(c2, v, std::fma(c1, v, -a));
}

}  // namespace

TB_GUEST_FUNCTION(SinCos) {
  const double x = ctx.f1.f64;
  const double a = std::fabs(x);
  const double sign = double(ImageFloat(base, x >= 0 ? kConst62F8C : kConst62F90));
  const int64_t n = to_integer(a * LoadF64(base, kConst62F70));
  const double v = static_cast<double>(n);
  const double w = v - double(ImageFloat(base, kConst62F94));
  double s1 = series(base, reduce(base, a, v));
  double s2 = series(base, reduce(base, a, w));
  if (n & 1) {
    s1 = -s1;
    s2 = -s2;
  }
  double sine = s1 * sign, cosine = s2;
  if (a - LoadF64(base, kConst62F78) >= 0) sine = cosine = LoadF64(base, kConst62F80);
  if (x == 0) sine = x;
  StoreF32(base, ctx.r3.u32, static_cast<float>(sine));
  StoreF32(base, ctx.r4.u32, static_cast<float>(cosine));
}
