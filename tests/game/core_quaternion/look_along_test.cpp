/*
 * Runs the three builders that turn a roll angle and a direction into a rotation matrix, and
 * compares the results with frames worked out by hand. The tests go through Run, which fills the
 * output with nines, calls the slot with the angle and direction as float arguments and reads the
 * matrix back. SetUp replaces both normalisers with counting doubles, so a test can tell which one
 * a builder used. The view form has the axes as columns, and the two object forms hold its
 * transpose.
 */
#include "core_quaternion/quaternion.h"
#include "core_vector/vector.h"
#include "game/core_quaternion/math_bench.h"
#include "core_vector/vector_parts.h"

namespace {

using namespace tb::test;

// Guest addresses of the two factors on the object forms' angle. SetUp writes 1 to both, so an
// angle passes unscaled until a test changes them.
constexpr uint32_t kAngleUnit = 0x8272D4F4;
constexpr uint32_t kAngleScale = 0x820037E4;

void normalise(float& x, float& y, float& z) {
  float k = 1.0f / std::sqrt(x * x + y * y + z * z);
  x *= k;
  y *= k;
  z *= k;
}

class LookAlongTest : public MathBench {
 protected:
  void SetUp() override {
    MathBench::SetUp();
    WriteF32(kAngleUnit, 1.0f);
    WriteF32(kAngleScale, 1.0f);
    // The vector library's and the stage code's normalisers.
    normalise_vec = &Double(tb::slots::Vec3Normalise, [this](tb::PPCContext& c, uint8_t*) {
      // r3 points at three packed floats and r4 at the result. The input is read whole before the
      // first write, so both may be the same address.
      float x = ReadF32(c.r3.u32), y = ReadF32(c.r3.u32 + 4), z = ReadF32(c.r3.u32 + 8);
      normalise(x, y, z);
      WriteVec3(c.r4.u32, {x, y, z});
    });
    normalise_parts = &Double(tb::slots::NormalizeVectorParts, [this](tb::PPCContext& c, uint8_t*) {
      // Here each part has its own address, in r3 to r5, and the result goes back over the inputs.
      float x = ReadF32(c.r3.u32), y = ReadF32(c.r4.u32), z = ReadF32(c.r5.u32);
      normalise(x, y, z);
      WriteF32(c.r3.u32, x);
      WriteF32(c.r4.u32, y);
      WriteF32(c.r5.u32, z);
    });
  }
  Mat Run(const rex::GuestFunctionSlot& slot, float angle, V3 d) {
    // No expected matrix holds a 9, so an entry that the builder leaves unwritten fails the
    // comparison.
    WriteMatrix(kOut, {{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
    // The row after the matrix is the caller's: it stays as it was.
    WriteQuat(kOut + 64, {9, 9, 9, 9});
    EXPECT_FALSE(Call(slot, {kOut}, {angle, d[0], d[1], d[2]}).stopped);
    EXPECT_EQ(ReadQuat(kOut + 64), (Quat{9, 9, 9, 9}));
    return ReadMatrix(kOut);
  }
  tb::test::CallRecorder* normalise_vec = nullptr;
  tb::test::CallRecorder* normalise_parts = nullptr;
};

// View matrix for a roll of 0.3 along (0.6, 0, 0.8). Column 2 is the negated direction. In column
// 1, 0.9553 is cos 0.3 and 0.2364 is 0.8 x sin 0.3.
const Mat kRolled = {{{-0.7643f, 0.2364f, -0.6f, 0},
                      {0.2955f, 0.9553f, 0, 0},
                      {0.5732f, -0.1773f, -0.8f, 0},
                      {0, 0, 0, 1}}};

TEST_F(LookAlongTest, ViewFormHasTheAxesAsColumnsWhateverTheDirectionsLength) {
  ExpectMatrixNear(Run(tb::slots::MatrixLookAlongWithRoll, 0.3f, {0.6f, 0, 0.8f}), kRolled, 1e-4f);
  // (3, 0, 4) has length 5 and the same unit vector as (0.6, 0, 0.8), so the matrix must not
  // change.
  ExpectMatrixNear(Run(tb::slots::MatrixLookAlongWithRoll, 0.3f, {3, 0, 4}), kRolled, 1e-4f);
  EXPECT_EQ(normalise_vec->count(), 2u);
  // No roll along +x: X = (0, 0, 1), Y = (0, 1, 0), Z = (-1, 0, 0) as columns.
  ExpectMatrixNear(Run(tb::slots::MatrixLookAlongWithRoll, 0, {1, 0, 0}),
                   {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}, 1e-6f);
}

TEST_F(LookAlongTest, ViewFormWithTheVectorLibrarysNormaliser) {
  rex::ClearDouble(tb::slots::Vec3Normalise);
  ExpectMatrixNear(Run(tb::slots::MatrixLookAlongWithRoll, 0.3f, {3, 0, 4}), kRolled, 1e-4f);
}

TEST_F(LookAlongTest, ObjectFormsScaleTheAngleAndWriteTheTranspose) {
  Mat want = Transpose3(kRolled);
  ExpectMatrixNear(Run(tb::slots::MatrixOrientAlongWithRoll, 0.3f, {3, 0, 4}), want, 1e-4f);
  EXPECT_EQ(normalise_parts->count(), 1u);
  // Both scales apply to the Scaled entry, the unit alone to the plain one.
  WriteF32(kAngleUnit, 0.5f);
  // 0.6 x 0.5 = 0.3, the roll of kRolled.
  ExpectMatrixNear(Run(tb::slots::MatrixOrientAlongWithRoll, 0.6f, {0.6f, 0, 0.8f}), want, 1e-4f);
  WriteF32(kAngleScale, 4.0f);
  // 0.15 x 0.5 x 4 = 0.3 again.
  ExpectMatrixNear(Run(tb::slots::MatrixOrientAlongWithRollScaled, 0.15f, {0.6f, 0, 0.8f}), want,
                   1e-4f);
  EXPECT_EQ(normalise_vec->count(), 0u);
}

TEST_F(LookAlongTest, GeneralDirectionGivesARotationWithZAgainstTheDirection) {
  V3 d{-1, 2, 0.5f};
  float x = d[0], y = d[1], z = d[2];
  normalise(x, y, z);
  Mat m = Run(tb::slots::MatrixLookAlongWithRoll, -1.1f, d);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      // Column i times column j, summed in double so that the sum's own rounding doesn't use up
      // the 1e-6 tolerance.
      for (int k = 0; k < 3; ++k) dot += double(m[k][i]) * m[k][j];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
    }
  EXPECT_NEAR(m[0][2], -x, 1e-6f);
  EXPECT_NEAR(m[1][2], -y, 1e-6f);
  EXPECT_NEAR(m[2][2], -z, 1e-6f);
  // The object form takes each part of the direction: its rows are the axes.
  Mat o = Run(tb::slots::MatrixOrientAlongWithRoll, -1.1f, d);
  EXPECT_NEAR(o[2][0], -x, 1e-6f);
  EXPECT_NEAR(o[2][1], -y, 1e-6f);
  EXPECT_NEAR(o[2][2], -z, 1e-6f);
  ExpectMatrixNear(o, Transpose3(m), 1e-6f);
}

TEST_F(LookAlongTest, VerticalDirectionsGiveTheIdentity) {
  for (const auto* slot : std::initializer_list<const rex::GuestFunctionSlot*>{&tb::slots::MatrixLookAlongWithRoll, &tb::slots::MatrixOrientAlongWithRoll,
                           &tb::slots::MatrixOrientAlongWithRollScaled}) {
    SCOPED_TRACE(slot->name());
    // With no x or z part in the direction the roll of 0.7 has no effect either. The tolerance of
    // 0 asks for the exact identity.
    for (float dy : {2.0f, -2.0f}) ExpectMatrixNear(Run(*slot, 0.7f, {0, dy, 0}), kIdentity, 0);
  }
}

}  // namespace
