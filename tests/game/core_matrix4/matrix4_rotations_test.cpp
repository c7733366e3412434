/*
 * Checks the guest's rotation builders, the combined scale-rotate-translate builder and the
 * look-at builder. RotationRef supplies the expected single-axis matrices, and products of them
 * give the expected composition. Sine, cosine and the look-to routine are replaced by doubles that
 * have to be installed before the call: the fixture covers the slot used by the single-axis
 * builders, whereas the Compose and LookAt tests install their own.
 */
#include <cmath>
#include <numbers>

#include "game_view/game_view.h"
#include "matrix4_bench.h"

namespace {

using tb::test::Mat;

// Sine and cosine are taken in double and then narrowed, so the result can be compared exactly
// with a builder fed by the doubled routine. Row p turns toward axis q: for axis 1, m[2][0] is s
// and m[0][2] is -s.
Mat RotationRef(int axis, float angle) {
  const float c = static_cast<float>(std::cos(double{angle}));
  const float s = static_cast<float>(std::sin(double{angle}));
  const int p = (axis + 1) % 3, q = (axis + 2) % 3;  // X: rows 1, 2; Y: 2, 0; Z: 0, 1
  Mat m = tb::test::IdentityMat();
  m[p][p] = c, m[p][q] = s, m[q][p] = -s, m[q][q] = c;
  return m;
}

class Matrix4RotationsTest : public tb::test::Matrix4Bench {
 protected:
  void SetUp() override {
    Matrix4Bench::SetUp();
    DoubleSinCos(tb::slots::ScalarSinCos);
  }

  // The game loop's look-to builder as it is described: rows of the x, y, z
  // axes as columns, normalised with a refined reciprocal square root.
  void DoubleMatrixLookTo() {
    Double(tb::slots::MatrixLookTo, [](tb::PPCContext& c, uint8_t* b) {
      using V = std::array<float, 3>;
      // The fourth lane is dropped here, so whatever a caller leaves in it has no effect.
      auto lane = [&](int n) { return V{c.v[n].f32[0], c.v[n].f32[1], c.v[n].f32[2]}; };
      auto dot = [](V a, V v) { return a[0] * v[0] + a[1] * v[1] + a[2] * v[2]; };
      auto cross = [](V a, V v) {
        return V{a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2], a[0] * v[1] - a[1] * v[0]};
      };
      auto normalise = [&](V a) {
        const float d = dot(a, a);
        float r = 1.0f / std::sqrt(d);
        // One Newton step, r * (1.5 - 0.5 * d * r * r). For d = 0 the estimate is infinite and the
        // step yields NaN, which the test without a direction depends on.
        r = r - (r * r * d * 0.5f - 0.5f) * r;
        return V{a[0] * r, a[1] * r, a[2] * r};
      };
      // For an eye at (0, 0, 5), back (0, 0, 5) and up (0, 1, 0) this gives z = (0, 0, 1), x = (1,
      // 0, 0) and y = (0, 1, 0), so row 3 becomes (0, 0, -5, 1).
      const V eye = lane(1), z = normalise(lane(2)), x = normalise(cross(lane(3), z)), y = cross(z, x);
      // Drops the low four address bits as an aligned vector store does, so a misaligned pointer
      // would send the matrix to the wrong place.
      const uint32_t m = c.r3.u32 & ~15u;
      const float rows[4][4] = {{x[0], y[0], z[0], 0},
                                {x[1], y[1], z[1], 0},
                                {x[2], y[2], z[2], 0},
                                {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rex::StoreF32(b, m + 16 * i + 4 * j, rows[i][j]);
    });
  }

  // Uses kB, kV and kW and so leaves a matrix in kOut untouched. It overwrites anything a test
  // keeps in those three.
  std::array<float, 4> Transform(const Mat& m, std::array<float, 4> p) {
    WriteMatrix(kB, m);
    WriteVec(kV, {p[0], p[1], p[2], p[3]});
    Call(tb::slots::Matrix4TransformVec4, {kB, kV, kW});
    return ReadVec(kW);
  }
};

TEST_F(Matrix4RotationsTest, SingleAxisRotationsTurnTheNextAxisTowardTheOneAfter) {
  const float half_pi = std::numbers::pi_v<float> / 2;
  struct Case {
    const rex::GuestFunctionSlot& slot;
    int axis;
    std::array<float, 4> from, to;
  };
  const Case cases[] = {
      {tb::slots::Matrix4RotationX, 0, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {tb::slots::Matrix4RotationY, 1, {0, 0, 1, 0}, {1, 0, 0, 0}},
      {tb::slots::Matrix4RotationZ, 2, {1, 0, 0, 0}, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot.name());
    // Stale words make an element the builder fails to write show up in the full comparison.
    FillWords(kOut, 16, 0xDEADBEEF);
    Call(c.slot, {kOut}, {0.3});
    ExpectEqual(ReadMatrix(kOut), RotationRef(c.axis, 0.3f));
    Call(c.slot, {kOut}, {half_pi});
    // At a quarter turn each row-vector image is a whole axis; for X, (0, 1, 0, 0) must land on
    // (0, 0, 1, 0).
    const auto got = Transform(ReadMatrix(kOut), c.from);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.to[k], 1e-6f) << k;
  }
}

TEST_F(Matrix4RotationsTest, RotationAxisTakesEitherCaseAndZeroIsTheIdentity) {
  const char* letters = "xXyYzZ";
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(std::string(1, letters[k]));
    FillWords(kOut, 16, 0xDEADBEEF);
    // The set upper 24 bits must not matter: the letter is the low byte of the register. k / 2
    // maps each pair of cases to one axis.
    Call(tb::slots::Matrix4RotationAxis, {kOut, 0xFFFFFF00u | uint8_t(letters[k])}, {0.8});
    ExpectEqual(ReadMatrix(kOut), RotationRef(k / 2, 0.8f));
    Call(tb::slots::Matrix4RotationAxis, {kOut, uint8_t(letters[k])}, {0.0});
    ExpectNear(ReadMatrix(kOut), tb::test::IdentityMat(), 1e-7f);
  }
}

TEST_F(Matrix4RotationsTest, RotationAxisLeavesTheMatrixForAnotherLetter) {
  // 'w' lies directly below 'x', and 'a' falls between the upper and lower case ranges, so loose
  // range checks would be caught.
  for (uint32_t letter : {uint32_t('w'), uint32_t('a'), 0x98u /* 'X' + 64 as a signed byte */}) {
    FillWords(kOut, 16, 0xDEADBEEF);
    Call(tb::slots::Matrix4RotationAxis, {kOut, letter}, {0.8});
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(ReadU32(kOut + 4 * k), 0xDEADBEEFu) << letter;
  }
}

TEST_F(Matrix4RotationsTest, ComposeScalesThenRotatesXYZThenTranslates) {
  auto& sin_cos = DoubleSinCos(tb::slots::SinCos);
  // Every element is written, the zeros of the last column too.
  rex::FillBytes(base(), kOut, 0x3F, 64);
  // Nine floats in three groups: scale, angles about x, y and z, then translation.
  Call(tb::slots::Matrix4Compose, {kOut}, {2, 0.5, 3, 0.3, -0.7, 1.1, 4, 5, 6});
  ASSERT_EQ(sin_cos.count(), 3u);
  EXPECT_FLOAT_EQ(sin_cos.calls[0].f[0], 0.3f);
  EXPECT_FLOAT_EQ(sin_cos.calls[1].f[0], -0.7f);
  EXPECT_FLOAT_EQ(sin_cos.calls[2].f[0], 1.1f);

  Mat scale = tb::test::IdentityMat();
  scale[0][0] = 2, scale[1][1] = 0.5f, scale[2][2] = 3;
  Mat want = tb::test::MulRef(
      tb::test::MulRef(tb::test::MulRef(scale, RotationRef(0, 0.3f)), RotationRef(1, -0.7f)),
      RotationRef(2, 1.1f));
  // Row 3 is set after the product because the translation is neither scaled nor rotated.
  want[3] = {4, 5, 6, 1};
  ExpectNear(ReadMatrix(kOut), want, 2e-6f);
}

TEST_F(Matrix4RotationsTest, ComposeSpecialCasesMatchTheSimpleBuilders) {
  DoubleSinCos(tb::slots::SinCos);
  Call(tb::slots::Matrix4Compose, {kOut}, {1, 1, 1, 0, 0, 0, 1, 2, 3});
  // Copied out first, since the next call reuses kOut.
  const Mat composed = ReadMatrix(kOut);
  Call(tb::slots::Matrix4Translation, {kOut}, {1, 2, 3});
  ExpectEqual(composed, ReadMatrix(kOut));

  Call(tb::slots::Matrix4Compose, {kOut}, {1, 1, 1, 0, 0, 0.9, 0, 0, 0});
  ExpectNear(ReadMatrix(kOut), RotationRef(2, 0.9f), 1e-7f);
}

TEST_F(Matrix4RotationsTest, LookAtFromThePositiveZAxis) {
  DoubleMatrixLookTo();
  WriteVec(kV, {0, 0, 5, 1234.0f});  // the word after z takes no part
  WriteVec(kV + 16, {0, 1, 0, NAN});
  WriteVec(kV + 32, {0, 0, 0, -7.0f});
  // The arguments are out, eye, up, target. The output address is deliberately not a multiple of
  // 16, so the look-to routine needs an aligned buffer of its own and the result must be copied
  // from there.
  Call(tb::slots::Matrix4LookAt, {kOut + 4, kV, kV + 16, kV + 32});
  Mat want = tb::test::IdentityMat();
  want[3][2] = -5;
  Mat got{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) got[i][j] = ReadF32(kOut + 4 + 16 * i + 4 * j);
  ExpectNear(got, want, 1e-6f);
}

TEST_F(Matrix4RotationsTest, LookAtPassesEyeBackAndUp) {
  auto& look = Double(tb::slots::MatrixLookTo);
  WriteVec(kV, {1, 2, 3, 0});
  WriteVec(kV + 16, {0, 0, 1, 0});
  WriteVec(kV + 32, {4, 6, 8, 0});
  Call(tb::slots::Matrix4LookAt, {kOut, kV, kV + 16, kV + 32});
  ASSERT_EQ(look.count(), 1u);
  EXPECT_EQ(look.last().r[0] % 16, 0u);
  // The double changes no registers, and these are read after LookAt has returned, so the check
  // holds as long as LookAt does not reuse v1..v3 afterwards.
  const auto& v = ctx().v;
  EXPECT_EQ((std::array<float, 3>{v[1].f32[0], v[1].f32[1], v[1].f32[2]}), (std::array<float, 3>{1, 2, 3}));
  // Eye minus target: (1 - 4, 2 - 6, 3 - 8).
  EXPECT_EQ((std::array<float, 3>{v[2].f32[0], v[2].f32[1], v[2].f32[2]}), (std::array<float, 3>{-3, -4, -5}));
  EXPECT_EQ((std::array<float, 3>{v[3].f32[0], v[3].f32[1], v[3].f32[2]}), (std::array<float, 3>{0, 0, 1}));
}

TEST_F(Matrix4RotationsTest, LookAtWithoutADirectionGivesNonFiniteValues) {
  DoubleMatrixLookTo();
  WriteVec(kV, {1, 2, 3, 0});
  WriteVec(kV + 16, {0, 1, 0, 0});
  // Eye and target are the same address, so the direction has length zero and element [0][2] turns
  // NaN.
  Call(tb::slots::Matrix4LookAt, {kOut, kV, kV + 16, kV});
  EXPECT_FALSE(std::isfinite(ReadF32(kOut + 8)));
}

}  // namespace
