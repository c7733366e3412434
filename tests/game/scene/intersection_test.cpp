// The intersection tests through their guest entries: boxes, points in
// triangles, quadratic roots, rays against boxes, moving spheres, segments
// and spheres against triangles, swept spheres, ellipsoids and boxes.
#include <cmath>
#include <utility>

#include "game/scene/query_bench.h"

namespace {

using tb::scene::qmath::F3;
namespace qmath = tb::scene::qmath;
using tb::test::QueryBench;
namespace slots = tb::slots;
namespace s = tb::scene;

class IntersectionTest : public QueryBench {
 protected:
  uint32_t out_ = 0;
  void SetUp() override {
    QueryBench::SetUp();
    out_ = Words(64);
    WriteF32(out_, -99.0f);
  }
  float Out() const { return ReadF32(out_); }
};

TEST_F(IntersectionTest, BoxesAndSpheresAgainstBoxes) {
  const uint32_t a0 = Vec(0, 0, 0), a1 = Vec(1, 1, 1), b0 = Vec(1, 0, 0), b1 = Vec(2, 1, 1);
  EXPECT_EQ(Call(slots::BoxesOverlap, {a0, a1, b0, b1}).u32(), 1u) << "a shared face overlaps";
  const uint32_t c0 = Vec(1.01f, 0, 0);
  EXPECT_EQ(Call(slots::BoxesOverlap, {a0, a1, c0, b1}).u32(), 0u);
  EXPECT_EQ(Call(slots::SphereBoxOverlap, {Vec(0.5f, 0.5f, 0.5f), 0, a0, a1}, {0.0}).u32(), 1u);
  EXPECT_EQ(Call(slots::SphereBoxOverlap, {Vec(2, 2, 1), 0, a0, a1}, {1.41f}).u32(), 0u);
  EXPECT_EQ(Call(slots::SphereBoxOverlap, {Vec(2, 2, 1), 0, a0, a1}, {1.42f}).u32(), 1u);
}

TEST_F(IntersectionTest, PointInTriangleCountsEdgesAndCornersForBothWindings) {
  struct Case {
    float pu, pv;
    uint32_t inside;
  } cases[] = {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, 1}, {0.5f, 0.5f, 1},
               {1.1f, 1.0f, 0}, {-0.1f, 0.5f, 0}, {0.5f, -0.01f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(slots::PointInTriangle2D, {}, {2, 0, 0, 2, c.pu, c.pv}).u32(), c.inside)
        << c.pu << "," << c.pv;
    EXPECT_EQ(Call(slots::PointInTriangle2D, {}, {0, 2, 2, 0, c.pu, c.pv}).u32(), c.inside)
        << "reversed " << c.pu << "," << c.pv;
  }
  // The dominant axis of the normal is dropped: z here, so (x, y) decide.
  EXPECT_EQ(Call(slots::PointInTriangleProjected,
                 {Vec(0.5f, 0.5f, 9), Vec(2, 0, 0), Vec(0, 2, 0), Vec(0, 0, 1)})
                .u32(),
            1u);
}

TEST_F(IntersectionTest, QuadraticFirstRootTakesTheEntryOrTheExitWithinTheLimit) {
  // t^2 + 2 b t + c for a unit sphere at distance 3 approached at speed 1: (t - 2)(t - 4).
  EXPECT_EQ(Call(slots::QuadraticFirstRootInRange, {0, 0, 0, 0, out_}, {1, -3, 8, 10}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 2.0f);
  // Starting inside (c < 0): the exit time.
  EXPECT_EQ(Call(slots::QuadraticFirstRootInRange, {0, 0, 0, 0, out_}, {1, 0, -1, 2}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 1.0f);
  WriteF32(out_, -99);
  EXPECT_EQ(Call(slots::QuadraticFirstRootInRange, {0, 0, 0, 0, out_}, {1, 0, -4, 1}).u32(), 0u);
  EXPECT_EQ(Out(), -99.0f) << "no write without a root";
  EXPECT_EQ(Call(slots::QuadraticFirstRootInRange, {0, 0, 0, 0, out_}, {1, -3, 8, 1.5f}).u32(), 0u);
}

TEST_F(IntersectionTest, RayBoxFirstHitReportsEntryZeroInsideAndMissesParallelOutside) {
  const uint32_t lo = Vec(0, 0, 0), hi = Vec(1, 1, 1), zero = Vec(0, 0, 0);
  // Ray P + t (B - A).
  EXPECT_EQ(Call(slots::RayBoxFirstHit, {Vec(-1, 0.5f, 0.5f), Vec(4, 0, 0), lo, hi, zero, 0, out_}, {1.0}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.25f);
  EXPECT_EQ(Call(slots::RayBoxFirstHit, {Vec(0.5f, 0.5f, 0.5f), Vec(4, 0, 0), lo, hi, zero, 0, out_}, {1.0}).u32(), 1u);
  EXPECT_EQ(Out(), 0.0f);
  EXPECT_EQ(Call(slots::RayBoxFirstHit, {Vec(-1, 2, 0.5f), Vec(4, 0, 0), lo, hi, zero, 0, out_}, {1.0}).u32(), 0u);
  EXPECT_EQ(Call(slots::RayBoxFirstHit, {Vec(-1, 0.5f, 0.5f), Vec(4, 0, 0), lo, hi, zero, 0, out_}, {0.2}).u32(), 0u)
      << "entry beyond the limit";
  // A motion along y of just the epsilon (1e-9) is parallel: a start below the box misses.
  EXPECT_EQ(Call(slots::RayBoxFirstHit, {Vec(-1, -5e-10f, 0.5f), Vec(4, 1e-9f, 0), lo, hi, zero, 0, out_}, {1.0}).u32(),
            0u);
}

TEST_F(IntersectionTest, MovingSpheresContactTimesAndTheNegativeOption) {
  const uint32_t still = Vec(0, 0, 0);
  // At rest and touching: time 0.
  EXPECT_EQ(Call(slots::MovingSpheresContact, {Vec(0, 0, 0), still, Vec(2, 0, 0), 0, still, 0, out_}, {2, 1}).u32(), 1u);
  EXPECT_EQ(Out(), 0.0f);
  // Approaching: centres 4 apart, radius sum 2, relative motion 4 -> t 0.5.
  EXPECT_EQ(Call(slots::MovingSpheresContact, {Vec(0, 0, 0), Vec(4, 0, 0), Vec(4, 0, 0), 0, still, 0, out_}, {2, 1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f);
  // Overlapping and moving: negative time, or no answer with the option set.
  EXPECT_EQ(Call(slots::MovingSpheresContact, {Vec(0, 0, 0), Vec(-1, 0, 0), Vec(1, 0, 0), 0, still, 0, out_}, {2, 1}).u32(), 1u);
  EXPECT_LT(Out(), 0.0f);
  WriteU32(s::kSphereContactRejectNegative, 1);
  EXPECT_EQ(Call(slots::MovingSpheresContact, {Vec(0, 0, 0), Vec(-1, 0, 0), Vec(1, 0, 0), 0, still, 0, out_}, {2, 1}).u32(), 0u);
  WriteU32(s::kSphereContactRejectNegative, 0);
  // Apart and moving apart.
  EXPECT_EQ(Call(slots::MovingSpheresContact, {Vec(0, 0, 0), Vec(-1, 0, 0), Vec(5, 0, 0), 0, still, 0, out_}, {2, 1}).u32(), 0u);
  // The wrapper takes the reject option from the hit-time option and restores its own.
  WriteU32(s::kSphereContactRejectNegative, 7);
  WriteU32(s::kRejectNegativeHitTime, 1);
  EXPECT_EQ(Call(slots::SweptSphereSphere, {Vec(0, 0, 0), 0, Vec(-1, 0, 0), Vec(1, 0, 0), 0, still, 0, out_}, {1, 1, 1}).u32(), 0u);
  EXPECT_EQ(ReadU32(s::kSphereContactRejectNegative), 7u);
  EXPECT_EQ(Call(slots::SweptSphereSphere, {Vec(0, 0, 0), 0, Vec(4, 0, 0), Vec(4, 0, 0), 0, still, 0, out_}, {1, 1, 1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f);
}

// A triangle in the plane z = 0 whose normal points up (+z).
struct Tri {
  F3 v0{0, 0, 0}, v1{4, 0, 0}, v2{0, 4, 0};
};

TEST_F(IntersectionTest, SegmentTriangleTwoSidedHitsBothFacesAndBehindTheStart) {
  const Tri t;
  const uint32_t e1 = Vec(qmath::Sub(t.v1, t.v0)), e2 = Vec(qmath::Sub(t.v2, t.v0));
  EXPECT_EQ(Call(slots::SegmentTriangleTwoSided, {Vec(1, 1, 2), e1, e2, Vec(0, 0, -4), 0, out_}, {1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f);
  EXPECT_EQ(Call(slots::SegmentTriangleTwoSided, {Vec(1, 1, -2), e1, e2, Vec(0, 0, 4), 0, out_}, {1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f) << "the back face";
  EXPECT_EQ(Call(slots::SegmentTriangleTwoSided, {Vec(1, 1, -2), e1, e2, Vec(0, 0, -4), 0, out_}, {1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), -0.5f) << "behind the start";
  WriteU32(s::kRejectNegativeHitTime, 1);
  EXPECT_EQ(Call(slots::SegmentTriangleTwoSided, {Vec(1, 1, -2), e1, e2, Vec(0, 0, -4), 0, out_}, {1}).u32(), 0u);
  WriteU32(s::kRejectNegativeHitTime, 0);
  // Exactly on the edge x + y = 4: the inclusive bounds take it.
  EXPECT_EQ(Call(slots::SegmentTriangleTwoSided, {Vec(2, 2, 2), e1, e2, Vec(0, 0, -4), 0, out_}, {1}).u32(), 1u);
}

TEST_F(IntersectionTest, SegmentTriangleTolerantAndItsVectorTwinAgree) {
  const Tri t;
  const uint32_t v0 = Vec(t.v0), v1 = Vec(t.v1), v2 = Vec(t.v2), zero = Vec(0, 0, 0);
  const uint32_t u = Words(4), v = Words(4);
  Stack(9, u), Stack(10, v);
  EXPECT_EQ(Call(slots::SegmentTriangleTolerant, {Vec(1, 2, 2), Vec(0, 0, -4), v0, v1, v2, zero, 0, out_}, {1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(u), 0.25f);
  EXPECT_FLOAT_EQ(ReadF32(v), 0.5f);
  // From behind: reported unless one-sided.
  EXPECT_EQ(Call(slots::SegmentTriangleTolerant, {Vec(1, 2, -2), Vec(0, 0, 4), v0, v1, v2, zero, 0, out_}, {1}).u32(), 1u);
  WriteU32(s::kOneSidedSegmentTriangle, 1);
  EXPECT_EQ(Call(slots::SegmentTriangleTolerant, {Vec(1, 2, -2), Vec(0, 0, 4), v0, v1, v2, zero, 0, out_}, {1}).u32(), 0u);
  WriteU32(s::kOneSidedSegmentTriangle, 0);
  // A hair past the edge is kept by the margin; clearly outside is not.
  EXPECT_EQ(Call(slots::SegmentTriangleTolerant, {Vec(2.00001f, 2, 2), Vec(0, 0, -4), v0, v1, v2, zero, 0, out_}, {1}).u32(), 1u);
  EXPECT_EQ(Call(slots::SegmentTriangleTolerant, {Vec(2.1f, 2, 2), Vec(0, 0, -4), v0, v1, v2, zero, 0, out_}, {1}).u32(), 0u);
  // The start on the plane gives t = 0.
  EXPECT_EQ(Call(slots::SegmentTriangleTolerant, {Vec(1, 1, 0), Vec(0, 0, -4), v0, v1, v2, zero, 0, out_}, {1}).u32(), 1u);
  EXPECT_EQ(Out(), 0.0f);

  // The vector form on the same segments: lanes in v1..v7, the time at r3.
  auto lanes = [&](unsigned reg, const F3& p, float w) {
    ctx().v[reg].f32[0] = p.x, ctx().v[reg].f32[1] = p.y, ctx().v[reg].f32[2] = p.z, ctx().v[reg].f32[3] = w;
  };
  struct Case {
    F3 start, motion;
    uint32_t hit;
  } cases[] = {{{1, 2, 2}, {0, 0, -4}, 1}, {{3, 0.5f, 1}, {0, 0, -3}, 1}, {{2.1f, 2, 2}, {0, 0, -4}, 0},
               {{1, 1, 2}, {0, 0, 1}, 0},
               // Past the edge x = 0 by exactly the margin (u = -tolerance): still a hit.
               {{-4e-5f, 2, 2}, {0, 0, -4}, 1}};
  for (const Case& c : cases) {
    lanes(1, c.start, 7), lanes(2, c.motion, 3), lanes(3, t.v0, 1), lanes(4, t.v1, 2), lanes(5, t.v2, 5);
    lanes(6, {0, 0, 0}, 0), lanes(7, {1, 1, 1}, 1);
    WriteF32(out_, -99);
    EXPECT_EQ(Call(slots::SegmentTriangleTolerantVector, {out_}).u32(), c.hit);
    if (c.hit) {
      float scalar = 0, su, sv;
      ASSERT_TRUE(s::q::SegmentTriangleTolerant(base(), c.start, c.motion, t.v0, t.v1, t.v2, {0, 0, 0}, 1,
                                                &scalar, &su, &sv));
      EXPECT_NEAR(Out(), scalar, 1e-6f);
    }
  }
  // From behind the determinant is -64: an epsilon of exactly 64 still
  // lets the segment through, a larger one calls it parallel.
  for (const auto& [eps, hit] : {std::pair{64.0f, 1u}, std::pair{64.5f, 0u}}) {
    for (int k = 0; k < 4; ++k) WriteF32(s::kImageVectorSweepEpsilon + 4 * k, eps);
    lanes(1, {1, 2, -2}, 7), lanes(2, {0, 0, 4}, 3), lanes(3, t.v0, 1), lanes(4, t.v1, 2), lanes(5, t.v2, 5);
    lanes(6, {0, 0, 0}, 0), lanes(7, {1, 1, 1}, 1);
    WriteF32(out_, -99);
    EXPECT_EQ(Call(slots::SegmentTriangleTolerantVector, {out_}).u32(), hit) << eps;
    if (hit) {
      EXPECT_FLOAT_EQ(Out(), 0.5f);
    }
  }
}

TEST_F(IntersectionTest, SphereTriangleOverlapPointPicksCornerEdgeOrFace) {
  const Tri t;
  const uint32_t v0 = Vec(t.v0), v1 = Vec(t.v1), v2 = Vec(t.v2), p = Words(16);
  struct Case {
    F3 centre;
    float r;
    uint32_t hit;
    F3 point;
  } cases[] = {
      {{5, 0, 0}, 1.0f, 1, {4, 0, 0}},      // beyond V1 on the extension of V0V1
      {{1, 1, 0.5f}, 1.0f, 1, {1, 1, 0}},    // the foot of the perpendicular
      {{1, 1, -0.5f}, 1.0f, 1, {1, 1, 0}},   // the far side counts too
      {{2, -0.5f, 0}, 1.0f, 1, {2, 0, 0}},   // the edge V0V1
      {{2.5f, 2.5f, 0}, 1.0f, 1, {2, 2, 0}}, // the edge V1V2
      {{1, 1, 2}, 1.0f, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(slots::SphereTriangleOverlapPoint, {Vec(c.centre), 0, v0, v1, v2, p}, {c.r}).u32(), c.hit)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    if (c.hit) {
      const F3 got = Read3(p);
      EXPECT_NEAR(got.x, c.point.x, 1e-5f);
      EXPECT_NEAR(got.y, c.point.y, 1e-5f);
      EXPECT_NEAR(got.z, c.point.z, 1e-5f);
    }
  }
  EXPECT_EQ(Call(slots::SphereTriangleOverlap, {Vec(1, 1, 0.5f), 0, v0, v0, v2}, {5}).u32(), 0u)
      << "two equal corners";
  // The degenerate-triangle threshold against the normal's squared length
  // (256 here): equal to it still tests the face, above it does not.
  for (const auto& [limit, hit] : {std::pair{256.0f, 1u}, std::pair{256.5f, 0u}}) {
    WriteF32(tb::kConst16114, limit);
    EXPECT_EQ(Call(slots::SphereTriangleOverlapPoint, {Vec(1, 1, 0.5f), 0, v0, v1, v2, p}, {1.0f}).u32(), hit)
        << limit;
  }
}

class SweptSphereTest : public IntersectionTest {
 protected:
  uint32_t normal_ = 0;
  void SetUp() override {
    IntersectionTest::SetUp();
    normal_ = Words(16);
  }
  // Sphere from `start` moving by `motion` against the triangle, limit one.
  uint32_t Sweep(const Tri& t, const F3& start, float r, const F3& motion) {
    Stack(9, out_), Stack(10, normal_);
    WriteF32(out_, -99);
    return Call(slots::SweptSphereTriangle,
                {Vec(start), 0, Vec(motion), Vec(t.v0), Vec(t.v1), Vec(t.v2), Vec(0, 0, 0)}, {r, 1})
        .u32();
  }
};

TEST_F(SweptSphereTest, FaceHitsReportTheTimeAndTheFaceNormal) {
  const Tri t;
  ASSERT_EQ(Sweep(t, {1, 1, 3}, 1, {0, 0, -4}), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f);
  EXPECT_EQ(Read3(normal_).z, 1.0f);
  EXPECT_EQ(Sweep(t, {1, 1, -3}, 1, {0, 0, 4}), 0u) << "a centre behind the plane never hits";
  EXPECT_EQ(Sweep(t, {1, 1, 3}, 1, {1, 0, 0}), 0u) << "moving parallel above the face";
  // Resting on the face without moving: time 0, normal zero.
  ASSERT_EQ(Sweep(t, {1, 1, 0.5f}, 1, {0, 0, 0}), 1u);
  EXPECT_EQ(Out(), 0.0f);
  EXPECT_EQ(Read3(normal_).z, 0.0f);
  EXPECT_EQ(Sweep(t, {1, 1, 3}, 1, {0, 0, 0}), 0u);
  WriteU32(s::kTriangleSweepOptions, 2);
  EXPECT_EQ(Sweep(t, {1, 1, 0.5f}, 1, {1, 0, 0}), 0u) << "not approaching the face";
}

TEST_F(SweptSphereTest, EdgeAndCornerContactsGiveNormalsOffTheFeature) {
  const Tri t;
  // Passing the edge V0V1 (y = 0) from outside, moving in +y at height 0.5:
  // contact when the centre is r away from the edge line.
  ASSERT_EQ(Sweep(t, {2, -3, 0.5f}, 1, {0, 4, 0}), 1u);
  const float expected = (3.0f - std::sqrt(1.0f - 0.25f)) / 4.0f;
  EXPECT_NEAR(Out(), expected, 1e-5f);
  const F3 n = Read3(normal_);
  EXPECT_NEAR(n.x, 0.0f, 1e-5f) << "perpendicular to the edge";
  EXPECT_NEAR(n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
  // Straight at the corner V1 along x: contact at distance r.
  ASSERT_EQ(Sweep(t, {7, 0, 0.0001f}, 1, {-4, 0, 0}), 1u);
  EXPECT_NEAR(Out(), 0.5f, 1e-4f);
  EXPECT_NEAR(Read3(normal_).x, 1.0f, 1e-3f);
}

TEST_F(SweptSphereTest, EllipsoidWithEqualRadiiMatchesTheSphereAndAFlatOneIsASegment) {
  const Tri t;
  const uint32_t g = Words(36);
  for (int i = 0; i < 9; ++i) WriteF32(g + 4 * i, i % 4 == 0 ? 1.0f : 0.0f);
  ASSERT_EQ(Sweep(t, {1, 1, 3}, 1, {0, 0, -4}), 1u);
  const float sphere_time = Out();
  Stack(10, normal_), Stack(11, out_);
  WriteF32(out_, -99);
  // (A, B, C, Bm, E, F, G, H; f1 tmax): the motion runs from Bm to H.
  auto r = Call(slots::SweptEllipsoidTriangle,
                {Vec(t.v0), Vec(t.v1), Vec(t.v2), Vec(0, 0, 0), Vec(1, 1, 3), Vec(1, 1, 1), g, Vec(0, 0, -4)}, {1});
  ASSERT_EQ(r.u32() & 0xFF, 1u);
  EXPECT_NEAR(Out(), sphere_time, 1e-6f);
  EXPECT_NEAR(Read3(normal_).z, 1.0f, 1e-5f);
  // Turned so that its long radius (2) stands along the world's z: contact a
  // quarter of the way down, and the normal turned back by the transpose.
  const float turned[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  for (int i = 0; i < 9; ++i) WriteF32(g + 4 * i, turned[i]);
  r = Call(slots::SweptEllipsoidTriangle,
           {Vec(t.v0), Vec(t.v1), Vec(t.v2), Vec(0, 0, 0), Vec(1, 1, 3), Vec(1, 2, 1), g, Vec(0, 0, -4)}, {1});
  ASSERT_EQ(r.u32() & 0xFF, 1u);
  EXPECT_NEAR(Out(), 0.25f, 1e-6f);
  EXPECT_NEAR(Read3(normal_).z, 1.0f, 1e-5f);
  EXPECT_EQ(ReadF32(g + 20), 1.0f);  // the orientation is left as it was
  for (int i = 0; i < 9; ++i) WriteF32(g + 4 * i, i % 4 == 0 ? 1.0f : 0.0f);
  // One radius near zero: the centre's segment.
  r = Call(slots::SweptEllipsoidTriangle,
           {Vec(t.v0), Vec(t.v1), Vec(t.v2), Vec(0, 0, 0), Vec(1, 1, 3), Vec(1, 0, 1), g, Vec(0, 0, -4)}, {1});
  ASSERT_EQ(r.u32() & 0xFF, 1u);
  EXPECT_FLOAT_EQ(Out(), 0.75f);
  EXPECT_FLOAT_EQ(Read3(normal_).z, 1.0f);
}

TEST_F(IntersectionTest, SweptSphereAndBoxAgainstABox) {
  const uint32_t lo = Vec(0, 0, 0), hi = Vec(1, 1, 1), zero = Vec(0, 0, 0);
  auto sphere = [&](const F3& c, float r, const F3& motion) {
    WriteF32(out_, -99);
    return Call(slots::SweptSphereBox, {Vec(c), 0, Vec(motion), lo, hi, zero, 0, out_}, {r, 1}).u32();
  };
  EXPECT_EQ(sphere({1.5f, 0.5f, 0.5f}, 0.6f, {0, 0, 0}), 1u);
  EXPECT_EQ(Out(), 0.0f);
  EXPECT_EQ(sphere({1.5f, 0.5f, 0.5f}, 0.6f, {3, 0, 0}), 1u);
  EXPECT_EQ(Out(), 0.0f) << "touching at the start, moving";
  EXPECT_EQ(sphere({-2, 0.5f, 0.5f}, 0.5f, {4, 0, 0}), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.375f) << "a face: the surface reaches x = 0";
  // Diagonally past the corner (1, 1, z): inside the grown box's square
  // corner but outside its rounded one.
  EXPECT_EQ(sphere({2.5f, 0.5f, 0.5f}, 0.6f, {-2, 2, 0}), 0u);
  // Straight at the corner (1, 1, 1) along the diagonal: the corner sphere.
  const float d = 3.0f / std::sqrt(3.0f);
  EXPECT_EQ(sphere({1 + d, 1 + d, 1 + d}, 1.0f, {-2 * d, -2 * d, -2 * d}), 1u);
  EXPECT_NEAR(Out(), (3.0f - 1.0f) / 6.0f, 1e-5f);

  // Box K moves along B - A against box G: toward it, or (A and B
  // swapped) away from it.
  const uint32_t k0 = Vec(3, 0, 0), k1 = Vec(4, 1, 1);
  EXPECT_EQ(Call(slots::SweptBoxBox, {lo, hi, Vec(4, 0, 0), k0, k1, zero, 0, out_}, {1}).u32(), 1u);
  EXPECT_FLOAT_EQ(Out(), 0.5f);
  EXPECT_EQ(Call(slots::SweptBoxBox, {lo, hi, zero, k0, k1, Vec(4, 0, 0), 0, out_}, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::SweptBoxBox, {lo, hi, zero, k0, k1, zero, 0, out_}, {1}).u32(), 0u) << "apart and still";
  const uint32_t o0 = Vec(0.5f, 0, 0), o1 = Vec(1.5f, 1, 1);
  EXPECT_EQ(Call(slots::SweptBoxBox, {lo, hi, zero, o0, o1, zero, 0, out_}, {1}).u32(), 1u);
  EXPECT_EQ(Out(), 0.0f);
  EXPECT_EQ(Call(slots::SweptBoxBox, {lo, hi, Vec(2, 0, 0), o0, o1, zero, 0, out_}, {1}).u32(), 1u);
  EXPECT_EQ(Out(), 0.0f) << "the centre starts inside the grown box";
}

}  // namespace
