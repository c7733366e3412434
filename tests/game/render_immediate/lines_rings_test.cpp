// Thick lines, rings and the overlay triangle: the coloured vertices each
// writes and the ring's segment count and step.
#include <cmath>

#include "immediate_bench.h"

namespace tb::test {
namespace {

// All four bytes differ, so a swapped channel would show.
constexpr uint32_t kColour = 0x80FF2010;

class LinesRingsTest : public ImmediateBench {
 protected:
  // Clearing the ready word makes the next ring work out its step from this segment count. Without
  // that, the step of an earlier ring would stay in force.
  void SetRing(int32_t segments, float start) {
    WriteU32(kRingSegments, static_cast<uint32_t>(segments));
    WriteF32(kRingStartAngle, start);
    WriteU32(kRingStepReady, 0);
  }
  struct Point {
    float x, y;
  };
  // Compares exactly, without tolerance. The size check comes first because the loop indexes both
  // lists; when it fails, it leaves this helper but not the calling test.
  static void ExpectPoints(const std::vector<RecordedVertex>& got, const std::vector<Point>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << i;
      EXPECT_EQ(got[i].y, want[i].y) << i;
      EXPECT_EQ(got[i].z, 0.0f) << i;
      EXPECT_EQ(got[i].colour, kColour) << i;
    }
  }
};

TEST_F(LinesRingsTest, LineIsExtendedAndWidenedByHalfItsWidth) {
  struct Case {
    float x0, y0, x1, y1, width;
    std::vector<Point> points;
  };
  // s + p, s - p, e + p, e + p, s - p, e - p with p = (hy, -hx).
  const Case cases[] = {
      {0, 0, 10, 0, 2, {{-1, -1}, {-1, 1}, {11, -1}, {11, -1}, {-1, 1}, {11, 1}}},
      // Start off the origin, x apart from y.
      {1, 3, 7, 3, 4, {{-1, 1}, {-1, 5}, {9, 1}, {9, 1}, {-1, 5}, {9, 5}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_FALSE(Call(slots::DrawThickLine, {kColour}, {c.x0, c.y0, c.x1, c.y1, c.width}).stopped);
    // The recorder keeps the earlier batches, so case i is batch i.
    ASSERT_EQ(batches.batches().size(), i + 1);
    EXPECT_EQ(batches.batches()[i].kind, kPrimitiveTriangleList);
    EXPECT_EQ(batches.batches()[i].count, 2u);
    EXPECT_EQ(batches.batches()[i].bytes(), 6u * 16u) << "ended after the sixth vertex";
    ExpectPoints(batches.Vertices(i, 16), c.points);
  }
}

TEST_F(LinesRingsTest, EntryDrawsTheSameLine) {
  ASSERT_FALSE(Call(slots::DrawThickLineEntry, {kColour}, {0, 0, 0, 4, 2}).stopped);
  // A vertical line swaps the roles of the axes: h = (0,1) gives p = (1,0), so the width spreads
  // along x and the extension runs from y = -1 to 5.
  ExpectPoints(batches.Vertices(0, 16), {{1, -1}, {-1, -1}, {1, 5}, {1, 5}, {-1, -1}, {-1, 5}});
  // Every coordinate apart, so each argument reaches its own place.
  ASSERT_FALSE(Call(slots::DrawThickLineEntry, {kColour}, {1, 3, 7, 3, 4}).stopped);
  ExpectPoints(batches.Vertices(1, 16), {{-1, 1}, {-1, 5}, {9, 1}, {9, 1}, {-1, 5}, {9, 5}});
}

TEST_F(LinesRingsTest, LineOfCoincidentEndsIsStillIssued) {
  ASSERT_FALSE(Call(slots::DrawThickLine, {kColour}, {3, 3, 3, 3, 2}).stopped);
  ASSERT_EQ(batches.batches().size(), 1u);
  const auto v = batches.Vertices(0, 16);
  ASSERT_EQ(v.size(), 6u);
  // A line without length has no direction, so dividing by its length yields NaN in both
  // coordinates. NaN compares unequal even to itself, hence isnan.
  for (const auto& p : v) EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
}

// Reference ring points as the guest forms them.
std::vector<std::pair<float, float>> ring_points(int n, float start, float step, float r_in,
                                                 float r_out, float cx, float cy) {
  std::vector<std::pair<float, float>> out;
  float a = start;
  float cp = static_cast<float>(std::cos(static_cast<double>(a)));
  float sp = static_cast<float>(std::sin(static_cast<double>(a)));
  for (int i = 0; i < n; ++i) {
    // The angle is summed in single precision, not computed as start + i * step. The rounding
    // builds up from segment to segment, and the exact comparisons in the test depend on the same
    // build-up.
    a = a + step;
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    // A fused multiply-add rounds once. A separate multiply and add could differ in the last bit
    // and fail the exact comparison.
    const std::pair<float, float> ip{std::fmaf(cp, r_in, cx), std::fmaf(sp, r_in, cy)};
    const std::pair<float, float> op{std::fmaf(cp, r_out, cx), std::fmaf(sp, r_out, cy)};
    const std::pair<float, float> ic{std::fmaf(c, r_in, cx), std::fmaf(s, r_in, cy)};
    const std::pair<float, float> oc{std::fmaf(c, r_out, cx), std::fmaf(s, r_out, cy)};
    // Two triangles make up each segment: inner and outer previous with inner current, then outer
    // previous with outer and inner current.
    for (const auto& p : {ip, op, ic, op, oc, ic}) out.push_back(p);
    // The current edge becomes the next segment's previous edge, so neighbouring segments meet at
    // identical points.
    cp = c;
    sp = s;
  }
  return out;
}

TEST_F(LinesRingsTest, RingRadiiTable) {
  struct Case {
    float radius, width, r_in, r_out;
  };
  // The radii are radius minus and plus half the width, each held at 0 or above. For 10 and 21, 10
  // - 10.5 = -0.5 becomes 0, and the outer radius is 20.5.
  const Case cases[] = {
      {10, 2, 9, 11},   // plain ring
      {10, 0, 10, 10},  // zero width: degenerate triangles, still issued
      {3, 10, 0, 8},    // wider than the diameter: a filled disc
      {-5, 1, 0, 0},    // negative radius: every vertex at the centre
      // Radii on either side of the clamp at 0, within one unit of it.
      {10, 19.5f, 0.25f, 19.75f},
      {10, 21, 0, 20.5f},
      {0.5f, 0, 0.5f, 0.5f},
      {-0.5f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetRing(6, 0.25f);
    // A new recorder makes this case's ring batch 0; it has to be installed on the bench again
    // before the draw.
    batches = {};
    batches.Install(*this, base());
    ASSERT_FALSE(Call(slots::DrawRing, {kColour}, {100, 50, c.radius, c.width}).stopped);
    ASSERT_EQ(batches.batches().size(), 1u);
    EXPECT_EQ(batches.batches()[0].count, 12u);
    // The division is done in double precision and then rounded to float, which the exact
    // comparison with the stored step requires.
    const float step = static_cast<float>(static_cast<double>(6.28318548f) / 6.0);
    EXPECT_EQ(ReadF32(kRingStep), step);
    EXPECT_EQ(ReadU32(kRingStepReady) & 1u, 1u);
    const auto got = batches.Vertices(0, 16);
    const auto want = ring_points(6, 0.25f, step, c.r_in, c.r_out, 100, 50);
    ASSERT_EQ(got.size(), want.size()) << c.radius;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i].first) << c.radius << " " << i;
      EXPECT_EQ(got[i].y, want[i].second) << c.radius << " " << i;
      EXPECT_EQ(got[i].colour, kColour);
    }
  }
}

TEST_F(LinesRingsTest, RingStepIsFixedByTheFirstRing) {
  SetRing(4, 0);
  Call(slots::DrawRing, {kColour}, {0, 0, 10, 1});
  const float step = ReadF32(kRingStep);
  // Changes the count without SetRing, so the ready word stays set and the stored quarter-turn
  // step is reused. The second ring has eight segments, 16 triangles and 48 vertices, and goes
  // round twice.
  WriteU32(kRingSegments, 8);
  Call(slots::DrawRing, {kColour}, {0, 0, 10, 1});
  EXPECT_EQ(ReadF32(kRingStep), step);
  ASSERT_EQ(batches.batches().size(), 2u);
  EXPECT_EQ(batches.batches()[1].count, 16u);
  EXPECT_EQ(batches.Vertices(1, 16).size(), 48u);
}

TEST_F(LinesRingsTest, RingSegmentCountLimits) {
  struct Case {
    int32_t segments;
    uint32_t primitives;
  };
  // Zero and negative counts open an empty batch; a count past one batch
  // piece is held to what fits in it.
  for (const Case& c : {Case{0, 0}, Case{-3, 0}, Case{5000, 2 * 2604}}) {
    // 5000 segments are cut to 2604, which makes 5208 triangles or 5208 * 3 * 16 = 249984 bytes.
    SetRing(c.segments, 0);
    batches = {};
    batches.Install(*this, base());
    ASSERT_FALSE(Call(slots::DrawRing, {kColour}, {0, 0, 10, 1}).stopped);
    ASSERT_EQ(batches.batches().size(), 1u);
    EXPECT_EQ(batches.batches()[0].count, c.primitives) << c.segments;
    EXPECT_EQ(batches.batches()[0].bytes(), c.primitives * 3 * 16) << c.segments;
  }
}

TEST_F(LinesRingsTest, OverlayVerticesFollowEachOtherInTheOpenBatch) {
  WriteU32(kState, 0x83200000);
  // Unequal, non-zero counters show that the overlay call moves the write pointer but leaves both
  // counts alone.
  WriteU32(kState + kImmediateVerticesWritten, 5);
  WriteU32(kState + kImmediateVerticesExpected, 9);
  for (int t = 0; t < 3; ++t) {
    const double o = 10.0 * t;
    Call(slots::EmitOverlayVertices, {}, {o + 1, o + 2, o + 3, o + 4, o + 5, o + 6});
  }
  EXPECT_EQ(ReadU32(kState), 0x83200000u + 9 * 12);
  EXPECT_EQ(ReadU32(kState + kImmediateVerticesWritten), 5u);
  EXPECT_EQ(ReadU32(kState + kImmediateVerticesExpected), 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    // Vertex 4 belongs to the second call (o = 10) and is its second point (k = 2), so it must be
    // at (13, 14).
    const float o = 10.0f * static_cast<float>(i / 3);
    const float k = static_cast<float>(2 * (i % 3));
    EXPECT_EQ(ReadF32(0x83200000 + 12 * i), o + k + 1) << i;
    EXPECT_EQ(ReadF32(0x83200000 + 12 * i + 4), o + k + 2) << i;
    EXPECT_EQ(ReadF32(0x83200000 + 12 * i + 8), 0.0f) << i;
  }
  // The call adds to a batch that is already open and must not begin one itself.
  EXPECT_TRUE(batches.batches().empty());
}

}  // namespace
}  // namespace tb::test
