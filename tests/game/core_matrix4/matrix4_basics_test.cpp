/*
 * Checks the basic 4x4 matrix routines: copy, identity, scaling, translation, transpose,
 * element-wise setting and approximate comparison. Each test places its input in guest memory,
 * often fills the output with a marker pattern first, calls one routine through its slot and
 * inspects the elements or raw words. Word comparison is used where bit patterns or untouched
 * memory matter, float comparison elsewhere.
 */
#include <cmath>

#include "tb_pch/math_types.h"
#include "matrix4_bench.h"

namespace {

using tb::test::Mat;

class Matrix4BasicsTest : public tb::test::Matrix4Bench {
 protected:
  Mat Sample() const {
    Mat m{};
    // Each element gets its own value, such as 22 at [2][1], and the matrix is not symmetric, so a
    // misplaced or untransposed element shows.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = static_cast<float>(10 * i + j + 1);
    return m;
  }
};

TEST_F(Matrix4BasicsTest, CopyKeepsBits) {
  FillWords(kA, 16, 0x7FC01234);  // a NaN with a payload
  WriteF32(kA + 20, -0.0f);
  FillWords(kOut, 16, 0);
  Call(tb::slots::Matrix4Copy, {kA, kOut});
  // Words are compared because a NaN is unequal to itself as a float, while -0.0 would equal 0.0.
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(ReadU32(kOut + 4 * k), ReadU32(kA + 4 * k)) << k;
}

TEST_F(Matrix4BasicsTest, BuildersWriteAllSixteenElements) {
  struct Case {
    const rex::GuestFunctionSlot& slot;
    std::initializer_list<double> floats;
    Mat want;
  };
  Mat scaling{}, translation = tb::test::IdentityMat();
  scaling[0][0] = 2, scaling[1][1] = -3, scaling[2][2] = 0.5f, scaling[3][3] = 1;
  translation[3][0] = 4, translation[3][1] = 5, translation[3][2] = -6;
  const Case cases[] = {
      {tb::slots::Matrix4Identity, {}, tb::test::IdentityMat()},
      {tb::slots::Matrix4Scaling, {2, -3, 0.5}, scaling},
      {tb::slots::Matrix4Translation, {4, 5, -6}, translation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot.name());
    // The marker makes any element the builder skips fail the comparison, zeros included.
    FillWords(kOut, 16, 0xDEADBEEF);
    Call(c.slot, {kOut}, c.floats);
    ExpectEqual(ReadMatrix(kOut), c.want);
  }
}

TEST_F(Matrix4BasicsTest, BuildersWriteTheImageConstants) {
  // The zeros and ones are the image's words, not literals.
  WriteF32(tb::kConstA80, 0.25f);
  WriteF32(tb::kConstAD8, 7.0f);
  Call(tb::slots::Matrix4Identity, {kOut});
  // Offsets 0 and 60 are the first and last diagonal elements and take the word for one; offset 4
  // is off the diagonal and takes the word for zero.
  EXPECT_EQ(ReadF32(kOut + 0), 7.0f);
  EXPECT_EQ(ReadF32(kOut + 60), 7.0f);
  EXPECT_EQ(ReadF32(kOut + 4), 0.25f);
}

TEST_F(Matrix4BasicsTest, TransposeSeparateAndInPlace) {
  WriteMatrix(kA, Sample());
  Call(tb::slots::Matrix4Transpose, {kA, kOut});
  ExpectEqual(ReadMatrix(kOut), tb::test::TransposeRef(Sample()));
  // With source and destination the same, an element must be read before its mirror image
  // overwrites it.
  Call(tb::slots::Matrix4Transpose, {kA, kA});
  ExpectEqual(ReadMatrix(kA), tb::test::TransposeRef(Sample()));
}

TEST_F(Matrix4BasicsTest, TransposeIgnoresTheLowAddressBits) {
  WriteMatrix(kA, Sample());
  // kA and kOut are 16-byte aligned, so the added 4 and 8 only set low address bits; the result
  // must still start at kOut itself.
  Call(tb::slots::Matrix4Transpose, {kA + 4, kOut + 8});
  ExpectEqual(ReadMatrix(kOut), tb::test::TransposeRef(Sample()));
}

TEST_F(Matrix4BasicsTest, SetTranslationFromVectorWritesThreeWords) {
  FillWords(kOut, 16, 0xDEADBEEF);
  WriteVec(kV, {1.5f, -2.5f, 3.5f});
  Call(tb::slots::MatrixSetTranslationFromVector, {kOut, kV});
  EXPECT_EQ(ReadF32(kOut + 48), 1.5f);
  EXPECT_EQ(ReadF32(kOut + 52), -2.5f);
  EXPECT_EQ(ReadF32(kOut + 56), 3.5f);
  // The translation fills words 12 to 14. The other thirteen, including the corner word 15, must
  // keep the marker.
  for (uint32_t k = 0; k < 16; ++k)
    if (k < 12 || k > 14) {
      EXPECT_EQ(ReadU32(kOut + 4 * k), 0xDEADBEEFu) << k;
    }
}

TEST_F(Matrix4BasicsTest, SetElementsFillsColumnByColumnWithTheLastThreeOnTheStack) {
  // Floats 14..16 take argument positions 15..17, after the matrix.
  for (uint32_t n = 15; n <= 17; ++n) {
    WriteU32(StackArgument(n), 0xDEADBEEF);  // the slot's high word is not read
    // The matrix takes the first argument position, so float n - 1 sits at position n: position 15
    // carries 14. The value lies in the second half of its slot.
    WriteF32(StackArgument(n) + 4, static_cast<float>(n - 1));
  }
  FillWords(kOut, 16, 0);
  Call(tb::slots::Matrix4SetElements, {kOut}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  // Argument k goes to row k % 4, column k / 4: k = 6 is the value 7 at row 2, column 1, offset
  // 36.
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(ReadF32(kOut + 16 * (k % 4) + 4 * (k / 4)), static_cast<float>(k + 1)) << k;
}

TEST_F(Matrix4BasicsTest, NearlyEqualComparesSquaredDifferences) {
  struct Case {
    const char* name;
    float delta;  // added to element [2][1] of b
    double tolerance;
    uint32_t want;
  };
  // The squared difference is tested against the squared tolerance, so the sign of either is lost:
  // -0.5 allows 0.25, which a difference of 0.5 just meets, while -0.75 gives 0.5625 and fails. A
  // NaN is never greater than the limit, so it passes.
  const Case cases[] = {
      {"same, tolerance 0", 0.0f, 0.0, 1},
      {"differs by 2", 2.0f, 0.5, 0},
      {"exactly the tolerance", 0.5f, 0.5, 1},
      {"negative tolerance", 0.5f, -0.5, 1},
      {"negative difference", -0.75f, 0.5, 0},
      {"NaN difference passes", NAN, 0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat b = Sample();
    b[2][1] += c.delta;
    WriteMatrix(kA, Sample());
    WriteMatrix(kB, b);
    EXPECT_EQ(Call(tb::slots::Matrix4NearlyEqual, {kA, kB}, {c.tolerance}).u32(), c.want);
  }
  // Every pair counts, the last one visited too.
  Mat b = Sample();
  b[3][3] += 1.0f;
  // kA still holds the sample from the loop. Only the last element differs here, by 1 against a
  // tolerance of 0.5.
  WriteMatrix(kB, b);
  EXPECT_EQ(Call(tb::slots::Matrix4NearlyEqual, {kA, kB}, {0.5}).u32(), 0u);
}

}  // namespace
