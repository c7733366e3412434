/*
 * Tests the helpers built on the matrix library: products that overwrite their second operand, a
 * forwarding copy, translation and Euler matrices, and the square root of one plus a tangent. The
 * products, the copy and the translated Euler matrix are tested in two ways. A double in place of
 * the library routine shows the arguments and the order of work, and the library's own routine
 * shows the numbers. An in-place call on a and b leaves b x a at b's address.
 */
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "game/core_quaternion/math_bench.h"

namespace {

using namespace tb::test;

class MatrixBuildersTest : public MathBench {};

// A quarter turn about z with a translation, and a parent that scales by 2. The parent's fourth
// column isn't (0, 0, 0, 1), so the affine and full products of the two differ. These small values
// multiply exactly in float, which allows tolerances of 0.
const Mat kChild = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
const Mat kParent = {{{2, 0, 0, 0.5f}, {0, 2, 0, 0.25f}, {0, 0, 2, 0}, {10, 20, 30, 1}}};

TEST_F(MatrixBuildersTest, InPlaceProductsGoThroughATemporaryAndMayAlias) {
  struct Case {
    const char* name;
    rex::GuestFunctionSlot* in_place;
    rex::GuestFunctionSlot* product;
    // Number of floats the product writes from its output address: 9 packed ones for the 3x3 form.
    uint32_t words;
  } cases[] = {
      {"affine", &tb::slots::MatrixMultiplyInPlace, &tb::slots::MatrixMultiply, 16},
      {"full", &tb::slots::MatrixMultiplyInPlaceAlt, &tb::slots::MatrixMultiplyAlt, 16},
      {"3x3", &tb::slots::Matrix3MultiplyInPlace, &tb::slots::Matrix3Multiply, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The product stands in as the full 4x4 one over the first `words`.
    auto& product = Double(*c.product, [this, &c](tb::PPCContext& x, uint8_t*) {
      Mat r = Product(ReadMatrix(x.r3.u32), ReadMatrix(x.r4.u32));
      for (uint32_t w = 0; w < c.words; ++w) WriteF32(x.r5.u32 + 4 * w, r[w / 4][w % 4]);
    });
    WriteMatrix(kA, kParent);
    WriteMatrix(kB, kChild);
    Call(*c.in_place, {kA, kB});
    ASSERT_EQ(product.count(), 1u);
    // r[2] is r5, the product's destination. It has to differ from both inputs, or the product
    // would overwrite entries that it still has to read.
    uint32_t temp = static_cast<uint32_t>(product.last().r[2]);
    EXPECT_EQ(product.last().r[0], kA);
    EXPECT_EQ(product.last().r[1], kB);
    EXPECT_TRUE(temp != kA && temp != kB);
    Mat want = Product(kParent, kChild);
    Mat got = ReadMatrix(kB);
    // Past the product's own words b keeps its old entries. Copying back 16 floats after a 3x3
    // product would spoil the last 7.
    for (uint32_t w = 0; w < 16; ++w)
      EXPECT_EQ(got[w / 4][w % 4], w < c.words ? want[w / 4][w % 4] : kChild[w / 4][w % 4]) << w;

    // a = b squares the matrix.
    WriteMatrix(kA, kParent);
    Call(*c.in_place, {kA, kA});
    want = Product(kParent, kParent);
    got = ReadMatrix(kA);
    for (uint32_t w = 0; w < c.words; ++w) EXPECT_EQ(got[w / 4][w % 4], want[w / 4][w % 4]) << w;
  }
}

// With the library's own products: the affine form forces b's fourth column,
// the full form computes it.
TEST_F(MatrixBuildersTest, InPlaceProductsOfTheLibrary) {
  WriteMatrix(kA, kParent);
  WriteMatrix(kB, kChild);
  Call(tb::slots::MatrixMultiplyInPlaceAlt, {kA, kB});
  ExpectMatrixNear(ReadMatrix(kB), Product(kParent, kChild), 0);

  Mat projective_child = kChild;
  // The 3 still multiplies the parent's translation: row 0 becomes (0, 2, 0) + 3 x (10, 20, 30) =
  // (30, 62, 90). Only the fourth column of the result is forced, from 3.25 to 0 in this row.
  projective_child[0][3] = 3;
  WriteMatrix(kB, projective_child);
  Call(tb::slots::MatrixMultiplyInPlace, {kA, kB});
  Mat want = Product(kParent, kChild);
  for (int i = 0; i < 4; ++i) want[i][3] = i == 3 ? 1.0f : 0.0f;
  ExpectMatrixNear(ReadMatrix(kB), want, 0);

  WriteMatrix(kA, kParent);
  Call(tb::slots::MatrixCopyTo, {kA, kC});
  ExpectMatrixNear(ReadMatrix(kC), kParent, 0);

  WriteVec3(kA, {4, 5, 6});
  WriteVec3(kB, {0.3f, -0.2f, 1.0f});
  Call(tb::slots::MatrixFromEulerAnglesTranslated, {kA, kB, kOut});
  want = EulerMatrix(0.3f, -0.2f, 1.0f);
  want[3] = {4, 5, 6, 1};
  ExpectMatrixNear(ReadMatrix(kOut), want, 1e-6f);
}

TEST_F(MatrixBuildersTest, InPlaceCopyKeepsTheProductsBits) {
  Double(tb::slots::MatrixMultiply, [this](tb::PPCContext& x, uint8_t*) {
    // Each word is a NaN with its own payload. A copy through floating-point conversions could
    // alter such bits, so the raw words are compared.
    for (uint32_t w = 0; w < 16; ++w) WriteU32(x.r5.u32 + 4 * w, 0x7FC00001u + w);
  });
  Call(tb::slots::MatrixMultiplyInPlace, {kA, kB});
  for (uint32_t w = 0; w < 16; ++w) EXPECT_EQ(ReadU32(kB + 4 * w), 0x7FC00001u + w);
}

TEST_F(MatrixBuildersTest, TranslationAndEulerTranslation) {
  WriteMatrix(kOut, {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}});
  WriteVec3(kA, {1, 2, 3});
  Call(tb::slots::MatrixTranslation, {kA, kOut});
  ExpectMatrixNear(ReadMatrix(kOut), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}, 0);
  // The vector may be the matrix's own translation row: it is read before
  // that row is written.
  WriteMatrix(kOut, {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {8, 9, 10, 7}}});
  // Row 3 starts 3 x 16 = 48 bytes into the matrix.
  Call(tb::slots::MatrixTranslation, {kOut + 48, kOut});
  ExpectMatrixNear(ReadMatrix(kOut), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {8, 9, 10, 1}}}, 0);

  // The double writes a whole identity, row 3 included. The translation therefore survives only if
  // it is stored after the rotation has been built.
  auto& euler = Double(tb::slots::MatrixFromEulerAngles, [this](tb::PPCContext& x, uint8_t*) {
    WriteMatrix(x.r4.u32, kIdentity);
  });
  WriteVec3(kA, {4, 5, 6});
  WriteVec3(kB, {0, 0, 0});
  Call(tb::slots::MatrixFromEulerAnglesTranslated, {kA, kB, kOut});
  ASSERT_EQ(euler.count(), 1u);
  EXPECT_EQ(euler.last().r[0], kB);
  EXPECT_EQ(euler.last().r[1], kOut);
  ExpectMatrixNear(ReadMatrix(kOut), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}}, 0);
}

TEST_F(MatrixBuildersTest, CopyToHandsItsArgumentsToTheEngineCopy) {
  auto& copy = Double(tb::slots::Matrix4Copy);
  Call(tb::slots::MatrixCopyTo, {kA, kB});
  ASSERT_EQ(copy.count(), 1u);
  EXPECT_EQ(copy.last().r[0], kA);
  EXPECT_EQ(copy.last().r[1], kB);
}

TEST_F(MatrixBuildersTest, SqrtOnePlusTangent) {
  // For 0.3 the tangent is 0.30934, and the root of 1.30934 is 1.14426.
  struct Case {
    float x, want;
  } cases[] = {{0, 1.0f}, {0.3f, 1.14426f}, {-0.5f, std::sqrt(1 + std::tan(-0.5f))}};
  for (const auto& c : cases) {
    auto r = Call(tb::slots::SqrtOnePlusTangent, {}, {c.x});
    EXPECT_FALSE(r.stopped);
    EXPECT_NEAR(r.f32(), c.want, 1e-5f) << c.x;
    // The register holds a double. It equals its own float value only if the result was rounded to
    // single before the return.
    EXPECT_EQ(r.f1, static_cast<double>(r.f32())) << "single precision";
  }
  // tan(-1.2) is about -2.57, which makes the number under the root negative.
  EXPECT_TRUE(std::isnan(Call(tb::slots::SqrtOnePlusTangent, {}, {-1.2f}).f32()));
}

}  // namespace
