#include "matrix_bench.h"
#include "image_constants.h"

namespace tb::test {
namespace {

class Sweep2dTest : public MatrixBench {
 protected:
  float CrossFraction(const float (&pts)[8]) {
    WriteVec2(kA, pts[0], pts[1]);
    WriteVec2(kB, pts[2], pts[3]);
    WriteVec2(kC, pts[4], pts[5]);
    WriteVec2(kD, pts[6], pts[7]);
    return Call(slots::InterpolateFloatPair, {kA, kB, kC, kD}).f32();
  }
  void WriteCircle(float r, float x, float y) {
    WriteF32(kOut, r);
    WriteVec2(kOut + 4, x, y);
  }
  float PointHit(float r, float cx, float cy, float dx, float dy, float px, float py) {
    WriteCircle(r, cx, cy);
    WriteVec2(kA, dx, dy);
    WriteVec2(kB, px, py);
    return Call(slots::CirclePointHitDistance, {kOut, kA, kB}).f32();
  }
  float Sweep(float r, float cx, float cy, float px, float py, float qx, float qy, float vx,
              float vy) {
    WriteCircle(r, cx, cy);
    WriteVec2(kA, px, py);
    WriteVec2(kB, qx, qy);
    WriteVec2(kC, vx, vy);
    return Call(slots::SweptCircleWallTest, {kOut, kA, kB, kC}).f32();
  }
};

TEST_F(Sweep2dTest, SegmentAgainstInfiniteLine) {
  struct Case {
    const char* what;
    float pts[8];  // a, b, c, d
    float want;
  };
  const Case cases[] = {
      {"crossing half way", {0, 0, 4, 0, 2, -1, 2, 1}, 0.5f},
      {"crossing a quarter in, line reached beyond d", {0, 0, 4, 4, 1, 5, 1, 6}, 0.25f},
      {"crossing at a", {0, 0, 4, 0, 0, -1, 0, 1}, 0.0f},
      {"crossing at b reads as none", {0, 0, 4, 0, 4, -1, 4, 1}, 1.0f},
      {"line beyond b", {0, 0, 4, 0, 6, -1, 6, 1}, 1.0f},
      {"line behind a", {0, 0, 4, 0, -3, -1, -3, 1}, 1.0f},
      {"parallel", {0, 0, 4, 0, 0, 1, 5, 1}, 1.0f},
      {"on the line", {0, 0, 4, 0, -1, 0, 9, 0}, 1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(CrossFraction(c.pts), c.want) << c.what;
}

TEST_F(Sweep2dTest, CircleAgainstPoint) {
  struct Case {
    const char* what;
    float cx, cy, dx, dy, px, py;
    float want;
  };
  const float miss = kNoContact;
  const Case cases[] = {
      {"on the rim straight ahead", 0, 0, 1, 0, 1, 0, 0.0f},
      {"ahead on the path", 0, 0, 1, 0, 5, 0, 4.0f},
      {"ahead, moving along y", 2, 3, 0, -1, 2, -7, 9.0f},
      {"off the path by more than the radius", 0, 0, 1, 0, 5, 1.5f, miss},
      {"off the path by exactly the radius: grazes", 0, 0, 1, 0, 5, 1, 5.0f},
      {"off the path by half the radius", 0, 0, 1, 0, 5, 0.5f, 5 - std::sqrt(0.75f)},
      {"inside, ahead of the centre", 0, 0, 1, 0, 0.5f, 0.2f, 0.0f},
      {"inside, behind the centre", 0, 0, 1, 0, -0.5f, 0.2f, miss},
      {"at the centre: neither ahead nor behind, it stops", 0, 0, 1, 0, 0, 0, 0.0f},
      {"outside, behind", 0, 0, 1, 0, -3, 0, miss},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(PointHit(1, c.cx, c.cy, c.dx, c.dy, c.px, c.py), c.want) << c.what;
  // The miss is the image's own distance, bit for bit.
  WriteF32(kConst6484, 123456.0f);
  EXPECT_EQ(PointHit(1, 0, 0, 1, 0, 5, 3), 123456.0f);
}

TEST_F(Sweep2dTest, CircleAgainstWall) {
  struct Case {
    const char* what;
    float cx, cy, vx, vy;
    float want;
  };
  // Wall from (-10, 0) to (10, 0), radius 1.
  const Case cases[] = {
      {"falling onto the wall", 0, 5, 0, -10, 0.4f},
      {"rising onto it from below", 0, -5, 0, 10, 0.4f},
      {"slanted approach", 3, 5, 4, -8, 0.5f},
      {"stops short", 0, 5, 0, -2, 1.0f},
      {"already overlapping, moving in", 0, 0.5f, 0, -1, 0.0f},
      {"already overlapping, moving out", 0, 0.5f, 0, 1, 0.0f},
      {"past the left end", -12, 3, 0, -10, 1.0f},
      {"grazing the left end", -10.5f, 3, 0, -10, (3 - std::sqrt(0.75f)) / 10},
      {"grazing the right end", 10.5f, 3, 0, -10, (3 - std::sqrt(0.75f)) / 10},
      // A tenth of the move's length (the unit the ends are told apart in)
      // on either side of each end, falling and rising.
      {"just inside the left end", -9.95f, 3, 0, -10, 0.2f},
      {"just inside the right end", 9.95f, 3, 0, -10, 0.2f},
      {"just past the left end", -10.05f, 3, 0, -10, (3 - std::sqrt(1 - 0.0025f)) / 10},
      {"just past the right end", 10.05f, 3, 0, -10, (3 - std::sqrt(1 - 0.0025f)) / 10},
      {"rising just inside the left end", -9.95f, -3, 0, 10, 0.2f},
      {"rising just inside the right end", 9.95f, -3, 0, 10, 0.2f},
      {"rising just past the left end", -10.05f, -3, 0, 10, (3 - std::sqrt(1 - 0.0025f)) / 10},
      {"rising just past the right end", 10.05f, -3, 0, 10, (3 - std::sqrt(1 - 0.0025f)) / 10},
      {"along the wall into its end", -15, 0.5f, 10, 0, (5 - std::sqrt(0.75f)) / 10},
      {"along the wall from the right", 15, -0.5f, -10, 0, (5 - std::sqrt(0.75f)) / 10},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Sweep(1, c.cx, c.cy, -10, 0, 10, 0, c.vx, c.vy), c.want, 1e-6f) << c.what;
  // A small circle less than one unit from the wall, passing its right end
  // slantwise: the ends are offset toward the circle's side, so the end
  // decides, later than the line would.
  EXPECT_NEAR(Sweep(0.5f, 10.5f, -1.5f, -10, 0, 10, 0, -1, 3), (1 - std::sqrt(0.1f)) / 2, 1e-6f);
}

TEST_F(Sweep2dTest, CircleOnTheFarSideOfTheWallLineReadsAsTouching) {
  // Between the offset ends but moving away from the wall line: the line test
  // gets h < 0 and answers 0.0, as for a circle already touching it; the same
  // circle moving toward the wall gets its real fraction.
  EXPECT_EQ(Sweep(1, 0, 5, -10, 0, 10, 0, 0, 10), 0.0f);
  EXPECT_NEAR(Sweep(1, 0, 5, -10, 0, 10, 0, 0, -10), 0.4f, 1e-6f);
  EXPECT_EQ(Sweep(1, 0, -5, -10, 0, 10, 0, 0, -10), 0.0f);
  EXPECT_EQ(Sweep(1, 2, 3, -10, 0, 10, 0, 1, 4), 0.0f);
  // Touching exactly and moving away counts as touching.
  EXPECT_EQ(Sweep(1, 0, 1, -10, 0, 10, 0, 0, 5), 0.0f);
  // Past the wall's ends the end tests decide, and a move away is free.
  EXPECT_EQ(Sweep(1, -15, 5, -10, 0, 10, 0, 0, 10), 1.0f);
}

TEST_F(Sweep2dTest, DegenerateMovesAndWalls) {
  // No move: free whatever the wall.
  EXPECT_EQ(Sweep(1, 0, 0.5f, -10, 0, 10, 0, 0, 0), 1.0f);
  // A wall of one point is that point.
  EXPECT_FLOAT_EQ(Sweep(1, 0, 5, 0, 0, 0, 0, 0, -10), 0.4f);
  EXPECT_EQ(Sweep(1, 3, 5, 0, 0, 0, 0, 0, -10), 1.0f);
}

}  // namespace
}  // namespace tb::test
