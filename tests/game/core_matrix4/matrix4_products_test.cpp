/*
 * Checks the guest's matrix products, vector transforms, translation, scaling and scale extraction
 * against sums worked out on the host. Vectors are rows multiplied from the left, so row 3 holds
 * the translation and a child matrix stands to the left of its parent. Inputs go to kA, kB and kV,
 * and many tests repeat a call with the output placed over an input, which makes it necessary to
 * write the inputs afresh first. Sentinel words show which parts of an output a routine leaves
 * alone.
 */
#include <cmath>

#include "matrix4_bench.h"

namespace {

using tb::test::Mat;

// A quarter turn about z with row lengths 1, 2 and 3 plus a translation: x goes to +y, y to -2x
// and z to 3z.
Mat Parent() {
  return {{{0.0f, 1.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f, 0.0f},
           {10.0f, 20.0f, 30.0f, 1.0f}}};
}
// The fourth column holds 0.1, 0.2 and 0.3 so that a product which skipped it would be noticed.
Mat Child() {
  return {{{0.5f, -1.25f, 2.0f, 0.1f}, {3.0f, 0.75f, -1.5f, 0.2f}, {-0.25f, 4.0f, 1.0f, 0.3f},
           {1.0f, 2.0f, 3.0f, 1.0f}}};
}

class Matrix4ProductsTest : public tb::test::Matrix4Bench {};

// The first argument is the right-hand factor. The Alt slot gives the transpose of the same
// product.
TEST_F(Matrix4ProductsTest, MultiplyIsBTimesAForEveryOutputAddress) {
  const Mat want = tb::test::MulRef(Child(), Parent());
  struct Case {
    const char* name;
    uint32_t out;
  };
  for (const Case& c : {Case{"separate", kOut}, Case{"out is a", kA}, Case{"out is b", kB}}) {
    SCOPED_TRACE(c.name);
    WriteMatrix(kA, Parent());
    WriteMatrix(kB, Child());
    Call(tb::slots::Matrix4MultiplySimd, {kA, kB, c.out});
    ExpectNear(ReadMatrix(c.out), want, 1e-5f);
    // The first call may have written over kA or kB, so both are restored before the second.
    WriteMatrix(kA, Parent());
    WriteMatrix(kB, Child());
    Call(tb::slots::Matrix4MultiplySimdAlt, {kA, kB, c.out});
    ExpectNear(ReadMatrix(c.out), tb::test::TransposeRef(want), 1e-5f);
  }
}

TEST_F(Matrix4ProductsTest, ChildTimesParentPlacesTheChildInTheWorld) {
  // The child's origin lands at the parent's translation plus the parent's
  // image of the child's offset; with a = identity the product is b.
  WriteMatrix(kA, Parent());
  WriteMatrix(kB, Child());
  Call(tb::slots::Matrix4MultiplySimd, {kA, kB, kOut});
  const Mat world = ReadMatrix(kOut);
  // The child's row 3 is (1, 2, 3, 1), so the world origin comes to (6, 21, 39).
  EXPECT_FLOAT_EQ(world[3][0], 1 * 0 + 2 * -2 + 10.0f);
  EXPECT_FLOAT_EQ(world[3][1], 1 * 1 + 20.0f);
  EXPECT_FLOAT_EQ(world[3][2], 3 * 3 + 30.0f);
  WriteMatrix(kA, tb::test::IdentityMat());
  Call(tb::slots::Matrix4MultiplySimd, {kA, kB, kOut});
  // Multiplying by 1 and adding zeros does not round, so this comparison can be exact.
  ExpectEqual(ReadMatrix(kOut), Child());
}

TEST_F(Matrix4ProductsTest, VectorTransformsAllowOutToBeTheInput) {
  Mat m = Child();
  WriteMatrix(kA, m);
  const float p[4] = {2.0f, -1.0f, 0.5f, 3.0f};
  struct Case {
    const rex::GuestFunctionSlot& slot;
    int n;     // components written
    float w;   // weight of row 3
  };
  // The weights tell the three routines apart: a point takes row 3 once, a normal not at all, and
  // the four-component form takes it p[3] = 3 times.
  const Case cases[] = {{tb::slots::Matrix4TransformPoint, 3, 1.0f},
                        {tb::slots::Matrix4TransformNormal, 3, 0.0f},
                        {tb::slots::Matrix4TransformVec4, 4, p[3]}};
  for (const Case& c : cases) {
    for (uint32_t out : {kW, kV}) {
      SCOPED_TRACE(std::string(c.slot.name()) + (out == kV ? " in place" : ""));
      WriteVec(kV, {p[0], p[1], p[2], p[3]});
      // Marks the fourth word of the separate output. The three-component routines must leave it,
      // while the four-component one overwrites it.
      WriteF32(kW + 12, 99.0f);
      Call(c.slot, {kA, kV, out});
      const auto got = ReadVec(out);
      for (int j = 0; j < c.n; ++j) {
        // For j = 0 the rows give 2 * 0.5 - 1 * 3 + 0.5 * -0.25 = -2.125, so the normal yields
        // -2.125, the point -1.125 and the four-component vector 0.875.
        const float want = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + c.w * m[3][j];
        EXPECT_NEAR(got[j], want, 1e-5f) << j;
      }
      if (c.n == 3) {
        EXPECT_EQ(got[3], out == kV ? p[3] : 99.0f);  // the fourth word is left
      }
    }
  }
}

TEST_F(Matrix4ProductsTest, TransformPointOfTheOriginIsTheTranslationWhateverColumnThree) {
  Mat m = Parent();
  // With this column the origin's w would be 0, so a routine that divided by w could not return
  // the plain translation.
  m[0][3] = 5, m[1][3] = 6, m[2][3] = 7, m[3][3] = 0;  // a projection's fourth column
  WriteMatrix(kA, m);
  WriteVec(kV, {0, 0, 0});
  Call(tb::slots::Matrix4TransformPoint, {kA, kV, kW});
  const auto got = ReadVec(kW);
  EXPECT_EQ(got[0], 10.0f);
  EXPECT_EQ(got[1], 20.0f);
  EXPECT_EQ(got[2], 30.0f);
}

TEST_F(Matrix4ProductsTest, PreTranslateOffsetsInTheMatrixOwnFrame) {
  const Mat a = Child();
  Mat want = a;
  // Row 3 gains the offset expressed in the matrix's rows. For j = 0 that is 1.5 * 0.5 - 2 * 3 +
  // 0.5 * -0.25 + 1 = -4.375.
  for (int j = 0; j < 4; ++j) want[3][j] = 1.5f * a[0][j] - 2 * a[1][j] + 0.5f * a[2][j] + a[3][j];

  WriteMatrix(kA, a);
  FillWords(kOut, 16, 0xDEADBEEF);
  Call(tb::slots::Matrix4PreTranslate, {kA, kOut}, {1.5, -2, 0.5});
  ExpectNear(ReadMatrix(kOut), want, 1e-5f);

  Call(tb::slots::Matrix4PreTranslate, {kA, kOut}, {0, 0, 0});
  ExpectEqual(ReadMatrix(kOut), a);

  // In place only row 3 is written: the NaN pattern in row 0 stays as it is.
  WriteU32(kA + 4, 0x7FC0ABCD);
  Call(tb::slots::Matrix4PreTranslate, {kA, kA}, {0, 0, 1});
  // Compared as bits, because a NaN does not compare equal to itself as a float.
  EXPECT_EQ(ReadU32(kA + 4), 0x7FC0ABCDu);
  // Column 0 has no NaN in it, so row 3 can be checked there: -0.25 + 1 = 0.75.
  EXPECT_NEAR(ReadF32(kA + 48), a[2][0] + a[3][0], 1e-6f);
}

TEST_F(Matrix4ProductsTest, ScalingsScaleRowsOrColumns) {
  const Mat a = Child();
  Mat pre = a, post = a;
  const float s[3] = {2.0f, -0.5f, 4.0f};
  // The row form leaves row 3, the translation, unscaled. The column form scales it too but leaves
  // column 3: element [3][0] stays 1 in pre and becomes 2 in post.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) pre[i][j] *= s[i], post[j][i] *= s[i];
  struct Case {
    const rex::GuestFunctionSlot& slot;
    Mat want;
  };
  for (const Case& c : {Case{tb::slots::Matrix4PreScale, pre}, Case{tb::slots::Matrix4PostScale, post}}) {
    SCOPED_TRACE(c.slot.name());
    WriteMatrix(kA, a);
    Call(c.slot, {kA, kOut}, {1, 1, 1});
    ExpectEqual(ReadMatrix(kOut), a);
    Call(c.slot, {kA, kOut}, {s[0], s[1], s[2]});
    ExpectEqual(ReadMatrix(kOut), c.want);
    // The in-place call comes last because it destroys the source that the two calls before it
    // need.
    Call(c.slot, {kA, kA}, {s[0], s[1], s[2]});
    ExpectEqual(ReadMatrix(kA), c.want);
  }
}

TEST_F(Matrix4ProductsTest, GetScaleOfAScaledRotation) {
  DoubleFloatSqrt();
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  Mat r = tb::test::IdentityMat();
  r[0][0] = c, r[0][1] = s, r[1][0] = -s, r[1][1] = c;
  // The row scaling turns this into 200, so counting the fourth column would give a first scale
  // near 200 instead of 2.
  r[0][3] = 100.0f;  // the fourth column is ignored
  WriteMatrix(kA, r);
  Call(tb::slots::Matrix4PreScale, {kA, kA}, {2.0, 3.0, 0.25});
  WriteU32(kV + 12, 0xDEADBEEF);
  Call(tb::slots::Matrix4GetScale, {kA, kV});
  const auto got = ReadVec(kV);
  EXPECT_NEAR(got[0], 2.0f, 1e-6f);
  EXPECT_NEAR(got[1], 3.0f, 1e-6f);
  EXPECT_NEAR(got[2], 0.25f, 1e-6f);
  EXPECT_EQ(ReadU32(kV + 12), 0xDEADBEEFu) << "row 3 has no scale";
}

TEST_F(Matrix4ProductsTest, GetScaleTakesRootsThroughTheScalarLayer) {
  // Negating instead of taking a root makes the routine's answer recognisable: row 0 has the
  // squared length 0.25 + 1.5625 + 4 = 5.8125, so -5.8125 must be stored. A root computed inline
  // would give a positive value and no recorded calls.
  auto& sqrt = Double(tb::slots::FloatSqrt, [](tb::PPCContext& c, uint8_t*) { c.f1.f64 = -c.f1.f64; });
  WriteMatrix(kA, Child());
  Call(tb::slots::Matrix4GetScale, {kA, kV});
  ASSERT_EQ(sqrt.count(), 3u);
  const Mat a = Child();
  for (int i = 0; i < 3; ++i) {
    const float sum = a[i][0] * a[i][0] + a[i][1] * a[i][1] + a[i][2] * a[i][2];
    EXPECT_NEAR(sqrt.calls[i].f[0], sum, 1e-5f) << i;
    EXPECT_NEAR(ReadF32(kV + 4 * i), -sum, 1e-5f) << i;
  }
}

}  // namespace
