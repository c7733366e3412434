// Callers elsewhere in the game that reach the collision routines: their
// arguments arrive where the routines read them.
#include "active_objects/collision_calls.h"
#include "game/world_geometry/tile_bench.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

class CollisionCallersTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
  }
};

TEST_F(CollisionCallersTest, LightOfAPositionComesFromItsTileColour) {
  const uint32_t position = PositionAddress(3), colour = kScratch + 0x80;
  WriteF32(kConst3258, 1.0f);
  WriteU32(position + 24, GridTile(1, 1));
  for (uint16_t kind : {uint16_t{0x0FFF}, uint16_t{0x0000}}) {
    WriteU16(GridTile(1, 1) + 4, kind);
    Call(slots::PositionLightColour, {position, colour});
    // A white tile gives no darkening, a black one the full 255.
    EXPECT_EQ(ReadU8(colour + 3), kind == 0 ? 255 : 0) << kind;
  }
}

TEST_F(CollisionCallersTest, CharactersLineCheckPassesItsMaskInTheStackSlot) {
  PutThing(1, 3, 0, {{12, 4}, {12, 6}, {13, 6}, {13, 4}});
  const uint32_t word = Word(GridTile(0, 0));
  EXPECT_EQ(characters_detail::LineTest(ctx(), base(), word, 5, 5, 25, 5, {10, 0}, 0x8), 0u);
  EXPECT_EQ(ReadU32(kLineHitPosition), PositionAddress(1));
  EXPECT_EQ(characters_detail::LineTest(ctx(), base(), word, 5, 5, 25, 5, {10, 0}, 0x4), 1u);
}

TEST_F(CollisionCallersTest, PlacementLookupRefusesAnObstructedPlace) {
  PutThing(1, 3, 0, {{6, 4}, {6, 6}, {7, 6}, {7, 4}});
  WriteF32(kScratch, 5);
  WriteF32(kScratch + 4, 0);
  WriteF32(kScratch + 8, 5);
  LogCapture log;
  EXPECT_EQ(Call(slots::PlacementGroundLookup, {kScratch, GridTile(0, 0), 0, kScratch + 0x20, kScratch + 0x40}, {2.0f})
                .u32(),
            0u);
  EXPECT_TRUE(log.Contains("obstructed"));
  EXPECT_EQ(ReadU32(kLineHitPosition), PositionAddress(1));  // the thing, reached by the disc's kind mask
}

}  // namespace
}  // namespace tb::test
