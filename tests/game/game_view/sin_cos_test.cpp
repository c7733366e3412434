#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tb_pch/math_types.h"
#include "game_view/game_view.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

// Taylor coefficients: cosine of powers 0, 2, ..., 22; sine of 1, 3, ..., 23.
double Coefficient(unsigned power) {
  double f = 1;
  for (unsigned i = 2; i <= power; ++i) f *= i;
  return ((power / 2) % 2 ? -1.0 : 1.0) / f;
}

class SinCosTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kSine = 0x82F40000;
  static constexpr uint32_t kCosine = 0x82F40004;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kSinCosTurnsPerRadian, static_cast<float>(1 / (2 * std::numbers::pi)));
    WriteF32(tb::kFullTurnRadians, static_cast<float>(2 * std::numbers::pi));
    for (unsigned v = 0; v < 3; ++v)
      for (unsigned lane = 0; lane < 4; ++lane) {
        unsigned even = 2 * (4 * v + lane);
        WriteF32(tb::kSinCosCosineTerms[v] + 4 * lane, static_cast<float>(Coefficient(even)));
        WriteF32(tb::kSinCosSineTerms[v] + 4 * lane, static_cast<float>(Coefficient(even + 1)));
      }
  }
  std::pair<float, float> SinCos(double angle) {
    EXPECT_FALSE(Call(tb::slots::ScalarSinCos, {kSine, kCosine}, {angle}).stopped);
    return {ReadF32(kSine), ReadF32(kCosine)};
  }
};

TEST_F(SinCosTest, MatchesTheLibraryOverSeveralTurns) {
  const float pi = static_cast<float>(std::numbers::pi);
  for (float a : {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, pi, -pi, 3.5f, -4.0f, 10.0f, -31.4f, 100.0f}) {
    auto [s, c] = SinCos(a);
    // Far from the origin the reduction's single-precision 2 pi dominates.
    const double tolerance = 2e-6 + 1e-7 * std::fabs(a);
    EXPECT_NEAR(s, std::sin(double(a)), tolerance) << a;
    EXPECT_NEAR(c, std::cos(double(a)), tolerance) << a;
  }
}

TEST_F(SinCosTest, ZeroGivesTheLeadingCoefficients) {
  WriteF32(tb::kSinCosCosineTerms[0], 2.0f);
  auto [s, c] = SinCos(0.0);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 2.0f);
}

TEST_F(SinCosTest, EachTermMeetsItsOwnPower) {
  // One coefficient of 1 at a time, the rest 0: at an angle of one half
  // every power is exact, so each lane of each quad shows alone.
  for (unsigned v = 0; v < 3; ++v)
    for (unsigned lane = 0; lane < 4; ++lane) {
      for (uint32_t quad : {tb::kSinCosCosineTerms[0], tb::kSinCosCosineTerms[1], tb::kSinCosCosineTerms[2],
                            tb::kSinCosSineTerms[0], tb::kSinCosSineTerms[1], tb::kSinCosSineTerms[2]})
        for (unsigned l = 0; l < 4; ++l) WriteF32(quad + 4 * l, 0.0f);
      WriteF32(tb::kSinCosCosineTerms[v] + 4 * lane, 1.0f);
      WriteF32(tb::kSinCosSineTerms[v] + 4 * lane, 1.0f);
      const int even = static_cast<int>(2 * (4 * v + lane));
      auto [s, c] = SinCos(0.5);
      EXPECT_EQ(s, std::ldexp(1.0f, -(even + 1))) << v << "," << lane;
      EXPECT_EQ(c, std::ldexp(1.0f, -even)) << v << "," << lane;
    }
}

TEST_F(SinCosTest, WholeTurnsAreTakenOffBeforeThePolynomials) {
  // One turn and a bit: the result is that of the bit, reduced with the
  // image's own 2 pi.
  const float two_pi = ReadF32(tb::kFullTurnRadians);
  const float small = 0.25f;
  auto [s, c] = SinCos(double(two_pi + small));
  const float y = std::fmaf(-1.0f, two_pi, two_pi + small);
  auto [s_ref, c_ref] = SinCos(double(y));
  EXPECT_EQ(s, s_ref);
  EXPECT_EQ(c, c_ref);
}

TEST_F(SinCosTest, AnAngleBetweenFloatsIsReducedBeforeItIsRounded) {
  // Rounded first, the angle would lose the 1e-7 that the reduced value,
  // with its finer steps near 0.25, keeps.
  const double two_pi = ReadF32(tb::kFullTurnRadians);
  const double a = two_pi + 0.25 + 1e-7;
  const float y = static_cast<float>(a - two_pi);
  ASSERT_NE(y, std::fmaf(-1.0f, float(two_pi), static_cast<float>(a)));
  auto [s, c] = SinCos(a);
  auto [s_ref, c_ref] = SinCos(double(y));
  EXPECT_EQ(s, s_ref);
  EXPECT_EQ(c, c_ref);
}

TEST_F(SinCosTest, NaNGivesNaNAndHugeAnglesSaturateTheTurnCount) {
  auto [s, c] = SinCos(std::nan(""));
  EXPECT_TRUE(std::isnan(s));
  EXPECT_TRUE(std::isnan(c));
  // Past the range of a word the count of turns stops; the sanitizer build
  // checks the conversion is defined.
  for (double a : {1e30, -1e30}) SinCos(a);
  // A count of exactly 2^31 turns is past the range too: it stops at the
  // highest word, 2^31 - 1, and leaves about half a turn.
  const double two_pi = ReadF32(tb::kFullTurnRadians);
  const double a = 2147483648.0 * two_pi - std::numbers::pi;
  const double rest = a - 2147483647.0 * two_pi;
  ASSERT_NEAR(rest, std::numbers::pi, 1e-5);
  auto [s_bound, c_bound] = SinCos(a);
  EXPECT_NEAR(s_bound, std::sin(rest), 1e-5);
  EXPECT_NEAR(c_bound, std::cos(rest), 1e-5);
}

}  // namespace
