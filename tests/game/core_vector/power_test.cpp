#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "tb_pch/math_types.h"
#include "core_vector/scalar.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

constexpr float kOverflow = std::numeric_limits<float>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// Polynomials of the image's degrees, fitted by least squares: log2(1 + u)
// on [0, 1) with no constant term, so powers of two are exact, and 2^f on
// (-1, 1).
class PowerTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    const float log_magnitudes[] = {0.00906306862837616f, 0.0510780882737276f, 0.13593527077989567f,
                                    0.2405326069412376f,  0.3466840116478378f, 0.47852994463215914f,
                                    0.7211474507295462f,  1.4426891232778352f, 0.0f};
    for (size_t k = 0; k < 9; ++k) WriteF32(tb::kPowerLogCoefficients[k], log_magnitudes[k]);
    const float exp_coefficients[] = {0.0013602782556836283f, 0.009851508051461209f,
                                      0.05549060898879964f,   0.24013869827494272f,
                                      0.6931488704265224f,    1.0000048863735644f};
    for (size_t k = 0; k < 6; ++k) WriteF32(tb::kPowerExpCoefficients[k], exp_coefficients[k]);
    WriteF32(tb::kPowerLogLower, -126.0f);
    WriteF32(tb::kPowerLogUpper, 128.0f);
    WriteF32(tb::kConst6484, kOverflow);
    WriteF32(tb::kImageHalf, 0.5f);
    WriteF32(tb::kImageTwo, 2.0f);
    WriteF32(tb::kPowerExpReplacement, std::nextafter(2.0f, 0.0f));
  }
  float Power(double x, double y) { return Call(tb::slots::FloatPower, {}, {x, y}).f32(); }
};

TEST_F(PowerTest, EdgeCases) {
  struct Case {
    double x, y;
    float out;
  } cases[] = {
      {0, 0, 1.0f},
      {0, 2, 0.0f},
      {0, -1, kOverflow},
      {-0.0, 3, 0.0f},
      {0, kNaN, 0.0f},
      // A negative base with an exponent that is no integer counts as zero.
      {-2, 0.5, 0.0f},
      {-0.5, 0.5, 0.0f},  // a base between -1 and 0 too
      {-2, -0.5, kOverflow},
      {-2, kNaN, 0.0f},
      // Powers of two with integer results come from the exponent field alone.
      {2, 3, 8.0f},
      {2, 10, 1024.0f},
      {4, 0.5, 2.0f},
      {0.5, 4, 0.0625f},
      {-2, 3, -8.0f},
      {-2, 2, 4.0f},
      {-0.5, -3, -8.0f},
      // Past the limits of the scaled logarithm.
      {2, 127, 0x1p127f},
      {2, 128, kOverflow},
      {2, -125, 0x1p-125f},
      {2, -126, 0.0f},  // the lower limit itself is already too small
      {2, 200, kOverflow},
      {2, -200, 0.0f},
      {1e30, 10, kOverflow},
      {3, kNaN, 0.0f},
      // A negative base at the top of the exponent's conversion range: 2^31
      // saturates to the highest integer, which converts back to 2^31, so the
      // exponent counts as an integer and the result overflows as for 2.
      {-2, 0x1p31, kOverflow},
      {-2, -0x1p31, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(Power(c.x, c.y)), Bits(c.out)) << c.x << "^" << c.y;
}

TEST_F(PowerTest, FollowsPowAcrossBasesAndExponents) {
  for (float x : {0.01f, 0.3f, 0.999f, 1.0f, 1.5f, 3.0f, 7.7f, 100.0f, 12345.0f}) {
    for (float y : {-3.5f, -1.0f, -0.25f, 0.0f, 0.5f, 1.0f, 1.7f, 2.0f, 6.0f}) {
      const double expected = std::pow(static_cast<double>(x), static_cast<double>(y));
      EXPECT_NEAR(Power(x, y) / expected, 1.0, 3e-5) << x << "^" << y;
    }
  }
  for (float y : {1.0f, 3.0f, 5.0f}) EXPECT_LT(Power(-1.5f, y), 0.0f) << y;
  for (float y : {2.0f, 4.0f, -2.0f}) EXPECT_GT(Power(-1.5f, y), 0.0f) << y;
}

TEST_F(PowerTest, ExponentialValueIsClampedIntoItsBinade) {
  // A polynomial that overshoots: every fraction lands on the replacement or
  // the lower clamp, and the exponent addition keeps the result in order.
  WriteF32(tb::kPowerExpCoefficients[5], 3.0f);
  EXPECT_EQ(Power(2, 1.5), 2.0f * std::nextafter(2.0f, 0.0f));
  WriteF32(tb::kPowerExpCoefficients[5], -1.0f);
  EXPECT_EQ(Power(2, 1.5), 2.0f * 0.5f);

  // A constant polynomial gives w itself: each side of both clamps.
  for (size_t k = 0; k < 5; ++k) WriteF32(tb::kPowerExpCoefficients[k], 0.0f);
  const float replacement = std::nextafter(2.0f, 0.0f);
  struct Case {
    float w, clamped;
  } cases[] = {{-0.25f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1.75f, 1.75f}, {2.0f, replacement}, {2.5f, replacement}};
  for (const Case& c : cases) {
    WriteF32(tb::kPowerExpCoefficients[5], c.w);
    EXPECT_EQ(Bits(Power(2, 1.5)), Bits(2.0f * c.clamped)) << c.w;
  }
}

}  // namespace
