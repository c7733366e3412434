/*
 * Checks scalar float functions of the guest by passing values in the floating-point or integer
 * registers and comparing the results, mostly bit for bit. Some functions take constants from
 * image words, which tests overwrite to prove where a value comes from. The cases centre on signed
 * zeros, infinities, NaNs, rounding steps and integer limits.
 */
#include "core_vector/scalar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "consolelib/crt.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kThreshold = 1e-5f;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

class ScalarTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The nearly-zero test reads its limit from this image word.
    WriteF32(tb::kConst16114, kThreshold);
  }
  // The float result's bit pattern, so signed zeros and NaNs compare exactly.
  uint32_t Unary(const rex::GuestFunctionSlot& slot, double x) {
    auto result = Call(slot, {}, {x});
    EXPECT_FALSE(result.stopped);
    return Bits(result.f32());
  }
};

TEST_F(ScalarTest, RootsAndReciprocals) {
  struct Case {
    const char* name;
    const rex::GuestFunctionSlot& slot;
    double in;
    float out;
  } cases[] = {
      {"sqrt 2", tb::slots::FloatSqrt, 2.0, std::sqrt(2.0f)},
      {"sqrt -0", tb::slots::FloatSqrt, -0.0, -0.0f},
      {"sqrt inf", tb::slots::FloatSqrt, kInf, INFINITY},
      {"1/3", tb::slots::FloatReciprocal, 3.0, 1.0f / 3.0f},
      {"1/0", tb::slots::FloatReciprocal, 0.0, INFINITY},
      {"1/-0", tb::slots::FloatReciprocal, -0.0, -INFINITY},
      // Two roundings: 1 / the rounded root of 3.
      {"rsqrt 3", tb::slots::FloatReciprocalSqrt, 3.0, 1.0f / std::sqrt(3.0f)},
      {"rsqrt 7", tb::slots::FloatReciprocalSqrt, 7.0, 1.0f / std::sqrt(7.0f)},  // one rounding gives 1 ulp less
      {"rsqrt 0", tb::slots::FloatReciprocalSqrt, 0.0, INFINITY},
      {"rsqrt 4", tb::slots::FloatReciprocalSqrt, 4.0, 0.5f},
  };
  // Comparing bits tells -0 from 0, which a float comparison would treat as equal.
  for (const Case& c : cases) EXPECT_EQ(Unary(c.slot, c.in), Bits(c.out)) << c.name;
  EXPECT_TRUE(std::isnan(Call(tb::slots::FloatSqrt, {}, {-1.0}).f1));
  EXPECT_TRUE(std::isnan(Call(tb::slots::FloatReciprocalSqrt, {}, {-1.0}).f1));
}

TEST_F(ScalarTest, ReciprocalDividesTheImagesOne) {
  // With the numerator changed to 2, the results become 2 / 8 = 0.25 and 2 / 4 = 0.5, so both
  // functions must load it from the image.
  WriteF32(tb::kConstAD8, 2.0f);
  EXPECT_EQ(Call(tb::slots::FloatReciprocal, {}, {8.0}).f32(), 0.25f);
  EXPECT_EQ(Call(tb::slots::FloatReciprocalSqrt, {}, {16.0}).f32(), 0.5f);
}

TEST_F(ScalarTest, AbsClearsOnlyTheSignBit) {
  EXPECT_EQ(Unary(tb::slots::FloatAbs, -0.0), Bits(0.0f));
  EXPECT_EQ(Unary(tb::slots::FloatAbs, -2.5), Bits(2.5f));
  EXPECT_EQ(Unary(tb::slots::FloatAbs, 2.5), Bits(2.5f));
  const uint64_t negative_nan = 0xFFF8000012345678ull;
  // The register is set as raw bits to keep the NaN's payload under the test's control. Only bit
  // 63 may change, giving 0x7FF8000012345678.
  ctx().f1.u64 = negative_nan;
  tb::slots::FloatAbs.CallPlaced(ctx(), base());
  EXPECT_EQ(ctx().f1.u64, negative_nan & ~(uint64_t{1} << 63));
}

// Values out of range saturate at the 64-bit limits: 1e30 becomes 2^63 - 1, which rounds up to
// 2^63 as a float, and NaN becomes -2^63. Floats near 123456789 lie 8 apart, so it comes back as
// 123456792.
TEST_F(ScalarTest, TruncationGoesThroughASixtyFourBitInteger) {
  struct Case {
    double in;
    float out;
  } cases[] = {
      {2.75, 2.0f},      {-2.75, -2.0f},   {8388607.5, 8388607.0f}, {1e30, 0x1p63f},
      {-1e30, -0x1p63f}, {kNaN, -0x1p63f}, {kInf, 0x1p63f},         {123456789.0, 123456792.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Unary(tb::slots::FloatToIntTruncate, c.in), Bits(c.out)) << c.in;
  // The integer 0 comes back as positive zero.
  EXPECT_EQ(Unary(tb::slots::FloatToIntTruncate, -0.5), Bits(0.0f));
  EXPECT_EQ(Unary(tb::slots::FloatToIntTruncate, -0.0), Bits(0.0f));
}

TEST_F(ScalarTest, TangentRoundsTheRuntimesDoubleResult) {
  // The double 0.1 has no exact float form, so the result equals 0.1f widened again only if the
  // function rounds it to single precision.
  auto& tan = Double(tb::slots::CrtTan, [](tb::PPCContext& c, uint8_t*) { c.f1.f64 = 0.1; });
  EXPECT_EQ(Call(tb::slots::FloatTangent, {}, {0.5}).f1, static_cast<double>(0.1f));
  ASSERT_EQ(tan.count(), 1u);
  EXPECT_EQ(tan.last().f[0], 0.5);
}

// The comparison is strict: a value equal to the threshold is not nearly zero. NaN fails the
// comparison and answers 0 too.
TEST_F(ScalarTest, NearlyZeroIsBelowTheImageThresholdEitherSign) {
  struct Case {
    double in;
    uint32_t out;
  } cases[] = {{0.0, 1},
               {-0.0, 1},
               {kThreshold / 2, 1},
               {-kThreshold / 2, 1},
               {kThreshold, 0},
               {-kThreshold, 0},
               {1.0, 0},
               {kNaN, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Call(tb::slots::FloatIsNearlyZero, {}, {c.in}).u32(), c.out) << c.in;
}

// A power of two maps to itself, 0 maps to 1, and 5 rounds up to 8. Above 0x80000000 the next
// power would be 2^32, which does not fit in 32 bits, so the answer is 0.
TEST_F(ScalarTest, NextPowerOfTwo) {
  struct Case {
    uint32_t in, out;
  } cases[] = {{0, 1},           {1, 1},          {2, 2},       {3, 4},
               {4, 4},           {5, 8},          {1000, 1024}, {0x80000000u, 0x80000000u},
               {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Call(tb::slots::NextPowerOfTwo, {c.in}).u32(), c.out) << c.in;
}

}  // namespace
