/*
 * Checks the guest's orthographic and perspective builders by sending chosen points through the
 * resulting matrix with Project and comparing clip-space positions. Both look down the negative z
 * axis, with depth 0 at the near plane and 1 at the far plane. The perspective builder takes its
 * angle in degrees and needs the conversion constant from SetUp and a tangent double before it is
 * called.
 */
#include <cmath>
#include <numbers>

#include "matrix4_bench.h"
#include "image_constants.h"

namespace {

using tb::test::Mat;

class Matrix4ProjectionTest : public tb::test::Matrix4Bench {
 protected:
  void SetUp() override {
    Matrix4Bench::SetUp();
    // Callers' field of view in degrees: degrees -> radians.
    WriteF32(tb::kDegreesToRadians, std::numbers::pi_v<float> / 180.0f);
  }

  // (x, y, z, 1) x m, divided by w.
  std::array<float, 3> Project(const Mat& m, float x, float y, float z) {
    float r[4];
    for (int j = 0; j < 4; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
  }
};

TEST_F(Matrix4ProjectionTest, OrthographicMapsPixelSpaceToClipSpace) {
  // The pattern reaches past the matrix: the words after it stay as they were.
  FillWords(kOut, 20, 0xDEADBEEF);
  // The arguments run top, bottom, left, right, near, far.
  Call(tb::slots::Matrix4Orthographic, {kOut}, {0, 720, 0, 1280, 0, 1});
  const Mat m = ReadMatrix(kOut);
  for (uint32_t k = 16; k < 20; ++k) EXPECT_EQ(ReadU32(kOut + 4 * k), 0xDEADBEEFu) << k;
  EXPECT_EQ(m[2][2], -1.0f);
  EXPECT_EQ(m[3][2], 0.0f);
  EXPECT_EQ(m[3][3], 1.0f);
  // Row 3 is left out because it carries the offsets, here -1 for x and 1 for y.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j && i != 3) {
        EXPECT_EQ(m[i][j], 0.0f) << i << j;
      }
  struct Case {
    float x, y, z;
    std::array<float, 3> want;
  };
  const Case cases[] = {{0, 0, 0, {-1, 1, 0}},
                        {1280, 720, 0, {1, -1, 0}},
                        {640, 360, -1, {0, 0, 1}}};
  for (const Case& c : cases) {
    const auto got = Project(m, c.x, c.y, c.z);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-6f) << c.x << " " << k;
  }
}

TEST_F(Matrix4ProjectionTest, OrthographicNearPlaneMapsToDepthZero) {
  Call(tb::slots::Matrix4Orthographic, {kOut}, {1, -1, -2, 2, 10, 110});
  const Mat m = ReadMatrix(kOut);
  // With near 10 and far 110 the depth is -z / 100 - 0.1, which gives 0 at z = -10 and 1 at z =
  // -110.
  EXPECT_NEAR(Project(m, 0, 0, -10)[2], 0.0f, 1e-6f);
  EXPECT_NEAR(Project(m, 0, 0, -110)[2], 1.0f, 1e-6f);
  EXPECT_NEAR(Project(m, 2, 1, -10)[0], 1.0f, 1e-6f);
  EXPECT_NEAR(Project(m, 2, 1, -10)[1], 1.0f, 1e-6f);
}

TEST_F(Matrix4ProjectionTest, PerspectiveDepthRangeAndScales) {
  auto& tangent = DoubleFloatTangent();
  FillWords(kOut, 20, 0xDEADBEEF);
  Call(tb::slots::Matrix4Perspective, {kOut}, {90, 16.0 / 9.0, 0.5, 1000});
  for (uint32_t k = 16; k < 20; ++k) EXPECT_EQ(ReadU32(kOut + 4 * k), 0xDEADBEEFu) << k;
  // One tangent must serve both the x and the y scale.
  ASSERT_EQ(tangent.count(), 1u);
  // Half of 90 degrees, through the image's two constants.
  EXPECT_FLOAT_EQ(static_cast<float>(tangent.last().f[0]), std::numbers::pi_v<float> / 4);
  const Mat m = ReadMatrix(kOut);
  EXPECT_NEAR(m[1][1], 1.0f, 1e-6f);
  // The x scale is the y scale divided by the aspect ratio: 1 / (16 / 9) = 0.5625.
  EXPECT_NEAR(m[0][0], 9.0f / 16.0f, 1e-6f);
  // This puts -z into w, so points in front of the eye get a positive divisor.
  EXPECT_EQ(m[2][3], -1.0f);
  EXPECT_EQ(m[3][3], 0.0f);
  EXPECT_EQ(m[0][1], 0.0f);
  EXPECT_NEAR(Project(m, 0, 0, -0.5f)[2], 0.0f, 1e-6f);
  EXPECT_NEAR(Project(m, 0, 0, -1000)[2], 1.0f, 1e-6f);
  EXPECT_NEAR(Project(m, 0, 0.5f, -0.5f)[1], 1.0f, 1e-6f);  // the top of the view

  Call(tb::slots::Matrix4Perspective, {kOut}, {60, 1.0, 1, 100});
  // Byte 20 is element [1][1]. With an aspect ratio of 1 both scales must be identical.
  EXPECT_EQ(ReadF32(kOut), ReadF32(kOut + 20));
}

TEST_F(Matrix4ProjectionTest, DegenerateBoundsAreNotTested) {
  DoubleFloatTangent();
  Call(tb::slots::Matrix4Perspective, {kOut}, {60, 1.0, 5, 5});
  // Near equals far, so the depth scale at [2][2] divides by zero.
  EXPECT_FALSE(std::isfinite(ReadF32(kOut + 40)));
  Call(tb::slots::Matrix4Orthographic, {kOut}, {0, 720, 3, 3, 0, 1});
  // Left equals right, which does the same to the x scale at [0][0].
  EXPECT_FALSE(std::isfinite(ReadF32(kOut)));
}

}  // namespace
