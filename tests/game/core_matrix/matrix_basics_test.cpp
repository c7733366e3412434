/*
 * Tests the matrix functions by writing inputs to guest memory, calling a slot and reading the
 * output back. Vectors are rows, so the translation sits in the fourth row and a product b x a
 * applies b first. Most inputs are chosen so that float results are exact and can be compared for
 * equality. Outputs are often filled beforehand, so that an element left unwritten, or written by
 * mistake, shows up.
 */
#include <algorithm>
#include <vector>

#include "matrix_bench.h"

namespace tb::test {
namespace {

class MatrixBasicsTest : public MatrixBench {};

// Small integers keep every product and sum exact.
constexpr Mat4 kAffineA = {{{1, 2, 0, 0}, {0, 1, 3, 0}, {2, 0, 1, 0}, {5, -6, 7, 1}}};
// Takes (x, y, z) to (-y, x, 2z) and then adds (1, 2, 3).
constexpr Mat4 kAffineB = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}}};
// The fourth column is not 0, 0, 0, 1, so a product that drops it gives a different result.
constexpr Mat4 kFull = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {-1, 0, 2, 1}, {3, -2, 1, 2}}};

// Reference for both multiply slots, which take a, b and the output in that order. The sum must
// start from zero, since terms are added in place.
Mat4 exact_product(const Mat4& a, const Mat4& b) {  // b x a
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += b[i][k] * a[k][j];
  return r;
}

TEST_F(MatrixBasicsTest, IdentityOverwritesEveryElement) {
  WriteMatrix(kA, kFull);
  Call(slots::MatrixIdentity, {kA});
  EXPECT_EQ(ReadMatrix(kA), kIdentity4);
}

TEST_F(MatrixBasicsTest, CopyKeepsEveryBitPattern) {
  for (uint32_t i = 0; i < 16; ++i) WriteU32(kA + 4 * i, 0x7FC01230 + i);  // NaNs with payloads
  // The check compares words because a NaN never equals itself. A copy that quieted this value
  // would turn it into 0xFFC00001.
  WriteU32(kA + 20, 0xFF800001);                                          // signalling NaN
  Call(slots::MatrixCopy, {kA, kB});
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadU32(kB + 4 * i), ReadU32(kA + 4 * i)) << i;
}

TEST_F(MatrixBasicsTest, SetTranslationLeavesTheRestAlone) {
  Mat4 m = kFull;
  // The corner shares its row with the translation. A 7 there would be lost if the call also wrote
  // the usual 1.
  m[3][3] = 7;
  WriteMatrix(kB, m);
  WriteVec3(kA, {-1.5f, 2.25f, 8});
  Call(slots::MatrixSetTranslation, {kA, kB});
  m[3][0] = -1.5f, m[3][1] = 2.25f, m[3][2] = 8;
  EXPECT_EQ(ReadMatrix(kB), m);
}

TEST_F(MatrixBasicsTest, AffineProductIgnoresFourthColumns) {
  Mat4 a = kAffineA, b = kAffineB;
  // A projection-like fourth column on both inputs takes no part.
  a[0][3] = 9, a[1][3] = -4, a[2][3] = 1, a[3][3] = 0;
  b[0][3] = 3, b[3][3] = 5;
  WriteMatrix(kA, a);
  WriteMatrix(kB, b);
  Call(slots::MatrixMultiply, {kA, kB, kOut});
  // The reference is built from the unchanged constants, so the output's fourth column must be 0,
  // 0, 0, 1 whatever the inputs hold in theirs.
  EXPECT_EQ(ReadMatrix(kOut), exact_product(kAffineA, kAffineB));
}

TEST_F(MatrixBasicsTest, AffineProductTransformsByBThenA) {
  WriteMatrix(kA, kAffineA);
  WriteMatrix(kB, kAffineB);
  Call(slots::MatrixMultiply, {kA, kB, kOut});
  // B takes (1, -2, 3) to (3, 3, 9) and A takes that to (26, 3, 25). The single product must reach
  // the same point.
  WriteVec3(kC, {1, -2, 3});
  Call(slots::MatrixTransformPoint, {kOut, kC});
  WriteVec3(kD, {1, -2, 3});
  Call(slots::MatrixTransformPoint, {kB, kD});
  Call(slots::MatrixTransformPoint, {kA, kD});
  EXPECT_EQ(ReadVec3(kC), ReadVec3(kD));
}

TEST_F(MatrixBasicsTest, ProductsFuseLaterTermsIntoTheSum) {
  // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 needs one rounding to survive the
  // cancellation against -(1 + 2^-11).
  const float e = 1.0f + 0x1p-12f;
  Mat4 a = kIdentity4, b = kIdentity4;
  a[0][0] = -(1.0f + 0x1p-11f);
  // Element [0][0] is b[0][0] * a[0][0] + b[0][1] * a[1][0], or -(1 + 2^-11) + e * e. Rounded on
  // its own, e * e is a tie that goes to 1 + 2^-11, and the sum would be 0 instead of 2^-24.
  a[1][0] = e;
  b[0][1] = e;
  WriteMatrix(kA, a);
  WriteMatrix(kB, b);
  Call(slots::MatrixMultiply, {kA, kB, kOut});
  EXPECT_EQ(ReadF32(kOut), 0x1p-24f);
  Call(slots::MatrixMultiplyAlt, {kA, kB, kOut});
  EXPECT_EQ(ReadF32(kOut), 0x1p-24f);
}

TEST_F(MatrixBasicsTest, FullProductKeepsAllSixteenElements) {
  WriteMatrix(kA, kFull);
  WriteMatrix(kB, kAffineA);
  // Same argument order as the affine product, but here the fourth column of both inputs takes
  // part.
  Call(slots::MatrixMultiplyAlt, {kA, kB, kOut});
  EXPECT_EQ(ReadMatrix(kOut), exact_product(kFull, kAffineA));
}

TEST_F(MatrixBasicsTest, ThreeByThreeProductAndWidening) {
  const Mat3 a = {{{1, 2, 3}, {0, -1, 4}, {2, 2, 0}}};
  const Mat3 b = {{{0, 1, 0}, {3, 0, 1}, {1, 1, 1}}};
  WriteMatrix3(kA, a);
  WriteMatrix3(kB, b);
  WriteU32(kOut + 36, 0xDEADBEEF);  // the word after the nine it owns
  Call(slots::Matrix3Multiply, {kA, kB, kOut});
  Mat3 want{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) want[i][j] += b[i][k] * a[k][j];
  EXPECT_EQ(ReadMatrix3(kOut), want);
  EXPECT_EQ(ReadU32(kOut + 36), 0xDEADBEEFu);

  // The old contents differ from 0, 0, 0, 1 throughout the fourth row and column, so the widening
  // has to write all of those elements itself.
  WriteMatrix(kC, kFull);
  Call(slots::Matrix3To4x4, {kA, kC});
  EXPECT_EQ(ReadMatrix(kC), (Mat4{{{1, 2, 3, 0}, {0, -1, 4, 0}, {2, 2, 0, 0}, {0, 0, 0, 1}}}));

  WriteMatrix(kD, kFull);
  Call(slots::Matrix4x4To3, {kD, kOut});
  EXPECT_EQ(ReadMatrix3(kOut), (Mat3{{{1, 2, 3}, {5, 6, 7}, {-1, 0, 2}}}));
}

TEST_F(MatrixBasicsTest, WideningAndNarrowingInPlace) {
  const Mat3 a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  WriteMatrix3(kA, a);
  // Rows grow from 12 to 16 bytes over the same memory. The 0 that ends row 0 lands on byte 12,
  // where the source keeps element [1][0], so that element has to be read before it is
  // overwritten.
  Call(slots::Matrix3To4x4, {kA, kA});
  EXPECT_EQ(ReadMatrix(kA), (Mat4{{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}}}));
  // Narrowing moves rows toward the start: row 1 goes from byte 16 to byte 12, so the overlap runs
  // the other way.
  Call(slots::Matrix4x4To3, {kA, kA});
  EXPECT_EQ(ReadMatrix3(kA), a);
}

TEST_F(MatrixBasicsTest, VectorTransforms) {
  // Rotating (1, 2, 3) gives (-2, 1, 6), and adding the fourth row gives (8, 21, 36). The nines
  // must not enter: the result is neither scaled nor divided by a fourth component.
  const Mat4 m = {{{0, 1, 0, 9}, {-1, 0, 0, 9}, {0, 0, 2, 9}, {10, 20, 30, 9}}};
  const V3 v = {1, 2, 3};
  const V3 rotated = {-2, 1, 6};
  const V3 moved = {8, 21, 36};
  struct Case {
    const rex::GuestFunctionSlot* slot;
    bool in_place;
    V3 want;
  };
  const Case cases[] = {
      {&slots::MatrixRotateVector, true, rotated},
      {&slots::MatrixRotateVectorTo, false, rotated},
      {&slots::MatrixTransformPoint, true, moved},
      {&slots::MatrixTransformPointTo, false, moved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot->name());
    WriteMatrix(kA, m);
    WriteVec3(kB, v);
    if (c.in_place) {
      Call(*c.slot, {kA, kB});
      EXPECT_EQ(ReadVec3(kB), c.want);
    } else {
      Call(*c.slot, {kA, kB, kOut});
      EXPECT_EQ(ReadVec3(kOut), c.want);
      // The forms with a separate output must leave their input vector as it was.
      EXPECT_EQ(ReadVec3(kB), v);
    }
  }
}

TEST_F(MatrixBasicsTest, ScaleFamilyTouchesOnlyItsElements) {
  struct Case {
    const rex::GuestFunctionSlot* slot;
    // An index is 4 * row + column. MatrixScaleRotation skips 3, 7 and 11, while MatrixScale3x3
    // scales them too, despite its name.
    std::vector<int> elements;  // indices of the sixteen floats
  };
  const Case cases[] = {
      {&slots::MatrixScaleRow0, {0, 1, 2}},
      {&slots::MatrixScaleRow1, {4, 5, 6}},
      {&slots::MatrixScaleRow2, {8, 9, 10}},
      {&slots::MatrixScaleRow2Full, {8, 9, 10, 11}},
      {&slots::MatrixScaleColumn2, {2, 6, 10, 14}},
      {&slots::MatrixScaleRotation, {0, 1, 2, 4, 5, 6, 8, 9, 10}},
      {&slots::MatrixScale3x3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot->name());
    // The values 1 to 16 are all different and none is 0, so a scaled element can't pass for an
    // untouched one, and the products with -2.5 are exact.
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kA + 4 * i, 1.0f + i);
    Call(*c.slot, {0, kA}, {-2.5});  // s holds the first position: the matrix is in r4
    for (int i = 0; i < 16; ++i) {
      const bool scaled = std::find(c.elements.begin(), c.elements.end(), i) != c.elements.end();
      EXPECT_EQ(ReadF32(kA + 4 * i), scaled ? -2.5f * (1.0f + i) : 1.0f + i) << "element " << i;
    }
  }
}

// The range, capped at the image's limit, as the console truncates it.
TEST_F(MatrixBasicsTest, SceneRangeWordIsTheCappedWholeRange) {
  // The cap comes first and the truncation second: 6.25 becomes 5.5 and then 5. Truncation goes
  // toward zero, so -2.5 gives -2, and values beyond int32 stop at its ends. The limit has no
  // effect on negative ranges.
  const struct {
    double range;
    float limit;
    uint32_t word;
  } cases[] = {
      {3.75, 5.5f, 3},
      {4.75, 5.5f, 4},  // below the limit by less than one
      {5.5, 5.5f, 5},
      {6.25, 5.5f, 5},  // above the limit by less than one
      {-2.5, 5.5f, static_cast<uint32_t>(-2)},
      {2147483648.0, 1e10f, 0x7FFFFFFF},  // 2^31 saturates
      {2147483520.0, 1e10f, 2147483520u},  // the float below it does not
      {-3e9, 5.5f, 0x80000000},
  };
  for (const auto& c : cases) {
    WriteF32(kSceneRangeLimit, c.limit);
    // Both words start from a value no case expects, so each has to be written by the call. The
    // second one gets 10 whatever the range is.
    WriteU32(kSceneRangeWord, 0x55);
    WriteU32(kSceneRangeWordB, 0x55);
    Call(slots::SetSceneRangeWord, {}, {c.range});
    EXPECT_EQ(ReadU32(kSceneRangeWord), c.word) << c.range << " capped at " << c.limit;
    EXPECT_EQ(ReadU32(kSceneRangeWordB), 10u);
  }
}

}  // namespace
}  // namespace tb::test
