// The line test, the disc tests, the first thing on a segment and the floor
// below a point, with the world's own room lists and kind filter.
#include "active_objects/position_queries.h"
#include "game/world_geometry/tile_bench.h"
#include "stage_objects/object_records.h"

namespace tb::test {
namespace {

constexpr uint32_t kCharacters = 0x8, kPlayers = 0x4;
constexpr uint8_t kCharacter = 3, kPlayer = 6;

class LineTestsTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
  }
  uint32_t t(int col, int row) const { return GridTile(col, row); }
  static std::vector<std::pair<float, float>> Square(float x0, float z0, float x1, float z1) {
    return {{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}};
  }
  CallResult Disc(const rex::GuestFunctionSlot& slot, uint32_t tile, float x, float z, float r, float top,
                  float bottom, uint32_t mask) {
    return Call(slot, {Word(tile), 0, 0, 0, 0, 0, mask}, {x, z, r, top, bottom});
  }
  // The band the callers give when it follows the ground.
  static constexpr float kOverGround0 = 0.0f, kOverGround1 = 1.0f;
};

TEST_F(LineTestsTest, WallsAloneWithMaskZero) {
  PutThing(1, kCharacter, 0, Square(4, 2, 6, 3));
  WriteU32(kHitEdgeStored, 0);
  const uint32_t word = Word(t(0, 0));
  EXPECT_EQ(LineTest(word, 5, 5, 5, -5, 10, 0, kOverGround0, kOverGround1, 0).u32(), 0u);
  EXPECT_EQ(ReadF32(kLineHitFraction), 0.5f);
  EXPECT_EQ(ReadU32(kLineHitPosition), 0u);
  EXPECT_EQ(ReadU32(kHitEdgeStored), 1u);
  EXPECT_EQ(ReadF32(kHitEdgeA), 10.0f);  // the south wall runs from (10, 0) to (0, 0)
  EXPECT_EQ(ReadF32(kHitEdgeB), 0.0f);
  EXPECT_EQ(ReadU32(word), t(0, 0));
  // A clear line reaches its end tile.
  EXPECT_EQ(LineTest(word, 5, 5, 25, 5, 10, 0, kOverGround0, kOverGround1, 0).u32(), 1u);
  EXPECT_EQ(ReadF32(kLineHitFraction), 1.0f);
  EXPECT_EQ(ReadU32(word), t(2, 0));
}

TEST_F(LineTestsTest, NearestThingStopsTheLineWhateverTheListOrder) {
  const uint32_t far = PutThing(1, kCharacter, 0, Square(17, 4, 18, 6));
  const uint32_t near = PutThing(2, kCharacter, 0, Square(12, 4, 13, 6));
  WriteU32(kLastHitTile, 0x1234);
  const uint32_t word = Word(t(0, 0));
  EXPECT_EQ(LineTest(word, 5, 5, 25, 5, 10, 5, 10, 5, kCharacters).u32(), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), near);
  EXPECT_NE(near, far);
  EXPECT_FLOAT_EQ(ReadF32(kLineHitFraction), 0.35f);
  EXPECT_EQ(ReadF32(kHitEdgeA), 12.0f);
  EXPECT_EQ(ReadU32(kLastHitTile), 0u);
  // The word names the tile of the hit point, not the end tile.
  EXPECT_EQ(ReadU32(word), t(1, 0));
}

// Stopped by a thing, the line's word names the tile of the hit point, found
// by walking from the start along either axis.
TEST_F(LineTestsTest, AThingsHitPointNamesItsTileWhicheverWayTheLineRuns) {
  struct Case {
    const char* what;
    int col, row;
    float x0, z0, x1, z1;
    uint8_t room;
    std::vector<std::pair<float, float>> outline;
    int hit_col, hit_row;
  };
  const Case cases[] = {
      {"east", 0, 0, 5, 5, 25, 5, 0, Square(12, 4, 13, 6), 1, 0},
      {"north", 0, 0, 5, 5, 5, 25, 1, Square(4, 12, 6, 13), 0, 1},
      {"south", 0, 2, 5, 25, 5, 5, 1, Square(4, 17, 6, 18), 0, 1},
  };
  int32_t index = 1;
  for (const Case& c : cases) {
    things_.clear();
    const uint32_t thing = PutThing(index++, kCharacter, c.room, c.outline);
    const uint32_t word = Word(t(c.col, c.row));
    EXPECT_EQ(LineTest(word, c.x0, c.z0, c.x1, c.z1, 10, 5, 10, 5, kCharacters).u32(), 0u) << c.what;
    EXPECT_EQ(ReadU32(kLineHitPosition), thing) << c.what;
    EXPECT_FLOAT_EQ(ReadF32(kLineHitFraction), 0.35f) << c.what;
    EXPECT_EQ(ReadU32(word), t(c.hit_col, c.hit_row)) << c.what;
  }
}

TEST_F(LineTestsTest, KindMaskChoosesTheThings) {
  PutThing(1, kPlayer, 0, Square(12, 4, 13, 6));
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 25, 5, 10, 0, 10, 0, kCharacters).u32(), 1u);
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 25, 5, 10, 0, 10, 0, kPlayers).u32(), 0u);
}

TEST_F(LineTestsTest, ThingBeyondTheWallDoesNotCount) {
  PutThing(1, kCharacter, 0, Square(4, -4, 6, -2));
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 5, -5, 10, 0, 10, 0, kCharacters).u32(), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), 0u);
  EXPECT_EQ(ReadF32(kLineHitFraction), 0.5f);
  const uint32_t before = PutThing(2, kCharacter, 0, Square(4, 2, 6, 3));
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 5, -5, 10, 0, 10, 0, kCharacters).u32(), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), before);
  EXPECT_FLOAT_EQ(ReadF32(kLineHitFraction), 0.2f);
}

TEST_F(LineTestsTest, BandDecidesByHeight) {
  const uint32_t high = PutThing(1, kCharacter, 0, Square(12, 4, 13, 6), 1000, 900);
  // A valid band from 0 to 10 passes under the thing; an invalid one (top
  // below bottom) lets every crossed thing block.
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 25, 5, 10, 0, 10, 0, kCharacters).u32(), 1u);
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 25, 5, 0, 10, 10, 0, kCharacters).u32(), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), high);
  // Rising to the thing's heights at the end, the band meets it at t 0.35.
  EXPECT_EQ(LineTest(Word(t(0, 0)), 5, 5, 25, 5, 10, 0, 3000, 2000, kCharacters).u32(), 0u);
}

TEST_F(LineTestsTest, BandFollowingTheGroundRisesWithTheSlope) {
  // From the flat tile (25, 5) up the slope to (39, 5): the ground rises 9
  // over the line, so at x 34 (t = 9/14) the band 0..2 above ground lies at
  // 5.8..7.8.
  const uint32_t on_slope = PutThing(1, kCharacter, 3, Square(34, 4, 36, 6), 6, 5);
  EXPECT_EQ(LineTest(Word(t(2, 0)), 25, 5, 39, 5, 2, 0, kOverGround0, kOverGround1, kCharacters).u32(), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), on_slope);
  things_.clear();
  PutThing(2, kCharacter, 3, Square(34, 4, 36, 6), 1, 0);  // at the flat floor's heights
  EXPECT_EQ(LineTest(Word(t(2, 0)), 25, 5, 39, 5, 2, 0, kOverGround0, kOverGround1, kCharacters).u32(), 1u);
}

TEST_F(LineTestsTest, RoomsOfTheLineAreCollectedInOrderOnce) {
  const uint32_t record = kScratch + 0x100, rooms = kScratch + 0x200;
  WriteU32(record, rooms);
  WriteU32(record + 4, 0);
  WriteU32(record + 8, 2);
  WriteU32(record + 12, 0xFFFFFFFF);
  EXPECT_EQ(Walk(Word(t(0, 0)), 5, 5, 15, 25, slots::CollisionCollectRoomInOrder.guest_address(), record).u32(), 1u);
  // Rooms 0, 1, 1, 2 entered: the repeat folded, the capacity of 2 kept.
  EXPECT_EQ(ReadU32(record + 4), 2u);
  EXPECT_EQ(ReadU32(rooms), 0u);
  EXPECT_EQ(ReadU32(rooms + 4), 1u);
  EXPECT_EQ(ReadU32(rooms + 8), 0u);
}

TEST_F(LineTestsTest, DiscTestsTellWallsFromThings) {
  WriteU32(kLineHitPosition, 0xDEAD);
  EXPECT_EQ(Disc(slots::CollisionDiscTest, t(0, 0), 5, 1, 2, 10, 0, kCharacters).s32(), 2);
  EXPECT_EQ(ReadU32(kLineHitPosition), 0xDEADu);  // walls end the test before the things are cleared
  EXPECT_EQ(Disc(slots::CollisionDiscThingTest, t(0, 0), 5, 1, 2, 10, 0, kCharacters).s32(), -2);
  EXPECT_EQ(ReadU32(kLineHitPosition), 0u);
  EXPECT_EQ(Disc(slots::CollisionDiscTest, t(0, 0), 5, 5, 2, 10, 0, kCharacters).s32(), -2);
}

TEST_F(LineTestsTest, DiscTouchingAThing) {
  const uint32_t thing = PutThing(1, kCharacter, 0, Square(14, 4, 16, 6), 5, 0);
  EXPECT_EQ(Disc(slots::CollisionDiscTest, t(1, 0), 12, 5, 3, 10, 0, kCharacters).s32(), 2);
  EXPECT_EQ(ReadU32(kLineHitPosition), thing);
  EXPECT_EQ(ReadU32(kHitEdgeStored), 1u);
  EXPECT_EQ(ReadF32(kHitEdgeA), 14.0f);
  EXPECT_EQ(ReadF32(kHitEdgeA + 4), 4.0f);
  EXPECT_EQ(Disc(slots::CollisionDiscThingTest, t(1, 0), 12, 5, 3, 10, 0, kCharacters).s32(), 2);
  // Above the band (relative to the floor at height 0) it is passed over.
  EXPECT_EQ(Disc(slots::CollisionDiscThingTest, t(1, 0), 12, 5, 3, 30, 20, kCharacters).s32(), -2);
  EXPECT_EQ(Disc(slots::CollisionDiscThingTest, t(1, 0), 12, 5, 3, 10, 0, 0).s32(), -2);
}

// With the real collision query behind it: an object's outline is its own
// collision block's, the points four bytes into the block.
TEST_F(LineTestsTest, DiscTouchingAnObjectReadsTheObjectsCollisionBlock) {
  constexpr uint32_t kObject = 0x3CB00000, kBlock = 0x3CB00140;
  rex::ClearDouble(slots::PositionCollisionData);
  const uint32_t thing = PutThing(1, kThingObject, 0, {});
  WriteU32(thing + 8, kObject);
  WriteU32(kObject + kObjOutline, kBlock);
  WriteU32(kBlock, 4);
  const auto square = Square(14, 4, 16, 6);
  for (uint32_t i = 0; i < 4; ++i) {
    WriteF32(kBlock + 4 + 8 * i, square[i].first);
    WriteF32(kBlock + 8 + 8 * i, square[i].second);
  }
  WriteF32(kBlock + 68, 5.0f);
  WriteF32(kBlock + 72, 0.0f);
  EXPECT_EQ(Disc(slots::CollisionDiscTest, t(1, 0), 12, 5, 3, 10, 0, kKindPlainObjects).s32(), 2);
  EXPECT_EQ(ReadU32(kLineHitPosition), thing);
  EXPECT_EQ(ReadF32(kHitEdgeA), 14.0f);
  EXPECT_EQ(ReadF32(kHitEdgeA + 4), 4.0f);
}

// At x 35 the slope's ground is at 5, so the band 0..2 over it lies at 5..7.
TEST_F(LineTestsTest, DiscBandFollowsTheGroundOnTheSlope) {
  const struct {
    float top, bottom;
    int32_t result;
  } cases[] = {{4.5f, 4.0f, -2}, {6.0f, 5.5f, 2}, {9.0f, 8.0f, -2}};
  for (int32_t i = 0; i < 3; ++i) {
    things_.clear();
    PutThing(i + 1, kCharacter, 3, Square(37, 4, 38, 6), cases[i].top, cases[i].bottom);
    EXPECT_EQ(Disc(slots::CollisionDiscThingTest, stage.Address(9), 35, 5, 3, 2, 0, kCharacters).s32(), cases[i].result)
        << "a thing from " << cases[i].bottom << " to " << cases[i].top;
  }
}

TEST_F(LineTestsTest, EdgeLineWithinTheRadiusButNotTheEdge) {
  PutThing(1, kCharacter, 0, Square(14, 10, 16, 12));
  EXPECT_EQ(Disc(slots::CollisionDiscThingTest, t(1, 0), 12, 5, 3, 10, 0, kCharacters).s32(), -2);
}

TEST_F(LineTestsTest, FirstThingOnLineIgnoresWallsAndWritesNoGlobal) {
  const uint32_t beyond = PutThing(1, kCharacter, 0, Square(4, -4, 6, -2));
  WriteU32(kLineHitPosition, 0xDEAD);
  auto first = [&](uint32_t mask) {
    return Call(slots::CollisionFirstThingOnLine, {t(0, 0), 0, 0, 0, 0, mask}, {5, 5, 5, -5}).u32();
  };
  EXPECT_EQ(first(kCharacters), beyond);
  const uint32_t nearer = PutThing(2, kCharacter, 0, Square(4, 2, 6, 3));
  EXPECT_EQ(first(kCharacters), nearer);
  EXPECT_EQ(first(0), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), 0xDEADu);
}

// The nearer thing listed first: the one found last is not the answer.
TEST_F(LineTestsTest, FirstThingOnLineIsTheNearestListedFirst) {
  const uint32_t nearer = PutThing(1, kCharacter, 0, Square(4, 2, 6, 3));
  PutThing(2, kCharacter, 0, Square(4, -4, 6, -2));
  EXPECT_EQ(Call(slots::CollisionFirstThingOnLine, {t(0, 0), 0, 0, 0, 0, kCharacters}, {5, 5, 5, -5}).u32(), nearer);
}

// Two things crossed at one point: the first listed stays the answer.
TEST_F(LineTestsTest, FirstThingOnLineKeepsTheFirstOfTwoAtOneDistance) {
  const uint32_t first = PutThing(1, kCharacter, 0, Square(4, 2, 6, 3));
  PutThing(2, kCharacter, 0, Square(3, 2, 7, 3));
  EXPECT_EQ(Call(slots::CollisionFirstThingOnLine, {t(0, 0), 0, 0, 0, 0, kCharacters}, {5, 5, 5, -5}).u32(), first);
}

TEST_F(LineTestsTest, FloorBelowAPointBetweenTwoStoreys) {
  auto floor = [&](float y, uint32_t rooms) {
    WriteF32(kScratch, 13);
    WriteF32(kScratch + 4, y);
    WriteF32(kScratch + 8, 17);
    WriteF32(kScratch + 16, -1);
    return Call(slots::FindFloorTileBelowPoint, {kScratch, rooms, kScratch + 16}).u32();
  };
  EXPECT_EQ(floor(30, 0), t(1, 1));
  EXPECT_EQ(ReadF32(kScratch + 16), 0.0f);
  EXPECT_EQ(floor(60, 0), stage.Address(10));
  EXPECT_EQ(ReadF32(kScratch + 16), 50.0f);
  EXPECT_EQ(floor(-5, 0), 0u);
  EXPECT_EQ(ReadF32(kScratch + 16), -1.0f);
  // A room list keeps the search to its rooms: [1, 0xFF], and a list of four
  // rooms without an end read no further.
  WriteU32(kScratch + 32, 0x01FF0000);
  EXPECT_EQ(floor(60, kScratch + 32), t(1, 1));
  WriteU32(kScratch + 32, 0x00020305);
  WriteU8(kScratch + 36, 4);
  EXPECT_EQ(floor(60, kScratch + 32), 0u);
}

}  // namespace
}  // namespace tb::test
