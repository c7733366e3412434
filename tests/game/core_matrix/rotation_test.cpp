/*
 * Checks the routines that build rotation matrices from angles and the one that recovers Euler
 * angles from a matrix. Some tests replace the runtime cosine and sine with fixed answers, which
 * makes exact comparison possible and records which angles were passed and in what order. The
 * others use real trigonometry and compare within a tolerance against a double precision
 * reference, a product of single-axis matrices, or the angles that went in. Matrices follow the
 * row-vector convention, with the translation in the last row.
 */
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "matrix_bench.h"

namespace tb::test {
namespace {

class RotationTest : public MatrixBench {
 protected:
  // Runtime cosine and sine that answer fixed values and log the calls.
  void FixedCosSin(double c, double s) {
    // The answers are captured by value because the doubles run after this function has returned.
    // Each one logs the angle in f1 before overwriting it with the result.
    Double(slots::CrtCos, [this, c](PPCContext& r, uint8_t*) {
      calls_.push_back("cos " + std::to_string(r.f1.f64));
      r.f1.f64 = c;
    });
    Double(slots::CrtSin, [this, s](PPCContext& r, uint8_t*) {
      calls_.push_back("sin " + std::to_string(r.f1.f64));
      r.f1.f64 = s;
    });
  }
  V3 EulerOf(const Mat4& m) {
    WriteMatrix(kA, m);
    Call(slots::MatrixFacingDirection, {kA, kOut});
    return ReadVec3(kOut);
  }
  std::vector<std::string> calls_;
};

// Rx x Ry x Rz multiplied out for row vectors. The work is done in double and rounded to float
// once per element, so the reference adds almost no error of its own.
Mat4 euler_reference(double x, double y, double z) {
  const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
  const double cz = std::cos(z), sz = std::sin(z);
  const auto f = [](double v) { return static_cast<float>(v); };
  return {{{f(cy * cz), f(cy * sz), f(-sy), 0},
           {f(sx * sy * cz - cx * sz), f(sx * sy * sz + cx * cz), f(sx * cy), 0},
           {f(cx * sy * cz + sx * sz), f(cx * sy * sz - sx * cz), f(cx * cy), 0},
           {0, 0, 0, 1}}};
}

TEST_F(RotationTest, SingleAxisBuildersPlaceCosineAndSine) {
  // 0.6 and 0.8 differ, so a swapped cosine and sine would show, and their squares sum to 1 as for
  // a real angle.
  FixedCosSin(0.6, 0.8);
  struct Case {
    const rex::GuestFunctionSlot* slot;
    Mat4 want;
  };
  const Case cases[] = {
      {&slots::MatrixRotationX,
       {{{1, 0, 0, 0}, {0, 0.6f, 0.8f, 0}, {0, -0.8f, 0.6f, 0}, {0, 0, 0, 1}}}},
      {&slots::MatrixRotationY,
       {{{0.6f, 0, -0.8f, 0}, {0, 1, 0, 0}, {0.8f, 0, 0.6f, 0}, {0, 0, 0, 1}}}},
      {&slots::MatrixRotationZ,
       {{{0.6f, 0.8f, 0, 0}, {-0.8f, 0.6f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot->name());
    calls_.clear();
    // 99 occurs in no expected matrix, so an element the builder leaves unwritten fails the
    // comparison.
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kOut + 4 * i, 99);
    Call(*c.slot, {0, kOut}, {0.25});  // the angle holds the first position: out in r4
    EXPECT_EQ(ReadMatrix(kOut), c.want);
    // Each builder must ask for the cosine first and the sine second, once each; to_string prints
    // six decimals.
    EXPECT_EQ(calls_, (std::vector<std::string>{"cos 0.250000", "sin 0.250000"}));
  }
}

TEST_F(RotationTest, RealRotationsTurnTheAxes) {
  // The angle holds the first position, so r3 is a 0 placeholder.
  Call(slots::MatrixRotationX, {0, kOut}, {0.0});
  // Exact comparison works because cos 0 is 1 and sin 0 is 0, and a negated sine of -0.0 still
  // compares equal to 0.
  EXPECT_EQ(ReadMatrix(kOut), kIdentity4);
  Call(slots::MatrixRotationZ, {0, kA}, {kPi / 2});
  WriteVec3(kB, {1, 0, 0});
  // The vector at kB is rotated in place, so the input has to be written again before the next
  // rotation.
  Call(slots::MatrixRotateVector, {kA, kB});
  // kPi / 2 is a rounded float whose cosine is about -4.4e-8, so the zero components are not
  // exact.
  ExpectVec3Near(ReadVec3(kB), {0, 1, 0}, 1e-7f);
  Call(slots::MatrixRotationX, {0, kA}, {kPi / 2});
  WriteVec3(kB, {0, 1, 0});
  Call(slots::MatrixRotateVector, {kA, kB});
  ExpectVec3Near(ReadVec3(kB), {0, 0, 1}, 1e-7f);
}

TEST_F(RotationTest, YRotationWithTranslationKeepsTheTranslationUnrotated) {
  FixedCosSin(0.6, 0.8);
  // Rotating this translation would change it: x would become 4 * 0.6 + 6 * 0.8 = 7.2 instead of
  // 4.
  WriteVec3(kA, {4, -5, 6});
  Call(slots::MatrixRotationYTranslation, {kA, 0, kOut}, {1.0});  // 0: the angle's position
  EXPECT_EQ(ReadMatrix(kOut),
            (Mat4{{{0.6f, 0, -0.8f, 0}, {0, 1, 0, 0}, {0.8f, 0, 0.6f, 0}, {4, -5, 6, 1}}}));
}

TEST_F(RotationTest, EulerMatrixIsTheProductOfTheThreeAxes) {
  const float x = 0.3f, y = -1.1f, z = 2.4f;
  WriteVec3(kA, {x, y, z});
  Call(slots::MatrixFromEulerAngles, {kA, kOut});
  const Mat4 got = ReadMatrix(kOut);
  ExpectMatrixNear(got, euler_reference(x, y, z), 2e-7f);

  // 0: the angle's position.
  Call(slots::MatrixRotationX, {0, kB}, {x});
  Call(slots::MatrixRotationY, {0, kC}, {y});
  // The first address holds the right-hand factor and the second the left-hand one. kC can take Rz
  // afterwards because Ry is already part of the product in kD.
  Call(slots::MatrixMultiply, {kC, kB, kD});  // Rx x Ry
  Call(slots::MatrixRotationZ, {0, kC}, {z});
  Call(slots::MatrixMultiply, {kC, kD, kB});  // (Rx x Ry) x Rz
  ExpectMatrixNear(got, ReadMatrix(kB), 3e-7f);
}

TEST_F(RotationTest, EulerAnglesGoToTheRuntimeUnreduced) {
  // Cosine 1 and sine 0 turn each axis into the identity, so the matrix is known although the
  // angles span many turns; the log shows whether they were reduced first.
  FixedCosSin(1.0, 0.0);
  WriteVec3(kA, {100, -200, 3000});
  Call(slots::MatrixFromEulerAngles, {kA, kOut});
  EXPECT_EQ(calls_, (std::vector<std::string>{"cos 100.000000", "sin 100.000000",
                                              "cos -200.000000", "sin -200.000000",
                                              "cos 3000.000000", "sin 3000.000000"}));
  EXPECT_EQ(ReadMatrix(kOut), kIdentity4);
}

TEST_F(RotationTest, EulerAnglesRoundTripIntoZeroToTwoPi) {
  // Each y stays within a quarter turn of zero (1.4 against about 1.571). Beyond that, the triple
  // x + pi, pi - y, z + pi describes the same matrix, and the input could not be told from it.
  const V3 cases[] = {{0.3f, 0.2f, 0.1f},  {-0.5f, 0.4f, 1.0f}, {2.0f, -1.2f, -2.5f},
                      {3.0f, 1.4f, 0.0f},  {0.0f, 0.0f, 0.0f}};
  for (const auto& a : cases) {
    SCOPED_TRACE(::testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
    WriteVec3(kA, a);
    Call(slots::MatrixFromEulerAngles, {kA, kB});
    Call(slots::MatrixFacingDirection, {kB, kOut});
    const V3 got = ReadVec3(kOut);
    for (int i = 0; i < 3; ++i) {
      // fmod keeps the sign of its first argument, so a full turn is added first: -0.5 becomes
      // about 5.783.
      float want = std::fmod(a[i] + kTwoPi, kTwoPi);
      float diff = std::fabs(got[i] - want);
      diff = std::fmin(diff, kTwoPi - diff);  // 0 and 2 pi are the same angle
      EXPECT_LT(diff, 3e-3f) << "angle " << i << " = " << got[i];
      EXPECT_GE(got[i], 0.0f);
      EXPECT_LT(got[i], kTwoPi);
    }
  }
}

TEST_F(RotationTest, GimbalCasePutsTheWholeTurnIntoZ) {
  // y = pi/2: Rx(a) x Ry(pi/2) x Rz(b) leaves only a turn of b - a.
  const float a = 0.4f, b = 1.3f;
  const float c = std::cos(b - a), s = std::sin(b - a);
  // With cos y = 0 and sin y = 1 the second row of the reference shrinks to sin(a - b), cos(a -
  // b), which is -s, c for a turn of 0.9.
  const Mat4 m = {{{0, 0, -1, 0}, {-s, c, 0, 0}, {c, s, 0, 0}, {0, 0, 0, 1}}};
  const V3 got = EulerOf(m);
  EXPECT_EQ(got[0], 0.0f);
  EXPECT_NEAR(got[1], kPi / 2, 2e-3f);
  EXPECT_NEAR(got[2], b - a, 2e-3f);
}

TEST_F(RotationTest, GimbalCaseStartsAtTheThresholdItself) {
  // cos y exactly at the threshold already counts as the gimbal case: x and z
  // come from the second row, not the first row's turn about z.
  struct Case {
    const char* what;
    float cos_y;
    float want_z;
  };
  // The second row {1, 0, 0} read as {-s, c} gives sine -1, hence z = 3 pi / 2; the first row {1,
  // 0, 0} gives z = 0. The next float above the threshold must already take the first row.
  const Case cases[] = {
      {"at the threshold", kGimbal, 3 * kPi / 2},
      {"just above it", std::nextafter(kGimbal, 1.0f), 0.0f},
  };
  for (const auto& c : cases) {
    const Mat4 m = {{{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, c.cos_y, 0}, {0, 0, 0, 1}}};
    const V3 got = EulerOf(m);
    EXPECT_EQ(got[0], 0.0f) << c.what;
    EXPECT_NEAR(got[2], c.want_z, 2e-3f) << c.what;
  }
}

}  // namespace
}  // namespace tb::test
