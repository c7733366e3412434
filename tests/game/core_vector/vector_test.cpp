/*
 * Runs the guest's two-, three- and four-element float vector routines on operands placed in guest
 * memory and compares the stored words with results worked out on the host. Inputs go to kA and
 * kB, and results are read from kOut or, for in-place calls, from an input's own address. Where
 * the order of the arithmetic or its fused rounding matters, the expected value repeats the same
 * sequence of std::fmaf steps and the comparison is on bit patterns. Sentinel words just past a
 * result show whether a routine writes beyond its width, and doubles for the root routines reveal
 * the squared sum handed to them.
 */
#include "tb_pch/math_types.h"
#include "core_vector/vector.h"
#include "core_vector/vector_parts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

// The operands lie 0x100 bytes apart, far more than the six words of the longest read, so a
// sentinel placed after one vector cannot land in another.
constexpr uint32_t kA = 0x20000000, kB = 0x20000100, kOut = 0x20000200;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The square of 2^-10, so the nearly-zero test can put a length exactly on the boundary with no
// rounding in the way.
constexpr float kThreshold = 0x1p-20f;

using Floats = std::vector<float>;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

class VectorTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConst62DFC, kThreshold);
  }
  // Stores v.size() consecutive words and no more, so a shorter list leaves the later words of an
  // earlier write in place.
  void Write(uint32_t address, const Floats& v) {
    for (size_t k = 0; k < v.size(); ++k) WriteF32(address + 4 * k, v[k]);
  }
  Floats Read(uint32_t address, size_t count) const {
    Floats v;
    for (size_t k = 0; k < count; ++k) v.push_back(ReadF32(address + 4 * k));
    return v;
  }
  // Bit patterns, so -0.0 and NaN compare as what was stored.
  std::vector<uint32_t> ReadBits(uint32_t address, size_t count) const {
    std::vector<uint32_t> v;
    for (size_t k = 0; k < count; ++k) v.push_back(ReadU32(address + 4 * k));
    return v;
  }
  static std::vector<uint32_t> BitsOf(const Floats& v) {
    std::vector<uint32_t> out;
    for (float x : v) out.push_back(Bits(x));
    return out;
  }
  float CallFloat(const rex::GuestFunctionSlot& slot, std::initializer_list<uint64_t> ints) {
    auto result = Call(slot, ints);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void; after
    // a failure the value is still returned.
    EXPECT_FALSE(result.stopped);
    return result.f32();
  }
};

TEST_F(VectorTest, SettersTakeFloatArgumentsAndLeaveTheRestAlone) {
  // The third word is where a setter storing one element too many would show. Vec3Set then
  // legitimately overwrites it, so the next sentinel moves to kOut + 12.
  WriteU32(kOut + 8, 0xDEADBEEF);
  Call(tb::slots::Vec2Set, {kOut}, {1.5, -2.25});
  EXPECT_EQ(Read(kOut, 2), (Floats{1.5f, -2.25f}));
  EXPECT_EQ(ReadU32(kOut + 8), 0xDEADBEEF);

  WriteU32(kOut + 12, 0xDEADBEEF);
  Call(tb::slots::Vec3Set, {kOut}, {1, 2, 3});
  EXPECT_EQ(Read(kOut, 3), (Floats{1, 2, 3}));
  EXPECT_EQ(ReadU32(kOut + 12), 0xDEADBEEF);

  // A double argument is stored rounded to single precision.
  Call(tb::slots::Vec4Set, {kOut}, {1, 2, 3, 0.1});
  EXPECT_EQ(Read(kOut, 4), (Floats{1, 2, 3, 0.1f}));
}

TEST_F(VectorTest, ZeroCopiesTheImageWord) {
  // The image's word is copied as it is.
  WriteU32(tb::kConstA80, 0x80000000u);
  Write(kOut, {1, 2, 3, 4});
  Call(tb::slots::Vec2Zero, {kOut});
  EXPECT_EQ(ReadBits(kOut, 3), (std::vector<uint32_t>{0x80000000u, 0x80000000u, Bits(3)}));
  Call(tb::slots::Vec3Zero, {kOut});
  EXPECT_EQ(ReadBits(kOut, 4),
            (std::vector<uint32_t>{0x80000000u, 0x80000000u, 0x80000000u, Bits(4)}));
}

TEST_F(VectorTest, CopyAndNegateWorkOnBitPatterns) {
  // Patterns that float arithmetic could alter, for example by flushing the denormal to zero.
  // Negation must flip the sign bit alone: 0x00000001 becomes 0x80000001, and a second pass
  // restores it.
  const uint32_t nan_payload = 0x7FC12345u, denormal = 0x00000001u;
  WriteU32(kA, nan_payload);
  WriteU32(kA + 4, denormal);
  WriteF32(kA + 8, 0.0f);
  // The filler proves that the copy writes its third word, whose expected value of 0 could
  // otherwise already be there.
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kOut + 4 * k, 0x5A5A5A5Au);
  WriteU32(kOut + 12, 0xDEADBEEF);  // past the three elements
  Call(tb::slots::Vec3Copy, {kA, kOut});
  EXPECT_EQ(ReadBits(kOut, 3), (std::vector<uint32_t>{nan_payload, denormal, 0}));
  Call(tb::slots::Vec3Negate, {kA, kOut});
  EXPECT_EQ(ReadBits(kOut, 3), (std::vector<uint32_t>{nan_payload | 0x80000000u,
                                                      denormal | 0x80000000u, 0x80000000u}));
  // In place.
  Call(tb::slots::Vec3Negate, {kOut, kOut});
  EXPECT_EQ(ReadBits(kOut, 3), (std::vector<uint32_t>{nan_payload, denormal, 0}));
  EXPECT_EQ(ReadU32(kOut + 12), 0xDEADBEEF);
}

TEST_F(VectorTest, ElementWiseRoutines) {
  const Floats a = {1.0f + 0x1p-23f, -3.0f, 0.1f, 7.0f};
  const Floats b = {0x1p-24f, 2.5f, 0.2f, -1.0f};
  const float s = 1.0f - 0x1p-24f;
  struct Case {
    const char* name;
    const rex::GuestFunctionSlot& slot;
    uint64_t ints[4];
    size_t count;
    std::function<float(float, float)> expected;
  } cases[] = {
      {"Vec4Scale", tb::slots::Vec4Scale, {kA, kOut}, 4, [&](float x, float) { return x * s; }},
      {"Vec3Scale", tb::slots::Vec3Scale, {kA, kOut}, 3, [&](float x, float) { return x * s; }},
      {"Vec3Add", tb::slots::Vec3Add, {kA, kB, kOut}, 3, [](float x, float y) { return x + y; }},
      {"Vec3SubtractShared", tb::slots::Vec3SubtractShared, {kA, kB, kOut}, 3,
       [](float x, float y) { return x - y; }},
      // The output comes after the float, in the fourth position.
      {"Vec3AddScaled",
       tb::slots::Vec3AddScaled,
       {kA, kB, 0, kOut},
       3,
       [&](float x, float y) { return std::fmaf(x, s, y); }},
      {"Vec3ScaleSubtract",
       tb::slots::Vec3ScaleSubtract,
       {kA, kB, 0, kOut},
       3,
       [&](float x, float y) { return std::fmaf(x, s, -y); }},
  };
  for (const Case& c : cases) {
    // A fifth word in each input, so a routine that reads one element too
    // many would write a value that is not the 9 left in its place.
    Write(kA, {a[0], a[1], a[2], a[3], 5});
    Write(kB, {b[0], b[1], b[2], b[3], 6});
    Write(kOut, {9, 9, 9, 9, 9});
    Call(c.slot, {c.ints[0], c.ints[1], c.ints[2], c.ints[3]}, {s});
    // Starts as the filler and takes a computed value just for the elements the routine owns, so
    // the three-element routines must leave words 3 and 4 at 9, and Vec4Scale word 4.
    Floats expected(5, 9.0f);
    for (size_t k = 0; k < c.count; ++k) expected[k] = c.expected(a[k], b[k]);
    EXPECT_EQ(BitsOf(Read(kOut, 5)), BitsOf(expected)) << c.name;
  }
  // The fused forms round once: 1 + 2^-23 times (1 - 2^-24) plus 2^-24 is
  // 1 + 2^-23 exactly, where a rounded product gives 1 + 2^-22.
  Write(kA, a);
  Write(kB, b);
  Call(tb::slots::Vec3AddScaled, {kA, kB, 0, kOut}, {s});
  EXPECT_EQ(ReadF32(kOut), 1.0f + 0x1p-23f);
}

TEST_F(VectorTest, CrossMayWriteOverEitherInput) {
  const Floats a = {1.5f, -2.0f, 0.3f}, b = {0.7f, 4.0f, -1.1f};
  // In each component the second product is rounded on its own and the first is then fused onto
  // its negative, so swapping the products could change the last bit.
  auto reference = [](const Floats& a, const Floats& b) {
    return Floats{std::fmaf(a[1], b[2], -(a[2] * b[1])), std::fmaf(b[0], a[2], -(a[0] * b[2])),
                  std::fmaf(b[1], a[0], -(a[1] * b[0]))};
  };
  const Floats expected = reference(a, b);
  EXPECT_NEAR(expected[0], -2.0f * -1.1f - 0.3f * 4.0f, 1e-6);
  // With the output over an input, a component stored too early would corrupt a later one that
  // still needs the old element. Both inputs are rewritten on each pass because the previous pass
  // may have replaced one.
  for (uint32_t out : {kOut, kA, kB}) {
    Write(kA, a);
    Write(kB, b);
    Call(tb::slots::Vec3Cross, {kA, kB, out});
    EXPECT_EQ(BitsOf(Read(out, 3)), BitsOf(expected)) << std::hex << out;
  }
  // Axes: x cross y is z.
  Write(kA, {1, 0, 0});
  Write(kB, {0, 1, 0});
  Call(tb::slots::Vec3Cross, {kA, kB, kOut});
  EXPECT_EQ(Read(kOut, 3), (Floats{0, 0, 1}));
}

TEST_F(VectorTest, DotAndLengthsAccumulateInTheGamesOrder) {
  // Values whose sums depend on the order and on the fused roundings.
  const Floats a = {1.0f + 0x1p-12f, 0x1p-13f, -(1.0f + 0x1p-11f)};
  const Floats b = {1.0f - 0x1p-12f, 3.0f, 1.0f + 0x1p-12f};
  Write(kA, a);
  Write(kB, b);
  // The y product is rounded first, then z and x are fused on. With these values the total is -(3
  // x 2^-13 + 3 x 2^-24), while the plain left-to-right sum loses 2^-24 in its first addition and
  // ends at -(3 x 2^-13 + 2^-23).
  float dot = a[1] * b[1];
  dot = std::fmaf(a[2], b[2], dot);
  dot = std::fmaf(a[0], b[0], dot);
  EXPECT_EQ(Bits(CallFloat(tb::slots::Vec3Dot, {kA, kB})), Bits(dot));
  EXPECT_NE(Bits(dot), Bits(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]));

  // The squared length runs y, x, z, unlike the dot product's y, z, x, so neither order can be
  // reused for the other.
  auto q3 = [](float x, float y, float z) { return std::fmaf(z, z, std::fmaf(x, x, y * y)); };
  const float length_squared = q3(a[0], a[1], a[2]);
  EXPECT_EQ(Bits(CallFloat(tb::slots::Vec3LengthSquared, {kA})), Bits(length_squared));
  EXPECT_EQ(Bits(CallFloat(tb::slots::Vec3Length, {kA})), Bits(std::sqrt(length_squared)));

  const float distance_squared = q3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  EXPECT_EQ(Bits(CallFloat(tb::slots::Vec3DistanceSquared, {kA, kB})), Bits(distance_squared));
  EXPECT_EQ(Bits(CallFloat(tb::slots::Vec3Distance, {kA, kB})), Bits(std::sqrt(distance_squared)));
  // From the origin the differences are a's own elements, summed in the
  // length's order.
  Write(kB, {0, 0, 0});
  EXPECT_EQ(Bits(CallFloat(tb::slots::Vec3DistanceSquared, {kA, kB})), Bits(length_squared));
  EXPECT_NE(Bits(length_squared), Bits(q3(a[1], a[0], a[2])));
  EXPECT_NE(Bits(length_squared), Bits(q3(a[0], a[2], a[1])));

  Write(kA, {3, 0, 4});
  Write(kB, {0, 0, 0});
  EXPECT_EQ(CallFloat(tb::slots::Vec3Length, {kA}), 5.0f);
  EXPECT_EQ(CallFloat(tb::slots::Vec3Distance, {kA, kB}), 5.0f);
}

TEST_F(VectorTest, LengthsGoThroughTheSquareRootRoutine) {
  // The answer 42 cannot come from the inputs, so seeing it proves that the result passed through
  // this routine. The recorded argument is the squared sum: 9 + 0 + 16 = 25 for the length, 9 + 0
  // + 9 = 18 for the distance.
  auto& root = Double(tb::slots::FloatSqrt, [](tb::PPCContext& c, uint8_t*) { c.f1.f64 = 42; });
  Write(kA, {3, 0, 4});
  Write(kB, {0, 0, 1});
  EXPECT_EQ(CallFloat(tb::slots::Vec3Length, {kA}), 42.0f);
  EXPECT_EQ(root.last().f[0], 25.0);
  EXPECT_EQ(CallFloat(tb::slots::Vec3Distance, {kA, kB}), 42.0f);
  EXPECT_EQ(root.last().f[0], 18.0);
}

TEST_F(VectorTest, NearlyZeroComparesTheSquaredLengthBelowTheImageThreshold) {
  // The threshold is a square: a length of exactly 2^-10 is not below it.
  const float at = 0x1p-10f;
  // 2^-11 squares to 2^-22, below 2^-20, and gives 1; 2^-10 squares to the threshold itself and
  // gives 0. NaN fails the less-than comparison, so it also gives 0.
  struct Case {
    Floats v;
    uint32_t result;
  } cases[] = {{{0, 0, 0}, 1},      {{0x1p-11f, 0, 0}, 1}, {{at, 0, 0}, 0},
               {{0, 0, -0.01f}, 0}, {{kNaN, 0, 0}, 0},     {{1, 1, 1}, 0}};
  for (const Case& c : cases) {
    Write(kA, c.v);
    EXPECT_EQ(Call(tb::slots::Vec3IsNearlyZero, {kA}).u32(), c.result) << c.v[0];
  }
}

TEST_F(VectorTest, Vec3NormaliseGuardsZeroAndMayWorkInPlace) {
  struct Case {
    Floats in, out;
  } cases[] = {{{3, 0, 4}, {0.6f, 0, 0.8f}},
               {{0, 0, 0}, {0, 0, 0}},
               {{0, -2, 0}, {0, -1, 0}},
               {{1e-3f, 1e-3f, 1e-3f}, {0.57735027f, 0.57735027f, 0.57735027f}}};
  // A zero vector stays positive zero rather than 0 x infinity.
  Write(kA, {0, 0, 0});
  Call(tb::slots::Vec3Normalise, {kA, kOut});
  EXPECT_EQ(ReadBits(kOut, 3), (std::vector<uint32_t>{0, 0, 0}));
  for (const Case& c : cases) {
    // The second pass normalises in place. The sentinel goes in after the three input words and
    // sits beyond them, so it disturbs neither pass.
    for (uint32_t dst : {kOut, kA}) {
      Write(kA, c.in);
      WriteU32(dst + 12, 0xDEADBEEF);
      Call(tb::slots::Vec3Normalise, {kA, dst});
      const Floats got = Read(dst, 3);
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], c.out[k], 1.2e-7f) << c.in[0] << " " << k;
      }
      EXPECT_EQ(ReadU32(dst + 12), 0xDEADBEEF);
    }
  }
}

TEST_F(VectorTest, Vec2AndVec4NormaliseUseTheReciprocalRootAndHaveNoGuard) {
  Write(kA, {3, 4, 0, 0});
  Call(tb::slots::Vec2Normalise, {kA, kOut});
  // The inverse length is rounded before it is multiplied in, so the expected value is 3 x (1/5)
  // and not 3/5.
  EXPECT_EQ(Read(kOut, 2), (Floats{3.0f * (1.0f / 5.0f), 4.0f * (1.0f / 5.0f)}));

  Write(kA, {1, 1, 1, 1});
  Call(tb::slots::Vec4Normalise, {kA, kA});
  EXPECT_EQ(Read(kA, 4), (Floats{0.5f, 0.5f, 0.5f, 0.5f}));

  // Only the vector's own elements are written: the word after it keeps its
  // pattern although the source's next word would scale to a number.
  struct Width {
    const rex::GuestFunctionSlot& slot;
    size_t count;
  };
  for (const Width& w : {Width{tb::slots::Vec2Normalise, 2}, Width{tb::slots::Vec4Normalise, 4}}) {
    Write(kA, {2, 2, 2, 2, 8});
    WriteU32(kOut + 4 * w.count, 0xDEADBEEF);
    Call(w.slot, {kA, kOut});
    EXPECT_EQ(ReadU32(kOut + 4 * w.count), 0xDEADBEEFu) << w.slot.name();
  }

  // The reciprocal root of 0 is infinity, and 0 x infinity is NaN. The outputs are laid end to
  // end, words 0-1 and then 2-5, so one read of six covers both.
  Write(kA, {0, 0, 0, 0});
  Call(tb::slots::Vec2Normalise, {kA, kOut});
  Call(tb::slots::Vec4Normalise, {kA, kOut + 8});
  for (float v : Read(kOut, 6)) EXPECT_TRUE(std::isnan(v));

  // Installed after the calls above, which need the real root. The double stays in force for the
  // rest of the test: 1 + 4 + 9 + 16 = 30 goes in, and 0.25 scales the elements.
  auto& rsqrt =
      Double(tb::slots::FloatReciprocalSqrt, [](tb::PPCContext& c, uint8_t*) { c.f1.f64 = 0.25; });
  Write(kA, {1, 2, 3, 4});
  Call(tb::slots::Vec4Normalise, {kA, kOut});
  EXPECT_EQ(rsqrt.last().f[0], 30.0);
  EXPECT_EQ(Read(kOut, 4), (Floats{0.25f, 0.5f, 0.75f, 1.0f}));

  // The two-element square is x x x fused onto y x y, which rounds apart
  // from the other order for these elements.
  const float x = 1.0f + 0x1p-12f, y = 0x1p-13f;
  Write(kA, {x, y});
  Call(tb::slots::Vec2Normalise, {kA, kOut});
  EXPECT_EQ(rsqrt.last().f[0], static_cast<double>(std::fmaf(x, x, y * y)));
  EXPECT_NE(std::fmaf(x, x, y * y), std::fmaf(y, y, x * x));
}

// Three floats apart, scaled to unit length in place; a zero vector keeps
// its words.
TEST_F(VectorTest, NormalizeVectorPartsScalesThreeSeparateFloatsInPlace) {
  // The addresses sit at unrelated offsets in three areas, so a routine that took the parts for
  // one contiguous vector would fail.
  const uint32_t px = kA + 8, py = kB, pz = kOut + 4;
  const float x = 1.0f + 0x1p-12f, y = 0x1p-13f, z = -(1.0f + 0x1p-11f);
  WriteF32(px, x), WriteF32(py, y), WriteF32(pz, z);
  Call(tb::slots::NormalizeVectorParts, {px, py, pz});
  // The sum starts from the rounded z square, then fuses x and y, an order that differs from
  // Vec3Length's.
  const float inv = 1.0f / std::sqrt(std::fmaf(y, y, std::fmaf(x, x, z * z)));
  EXPECT_EQ((std::vector<uint32_t>{ReadU32(px), ReadU32(py), ReadU32(pz)}),
            (std::vector<uint32_t>{Bits(x * inv), Bits(y * inv), Bits(z * inv)}));
  Write(kA, {0, 0, 0});
  // Negative zero shows that the word is really kept: scaling by an infinite inverse would give
  // NaN, and storing a plain zero would drop the sign.
  WriteF32(kB, -0.0f);
  Call(tb::slots::NormalizeVectorParts, {kA, kB, kA + 4});
  EXPECT_EQ((std::vector<uint32_t>{ReadU32(kA), ReadU32(kB), ReadU32(kA + 4)}),
            (std::vector<uint32_t>{0, 0x80000000u, 0}));
}

}  // namespace
