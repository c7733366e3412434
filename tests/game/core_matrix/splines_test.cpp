/*
 * Checks linear interpolation and the Catmull-Rom and cardinal splines on three-component points
 * in guest memory. SetUp places four control points, the helpers pass their addresses with the
 * curve parameter and read the result back, and most curve checks compare with a double precision
 * reference. Further tests pin down properties: passing through the inner points, weights that sum
 * to one, output over an input, and no write past the third component. Writing output over a
 * control point destroys it, so the points must be restored before the next curve is evaluated.
 */
#include "matrix_bench.h"

namespace tb::test {
namespace {

class SplinesTest : public MatrixBench {
 protected:
  static constexpr V3 kP0 = {-4, 1, 8}, kP1 = {0, 2, -1}, kP2 = {3, -2, 5}, kP3 = {10, 6, 0};

  void SetUp() override {
    MatrixBench::SetUp();
    WritePoints(kP0, kP1, kP2, kP3);
  }
  void WritePoints(const V3& p0, const V3& p1, const V3& p2, const V3& p3) {
    WriteVec3(kA, p0);
    WriteVec3(kB, p1);
    WriteVec3(kC, p2);
    WriteVec3(kD, p3);
  }
  V3 CatmullRom(float t, uint32_t out = kOut) {
    Call(slots::Vec3CatmullRom, {kA, kB, kC, kD, 0, out}, {t});  // 0: t's position
    return ReadVec3(out);
  }
  V3 Cardinal(float t, float s, uint32_t out = kOut) {
    Call(slots::Vec3CardinalSpline, {kA, kB, kC, kD, 0, 0, out}, {t, s});  // 0s: t's and s's
    return ReadVec3(out);
  }
};

// The cardinal spline in double precision.
V3 cardinal_reference(double t, double s, const V3& p0, const V3& p1, const V3& p2, const V3& p3) {
  const double t2 = t * t, t3 = t2 * t;
  // The four weights sum to 1 for any t and s. At t = 0.5, s = 0.5 they are -0.0625, 0.5625,
  // 0.5625 and -0.0625.
  const double w0 = s * (2 * t2 - t - t3), w1 = 1 + (2 - s) * t3 + (s - 3) * t2;
  const double w2 = s * t + (3 - 2 * s) * t2 + (s - 2) * t3, w3 = s * (t3 - t2);
  V3 r{};
  for (int k = 0; k < 3; ++k)
    r[k] = static_cast<float>(w0 * p0[k] + w1 * p1[k] + w2 * p2[k] + w3 * p3[k]);
  return r;
}

TEST_F(SplinesTest, LerpBlendsAndExtrapolates) {
  WriteVec3(kA, {1, -2, 4});
  WriteVec3(kB, {3, 6, -4});
  struct Case {
    float t;
    V3 want;
  };
  // The parameter is not clamped: t = 2 gives 1 + 2 * 2 = 5 in x. These values are exact in float,
  // so the test can demand equality.
  const Case cases[] = {{0, {1, -2, 4}}, {1, {3, 6, -4}}, {0.25f, {1.5f, 0, 2}}, {2, {5, 14, -12}},
                        {-1, {-1, -10, 12}}};
  for (const auto& c : cases) {
    Call(slots::Vec3Lerp, {kA, kB, 0, kOut}, {c.t});  // 0: t's position
    EXPECT_EQ(ReadVec3(kOut), c.want) << "t = " << c.t;
  }
  // out may be either input.
  Call(slots::Vec3Lerp, {kA, kB, 0, kB}, {0.25});
  EXPECT_EQ(ReadVec3(kB), (V3{1.5f, 0, 2}));
}

TEST_F(SplinesTest, LerpFusesTheProductSum) {
  // (b - a) t + a with one rounding: 2^-24 survives the cancellation.
  const float e = 1.0f + 0x1p-12f;
  // The exact square of e is 1 + 2^-11 + 2^-24. Rounding it to float before adding a would drop
  // the last term and leave 0.
  WriteVec3(kA, {-(1.0f + 0x1p-11f), 0, 0});
  WriteVec3(kB, {-0x1p-12f, 0, 0});  // b - a = e exactly
  Call(slots::Vec3Lerp, {kA, kB, 0, kOut}, {static_cast<double>(e)});
  EXPECT_EQ(ReadF32(kOut), 0x1p-24f);
}

TEST_F(SplinesTest, SplinesPassThroughTheInnerPointsForAnyTension) {
  EXPECT_EQ(CatmullRom(0), kP1);
  EXPECT_EQ(CatmullRom(1), kP2);
  // At t = 0 only the second weight is 1 and at t = 1 only the third, with the others 0, so the
  // tension cancels out.
  for (float s : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) {
    EXPECT_EQ(Cardinal(0, s), kP1) << s;
    EXPECT_EQ(Cardinal(1, s), kP2) << s;
  }
}

TEST_F(SplinesTest, SplinesFollowTheCardinalCurve) {
  for (float t : {0.1f, 0.5f, 0.8f, -0.5f, 1.75f}) {
    SCOPED_TRACE(t);
    ExpectVec3Near(CatmullRom(t), cardinal_reference(t, 0.5, kP0, kP1, kP2, kP3), 2e-5f);
    // Tension 0.5 makes the cardinal spline the Catmull-Rom curve, but the two routines may round
    // differently, hence a tolerance.
    ExpectVec3Near(Cardinal(t, 0.5f), CatmullRom(t), 2e-5f);
    for (float s : {0.0f, 0.3f, 1.5f})
      ExpectVec3Near(Cardinal(t, s), cardinal_reference(t, s, kP0, kP1, kP2, kP3), 4e-5f);
  }
}

TEST_F(SplinesTest, WeightsSumToOne) {
  const V3 p = {7.5f, -3.25f, 0.125f};
  // With four equal points the result is p times the sum of the weights, so a sum other than 1
  // shows directly.
  WritePoints(p, p, p, p);
  for (float t : {0.0f, 0.3f, 0.7f, 1.0f, 1.4f}) {
    ExpectVec3Near(CatmullRom(t), p, 1e-5f);
    ExpectVec3Near(Cardinal(t, 0.8f), p, 1e-5f);
  }
}

TEST_F(SplinesTest, ZeroTensionIgnoresTheOuterPoints) {
  const V3 before = Cardinal(0.4f, 0);
  // The outer weights both have s as a factor, so at s = 0 even large changes to these points must
  // leave the result identical.
  WriteVec3(kA, {1000, -1000, 55});
  WriteVec3(kD, {-77, 3, 9000});
  EXPECT_EQ(Cardinal(0.4f, 0), before);
}

TEST_F(SplinesTest, OutputMayBeAnInput) {
  const V3 want_cr = CatmullRom(0.3f);
  const V3 want_cs = Cardinal(0.6f, 0.7f);
  EXPECT_EQ(CatmullRom(0.3f, kB), want_cr);
  // The previous call wrote its result over the second control point.
  WritePoints(kP0, kP1, kP2, kP3);
  EXPECT_EQ(Cardinal(0.6f, 0.7f, kA), want_cs);
}

// A point is three floats: the word after out is not touched.
TEST_F(SplinesTest, OnlyThreeComponentsAreWritten) {
  // The word after each input differs from the marker after out, so a fourth component carried
  // through the calculation would disturb the marker.
  for (uint32_t p : {kA, kB, kC, kD}) WriteF32(p + 12, 5.0f);
  const auto kept = [this] { return ReadU32(kOut + 12) == 0xA5A5A5A5u; };
  WriteU32(kOut + 12, 0xA5A5A5A5);
  Call(slots::Vec3Lerp, {kA, kB, 0, kOut}, {0.25});
  EXPECT_TRUE(kept()) << "lerp";
  CatmullRom(0.3f);
  EXPECT_TRUE(kept()) << "Catmull-Rom";
  Cardinal(0.6f, 0.7f);
  EXPECT_TRUE(kept()) << "cardinal";
}

}  // namespace
}  // namespace tb::test
