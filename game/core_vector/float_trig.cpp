// Polynomial sine, cosine and two-argument arctangent. The coefficients are
// the image's, read on every call; the sine kernel works in double
// precision, the arctangent in single.
#include "tb_pch/math_types.h"
#include "core_vector/float_registers.h"
#include "core_vector/scalar.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::vector_detail;

// sin(a - m pi) with the sign of the half turns counted in n, for a >= 0.
// m is n for the sine and n - 1/2 for the cosine; the parity is n's either
// way.
double sine_kernel(const uint8_t* base, double a, bool cosine) {
  // Rounded to nearest, ties to even, as the guest's conversion rounds.
  const int64_t n = ToInt64Saturated(std::nearbyint(a * ImageDouble(base, kConst62F70)));
  double m = static_cast<double>(n);
  if (cosine) m -= ImageFloat(base, kConst62F94);
  double r = std::fma(-m, ImageDouble(base, kConst62F98), a);
  r = std::fma(-m, ImageDouble(base, kConst62FA0), r);
  const double s = r * r;
  double p = ImageDouble(base, kSineCoefficients[0]);
  for (size_t k = 1; k < std::size(kSineCoefficients); ++k) {
    p = std::fma(p, s, ImageDouble(base, kSineCoefficients[k]));
  }
  p = std::fma(p, s, ImageFloat(base, kConst62F8C));
  double v = p * r;
  if (n & 1) v = -v;
  return v;
}

bool out_of_range(const uint8_t* base, double a) {
  return a - ImageDouble(base, kConst62F78) >= 0.0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FloatCosine, double float1) {
  const double a = std::fabs(float1);
  const double v = sine_kernel(base, a, true);
  return static_cast<float>(out_of_range(base, a) ? ImageDouble(base, kConst62F80) : v);
}

TB_GUEST_SIGNED_FUNCTION(FloatSine, double x) {
  // Either zero comes back as it was, keeping its sign.
  if (x == 0.0) return x;
  const double a = std::fabs(x);
  const double f = ImageFloat(base, x >= 0.0 ? kConst62F8C : kConst62F90);
  const double v = sine_kernel(base, a, false) * f;
  return static_cast<float>(out_of_range(base, a) ? ImageDouble(base, kConst62F80) : v);
}

TB_GUEST_SIGNED_FUNCTION(ArcTangentApprox, float y, float x) {
  const float zero = ImageFloat(base, kConstA80);
  if (y == zero && x == zero) {
    return zero;
  }
  const float ay = std::fabs(y), ax = std::fabs(x);
  // The ratio is at most 1: the polynomial covers [0, 1] only.
  const bool x_major = ax > ay;
  const float t = x_major ? ay / ax : ax / ay;
  const float s = t * t;
  auto c = [&](size_t k) { return ImageFloat(base, kArcTangentCoefficients[k]); };
  float p = FusedMulAdd(s, c(0), -c(1));
  p = FusedMulAdd(p, s, c(2));
  p = FusedMulAdd(p, s, -c(3));
  p = FusedMulAdd(p, s, c(4));
  p = FusedMulAdd(p, s, -c(5));
  p = FusedMulAdd(p, s, c(6));
  const float q = x_major ? p * t : FusedMulAdd(-p, t, ImageFloat(base, kImageHalfPi));
  const float pi = ImageFloat(base, kHalfTurn);
  float angle;
  if (!(x < zero)) {
    angle = y < zero ? -q : q;
  } else {
    angle = y < zero ? q - pi : pi - q;
  }
  return angle;
}
