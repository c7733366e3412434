// The stage settings table, the stage's collision set-up and the collision
// view's flood, marks and triangles.
#include <string>
#include <vector>

#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game/world_geometry/tile_bench.h"
#include "render_front/render_front.h"
#include "world_geometry/collision_view.h"
#include "world_geometry/stage_settings.h"

namespace tb::test {
namespace {

class StageSettingsTest : public TileBench {
 protected:
  uint32_t Record(uint32_t i) const { return kStageSettingsTable + 56 * i; }
};

TEST_F(StageSettingsTest, PicturesByStageNumber) {
  const int32_t keys[] = {5, -1, 7, 7};
  // Records past the first four get key 100 + i, so record 37 has key 137. It is the last one: key
  // 138 matches nothing.
  for (uint32_t i = 0; i < kStageSettingsCount; ++i) WriteU32(Record(i), i < 4 ? static_cast<uint32_t>(keys[i]) : 100 + i);
  auto picture = [&](int32_t key) { return Call(slots::StageSettingsPicture, {static_cast<uint32_t>(key)}).u32(); };
  EXPECT_EQ(picture(5), Record(0) + 36);
  EXPECT_EQ(picture(-1), kDefaultStagePicture);  // even though record 1 has key -1
  EXPECT_EQ(picture(7), Record(2) + 36);         // the first of two
  EXPECT_EQ(picture(100 + 37), Record(37) + 36);
  EXPECT_EQ(picture(100 + 38), kDefaultStagePicture);  // no such record: the default, not before the table
}

TEST_F(StageSettingsTest, CurrentRecordAccessors) {
  WriteF32(Record(2) + 8, 4.0f);
  WriteF32(Record(2) + 16, 10.0f);
  WriteU32(Record(2) + 24, 0x1111);
  WriteU32(Record(2) + 28, 0x2222);
  WriteF32(kCurrentStageFloat12, 0.75f);
  // The index is the record's position here; the test gives record 2 no key. The ratio is the
  // float at 16 over the one at 8, 10 / 4 = 2.5, while CurrentStageFloat12 reads a word of its
  // own, not the record.
  WriteU32(kCurrentStageIndex, 2);
  EXPECT_EQ(Call(slots::CurrentStageFloat12).f32(), 0.75f);
  EXPECT_EQ(Call(slots::CurrentStageRatio).f32(), 2.5f);
  EXPECT_EQ(Call(slots::CurrentStageWord24).u32(), 0x1111u);
  EXPECT_EQ(Call(slots::CurrentStageWord28).u32(), 0x2222u);
  // A stage without a record.
  WriteU32(kCurrentStageIndex, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::CurrentStageRatio).f32(), 1.0f);
  EXPECT_EQ(Call(slots::CurrentStageWord24).u32(), 0u);
  EXPECT_EQ(Call(slots::CurrentStageWord28).u32(), 0u);
}

class CollisionSetupTest : public TileBench {
 protected:
  // Six signed halfwords per room: three minima, then three maxima, each in the order x, height,
  // z.
  int16_t Box(uint32_t room, uint32_t i) { return static_cast<int16_t>(ReadU16(kRoomTileBox + 12 * room + 2 * i)); }
};

TEST_F(CollisionSetupTest, RoomIndexOfTheStream) {
  TileStream s(base(), kStage);
  s.Quad(0, 0, 10, 10, 5, 3);
  s.Quad(10, 0, 20, 10, -4, 3);
  TileSpec none;  // no vertices: the room starts, its box stays empty
  none.room = 7;
  s.Add(none);
  s.Quad(0, 10, 10, 20, 0, 5);
  // Filled with junk first, so the 0 found for room 4, which has no tile, must come from the
  // set-up.
  for (uint32_t r = 0; r < kMaxRooms; ++r) WriteU32(kRoomFirstTile + 4 * r, 0xBAD);
  s.Install(ctx(), 1.0f);
  // One more than the highest room number, 7, though only rooms 3, 5 and 7 have tiles.
  EXPECT_EQ(ReadU32(kCollisionRoomCount), 8u);
  EXPECT_EQ(ReadU32(kRoomFirstTile + 4 * 3), s.Address(0));
  EXPECT_EQ(ReadU32(kRoomFirstTile + 4 * 4), 0u);
  EXPECT_EQ(ReadU32(kRoomFirstTile + 4 * 5), s.Address(3));
  EXPECT_EQ(ReadU32(kRoomFirstTile + 4 * 7), s.Address(2));
  const int16_t room3[6] = {0, -4, 0, 20, 5, 10};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Box(3, i), room3[i]) << i;
  // An empty box is inside out, its minima at 32767 and its maxima at -32768, so a first vertex
  // would replace both ends.
  EXPECT_EQ(Box(7, 0), 32767);
  EXPECT_EQ(Box(7, 3), -32768);
  EXPECT_EQ(ReadU32(kCollisionHeaderWord), s.header());
  EXPECT_EQ(ReadU32(kTileLinkBaseWord), s.Address(0) - 128);
  EXPECT_EQ(ReadU32(kCollisionViewStartIndex), 1u);
}

TEST_F(CollisionSetupTest, LaterRunOfARoomRestartsIt) {
  TileStream s(base(), kStage);
  s.Quad(0, 0, 10, 10, 0, 3);
  s.Quad(10, 0, 20, 10, 0, 4);
  s.Quad(20, 0, 30, 10, 0, 3);
  s.Install(ctx(), 1.0f);
  // Room 3 returns after a tile of room 4. First tile and box both start over: the minimum x is
  // 20, where a union with the first run would give 0.
  EXPECT_EQ(ReadU32(kRoomFirstTile + 4 * 3), s.Address(2));
  EXPECT_EQ(Box(3, 0), 20);
}

TEST_F(CollisionSetupTest, RoomsPastTheTablesAreLeftOut) {
  TileStream s(base(), kStage);
  s.Quad(0, 0, 10, 10, 0, 2);
  s.Quad(10, 0, 20, 10, 0, 200);
  const uint32_t box200 = kRoomTileBox + 12 * 200, first200 = kRoomFirstTile + 4 * 200;
  WriteU32(box200, 0x5A5A5A5A);
  WriteU32(first200, 0x5A5A5A5A);
  LogCapture log;
  s.Install(ctx(), 1.0f);
  EXPECT_EQ(ReadU32(kCollisionRoomCount), 3u);
  EXPECT_EQ(ReadU32(box200), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU32(first200), 0x5A5A5A5Au);
  EXPECT_TRUE(log.Contains("1 tiles name a room above 138"));
}

TEST_F(CollisionSetupTest, EmptyStreamAndTheWorldScale) {
  // A zero first word ends the stream at once: no rooms, and the box of room 0 keeps what it held.
  WriteU32(kStage + 64, 0);
  WriteU32(kStage + 4, kStage + 64);
  WriteU32(kRoomTileBox, 0x12345678);
  LogCapture log;
  Call(slots::LoadStageCollision, {kStage});
  EXPECT_EQ(ReadU32(kCollisionRoomCount), 0u);
  EXPECT_EQ(ReadU32(kRoomTileBox), 0x12345678u);
  EXPECT_EQ(ReadF32(kWorldToTileScale), 1.0f);
  // Has to be checked before the second stage is loaded, since the same capture goes on collecting
  // and later holds this text.
  EXPECT_FALSE(log.Contains("floor area"));
  TileStream s(base(), kStage);
  s.Quad(0, 0, 10, 10, 0);
  s.Install(ctx(), 2.0f);
  EXPECT_EQ(ReadF32(kTileToWorldScale), 0.5f);
  WriteF32(0x82000E18, 1.0f);
  Call(slots::SetWorldScale, {}, {2.0f});
  // Half a 10 x 10 square's plane triangle, in world units a quarter of it.
  EXPECT_TRUE(log.Contains("floor area 12.5"));
  // The extent is the whole square: 10 * 10 = 100 in tile units, times 0.5 * 0.5, gives 25.
  EXPECT_TRUE(log.Contains("extent area 25"));
}

// Runs on the stage from BuildStage and records what the view would draw: the number of batches,
// and for each vertex its position, texture corner and colour.
class CollisionViewTest : public TileBench {
 protected:
  static constexpr uint32_t kPlayer = 0x3CC00000;
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteF32(kCurrentStageFloat12, 1.0f);
    WriteF32(0x82006744, -100.0f);  // the cube round the player
    WriteF32(0x820045B8, 100.0f);
    WriteF32(0x82006748, 1.0f);
    WriteF32(0x82000F40, 1.5f);  // every element drawn
    WriteF32(kConstB88, 0.0f);
    WriteF32(kConstC28, 4.0f);
    DoubleReturning(slots::RandomInt, 3);
    DoubleReturning(slots::CurrentPlayerWord4476, 0x4476);
    DoubleReturning(slots::CurrentPlayerWord4496, 0x4496);
    flat = &Double(slots::ApplyFlatDrawStates);
    batches = &Double(slots::ImmediateBatchBeginTriangles);
    Double(slots::ImmediateBatchVertex, [this](PPCContext& c, uint8_t* b) {
      std::vector<float> v;
      // Reads floats at 0, 4, 8, 16 and 20: for i = 3 the offset is 4 + 12 = 16, which skips the
      // word at 12. The colour follows at 24.
      for (uint32_t i = 0; i < 5; ++i) v.push_back(LoadF32(b, c.r3.u32 + (i < 3 ? 4 * i : 4 + 4 * i)));
      vertices.push_back(v);
      colours.push_back(Load32(b, c.r3.u32 + 24));
    });
    Double(slots::ImmediateBatchFinish);
  }
  std::vector<uint16_t> Marks() {
    std::vector<uint16_t> m;
    // The flood's visited mark is the top bit of a tile's first halfword; the shift leaves 0 or 1.
    for (size_t i = 0; i < stage.size(); ++i) m.push_back(ReadU16(stage.Address(static_cast<int>(i))) >> 15);
    return m;
  }
  CallRecorder *flat = nullptr, *batches = nullptr;
  std::vector<std::vector<float>> vertices;  // x, y, z, u, v
  std::vector<uint32_t> colours;
};

TEST_F(CollisionViewTest, PassDrawsEveryJoinedTileAndWallAndPutsTheMarksBack) {
  Call(slots::CollisionViewPass, {0xFFFF8040});
  // The grid and the slope: 10 tiles and 14 walls.
  EXPECT_EQ(batches->count(), 24u);
  EXPECT_EQ(ReadU32(kCollisionViewElements), 24u);
  EXPECT_EQ(flat->last().r[0], 0x4476u);
  EXPECT_EQ(flat->last().r[1], 0x4496u);
  // A mark left behind would stop the next flood at that tile, so the pass has to clear its own.
  EXPECT_EQ(Marks(), std::vector<uint16_t>(stage.size(), 0));
  // The first tile's triangle, corner colours and texture corners.
  ASSERT_GE(vertices.size(), 3u);
  EXPECT_EQ(vertices[1], (std::vector<float>{0, 0, 10, 1, 0}));
  // Each corner is the base colour 0xFFFF8040 with one byte zeroed: the 80 for the first, the
  // second FF for the next, the top FF for the last.
  EXPECT_EQ(colours[0], 0xFFFF0040u);
  EXPECT_EQ(colours[1], 0xFF008040u);
  EXPECT_EQ(colours[2], 0x00FF8040u);
}

TEST_F(CollisionViewTest, TilesMarkedBeforeThePassStopTheFloodAndKeepTheirMark) {
  WriteU16(GridTile(1, 0), 0x8000 | ReadU16(GridTile(1, 0)));
  WriteU16(GridTile(0, 1), 0x8000 | ReadU16(GridTile(0, 1)));
  // Taken after the two marks are set, as they must come through the pass unchanged. Both
  // neighbours of the first tile are closed, so the flood never leaves it.
  const auto before = Marks();
  Call(slots::CollisionViewPass, {0xFFFF8040});
  EXPECT_EQ(Marks(), before);
  EXPECT_EQ(ReadU32(kCollisionViewElements), 3u);  // the first tile and its two walls
}

TEST_F(CollisionViewTest, FullStackStopsPushingAndEveryMarkComesBack) {
  LogCapture log;
  WriteU32(kScratch + 4, 0x5A5A5A5A);
  // The last two arguments are the stack and its capacity. With space for one entry, a tile that
  // does not fit is reported in the log instead of being pushed.
  Call(slots::CollisionViewFlood, {0xFFFF8040, GridTile(0, 0), 1, kScratch, 1});
  EXPECT_TRUE(log.Contains("more than 1 tiles waiting"));
  EXPECT_EQ(ReadU32(kScratch + 4), 0x5A5A5A5Au);  // nothing written past the stack
  // Given the same single entry, the restoring walk must still reach each tile the flood marked.
  Call(slots::CollisionViewRestoreMarks, {GridTile(0, 0), 0, kScratch, 1});
  EXPECT_EQ(Marks(), std::vector<uint16_t>(stage.size(), 0));
}

TEST_F(CollisionViewTest, HoldCountsElementsButDrawsNone) {
  WriteU32(kCollisionViewHold, 1);
  Call(slots::CollisionViewFlood, {0xFFFF8040, GridTile(0, 0), 1, kScratch, 1024});
  EXPECT_EQ(batches->count(), 0u);
  EXPECT_EQ(ReadU32(kCollisionViewElements), 24u);
  // A held view still floods and marks, so the marks need restoring as usual. The result counts
  // the 10 tiles; the 14 walls carry no mark.
  EXPECT_EQ(Call(slots::CollisionViewRestoreMarks, {GridTile(0, 0), 0, kScratch, 1024}).u32(), 10u);
}

TEST_F(CollisionViewTest, CubeRoundThePlayerCullsTrianglesByTheirCorners) {
  // Corners are taken relative to the player: x 0 becomes 0 + 95 = 95 and x 10 becomes 105,
  // against the cube's limit of 100.
  WriteF32(kPlayer + 184, -95.0f);  // corners at x 95 lie inside, at 105 outside
  Call(slots::CollisionViewDrawTile, {GridTile(0, 0), 0xFFFFFFFF});
  EXPECT_EQ(batches->count(), 0u);
  Call(slots::CollisionViewDrawWall, {GridTile(0, 0), 3, 0, 0xFFFFFFC0});  // (105, 0) to (95, 0)
  ASSERT_EQ(batches->count(), 1u);
  EXPECT_EQ(vertices[2][0], 100.0f);  // the apex between the ends
  EXPECT_EQ(vertices[2][1], 4.0f);
  Call(slots::CollisionViewDrawWall, {GridTile(0, 0), 2, 3, 0xFFFFFFC0});  // all at x 105
  EXPECT_EQ(batches->count(), 1u);
  // The view's scale applies to every corner.
  WriteF32(kPlayer + 184, 0.0f);
  WriteF32(kCurrentStageFloat12, 2.0f);
  // Emptied so that index 2 is the new triangle's third corner and not the wall's apex. Its x is
  // 20 * 2 = 40.
  vertices.clear();
  Call(slots::CollisionViewDrawTile, {GridTile(1, 0), 0xFFFFFFFF});
  EXPECT_EQ(vertices[2][0], 40.0f);
}

}  // namespace
}  // namespace tb::test
