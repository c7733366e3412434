/*
 * Runs the look-to matrix routine on guest memory and checks the sixteen floats it stores. LookTo
 * loads eye, direction and up into v1 to v3 and passes the output address as the integer argument;
 * M then reads the result back. Simple frames are compared whole, a skewed one by its properties,
 * and the last test covers the store's alignment.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game_view/game_view.h"
#include "support/guest_bench.h"

namespace {

struct V3 {
  float x, y, z;
};

class LookToTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kMatrix = 0x82F40000;

  void SetVector(unsigned n, V3 v) {
    ctx().v[n].f32[0] = v.x;
    ctx().v[n].f32[1] = v.y;
    ctx().v[n].f32[2] = v.z;
    ctx().v[n].f32[3] = 0.0f;
  }
  void LookTo(uint32_t out, V3 eye, V3 dir, V3 up) {
    SetVector(1, eye);
    SetVector(2, dir);
    SetVector(3, up);
    ASSERT_FALSE(Call(tb::slots::MatrixLookTo, {out}).stopped);
  }
  // Reads relative to kMatrix, whatever address LookTo was given.
  float M(unsigned i, unsigned j) const { return ReadF32(kMatrix + 16 * i + 4 * j); }
};

TEST_F(LookToTest, KnownFrames) {
  // The last row holds minus the eye's dot product with each axis. For the eye (1,2,3) looking
  // along x, R is (0,0,-1), U (0,1,0) and D (1,0,0), which gives 3, -2, -1.
  struct Case {
    const char* name;
    V3 eye, dir, up;
    float rows[4][4];
  } cases[] = {
      {"identity", {0, 0, 0}, {0, 0, 1}, {0, 1, 0},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {"along x from (1,2,3)", {1, 2, 3}, {1, 0, 0}, {0, 1, 0},
       {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}}},
      // Neither the direction nor the up vector needs to be of unit length.
      {"scaled inputs", {0, 0, -5}, {0, 0, 7}, {0, 3, 0},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}},
  };
  for (const Case& c : cases) {
    LookTo(kMatrix, c.eye, c.dir, c.up);
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j)
        EXPECT_NEAR(M(i, j), c.rows[i][j], 1e-6f) << c.name << " [" << i << "][" << j << "]";
  }
}

TEST_F(LookToTest, SkewedUpGivesAnOrthonormalFrameThatMapsTheEyeToTheOrigin) {
  // The direction has length 3, so D is (1/3, 2/3, 2/3); up is not perpendicular to it.
  const V3 eye{4, -1, 2}, dir{1, 2, 2}, up{0.3f, 1, -0.2f};
  LookTo(kMatrix, eye, dir, up);
  // Columns 0..2 of the rotation rows are R, U and D.
  for (unsigned a = 0; a < 3; ++a)
    for (unsigned b = 0; b < 3; ++b) {
      float dot = M(0, a) * M(0, b) + M(1, a) * M(1, b) + M(2, a) * M(2, b);
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f) << a << "," << b;
    }
  // D is the normalised direction.
  EXPECT_NEAR(M(0, 2), 1.0f / 3, 1e-6f);
  EXPECT_NEAR(M(1, 2), 2.0f / 3, 1e-6f);
  // Left-handed: R x U = D.
  EXPECT_NEAR(M(1, 0) * M(2, 1) - M(2, 0) * M(1, 1), M(0, 2), 1e-5f);
  const float p[3] = {eye.x, eye.y, eye.z};
  for (unsigned j = 0; j < 3; ++j) {
    float moved = p[0] * M(0, j) + p[1] * M(1, j) + p[2] * M(2, j) + M(3, j);
    EXPECT_NEAR(moved, 0.0f, 1e-5f) << j;
  }
}

TEST_F(LookToTest, RowsGoToTheSixteenByteBoundaryBelowTheAddress) {
  // A marker just past the matrix's 64 bytes: rows stored from kMatrix + 8 itself would run over
  // it.
  WriteU32(kMatrix + 64, 0xDEADBEEF);
  LookTo(kMatrix + 8, {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  EXPECT_EQ(M(0, 0), 1.0f);
  EXPECT_EQ(M(3, 3), 1.0f);
  EXPECT_EQ(ReadU32(kMatrix + 64), 0xDEADBEEFu);
}

}  // namespace
