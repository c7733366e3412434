/*
 * Checks the guest's affine inverse routines and its rotation transpose against known answers,
 * against each other and by multiplying back to the identity. Run writes the input, calls the
 * given slot and reads the output, so each test just chooses matrices. The general inverse accepts
 * shear and uneven scale, whereas the uniform-scale one is given rotations with a single scale
 * factor.
 */
#include "core_quaternion/quaternion.h"
#include "game/core_quaternion/math_bench.h"

namespace {

using namespace tb::test;

class AffineInverseTest : public MathBench {
 protected:
  Mat Run(const rex::GuestFunctionSlot& slot, const Mat& m) {
    WriteMatrix(kA, m);
    // The sevens expose elements that a routine leaves unwritten, such as the fixed fourth column.
    WriteMatrix(kOut, {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}});
    EXPECT_FALSE(Call(slot, {kA, kOut}).stopped);
    return ReadMatrix(kOut);
  }
};

const Mat kTurnZ = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
// The rotation part is transposed and the translation is minus (1, 2, 3) times that transpose,
// which gives (-2, 1, -3).
const Mat kTurnZInverse = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, -3, 1}}};

TEST_F(AffineInverseTest, KnownInverses) {
  // With scales 2, 4, 8 and translation (2, 4, 8) each inverse offset is -1. At twice a turn the
  // transposed rows are divided by the squared scale 4, so 2 becomes 0.5. The transpose case drops
  // the translation and writes (0, 0, 0, 1) into the last row and column.
  struct Case {
    const char* name;
    const rex::GuestFunctionSlot* slot;
    Mat m, want;
  } cases[] = {
      {"cofactors, turn", &tb::slots::MatrixInverse, kTurnZ, kTurnZInverse},
      {"uniform scale, turn", &tb::slots::MatrixInverseUniformScale, kTurnZ, kTurnZInverse},
      {"cofactors, scale", &tb::slots::MatrixInverse,
       {{{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {2, 4, 8, 1}}},
       {{{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {-1, -1, -1, 1}}}},
      {"uniform scale, twice a turn", &tb::slots::MatrixInverseUniformScale,
       {{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}}},
       {{{0, -0.5f, 0, 0}, {0.5f, 0, 0, 0}, {0, 0, 0.5f, 0}, {-1, 0.5f, -1.5f, 1}}}},
      // A projection's fourth column is not read, and never written back.
      {"cofactors, fourth column ignored", &tb::slots::MatrixInverse,
       {{{0, 1, 0, 5}, {-1, 0, 0, 6}, {0, 0, 1, 7}, {1, 2, 3, 8}}}, kTurnZInverse},
      {"transpose", &tb::slots::MatrixTransposeRotation,
       {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}},
       {{{1, 5, 9, 0}, {2, 6, 10, 0}, {3, 7, 11, 0}, {0, 0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMatrixNear(Run(*c.slot, c.m), c.want, 1e-6f);
  }
}

TEST_F(AffineInverseTest, GeneralAffineMatrixTimesItsInverseIsTheIdentity) {
  Mat m = EulerMatrix(0.7f, -0.3f, 2.1f);
  for (int j = 0; j < 3; ++j) m[0][j] *= 1.5f;  // a non-uniform scale and a shear
  m[1][0] += 0.4f;
  m[3] = {3, -4, 0.5f, 1};
  ExpectMatrixNear(Product(Run(tb::slots::MatrixInverse, m), m), kIdentity, 2e-6f);

  // Rotation, uniform scale and translation: the two inverses agree.
  Mat r = EulerMatrix(-1.2f, 0.4f, 0.9f);
  // One factor on all nine elements keeps the rows perpendicular and equally long. A shear or
  // uneven scale here would break the agreement between the two routines.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] *= 3.0f;
  r[3] = {-2, 7, 1, 1};
  Mat full = Run(tb::slots::MatrixInverse, r);
  ExpectMatrixNear(Run(tb::slots::MatrixInverseUniformScale, r), full, 2e-6f);
  ExpectMatrixNear(Product(full, r), kIdentity, 2e-6f);
}

TEST_F(AffineInverseTest, SingularMatricesGiveNonFiniteEntries) {
  Mat flat = kIdentity;
  // A zero row makes the 3x3 determinant 0, and no status is returned, so callers can notice this
  // just from the values.
  flat[2] = {0, 0, 0, 0};
  EXPECT_FALSE(AllFinite(Run(tb::slots::MatrixInverse, flat)));
  Mat no_x = kIdentity;
  // The first axis has length zero while the other two keep length 1, and that alone must spoil
  // the result.
  no_x[0][0] = 0;
  EXPECT_FALSE(AllFinite(Run(tb::slots::MatrixInverseUniformScale, no_x)));
}

}  // namespace
