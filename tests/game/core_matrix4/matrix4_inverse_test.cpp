/*
 * Runs the guest's 4x4 inverse and inverse-transpose routines and checks the answers against
 * host-side reference products. The usual path is WriteMatrix into kA, Call on a slot, then
 * ReadMatrix from the destination. The plain inverse reports 1 or 0 in r3, while the core form
 * takes its matrix through registers and stack and also hands back the determinant. Results are
 * multiplied back with MulRef rather than compared with stored inverses, so a change of method
 * passes as long as the product stays within tolerance.
 */
#include <cmath>

#include "consolelib/crt.h"
#include "matrix4_bench.h"

namespace {

using tb::test::Mat;

// The determinant is 39.75, well away from zero, and the fourth column is not (0, 0, 0, 1), so an
// inverse that assumed an affine matrix would fail on it.
Mat General() {
  return {{{2.0f, -1.0f, 0.5f, 0.25f}, {0.0f, 3.0f, 1.0f, -0.5f}, {1.0f, 0.5f, 4.0f, 0.0f},
           {-3.0f, 2.0f, 1.0f, 1.5f}}};
}

class Matrix4InverseTest : public tb::test::Matrix4Bench {};

TEST_F(Matrix4InverseTest, IdentityInvertsToItself) {
  WriteMatrix(kA, tb::test::IdentityMat());
  EXPECT_EQ(Call(tb::slots::Matrix4Inverse, {kA, kOut}).u32(), 1u);
  ExpectEqual(ReadMatrix(kOut), tb::test::IdentityMat());
}

TEST_F(Matrix4InverseTest, ProductWithTheInverseIsTheIdentityForEitherDestination) {
  for (uint32_t dst : {kOut, kA}) {
    SCOPED_TRACE(dst == kA ? "in place" : "separate");
    WriteMatrix(kA, General());
    EXPECT_EQ(Call(tb::slots::Matrix4Inverse, {kA, dst}).u32(), 1u);
    const Mat inverse = ReadMatrix(dst);
    // The expected product uses General() again instead of reading kA, because the in-place pass
    // has overwritten kA. Both orders are multiplied.
    ExpectNear(tb::test::MulRef(General(), inverse), tb::test::IdentityMat(), 2e-6f);
    ExpectNear(tb::test::MulRef(inverse, General()), tb::test::IdentityMat(), 2e-6f);
  }
}

TEST_F(Matrix4InverseTest, NonAffineAndTinyDeterminantsAreInverted) {
  Mat m = General();
  m[0][3] = 1.0f, m[2][3] = -2.0f;  // a projective fourth column
  Mat tiny = tb::test::IdentityMat();
  for (int i = 0; i < 4; ++i) tiny[i][i] = 1e-10f;  // determinant 1e-40, a denormal
  // For the tiny matrix just the return value is checked: a determinant of 1e-40 must still count
  // as nonzero and not be flushed to 0.
  for (const Mat& c : {m, tiny}) {
    WriteMatrix(kA, c);
    EXPECT_EQ(Call(tb::slots::Matrix4Inverse, {kA, kOut}).u32(), 1u);
  }
  // The loop ended with the tiny matrix, so m has to be inverted again before kOut can be
  // compared.
  WriteMatrix(kA, m);
  Call(tb::slots::Matrix4Inverse, {kA, kOut});
  ExpectNear(tb::test::MulRef(m, ReadMatrix(kOut)), tb::test::IdentityMat(), 2e-6f);
}

TEST_F(Matrix4InverseTest, SingularAndNaNDeterminants) {
  struct Case {
    const char* name;
    Mat m;
    uint32_t want;
    bool infinities;  // the unrefined reciprocal of 0 is infinite
  };
  // All ones has zero for every 3x3 minor, so infinity times zero gives NaN and no infinity is
  // demanded. Zeroing row 2 leaves nonzero minors, such as 9.5 from rows 0, 1, 3 and columns 0..2,
  // which turn infinite. A NaN determinant does not compare equal to 0, hence the answer 1.
  Mat ones{}, nan_matrix = General(), zero_row = General();
  for (auto& row : ones) row.fill(1.0f);
  nan_matrix[1][2] = NAN;
  zero_row[2].fill(0.0f);
  const Case cases[] = {{"all ones", ones, 0, false},
                        {"a zero row", zero_row, 0, true},
                        {"NaN", nan_matrix, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed words are finite, so a destination left unwritten would count 16 finite values and
    // fail the check below.
    FillWords(kOut, 16, 0);
    WriteMatrix(kA, c.m);
    EXPECT_EQ(Call(tb::slots::Matrix4Inverse, {kA, kOut}).u32(), c.want);
    // dst is written either way, with values that are not usable.
    int finite = 0, infinite = 0;
    for (const auto& row : ReadMatrix(kOut))
      for (float e : row) finite += std::isfinite(e), infinite += std::isinf(e);
    EXPECT_LT(finite, 16);
    if (c.infinities) {
      EXPECT_GT(infinite, 0);
    }
  }
}

TEST_F(Matrix4InverseTest, CoreTakesTheSourceByValue) {
  // Rows 0..2 as float pairs in r5..r10, row 3 in the caller's stack slots of
  // positions 9 and 10; the determinant goes to all four lanes.
  const Mat m = General();
  // The element with the lower index goes in the high half, the order a big-endian 64-bit load
  // gives: pair(0, 0) is 0x40000000BF800000 for 2.0 and -1.0.
  auto pair = [&](int i, int j) {
    return (uint64_t{std::bit_cast<uint32_t>(m[i][j])} << 32) | std::bit_cast<uint32_t>(m[i][j + 1]);
  };
  // The two pointers and six pairs use up r3..r10, so row 3 must already be on the stack when the
  // call starts.
  for (int j = 0; j < 4; ++j) WriteF32(StackArgument(9) + 4 * j, m[3][j]);
  Call(tb::slots::Matrix4InverseCore,
       {kOut, kV, pair(0, 0), pair(0, 2), pair(1, 0), pair(1, 2), pair(2, 0), pair(2, 2)});
  ExpectNear(tb::test::MulRef(m, ReadMatrix(kOut)), tb::test::IdentityMat(), 2e-6f);
  const auto det = ReadVec(kV);
  EXPECT_NE(det[0], 0.0f);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(det[k], det[0]);
}

TEST_F(Matrix4InverseTest, InverseCopiesTheLastRowWithTheBlockCopy) {
  // The double has to copy for real, since the inverse relies on it to deliver a row.
  auto& copy = Double(tb::slots::CrtMemcpy, [](tb::PPCContext& c, uint8_t* b) {
    rex::WriteBytes(b, c.r3.u32, rex::GuestToHost(b, c.r4.u32), c.r5.u32);
  });
  WriteMatrix(kA, General());
  EXPECT_EQ(Call(tb::slots::Matrix4Inverse, {kA, kOut}).u32(), 1u);
  ASSERT_EQ(copy.count(), 1u);
  // r[2] is the third argument, r5: 16 bytes, one row of four floats.
  EXPECT_EQ(copy.last().r[2], 16u);
}

TEST_F(Matrix4InverseTest, InverseTransposeOfRotationAndScaling) {
  const float c = std::cos(0.4f), s = std::sin(0.4f);
  Mat rotation = tb::test::IdentityMat();
  rotation[1][1] = c, rotation[1][2] = s, rotation[2][1] = -s, rotation[2][2] = c;
  Mat scaling = tb::test::IdentityMat(), inverse_scaling = tb::test::IdentityMat();
  // Powers of two have exact reciprocals (0.5, 0.25, 0.125), which is why the scaling result can
  // be compared without a tolerance.
  const float k[3] = {2, 4, 8};
  for (int i = 0; i < 3; ++i) scaling[i][i] = k[i], inverse_scaling[i][i] = 1 / k[i];

  WriteMatrix(kA, rotation);
  EXPECT_EQ(Call(tb::slots::Matrix4InverseTranspose, {kA, kOut}).u32(), 1u);
  // The inverse of a rotation is its transpose, so transposing that gives the rotation back.
  ExpectNear(ReadMatrix(kOut), rotation, 1e-6f);
  WriteMatrix(kA, scaling);
  EXPECT_EQ(Call(tb::slots::Matrix4InverseTranspose, {kA, kA}).u32(), 1u);
  ExpectEqual(ReadMatrix(kA), inverse_scaling);

  // The inverse's answer is passed on, and the transpose happens anyway.
  Mat ones{};
  for (auto& row : ones) row.fill(1.0f);
  WriteMatrix(kA, ones);
  EXPECT_EQ(Call(tb::slots::Matrix4InverseTranspose, {kA, kOut}).u32(), 0u);
}

TEST_F(Matrix4InverseTest, InverseTransposeIsTheTransposedInverse) {
  WriteMatrix(kA, General());
  Call(tb::slots::Matrix4Inverse, {kA, kB});
  Call(tb::slots::Matrix4InverseTranspose, {kA, kOut});
  // Transposing moves elements without arithmetic, so both paths must agree exactly.
  ExpectEqual(ReadMatrix(kOut), tb::test::TransposeRef(ReadMatrix(kB)));
}

}  // namespace
