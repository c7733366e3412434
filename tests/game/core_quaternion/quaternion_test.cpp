/*
 * Checks the conversions from Euler angles to a quaternion and from a quaternion to a matrix, the
 * quaternion product and the hemisphere alignment. Quaternions are stored w first. The Euler and
 * product tests turn their quaternions into matrices with MatrixOf before comparing with the
 * bench's reference maths, so they depend on the conversion that the first test checks.
 */
#include "core_quaternion/quaternion.h"
#include "game/core_quaternion/math_bench.h"

namespace {

using namespace tb::test;

class QuaternionTest : public MathBench {
 protected:
  Mat MatrixOf(const Quat& q) {
    WriteQuat(kA, q);
    EXPECT_FALSE(Call(tb::slots::MatrixFromQuaternion, {kA, kOut}).stopped);
    return ReadMatrix(kOut);
  }
  // The slot writes four floats at out, a quaternion and not a matrix. The angles go to kA, so
  // whatever was there is lost.
  Quat FromAngles(const V3& angles, uint32_t out = kOut) {
    WriteVec3(kA, angles);
    EXPECT_FALSE(Call(tb::slots::MatrixFromEulerAnglesAlt, {kA, out}).stopped);
    return ReadQuat(out);
  }
  Quat Multiply(const Quat& a, const Quat& b) {
    WriteQuat(kA, a);
    WriteQuat(kB, b);
    Call(tb::slots::QuaternionMultiply, {kA, kB, kOut});
    return ReadQuat(kOut);
  }
};

TEST_F(QuaternionTest, MatrixIsTheRotationOfTheNormalisedQuaternion) {
  // Cosine and sine of 30 degrees. A quaternion holds half the angle, so the matrix turns by 60
  // degrees and has cos 60 = 0.5 on its diagonal.
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  // Lengths 3 and 2 must give the same matrices as length 1, and -1 the same as 1, because q and
  // -q are one rotation.
  struct Case {
    Quat q;
    Mat want;
  } cases[] = {
      {{c, 0, 0, s}, {{{0.5f, 0.8660254f, 0, 0}, {-0.8660254f, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
      {{3 * c, 0, 0, 3 * s},
       {{{0.5f, 0.8660254f, 0, 0}, {-0.8660254f, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
      {{2, 0, 0, 0}, kIdentity},
      {{-1, 0, 0, 0}, kIdentity},
  };
  for (const auto& k : cases) {
    WriteMatrix(kOut, {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}});
    ExpectMatrixNear(MatrixOf(k.q), k.want, 1e-6f);
  }
  // The quaternion is read whole before the matrix is written over it.
  WriteQuat(kOut, {c, 0, 0, s});
  Call(tb::slots::MatrixFromQuaternion, {kOut, kOut});
  ExpectMatrixNear(ReadMatrix(kOut), cases[0].want, 1e-6f);
}

TEST_F(QuaternionTest, ZeroQuaternionGivesNonFiniteEntries) {
  // A length of 0 can't be normalised. The test asks for at least one infinite or NaN entry.
  EXPECT_FALSE(AllFinite(MatrixOf({0, 0, 0, 0})));
}

TEST_F(QuaternionTest, TranslatedMatrixPutsTheVectorInRowThree) {
  WriteVec3(kC, {4, 5, 6});
  WriteQuat(kA, {1, 0, 0, 0});
  // The translation comes first and the quaternion second. The tolerance of 0 holds because the
  // identity needs no rounding.
  Call(tb::slots::MatrixFromQuaternionTranslated, {kC, kA, kOut});
  ExpectMatrixNear(ReadMatrix(kOut), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}}, 0);
}

TEST_F(QuaternionTest, EulerAnglesGiveTheRotationOfTheEulerMatrix) {
  // Turns about a single axis show the half angle, 0.4 / 2 = 0.2, and which part belongs to which
  // axis.
  ExpectQuatNear(FromAngles({0.4f, 0, 0}), {std::cos(0.2f), std::sin(0.2f), 0, 0}, 1e-7f);
  ExpectQuatNear(FromAngles({0, 0.4f, 0}), {std::cos(0.2f), 0, std::sin(0.2f), 0}, 1e-7f);
  ExpectQuatNear(FromAngles({0, 0, 0.4f}), {std::cos(0.2f), 0, 0, std::sin(0.2f)}, 1e-7f);
  // Mixed angles pin down the order of the three turns, which the single-axis cases can't show.
  for (V3 a : {V3{0.3f, -0.5f, 1.1f}, V3{-2.0f, 0.9f, 0.2f}, V3{1.5f, 1.2f, -3.0f}}) {
    Quat q = FromAngles(a);
    ExpectMatrixNear(MatrixOf(q), EulerMatrix(a[0], a[1], a[2]), 2e-6f);
  }
  // The angles may be overwritten by the result.
  WriteVec3(kB, {0.3f, -0.5f, 1.1f});
  Call(tb::slots::MatrixFromEulerAnglesAlt, {kB, kB});
  ExpectQuatNear(ReadQuat(kB), FromAngles({0.3f, -0.5f, 1.1f}), 0);
}

TEST_F(QuaternionTest, ProductComposesRotationsSecondFirst) {
  Quat q{0.5f, -0.5f, 0.5f, 0.5f};
  ExpectQuatNear(Multiply(q, {1, 0, 0, 0}), q, 0);
  ExpectQuatNear(Multiply({0, 1, 0, 0}, {0, 1, 0, 0}), {-1, 0, 0, 0}, 0);
  ExpectQuatNear(Multiply({0, 1, 0, 0}, {0, 0, 1, 0}), {0, 0, 0, 1}, 0);  // i j = k
  Quat a = FromAngles({0.3f, -0.5f, 1.1f}), b = FromAngles({-1.0f, 0.25f, 0.6f});
  // The bench's Product(a, b) is b x a, so the quaternion product a . b turns by b first and then
  // by a.
  ExpectMatrixNear(MatrixOf(Multiply(a, b)), Product(MatrixOf(a), MatrixOf(b)), 2e-6f);
}

TEST_F(QuaternionTest, AlignHemisphereNegatesOnlyBelowZero) {
  const float nan = std::nanf("");
  // The dot products are -0.5, 0, 0.3 and NaN. Only the first is below 0, and NaN fails that
  // comparison, so b keeps its sign in the other three.
  struct Case {
    const char* name;
    Quat a, b, want;
  } cases[] = {
      {"opposite", {1, 0, 0, 0}, {-0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, -0.5f, -0.5f}},
      {"perpendicular", {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},
      {"same side", {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, -0.2f, 0.3f, 0.4f}, {0.1f, -0.2f, 0.3f, 0.4f}},
      {"no number", {nan, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteQuat(kA, c.a);
    WriteQuat(kB, c.b);
    Call(tb::slots::QuaternionBlendLinear, {kA, kB});
    ExpectQuatNear(ReadQuat(kB), c.want, 0);
  }
}

}  // namespace
