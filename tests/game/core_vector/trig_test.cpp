#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "tb_pch/math_types.h"
#include "core_vector/scalar.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLargest = 1048576.0;
constexpr double kOutOfRange = 0.25;  // what arguments past the largest give

// Highest first; the signs alternate, the lowest term is positive.
constexpr float kAtanMagnitudes[] = {
    0.006842624897531505f, 0.03372593810403297f, 0.07981120495604672f, 0.13247522771620737f,
    0.19813213509066468f,  0.33318302899446556f, 0.999996634700673f};

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// The image's constants are the player's; the bench writes polynomials of
// the same degrees: the Taylor series of sin to r^17 and a least-squares fit
// of atan(t) on [0, 1].
class TrigTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF64(tb::kConst62F70, 1.0 / kPi);
    WriteF64(tb::kConst62F98, kPi);
    WriteF64(tb::kConst62FA0, 1.2246467991473532e-16);
    WriteF32(tb::kConst62F94, 0.5f);
    WriteF32(tb::kConst62F8C, 1.0f);
    WriteF32(tb::kConst62F90, -1.0f);
    WriteF64(tb::kConst62F78, kLargest);
    WriteF64(tb::kConst62F80, kOutOfRange);
    // The coefficient of s^k is (-1)^k / (2k + 1)!, highest (k = 8) first.
    double factorial = 1.0;
    for (int k = 1; k <= 8; ++k) {
      factorial *= (2 * k) * (2 * k + 1);
      WriteF64(tb::kSineCoefficients[8 - k], (k % 2 ? -1.0 : 1.0) / factorial);
    }
    for (size_t k = 0; k < 7; ++k) WriteF32(tb::kArcTangentCoefficients[k], kAtanMagnitudes[k]);
    WriteF32(tb::kImageHalfPi, static_cast<float>(kPi / 2));
    WriteF32(tb::kHalfTurn, static_cast<float>(kPi));
  }
  float Sine(double x) { return Call(tb::slots::FloatSine, {}, {x}).f32(); }
  float Cosine(double x) { return Call(tb::slots::FloatCosine, {}, {x}).f32(); }
  float Atan(double y, double x) { return Call(tb::slots::ArcTangentApprox, {}, {y, x}).f32(); }
};

TEST_F(TrigTest, SineAndCosineFollowTheRuntimeAcrossManyTurns) {
  for (double x = -40.0; x <= 40.0; x += 0.0137) {
    const float xf = static_cast<float>(x);
    ASSERT_NEAR(Sine(xf), std::sin(static_cast<double>(xf)), 2e-7) << xf;
    ASSERT_NEAR(Cosine(xf), std::cos(static_cast<double>(xf)), 2e-7) << xf;
  }
  EXPECT_EQ(Cosine(0.0), 1.0f);
  EXPECT_EQ(Sine(kPi / 2), 1.0f);
  EXPECT_NEAR(Cosine(kPi), -1.0f, 1e-7);
}

TEST_F(TrigTest, SymmetryAndSignedZero) {
  EXPECT_EQ(Bits(Sine(-0.0)), Bits(-0.0f));
  EXPECT_EQ(Bits(Sine(0.0)), Bits(0.0f));
  for (double x : {0.3, 1.0, 2.5, 3.14159, 4.0, 100.25, 12345.5}) {
    EXPECT_EQ(Bits(Sine(-x)), Bits(-Sine(x))) << x;
    EXPECT_EQ(Bits(Cosine(-x)), Bits(Cosine(x))) << x;
  }
}

TEST_F(TrigTest, ArgumentsBeyondTheLargestGiveTheImagesConstant) {
  for (double x : {kLargest, -kLargest, 2 * kLargest, -1e30, 1e30}) {
    EXPECT_EQ(Sine(x), kOutOfRange) << x;
    EXPECT_EQ(Cosine(x), kOutOfRange) << x;
  }
  EXPECT_NE(Sine(kLargest - 1), kOutOfRange);
}

TEST_F(TrigTest, SineUsesTheImagesSignFactors) {
  WriteF32(tb::kConst62F90, 1.0f);
  EXPECT_EQ(Sine(-1.0), Sine(1.0));
}

TEST_F(TrigTest, ArcTangentCoversEveryQuadrant) {
  for (double angle = -3.14; angle <= 3.14; angle += 0.01) {
    const double y = std::sin(angle) * 3, x = std::cos(angle) * 3;
    ASSERT_NEAR(Atan(static_cast<float>(y), static_cast<float>(x)),
                std::atan2(static_cast<float>(y), static_cast<float>(x)), 1e-6)
        << angle;
  }
}

// On the vertical axis the angle is the image's half pi itself, whatever
// its half turn: a zero x, of either sign, takes the right half-plane's form.
TEST_F(TrigTest, ArcTangentOnTheVerticalAxisIsTheImagesHalfPi) {
  const float half_pi = static_cast<float>(kPi / 2);
  WriteF32(tb::kHalfTurn, 3.0f);
  const struct {
    double y, x;
    float out;
  } cases[] = {{1.0, 0.0, half_pi}, {1.0, -0.0, half_pi}, {-2.0, 0.0, -half_pi}, {-2.0, -0.0, -half_pi}};
  for (const auto& c : cases) EXPECT_EQ(Bits(Atan(c.y, c.x)), Bits(c.out)) << c.y << "," << c.x;
}

TEST_F(TrigTest, ArcTangentEdgeCases) {
  const float pi = static_cast<float>(kPi), half_pi = static_cast<float>(kPi / 2);
  struct Case {
    double y, x;
    float out;
  } cases[] = {
      {0.0, 0.0, 0.0f},    {-0.0, -0.0, 0.0f},    {0.0, -1.0, pi},  // pi - 0
      {-0.0, -1.0, pi},  // -0.0 does not compare below zero
      {1.0, 0.0, half_pi}, {-1.0, 0.0, -half_pi}, {0.0, 1.0, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(Atan(c.y, c.x)), Bits(c.out)) << c.y << "," << c.x;
  // Equal magnitudes take the second form: pi/2 - p x t, fused.
  // With t = 1 every step is p x 1 plus the next signed term, fused.
  float p = kAtanMagnitudes[0];
  for (size_t k = 1; k < 7; ++k) {
    p = std::fmaf(p, 1.0f, k % 2 ? -kAtanMagnitudes[k] : kAtanMagnitudes[k]);
  }
  EXPECT_EQ(Bits(Atan(1.0, 1.0)), Bits(std::fmaf(-p, 1.0f, half_pi)));
  EXPECT_EQ(Bits(Atan(-1.0, -1.0)), Bits(std::fmaf(-p, 1.0f, half_pi) - pi));
}

}  // namespace
