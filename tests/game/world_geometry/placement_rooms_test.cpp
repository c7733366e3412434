// The rooms of a placed thing from the collision tiles around it, asked by
// the stage code's placement update.
#include <vector>

#include "world_records/world_records.h"
#include "stage_objects/stage_objects.h"
#include "game/world_geometry/tile_bench.h"

namespace tb::test {
namespace {

class PlacementRoomsTest : public TileBench {
 protected:
  static constexpr uint32_t kPosition = kScratch + 0x800, kCorners = kScratch + 0x900;
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
    box_ = &Double(slots::GatherRoomsInBox, [this](PPCContext& c, uint8_t* b) {
      listed_ = Load32(b, c.r6.u32);
      EXPECT_EQ(c.r7.u32, 7u);
    });
  }
  std::vector<uint8_t> Place(float x, float z, float radius, uint32_t ground) {
    for (uint32_t i = 0; i < 64; ++i) WriteU8(kPosition + i, 0);
    WriteU8(kPosition, kThingObject);
    WriteF32(kPosition + 12, x);
    WriteF32(kPosition + 20, z);
    WriteU32(kPosition + 24, ground);
    EXPECT_FALSE(Call(slots::PositionPlacementUpdate, {kPosition, kCorners, kCorners + 12}, {radius}).stopped);
    std::vector<uint8_t> rooms;
    for (uint32_t i = 0; i < 8 && ReadU8(kPosition + 48 + i) != kNoRoom; ++i) rooms.push_back(ReadU8(kPosition + 48 + i));
    return rooms;
  }
  CallRecorder* box_ = nullptr;
  uint32_t listed_ = 0;
};

TEST_F(PlacementRoomsTest, TheTilesWithinTheRadiusGiveTheRooms) {
  EXPECT_EQ(Place(9, 9, 2, GridTile(0, 0)), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(listed_, 2u);  // the box test sees the rooms found
  EXPECT_EQ(ReadU32(kPosition + 24), GridTile(0, 0));  // the record keeps its ground
  EXPECT_EQ(Place(5, 5, 2, GridTile(0, 0)), (std::vector<uint8_t>{0}));
  EXPECT_EQ(Place(15, 15, 12, GridTile(1, 1)), (std::vector<uint8_t>{1, 2, 0}));  // in the order the search meets them
}

}  // namespace
}  // namespace tb::test
