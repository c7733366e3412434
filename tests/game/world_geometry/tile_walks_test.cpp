// Plane geometry, the segment walk and the radius search on the synthetic
// stage of TileBench.
#include <vector>

#include "game/world_geometry/tile_bench.h"

namespace tb::test {
namespace {

class TileWalksTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
  }
  uint32_t t(int col, int row) const { return GridTile(col, row); }
};

TEST_F(TileWalksTest, FloorHeightFollowsThePlaneInsideAndOutsideTheTile) {
  EXPECT_EQ(Call(slots::TileFloorHeight, {stage.Address(10)}, {3.0f, 400.0f}).f32(), 50.0f);
  EXPECT_EQ(Call(slots::TileFloorHeight, {stage.Address(9)}, {35.0f, 5.0f}).f32(), 5.0f);
  EXPECT_EQ(Call(slots::TileFloorHeight, {stage.Address(9)}, {50.0f, 5.0f}).f32(), 20.0f);  // the plane extended
  // A vertical tile answers the height of its plane vertex C.
  WriteU16(stage.Address(11) + 8 + 2, 7);
  EXPECT_EQ(Call(slots::TileFloorHeight, {stage.Address(11)}, {1.0f, 2.0f}).f32(), 7.0f);
}

TEST_F(TileWalksTest, FloorHeightConvertsWorldAndTileUnits) {
  BuildStage(2.0f);  // two tile units per world unit
  EXPECT_EQ(ReadF32(kTileToWorldScale), 0.5f);
  // The slope rises 10 tile units over 10: at world x 17.5 (tile 35) it is
  // at tile height 5, world 2.5.
  EXPECT_EQ(Call(slots::TileFloorHeight, {stage.Address(9)}, {17.5f, 2.0f}).f32(), 2.5f);
}

TEST_F(TileWalksTest, PlaneTriangleInsideTests) {
  // The plane triangle of a grid quad is (0,0), (0,10), (10,10): its edge
  // lines count inside, the quad's other half does not.
  struct Case {
    float x, z;
    uint32_t inside;
  } cases[] = {{2, 8, 1}, {5, 5, 1}, {0, 5, 1}, {5.01f, 5, 0}, {8, 2, 0}, {-0.01f, 5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Call(slots::PointInTilePlaneTriangle, {t(0, 0)}, {c.x, c.z}).u32(), c.inside) << c.x << "," << c.z;
  // The tolerant form lets a point 0.5 outside (the tolerance is -1 tile unit) count.
  EXPECT_EQ(Call(slots::PointInTilePlaneTriangleTol, {t(0, 0)}, {-0.5f, 5.0f}).u32(), 1u);
  EXPECT_EQ(Call(slots::PointInTilePlaneTriangleTol, {t(0, 0)}, {-1.5f, 5.0f}).u32(), 0u);
}

TEST_F(TileWalksTest, PlaneEdgeDistanceOfAZeroLengthEdge) {
  EXPECT_EQ(Call(slots::PlaneEdgeDistance, {t(0, 0), 0}, {3.0f, 4.0f}).f32(), 3.0f);  // C to A, x = 0
  // Plane vertices C and A at the same place: the distance to A, or 0 for the tolerant form.
  WriteU16(t(0, 0) + 6, 0x4002);  // C = 0, A = 0, B = 2
  EXPECT_EQ(Call(slots::PlaneEdgeDistance, {t(0, 0), 0}, {3.0f, 4.0f}).f32(), 5.0f);
  EXPECT_EQ(Call(slots::PlaneEdgeDistanceTol, {t(0, 0), 0}, {3.0f, 4.0f}).f32(), 0.0f);
}

TEST_F(TileWalksTest, CentroidAndCornerPoints) {
  Call(slots::TilePlaneCentroid, {t(1, 0), kScratch});
  EXPECT_NEAR(ReadF32(kScratch), 40.0f / 3, 1e-5);
  EXPECT_NEAR(ReadF32(kScratch + 8), 20.0f / 3, 1e-5);
  // Corner 2 is plane vertex B (20, 0, 10) blended a quarter with the centroid.
  Call(slots::TileCornerPoint, {t(1, 0), 2, kScratch});
  EXPECT_NEAR(ReadF32(kScratch), 0.25f * 20 + 0.75f * 40.0f / 3, 1e-5);
  EXPECT_NEAR(ReadF32(kScratch + 8), 0.25f * 10 + 0.75f * 20.0f / 3, 1e-5);
}

TEST_F(TileWalksTest, SegmentCrossingsTellTouchesFromCrossings) {
  auto cross = [&](std::initializer_list<double> f, int32_t threshold) {
    SetStackArgument(base(), ctx(), 9, static_cast<uint32_t>(threshold));
    return Call(slots::SegmentsCrossWalk, {}, f).u32();
  };
  EXPECT_EQ(cross({0, 0, 10, 10, 0, 10, 10, 0}, 0), 1u);  // a proper crossing
  EXPECT_EQ(cross({0, 0, 5, 5, 5, 5, 10, 0}, 0), 0u);     // an end touching
  EXPECT_EQ(cross({0, 0, 5, 5, 5, 5, 10, 0}, 1), 1u);
  EXPECT_EQ(cross({0, 0, 4, 4, 5, 5, 10, 0}, 1), 0u);  // apart
  EXPECT_EQ(Call(slots::SegmentsCross2D, {}, {0, 0, 5, 5, 5, 5, 10, 0}).u32(), 1u);
  EXPECT_EQ(Call(slots::SegmentsCross2D, {}, {0, 0, 2, 0, 1, 0, 3, 0}).u32(), 1u);  // collinear overlap
  EXPECT_EQ(Call(slots::SegmentsCross2D, {}, {0, 0, 1, 0, 2, 0, 3, 0}).u32(), 0u);  // collinear apart
}

struct WalkCase {
  const char* name;
  float x1, z1;
  int end_col, end_row;
  uint32_t result;
};

TEST_F(TileWalksTest, WalkEndsWhereTheSegmentEnds) {
  const WalkCase cases[] = {
      {"inside the start tile", 8, 2, 0, 0, 1},
      {"a zero-length segment", 5, 5, 0, 0, 1},
      {"into the neighbour", 15, 5, 1, 0, 1},
      {"exactly on an inner edge: the touch moves on", 10, 5, 1, 0, 1},
      {"exactly on a wall: the touch does not count", 5, 0, 0, 0, 1},
      {"across three edges", 25, 15, 2, 1, 1},
      {"through a wall", 5, -5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    WriteU32(kLastHitTile, 0xAAAA);
    const uint32_t word = Word(t(0, 0));
    EXPECT_EQ(Walk(word, 5, 5, c.x1, c.z1).u32(), c.result) << c.name;
    EXPECT_EQ(ReadU32(word), t(c.end_col, c.end_row)) << c.name;
    EXPECT_EQ(ReadU32(kLastHitTile), c.result == 1 ? 0xAAAAu : t(0, 0)) << c.name;
  }
  EXPECT_EQ(ReadU32(kLastHitEdge), 3u);  // the south wall
}

TEST_F(TileWalksTest, WalkCallbackSeesEveryTileEntered) {
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  auto& cb = Double(slots::TileKindFlagCallback, [&](PPCContext& c, uint8_t*) {
    seen.push_back({c.r3.u32, c.r4.u32});
    EXPECT_EQ(c.r5.u32, 0x1234u);
  });
  EXPECT_EQ(Walk(Word(t(0, 0)), 5, 5, 25, 5, slots::TileKindFlagCallback.guest_address(), 0x1234).u32(), 1u);
  ASSERT_EQ(cb.count(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(t(0, 0), t(0, 0)));
  EXPECT_EQ(seen[1], std::make_pair(t(1, 0), t(0, 0)));
  EXPECT_EQ(seen[2], std::make_pair(t(2, 0), t(1, 0)));
}

TEST_F(TileWalksTest, WalkGivesUpOnACyclicChainAfter502Tiles) {
  // Four copies of one square whose east edges lead round in a circle.
  TileStream ring(base(), kStage + 0x10000);
  for (int i = 0; i < 4; ++i) ring.Quad(0, 0, 10, 10, 0);
  for (int i = 0; i < 4; ++i) ring.LinkEdge(i, 2, (i + 1) % 4);
  ring.Install(ctx(), 1.0f);
  LogCapture log;
  auto& cb = Double(slots::TileKindFlagCallback);
  const uint32_t word = Word(ring.Address(0));
  EXPECT_EQ(Walk(word, 5, 5, 15, 5, slots::TileKindFlagCallback.guest_address()).u32(), 0u);
  EXPECT_EQ(cb.count(), 502u);
  EXPECT_EQ(ReadU32(kLastHitTile), ring.Address(501 % 4));
  EXPECT_EQ(ReadU32(kLastHitEdge), 2u);
  EXPECT_EQ(ReadU32(word), ring.Address(501 % 4));
  EXPECT_TRUE(log.Contains("gave up after 502 tiles"));
}

TEST_F(TileWalksTest, PlainWalkTakesNoCallback) {
  auto& cb = Double(slots::TileKindFlagCallback);
  ctx().r8.u64 = slots::TileKindFlagCallback.guest_address();  // left over in the registers
  const uint32_t word = Word(t(0, 0));
  EXPECT_EQ(Call(slots::CollisionWalkTilesPlain, {word}, {5, 5, 15, 15}).u32(), 1u);
  EXPECT_EQ(ReadU32(word), t(1, 1));
  EXPECT_EQ(cb.count(), 0u);
}

class RadiusSearchTest : public TileWalksTest {
 protected:
  void SetUp() override {
    TileWalksTest::SetUp();
    tiles_cb = &Double(slots::TileKindFlagCallback, [this](PPCContext& c, uint8_t*) { tiles.push_back(c.r3.u32); });
    finish_cb = &Double(slots::CollisionCountCall, [this](PPCContext& c, uint8_t*) {
      counts.push_back(c.r4.u32);
      c.r3.u64 = finish_answer;
    });
  }
  CallResult Run(float x, float z, float r, uint32_t edge_cb = 0) {
    return Search(Word(t(0, 0)), x, z, r, slots::TileKindFlagCallback.guest_address(), edge_cb,
                  slots::CollisionCountCall.guest_address(), 0x77);
  }
  CallRecorder *tiles_cb = nullptr, *finish_cb = nullptr;
  std::vector<uint32_t> tiles, counts;
  uint32_t finish_answer = 0;
};

TEST_F(RadiusSearchTest, PointWellInsideTouchesNothing) {
  EXPECT_EQ(Run(5, 5, 1).s32(), -2);
  EXPECT_EQ(tiles, std::vector<uint32_t>{t(0, 0)});
  EXPECT_EQ(counts, std::vector<uint32_t>{1});
}

TEST_F(RadiusSearchTest, WallWithinTheRadiusIsAHit) {
  EXPECT_EQ(Run(5, 1, 2).s32(), 2);
  EXPECT_EQ(ReadU32(kLastHitTile), t(0, 0));
  EXPECT_EQ(ReadU32(kLastHitEdge), 3u);
  EXPECT_EQ(counts.size(), 1u);
}

TEST_F(RadiusSearchTest, FinishAnswerOfOnePassesHitsOver) {
  finish_answer = 1;
  EXPECT_EQ(Run(5, 1, 2).s32(), -2);
  EXPECT_EQ(counts.size(), 2u);  // at the hit and at the end
  EXPECT_EQ(ReadU32(kLastHitEdge), 3u);
}

TEST_F(RadiusSearchTest, SharedEdgeSpreadsToTheNeighbourOnce) {
  EXPECT_EQ(Run(9, 5, 2).s32(), -2);
  EXPECT_EQ(tiles, (std::vector<uint32_t>{t(0, 0), t(1, 0)}));
  EXPECT_EQ(counts, std::vector<uint32_t>{2});
  // Just short of the corner the search reaches the three tiles round it.
  tiles.clear();
  EXPECT_EQ(Run(9, 9, 2).s32(), -2);
  EXPECT_EQ(tiles.size(), 4u);
}

TEST_F(RadiusSearchTest, EdgeRoutineBlocksEvenWhereANeighbourLies) {
  std::vector<float> distances;
  Double(slots::NeighbourKindFlagCallback, [&](PPCContext& c, uint8_t*) {
    distances = {static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64)};
    EXPECT_EQ(c.r4.u32, 2u);
    EXPECT_EQ(c.r8.u32, 0x77u);
    c.r3.u64 = 1;
  });
  EXPECT_EQ(Run(9, 5, 2, slots::NeighbourKindFlagCallback.guest_address()).s32(), 2);
  EXPECT_EQ(ReadU32(kLastHitTile), t(0, 0));
  EXPECT_EQ(ReadU32(kLastHitEdge), 2u);
  EXPECT_EQ(distances, (std::vector<float>{1.0f, std::sqrt(26.0f)}));  // edge 2 starts at (10, 10)
}

TEST_F(RadiusSearchTest, ZeroRadiusTouchesNoEdge) { EXPECT_EQ(Run(5, 0.0f, 0).s32(), -2); }

TEST_F(RadiusSearchTest, MoreThan801TilesOverflow) {
  // A 40 x 40 grid of unit tiles: a radius of 19 round the centre reaches
  // some 1,100 tiles and no wall.
  TileStream big(base(), kStage + 0x20000);
  for (int16_t z = 0; z < 40; ++z)
    for (int16_t x = 0; x < 40; ++x) big.Quad(x, z, static_cast<int16_t>(x + 1), static_cast<int16_t>(z + 1), 0);
  big.Link();
  big.Install(ctx(), 1.0f);
  EXPECT_EQ(Search(Word(big.Address(20 * 40 + 20)), 20.5f, 20.5f, 19).s32(), 5);
  EXPECT_EQ(Search(Word(big.Address(20 * 40 + 20)), 20.5f, 20.5f, 15).s32(), -2);  // some 700 tiles
}

}  // namespace
}  // namespace tb::test
