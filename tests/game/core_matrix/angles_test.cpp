/*
 * Checks the arc cosine lookup in three fixed-point tables, the float angle functions that build
 * on it, and the clamped conversions from float to integer. Exact expectations are worked out from
 * the table entries and constants in guest memory, or from a lower function already covered, so
 * they follow the image's own data. The standard library's acos and atan2 serve as a rough check
 * within a tolerance.
 */
#include <limits>

#include "consolelib/crt.h"
#include "matrix_bench.h"

namespace tb::test {
namespace {

class AnglesTest : public MatrixBench {
 protected:
  float AngleFromCosine(float x) { return Call(slots::AngleFromCosine, {}, {x}).f32(); }
  float AngleOfVector(float s, float c) { return Call(slots::AngleOfVector2, {}, {s, c}).f32(); }
  uint32_t Lookup(uint32_t x) { return Call(slots::AcosTableLookup, {x}).u32(); }
  // Uses the image's own unit in single precision, so that results can be compared for equality
  // and not just nearness.
  float Radians(uint32_t units) const {
    return static_cast<float>(units) * ReadF32(kImageAcosUnit);
  }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(AnglesTest, LookupInterpolatesWithinEachTable) {
  // k is the entry at or below x, f the distance past it, and shift the logarithm of the entry
  // spacing. For 0x1234 in the coarse table, 4660 = 9 * 512 + 52, so k is 9 and f is 0x34. The
  // middle table counts from 0x7800 and the fine one from 0x7FE0.
  struct Case {
    uint32_t x;
    uint32_t table;
    int k;
    int f;
    int shift;
  };
  const Case cases[] = {
      {0, kAcosCoarseTable, 0, 0, 9},          {0x0100, kAcosCoarseTable, 0, 256, 9},
      {0x1234, kAcosCoarseTable, 9, 0x34, 9},  {0x77FF, kAcosCoarseTable, 59, 511, 9},
      {0x7800, kAcosMiddleTable, 0, 0, 5},     {0x7C11, kAcosMiddleTable, 32, 17, 5},
      {0x7FDF, kAcosMiddleTable, 62, 31, 5},   {0x7FE0, kAcosFineTable, 0, 0, 3},
      {0x7FE1, kAcosFineTable, 0, 1, 3},       {0x7FFF, kAcosFineTable, 3, 7, 3},
      // Past the last sample point: entry 4 alone, the next is not taken.
      {0x8000, kAcosFineTable, 4, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const int t0 = TableEntry(c.table, c.k);
    // Entries fall as x grows, so the interpolated drop is taken off t0, and the shift truncates
    // the drop, not the result. With f at 0 the next entry is not read, which matters for 0x8000,
    // where k is the last sample.
    const int want = c.f == 0 ? t0 : t0 - ((c.f * (t0 - TableEntry(c.table, c.k + 1))) >> c.shift);
    EXPECT_EQ(Lookup(c.x), static_cast<uint32_t>(want));
  }
  // The tables decrease toward 1.0: no jump where they meet.
  EXPECT_GE(Lookup(0x77FF), Lookup(0x7800));
  EXPECT_GE(Lookup(0x7FDF), Lookup(0x7FE0));
  // Where two tables hold the same point, only the table that starts there
  // answers: the other one's entry is made to differ.
  WriteU16(kAcosCoarseTable + 2 * 60, TableEntry(kAcosCoarseTable, 60) + 3);
  // The shared points are coarse entry 60, as 60 * 512 = 0x7800, and middle entry 63, as 0x7800 +
  // 63 * 32 = 0x7FE0. These edits must follow the loop, whose expectations read the same tables.
  WriteU16(kAcosMiddleTable + 2 * 63, TableEntry(kAcosMiddleTable, 63) + 3);
  EXPECT_EQ(Lookup(0x7800), TableEntry(kAcosMiddleTable, 0));
  EXPECT_EQ(Lookup(0x7FE0), TableEntry(kAcosFineTable, 0));
}

TEST_F(AnglesTest, FixedArcCosineMirrorsNegativeCosines) {
  struct Case {
    uint32_t n;
    uint32_t magnitude;
    bool negative;
  };
  const Case cases[] = {
      {0x1234, 0x1234, false},
      {0xABCD0100, 0x0100, false},          // only the low half is read
      {0xFFFF, 1, true},                    // -1
      {static_cast<uint16_t>(-0x7FFF), 0x7FFF, true},
      {0x8000, 0x8000, true},               // -32768
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const uint32_t r = Lookup(c.magnitude);
    // The full range 0xFFFF stands for half a turn, so a negative cosine gives 0xFFFF less the
    // angle of its magnitude. Negating 0x8000 in sixteen bits gives 0x8000 again, which the lookup
    // still accepts.
    EXPECT_EQ(Call(slots::AcosFixed, {c.n}).u32(), c.negative ? (0xFFFF - r) & 0xFFFF : r);
  }
}

TEST_F(AnglesTest, AngleFromCosineClampsAndFollowsTheTables) {
  // A cosine of 1 is looked up as 0x7FFF, not 0x8000, so its angle is whatever the table holds
  // there.
  const float at_one = Radians(Lookup(0x7FFF));
  const float at_minus_one = Radians(0xFFFF - Lookup(0x7FFF));
  // NaN ends up at the upper clamp together with values above 1.
  for (float x : {1.0f, 1.5f, kNaN}) EXPECT_EQ(AngleFromCosine(x), at_one) << x;
  for (float x : {-1.0f, -1.5f, -7.0f}) EXPECT_EQ(AngleFromCosine(x), at_minus_one) << x;
  EXPECT_NEAR(at_minus_one, kPi, 1e-2f);
  EXPECT_EQ(AngleFromCosine(0.0f), Radians(TableEntry(kAcosCoarseTable, 0)));
  EXPECT_NEAR(AngleFromCosine(0.0f), kPi / 2, 1e-4f);
  for (float x : {0.9999f, 0.99f, 0.7f, 0.25f, -0.3f, -0.95f})
    EXPECT_NEAR(AngleFromCosine(x), std::acos(x), 2e-3f) << x;
}

TEST_F(AnglesTest, AngleOfVectorSpecialCases) {
  // s is the sine side and c the cosine side. A zero s gives 0 or pi by the sign of c, a zero c
  // gives pi / 2 or 3 * pi / 2 by the sign of s, and a NaN in the other argument falls in with the
  // negative values.
  struct Case {
    float s, c, want;
  };
  const Case cases[] = {
      {0, 0, 0},           {0, -0.0f, 0},       {0, 3, 0},
      {0, -1, kPi},        {-0.0f, kNaN, kPi},  {1, 0, kPi / 2},
      {-1, 0, 3 * kPi / 2}, {kNaN, 0, 3 * kPi / 2}, {-0.5f, 0, 3 * kPi / 2},
  };
  for (const auto& c : cases) EXPECT_EQ(AngleOfVector(c.s, c.c), c.want) << c.s << ", " << c.c;
}

// A sine up to the cosine goes through the table as the sine, a larger one
// takes the cosine: the two answers differ in their last bits.
TEST_F(AnglesTest, AngleOfVectorPicksTheCosineByTheArgumentsOrder) {
  const struct {
    float s, c;
    bool through_sine;
  } cases[] = {
      {1, 1, true}, {0.5f, 1, true}, {0.3f, 0.4f, true}, {1.5f, 1, false}, {0.4f, 0.3f, false},
  };
  for (const auto& k : cases) {
    // The squares are summed with a fused step, since another rounding of the length could change
    // the last bits compared below.
    const float len = std::sqrt(std::fmaf(k.s, k.s, k.c * k.c));
    // For (0.3, 0.4) the length is 0.5 and the angle is pi / 2 - acos(0.6). For (0.4, 0.3) it is
    // acos(0.6) directly.
    const float want = k.through_sine ? ReadF32(kImageHalfPi) - AngleFromCosine(k.s / len)
                                      : AngleFromCosine(k.c / len);
    EXPECT_EQ(AngleOfVector(k.s, k.c), want) << k.s << ", " << k.c;
  }
}

TEST_F(AnglesTest, AngleOfVectorCoversEveryQuadrant) {
  const float pairs[][2] = {{1, 1},   {1, -1},  {-1, 1},  {-1, -1}, {0.2f, 3},  {3, 0.2f},
                            {-3, -0.2f}, {-0.2f, -3}, {2, -5},  {-5, 2},  {1e-3f, -1}, {-4, 4.5f}};
  for (const auto& p : pairs) {
    float want = std::atan2(p[0], p[1]);
    // atan2 answers from -pi to pi, the guest from 0 up to 2 pi: (-1, 1) is -pi / 4 in one and 7 *
    // pi / 4 in the other.
    if (want < 0) want += kTwoPi;
    const float got = AngleOfVector(p[0], p[1]);
    // Cosines next to +-1 lose most to the fixed-point truncation.
    EXPECT_NEAR(got, want, 1e-2f) << p[0] << ", " << p[1];
    EXPECT_GE(got, 0.0f);
    EXPECT_LT(got, kTwoPi);
  }
}

TEST_F(AnglesTest, FloatToIntegerRoundsDownOrUpAndSaturates) {
  struct Case {
    const rex::GuestFunctionSlot* slot;
    float x;
    int32_t want;
  };
  const Case cases[] = {
      {&slots::FloatToIntClamped, -0.5f, -1},
      {&slots::FloatToIntClamped, 2.999f, 2},
      {&slots::FloatToIntClamped, 7.0f, 7},
      {&slots::FloatToIntClamped, 3e9f, INT32_MAX},
      {&slots::FloatToIntClamped, -3e9f, INT32_MIN},
      {&slots::FloatToIntClamped, kNaN, INT32_MIN},
      {&slots::FloatToIntClampedCeil, -0.5f, 0},
      {&slots::FloatToIntClampedCeil, 2.001f, 3},
      {&slots::FloatToIntClampedCeil, -2.5f, -2},
      {&slots::FloatToIntClampedCeil, 1e20f, INT32_MAX},
      {&slots::FloatToIntClampedCeil, kNaN, INT32_MIN},
  };
  // The clamps sit at the ends of int32, and NaN goes to the lower end in both directions of
  // rounding.
  for (const auto& c : cases)
    EXPECT_EQ(Call(*c.slot, {}, {c.x}).s32(), c.want) << c.slot->name() << "(" << c.x << ")";
}

TEST_F(AnglesTest, FloatToIntegerUsesTheRuntimeFloor) {
  // The true floor of 41.75 is 41 as well, so it is the call count and the recorded argument that
  // show the slot was used.
  auto& floor = Double(slots::CrtFloor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 41.0; });
  EXPECT_EQ(Call(slots::FloatToIntClamped, {}, {41.75}).s32(), 41);
  ASSERT_EQ(floor.count(), 1u);
  EXPECT_EQ(floor.last().f[0], 41.75);
}

}  // namespace
}  // namespace tb::test
