// Portal screen rectangles and the room box test, with an identity view:
// a point (x, y, z) in front (z below 0) shows at (-x / z, y / z).
#include <array>
#include <utility>
#include <vector>

#include "core_view/view.h"
#include "game/world_geometry/tile_bench.h"
#include "world_geometry/draw_list_program.h"

namespace tb::test {
namespace {

constexpr uint32_t kPlayer = 0x3D500000, kMatrix = 0x3D510000, kViewport = 0x3D520000, kPortals = 0x3D600000;
constexpr uint32_t kPoly = 0x3D610000;

class PortalRectsTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteF32(kPlayer + 4468, 1.0f);
    WriteF32(kPlayer + 4472, 1.0f);
    WriteU32(kPlayer + 4484, kMatrix);
    for (uint32_t i = 0; i < 4; ++i) WriteF32(kMatrix + 20 * i, 1.0f);
    const float view[4] = {-1, -1, 1, 1};
    for (uint32_t i = 0; i < 4; ++i) WriteF32(kPlayer + kPlayerViewportRect + 4 * i, view[i]);
    WriteU32(kCurrentViewportWord, kViewport);
    WriteF32(kViewport + 20, 1000.0f);
    WriteF32(kCurrentStageFloat12, 1.0f);
    WriteF32(kStageInverseScale, 1.0f);
    WriteF32(0x82006AEC, -1.0f);  // far factor: in front means below -far
    WriteF32(0x82006484, 1e9f);
    WriteF32(kConst6774, -1e9f);
    WriteU32(kPortalTable, kPortals);
    WriteU32(kPortals, kPoly);
    WriteU32(kPortals + 8, 0);
    for (uint32_t p = 0; p < kMaxPortals; ++p) WriteU32(kPortalRectCache + 20 * p, 0xFFFFFFFF);
  }
  void Quad(std::array<std::array<float, 3>, 4> v) {
    WriteU8(kPoly, 4);
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 3; ++k) WriteF32(kPoly + 4 + 12 * i + 4 * k, v[i][k]);
  }
  std::array<float, 4> Rect(uint32_t portal = 0) {
    result = Call(slots::PortalScreenRect, {portal, kScratch}).u32();
    return {ReadF32(kScratch), ReadF32(kScratch + 4), ReadF32(kScratch + 8), ReadF32(kScratch + 12)};
  }
  uint32_t result = 0;
};

TEST_F(PortalRectsTest, PortalInFrontIsBoundedAndCachedForThePass) {
  Quad({{{-5, -2, -10}, {-5, 2, -10}, {5, 2, -10}, {5, -2, -10}}});
  EXPECT_EQ(Rect(), (std::array<float, 4>{-0.5f, -0.2f, 0.5f, 0.2f}));
  EXPECT_EQ(result, 4u);
  Quad({{{-1, -1, -10}, {-1, 1, -10}, {1, 1, -10}, {1, -1, -10}}});
  EXPECT_EQ(Rect(), (std::array<float, 4>{-0.5f, -0.2f, 0.5f, 0.2f}));  // the same pass: the cached one
}

TEST_F(PortalRectsTest, APortalsMarginWidensItsRectangleOnBothSidesOfItsPlane) {
  // Margin byte 0x12: mantissa 2, one doubling, in units of the image's margin step (1.25): 5.
  WriteF32(kConst3264, 1.25f);
  WriteF32(kImageTwo, 2.0f);
  WriteU8(kPortals + 7, 0x12);
  Quad({{{-5, -2, -10}, {-5, 2, -10}, {5, 2, -10}, {5, -2, -10}}});
  // The copy pushed 5 towards the viewer (z -5) bounds it; the one pushed away (z -15) lies within.
  EXPECT_EQ(Rect(), (std::array<float, 4>{-1, -0.4f, 1, 0.4f}));
  EXPECT_EQ(result, 8u);
}

TEST_F(PortalRectsTest, PortalCrossingTheViewersPlaneGainsTheCrossingPoints) {
  // Two corners behind the viewer: the rectangle is bounded by the two in
  // front and the points where the edges meet z = 0 (which project far).
  Quad({{{-5, -2, -10}, {-5, -2, 10}, {5, -2, 10}, {5, -2, -10}}});
  Rect();
  EXPECT_EQ(result, 4u);  // two corners and two crossing points
  // Wholly behind: not seen.
  Quad({{{-5, -2, 10}, {-5, 2, 10}, {5, 2, 10}, {5, -2, 10}}});
  for (uint32_t p = 0; p < kMaxPortals; ++p) WriteU32(kPortalRectCache + 20 * p, 0xFFFFFFFF);
  EXPECT_EQ(Rect(), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(result, 0u);
  // Wholly beyond the far distance: no points at all.
  Quad({{{-5, -2, -2000}, {-5, 2, -2000}, {5, 2, -2000}, {5, -2, -2000}}});
  for (uint32_t p = 0; p < kMaxPortals; ++p) WriteU32(kPortalRectCache + 20 * p, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::PortalViewVertices, {0, 0, kScratch + 0x100}, {0.0}).u32(), 0u);
  EXPECT_EQ(Rect(), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(result, 0u);
}

TEST_F(PortalRectsTest, EdgeOnPortalShowsTheWholeView) {
  Quad({{{0, -2, -10}, {0, 2, -10}, {0, 2, -20}, {0, -2, -20}}});
  EXPECT_EQ(Rect(), (std::array<float, 4>{-1, -1, 1, 1}));
  EXPECT_NE(result, 0u);
}

TEST_F(PortalRectsTest, RoomBoxAgainstARectangle) {
  auto box = [&](std::array<float, 3> lo, std::array<float, 3> hi) {
    auto& r = Room(base(), 3);
    for (uint32_t i = 0; i < 3; ++i) {
      r.box_min[i] = lo[i];
      r.box_max[i] = hi[i];
    }
    const float rect[4] = {-1, -1, 1, 1};
    for (uint32_t i = 0; i < 4; ++i) WriteF32(kScratch + 4 * i, rect[i]);
    return Call(slots::RoomBoxVisibleInRect, {3, kScratch}).u32();
  };
  EXPECT_EQ(box({-1, -1, -20}, {1, 1, -10}), 1u);     // ahead
  EXPECT_EQ(box({-1, -1, 10}, {1, 1, 20}), 0u);       // behind
  EXPECT_EQ(box({30, -1, -20}, {40, 1, -10}), 0u);    // wholly past one edge of the rectangle
  EXPECT_EQ(box({-1, -1, -3000}, {1, 1, -2000}), 0u);  // beyond the far distance
  EXPECT_EQ(box({-1, -1, -10}, {1, 1, 10}), 1u);      // round the viewer: may be seen
  // Wholly past one edge by less than one unit of the screen: each of the four.
  for (const auto& [lo, hi] : std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>>{
           {{-16, -1, -11}, {-12, 1, -10}}, {{12, -1, -11}, {16, 1, -10}},
           {{-1, 12, -11}, {1, 16, -10}}, {{-1, -16, -11}, {1, -12, -10}}})
    EXPECT_EQ(box(lo, hi), 0u) << lo[0] << " " << lo[1];
  // A corner projected: (5, 2, -10) shows at (0.5, -0.2) in front.
  WriteF32(kScratch, 5);
  WriteF32(kScratch + 4, 2);
  WriteF32(kScratch + 8, -10);
  EXPECT_EQ(Call(slots::ProjectRoomPoint, {kScratch, kScratch + 16}).u32(), 1u);
  EXPECT_EQ(ReadF32(kScratch + 16), 0.5f);
  EXPECT_EQ(ReadF32(kScratch + 20), -0.2f);
}

}  // namespace
}  // namespace tb::test
