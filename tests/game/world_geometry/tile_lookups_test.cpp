// Tile labels, the last-hit result, point snapping, path rooms and the
// movement queries over the radius search.
#include <string>
#include <vector>

#include "game/world_geometry/tile_bench.h"

namespace tb::test {
namespace {

class TileLookupsTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
  }
  uint32_t t(int col, int row) const { return GridTile(col, row); }
  std::string Label(uint32_t tile) { return ReadString(Call(slots::TileDebugLabel, {tile}).u32()); }
  std::pair<uint16_t, uint8_t> Parse(const std::string& text) {
    WriteString(kScratch, text);
    Call(slots::ParseTileLabel, {kScratch, kScratch + 0x40, kScratch + 0x44});
    return {ReadU16(kScratch + 0x40), ReadU8(kScratch + 0x44)};
  }
};

TEST_F(TileLookupsTest, LabelsNameTheTile) {
  struct Case {
    uint16_t id;
    uint8_t sub;
    const char* text;
  } cases[] = {{0x0005, 0x10, "p5c"}, {0x0005, 0x13, "p5c3"}, {0x8005, 0x13, "q5c3"}, {0x7FFF, 0xCF, "p32767z7"}};
  for (const auto& c : cases) {
    WriteU16(t(0, 0), c.id);
    WriteU8(t(0, 0) + 2, c.sub);
    EXPECT_EQ(Label(t(0, 0)), c.text);
  }
}

TEST_F(TileLookupsTest, NinthLabelReusesTheFirstBuffer) {
  const uint32_t first = Call(slots::TileDebugLabel, {t(0, 0)}).u32();
  for (int i = 0; i < 7; ++i) Call(slots::TileDebugLabelB, {t(1, 0)});
  EXPECT_EQ(ReadString(first), "p1a");
  EXPECT_EQ(Call(slots::TileDebugLabel, {t(2, 0)}).u32(), first);
  EXPECT_EQ(ReadString(first), "p3a");
}

// A label of the longest form fills its 9-byte buffer and no more: after a
// round and one more, the eight latest labels read back whole.
TEST_F(TileLookupsTest, LongestLabelsKeepToTheirBuffers) {
  WriteU16(t(0, 0), 0x7FFF);
  WriteU8(t(0, 0) + 2, 0xCF);
  std::vector<uint32_t> held;
  for (int i = 0; i < 9; ++i) held.push_back(Call(slots::TileDebugLabel, {t(0, 0)}).u32());
  for (size_t i = 1; i < held.size(); ++i) EXPECT_EQ(ReadString(held[i]), "p32767z7") << i;
}

TEST_F(TileLookupsTest, ParsingLabels) {
  EXPECT_EQ(Parse("q5c3"), std::make_pair(uint16_t{0x8005}, uint8_t{0x13}));
  EXPECT_EQ(Parse("p5c"), std::make_pair(uint16_t{5}, uint8_t{0x10}));
  EXPECT_EQ(Parse("p32767z"), std::make_pair(uint16_t{0x7FFF}, uint8_t{0xC8}));
  LogCapture log;
  for (const char* bad : {"p5c0", "p5c3x", "p", "p40000a", "p32768a", "x5c", "p5", "p5{", "p-1a", "p5c8"})
    EXPECT_EQ(Parse(bad), std::make_pair(uint16_t{0xFFFF}, uint8_t{0xFF})) << bad;
  EXPECT_TRUE(log.Contains("p5c3x"));
}

TEST_F(TileLookupsTest, FindingTilesByIdAndLabel) {
  WriteU16(t(2, 1), 0x8005);
  WriteU8(t(2, 1) + 2, 0x13);
  WriteU16(t(0, 2), 0x8005);  // the same label later in the stream
  WriteU8(t(0, 2) + 2, 0x13);
  EXPECT_EQ(Call(slots::FindTileById, {0x13, 0x8005}).u32(), t(2, 1));
  EXPECT_EQ(Call(slots::FindTileById, {0x12, 0x8005}).u32(), 0u);
  WriteString(kScratch, "q5c3");
  EXPECT_EQ(Call(slots::FindTileByLabel, {kScratch}).u32(), t(2, 1));
  WriteString(kScratch, "");
  EXPECT_EQ(Call(slots::FindTileByLabel, {kScratch}).u32(), 0u);
  EXPECT_EQ(Call(slots::TileRoom, {stage.Address(9)}).u32(), 3u);
  WriteU8(stage.Address(9) + 3, 0x8A);
  EXPECT_EQ(Call(slots::TileRoom, {stage.Address(9)}).u32(), 138u);
}

TEST_F(TileLookupsTest, CollisionResultPrefersTheTileEdge) {
  Call(slots::ClearCollisionResult);
  EXPECT_EQ(Call(slots::GetCollisionResult, {kScratch, kScratch + 12}).u32(), 0u);
  WriteU32(kHitEdgeStored, 1);
  WriteF32(kHitEdgeA, 1.5f);
  WriteF32(kHitEdgeA + 4, 2.5f);
  EXPECT_EQ(Call(slots::GetCollisionResult, {kScratch, kScratch + 12}).u32(), 1u);
  EXPECT_EQ(ReadF32(kScratch), 1.5f);
  EXPECT_EQ(ReadF32(kScratch + 4), 0.0f);
  EXPECT_EQ(ReadF32(kScratch + 8), 2.5f);
  WriteU32(kLastHitTile, stage.Address(9));  // the slope's east edge, from (40, 10, 10) to (40, 10, 0)
  WriteU32(kLastHitEdge, 2);
  EXPECT_EQ(Call(slots::GetCollisionResult, {kScratch, kScratch + 12}).u32(), 1u);
  EXPECT_EQ(ReadF32(kScratch), 40.0f);
  EXPECT_EQ(ReadF32(kScratch + 4), 10.0f);
  EXPECT_EQ(ReadF32(kScratch + 8), 10.0f);
  EXPECT_EQ(ReadF32(kScratch + 20), 0.0f);
}

TEST_F(TileLookupsTest, SnapKeepsAPointAlreadyAtACentroid) {
  Call(slots::TilePlaneCentroid, {t(1, 1), kScratch});
  const float x = ReadF32(kScratch), y = ReadF32(kScratch + 4), z = ReadF32(kScratch + 8);
  EXPECT_EQ(Call(slots::SnapPointToTiles, {kScratch, kScratch + 4, kScratch + 8}, {1.0f}).u32(), t(1, 1));
  EXPECT_EQ(ReadF32(kScratch), x);
  EXPECT_EQ(ReadF32(kScratch + 4), y);
  EXPECT_EQ(ReadF32(kScratch + 8), z);
}

TEST_F(TileLookupsTest, SnapMovesToTheNearestClearPoint) {
  // Near the west wall of tile (0, 0) with clearance 3: corner points of that
  // tile lie 2.5 from the wall, so the nearest clear one is elsewhere.
  WriteF32(kScratch, 1);
  WriteF32(kScratch + 4, 0);
  WriteF32(kScratch + 8, 5);
  const uint32_t tile = Call(slots::SnapPointToTiles, {kScratch, kScratch + 4, kScratch + 8}, {3.0f}).u32();
  ASSERT_NE(tile, 0u);
  Store32(base(), kScratch + 0x100, tile);
  EXPECT_EQ(Search(kScratch + 0x100, ReadF32(kScratch), ReadF32(kScratch + 8), 3.0f).s32(), -2);
  EXPECT_GE(ReadF32(kScratch), 3.0f);
  // Every tile excluded: nothing chosen, the point kept.
  for (size_t i = 0; i < stage.size(); ++i) WriteU16(stage.Address(static_cast<int>(i)), 0x8001);
  WriteF32(kScratch, 1);
  EXPECT_EQ(Call(slots::SnapPointToTiles, {kScratch, kScratch + 4, kScratch + 8}, {1.0f}).u32(), 0u);
  EXPECT_EQ(ReadF32(kScratch), 1.0f);
}

TEST_F(TileLookupsTest, SnapKeepsTheEarlierTileOfTwoAtOneDistance) {
  // (8.75, 0, 7.5) lies 3.75 from a corner point of tile (0, 0) and from
  // one of tile (1, 0), nearer than any other point.
  Call(slots::TileCornerPoint, {t(0, 0), 2, kScratch + 0x200});
  Call(slots::TileCornerPoint, {t(1, 0), 1, kScratch + 0x210});
  ASSERT_EQ(ReadF32(kScratch + 0x200), 5.0f);
  ASSERT_EQ(ReadF32(kScratch + 0x210), 12.5f);
  ASSERT_EQ(ReadF32(kScratch + 0x208), 7.5f);
  ASSERT_EQ(ReadF32(kScratch + 0x218), 7.5f);
  WriteF32(kScratch, 8.75f);
  WriteF32(kScratch + 4, 0);
  WriteF32(kScratch + 8, 7.5f);
  EXPECT_EQ(Call(slots::SnapPointToTiles, {kScratch, kScratch + 4, kScratch + 8}, {0.5f}).u32(), t(0, 0));
  EXPECT_EQ(ReadF32(kScratch), 5.0f);
}

class PathRoomsTest : public TileLookupsTest {
 protected:
  static constexpr uint32_t kPortals = 0x3CB00000, kRooms = kScratch + 0x400, kEnd = kScratch + 0x500;
  void SetUp() override {
    TileLookupsTest::SetUp();
    WriteU32(kPortalTable, kPortals);
    WriteU32(kPortals, 1);  // joins rooms 0 and 2
    WriteU8(kPortals + 4, 2);
    WriteU8(kPortals + 5, 0);
    WriteU32(kPortals + 8, 0);
  }
  uint32_t Rooms(uint32_t end_tile, float x1, float z1, uint32_t capacity = 20) {
    WriteU32(kEnd, end_tile);
    return Call(slots::CollectPathRooms, {t(0, 0), 0, 0, kEnd, 0, 0, kRooms, capacity}, {5, 5, x1, z1}).u32();
  }
  uint32_t room(int i) { return ReadU32(kRooms + 4 * i); }
};

TEST_F(PathRoomsTest, PortalsJoinRoomsEitherWay) {
  EXPECT_EQ(Call(slots::RoomsShareLink, {0, 2}).u32(), 1u);
  EXPECT_EQ(Call(slots::RoomsShareLink, {2, 0}).u32(), 1u);
  EXPECT_EQ(Call(slots::RoomsShareLink, {0, 1}).u32(), 0u);
}

TEST_F(PathRoomsTest, EarlyAnswersNeedNoWalk) {
  auto& walks = Double(slots::CollisionWalkTiles);
  EXPECT_EQ(Rooms(t(2, 0), 25, 5), 1u);  // the same room, walls or not
  EXPECT_EQ(room(0), 0u);
  EXPECT_EQ(Rooms(t(0, 2), 5, 25), 2u);  // rooms joined by a portal
  EXPECT_EQ(room(0), 0u);
  EXPECT_EQ(room(1), 2u);
  EXPECT_EQ(walks.count(), 0u);
}

TEST_F(PathRoomsTest, WalkingCollectsTheRooms) {
  EXPECT_EQ(Rooms(0, 5, 25), 3u);
  EXPECT_EQ(ReadU32(kEnd), t(0, 2));
  EXPECT_EQ(room(0), 0u);
  EXPECT_EQ(room(1), 1u);
  EXPECT_EQ(room(2), 2u);
  EXPECT_EQ(Rooms(0, 5, 25, 2), 2u);
  EXPECT_EQ(Rooms(t(1, 1), 15, 14), 2u);  // rooms 0 and 1
  EXPECT_EQ(Rooms(0, 5, -5), 0u);         // a wall
  LogCapture log;
  EXPECT_EQ(Rooms(t(2, 1), 15, 14), 0u);  // the path ends elsewhere
  EXPECT_TRUE(log.Contains("Path rooms"));
}

class MoveQueriesTest : public TileLookupsTest {
 protected:
  static constexpr uint32_t kResult = kScratch + 0x400;
  void SetUp() override {
    TileLookupsTest::SetUp();
    stage.SetKindFlags(1, 0x02);   // blocking
    stage.SetKindFlags(2, 0x40);   // flagged
    stage.SetKindFlags(-1, 0x02);  // kinds 8..15 read as -8..-1
    stage.Write();
  }
  CallResult Query(uint32_t tile, float x, float z, float r) {
    for (uint32_t i = 0; i < 16; ++i) WriteU32(kResult + 4 * i, 0xEE);
    return Call(slots::PlayerMoveCollisionQuery, {Word(tile), 0, 0, 0, kResult}, {x, z, r});
  }
};

TEST_F(MoveQueriesTest, BlockingAndFlaggedNeighbours) {
  WriteU16(t(1, 0) + 4, 0x1000);
  WriteU16(t(0, 1) + 4, 0x2000);
  EXPECT_EQ(Query(t(0, 0), 9, 5, 2).s32(), 2);
  EXPECT_EQ(ReadU32(kResult), 1u);
  EXPECT_EQ(ReadU32(kLastHitEdge), 2u);
  EXPECT_EQ(Query(t(0, 0), 5, 9, 2).s32(), -2);
  EXPECT_EQ(ReadU32(kResult), 0u);
  EXPECT_EQ(ReadU32(kResult + 4), 1u);
  EXPECT_EQ(ReadU32(kFlaggedNeighbourTile), t(0, 1));
  for (uint32_t i = 2; i < 16; ++i) EXPECT_EQ(ReadU32(kResult + 4 * i), 0u);
  // The tile under the point: its own kind, here 0xF (-1), is blocking.
  WriteU16(t(2, 2) + 4, 0xF000);
  EXPECT_EQ(Query(t(2, 2), 25, 25, 1).s32(), -2);
  EXPECT_EQ(ReadU32(kResult), 1u);
}

TEST_F(MoveQueriesTest, ProbeBlocksEdgesAboveTheHeight) {
  // The slope's west edge (shared with tile (2, 0)) lies at height 0.
  auto probe = [&](float height) {
    return Call(slots::PlayerMoveCollisionProbe, {Word(stage.Address(9))}, {31, 5, 2, height}).s32();
  };
  EXPECT_EQ(probe(-5), 2);
  EXPECT_EQ(ReadU32(kLastHitEdge), 0u);
  EXPECT_EQ(probe(5), -2);
}

TEST_F(MoveQueriesTest, RoomsWithinARadius) {
  auto rooms = [&](float x, float z) {
    return Call(slots::CollisionRoomsInRadius, {Word(t(0, 0)), 0, 0, 0, kResult, kResult + 0x40, 20}, {x, z, 2})
        .s32();
  };
  EXPECT_EQ(rooms(9, 9), -2);
  EXPECT_EQ(ReadU32(kResult + 0x40), 2u);
  EXPECT_EQ(ReadU32(kResult), 0u);
  EXPECT_EQ(ReadU32(kResult + 4), 1u);
  EXPECT_EQ(rooms(1, 1), 2);
}

TEST_F(MoveQueriesTest, NearestTileWhereATestPasses) {
  uint32_t wanted = 0;
  std::vector<uint32_t> asked;
  Double(slots::TileKindFlagCallback, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = c.r3.u32 == wanted;
  });
  auto nearest = [&](uint32_t start) {
    asked.clear();
    return Call(slots::FindNearestTileWhere, {start, slots::TileKindFlagCallback.guest_address()}).u32();
  };
  wanted = t(0, 0);
  EXPECT_EQ(nearest(t(0, 0)), t(0, 0));
  EXPECT_EQ(asked.size(), 1u);
  wanted = t(2, 2);
  EXPECT_EQ(nearest(t(0, 0)), t(2, 2));
  EXPECT_EQ(asked.size(), 10u);  // breadth first: the slope comes before the far corner
  EXPECT_EQ(asked[8], stage.Address(9));
  wanted = stage.Address(10);  // the upper storey is not joined to the grid
  EXPECT_EQ(nearest(t(0, 0)), 0u);
  EXPECT_EQ(asked.size(), 10u);  // the grid and the slope
}

TEST_F(MoveQueriesTest, NearestTileSearchKeepsTo350Tiles) {
  TileStream big(base(), kStage + 0x20000);
  for (int16_t z = 0; z < 20; ++z)
    for (int16_t x = 0; x < 20; ++x) big.Quad(x, z, static_cast<int16_t>(x + 1), static_cast<int16_t>(z + 1), 0);
  big.Link();
  big.Install(ctx(), 1.0f);
  // The far corner, found only past the 350th tile, is not reached, and the
  // word after the list stays.
  const uint32_t far = big.Address(399);
  Double(slots::TileKindFlagCallback, [far](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == far; });
  WriteU32(kTileSearchList + 4 * kTileSearchCapacity, 0xA5A5A5A5);
  LogCapture log;
  EXPECT_EQ(Call(slots::FindNearestTileWhere, {big.Address(0), slots::TileKindFlagCallback.guest_address()}).u32(), 0u);
  EXPECT_TRUE(log.Contains("more than 350 tiles"));
  EXPECT_EQ(ReadU32(kTileSearchList + 4 * kTileSearchCapacity), 0xA5A5A5A5u);
}

TEST_F(MoveQueriesTest, FlaggedQuadBesideTheFlaggedNeighbour) {
  WriteU16(t(1, 0) + 4, 0x2000);
  // The tile's west edge is a wall ahead of the east link: what a wall's link
  // would name as a tile reads flagged, and is passed over.
  const uint32_t named_by_wall = ReadU32(kTileLinkBaseWord);
  const uint16_t kept = ReadU16(named_by_wall + 4);
  WriteU16(named_by_wall + 4, 0x2000);
  WriteU32(kFlaggedNeighbourTile, t(0, 0));
  Call(slots::FindFlaggedTileQuad, {kScratch, kScratch + 4, kScratch + 0x10});
  EXPECT_EQ(ReadU32(kScratch), t(0, 0));
  EXPECT_EQ(ReadU32(kScratch + 4), t(1, 0));
  WriteU16(named_by_wall + 4, kept);
  // The neighbour's plane vertices C, A, B, then the tile's plane vertex A.
  const float expected[4][3] = {{10, 0, 0}, {10, 0, 10}, {20, 0, 10}, {0, 0, 10}};
  for (uint32_t q = 0; q < 4; ++q)
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadF32(kScratch + 0x10 + 12 * q + 4 * i), expected[q][i]);
  // Without a flagged neighbour nothing is written.
  WriteU16(t(1, 0) + 4, 0);
  WriteU32(kScratch, 0x55);
  LogCapture log;
  Call(slots::FindFlaggedTileQuad, {kScratch, kScratch + 4, kScratch + 0x10});
  EXPECT_EQ(ReadU32(kScratch), 0x55u);
  EXPECT_TRUE(log.Contains("no flagged neighbour"));
  // Only the tile's own vertices count: cut to two, the east link to the
  // flagged neighbour lies past them.
  WriteU16(t(1, 0) + 4, 0x2000);
  WriteU16(t(0, 0) + 6, static_cast<uint16_t>((ReadU16(t(0, 0) + 6) & 0x0FFF) | 0x2000));
  Call(slots::FindFlaggedTileQuad, {kScratch, kScratch + 4, kScratch + 0x10});
  EXPECT_EQ(ReadU32(kScratch), 0x55u);
}

TEST_F(MoveQueriesTest, TileColourAndPlaneUtilities) {
  WriteU16(t(0, 0) + 4, 0x1A5F);
  Call(slots::TileColour, {t(0, 0), 0, 0, kScratch}, {1, 2});
  EXPECT_EQ(ReadU8(kScratch), 0xAA);
  EXPECT_EQ(ReadU8(kScratch + 1), 0x55);
  EXPECT_EQ(ReadU8(kScratch + 2), 0xFF);
  EXPECT_EQ(Call(slots::SignedDistanceToLine, {}, {0, 0, 0, 10, 3, 5}).f32(), 3.0f);
  EXPECT_EQ(Call(slots::SignedDistanceToLine, {}, {0, 10, 0, 10, 3, 6}).f32(), 5.0f);  // A = B
  EXPECT_EQ(Call(slots::Distance2D, {}, {1, 1, 4, 5}).f32(), 5.0f);
  struct Case {
    float px, pz;
    uint32_t inside;
  } feet[] = {{3, 5, 1}, {3, 0, 0}, {3, 10, 0}, {3, -1, 0}, {3, 9.9f, 1}};
  for (const auto& c : feet)
    EXPECT_EQ(Call(slots::ProjectionInsideSegment, {}, {0, 0, 0, 10, c.px, c.pz}).u32(), c.inside) << c.pz;
}

}  // namespace
}  // namespace tb::test
