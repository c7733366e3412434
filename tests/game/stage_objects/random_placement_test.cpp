// A dropped thing's random offset and orientation.
#include "game/game_menus/menus_bench.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_setup/game_setup.h"
#include "net_transport/net_transport.h"
#include "stage_objects/random_placement.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class RandomPlacementTest : public MenusBench {};

TEST_F(RandomPlacementTest, RandomOrientationDrawsNothingInANetworkMultiplayerGame) {
  bool network = true, multiplayer = true;
  Double(slots::IsNetworkGame, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(slots::NetMultiplayerFlagGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer; });
  auto& euler = Double(slots::MatrixFromEulerAngles);
  auto& random = ScriptRandom({});
  Call(slots::RandomVectorNetwork, {0x41510000});
  EXPECT_EQ(random.count(), 0u);
  EXPECT_EQ(euler.last().r[1], 0x41510000u);
  multiplayer = false;
  Call(slots::RandomVectorNetwork, {0x41510000});
  EXPECT_EQ(random.count(), 6u);
  network = false;
  multiplayer = true;
  Call(slots::RandomVectorNetwork, {0x41510000});
  EXPECT_EQ(random.count(), 12u);
}

TEST_F(RandomPlacementTest, RandomVectorInRangeHoldsXAndZInANetworkMultiplayerGame) {
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::MatrixFromEulerAngles);
  WriteF32(kConst36CC, 1.0f);
  WriteF32(kConst37D8, 2.0f);
  WriteF32(0x82003CA8, 0.5f);
  ScriptRandom({1, 3});  // r = 7
  Call(slots::RandomVectorInRange, {0x41520000, 0x41530000});
  EXPECT_EQ(ReadF32(0x41520000), 0.0f);
  EXPECT_EQ(ReadF32(0x41520004), 0.0f);  // the second draw is 0: 0 x 2
  EXPECT_EQ(ReadF32(0x41520008), 0.0f);
}

// A position outside the room its label names: the room is the one the
// position snaps to, walked from the snapped point to the position, and
// the walk's word is the out word (the snapped tile's record stays as it is).
TEST_F(RandomPlacementTest, PositionOutsideItsLabelledRoomIsWalkedToFromTheSnappedPoint) {
  constexpr uint32_t kPoint = 0x41520000, kLabel = 0x41521000, kOut = 0x41522000;
  constexpr uint32_t kLabelled = 0x41530000, kSnapped = 0x41531000, kReached = 0x41532000;
  WriteF32(kPoint, 1.0f);
  WriteF32(kPoint + 4, 2.0f);
  WriteF32(kPoint + 8, 3.0f);
  WriteU32(kSnapped, 0x5EED5EED);  // the snapped tile's first word
  Double(slots::FindTileByLabel, [](PPCContext& c, uint8_t*) { c.r3.u64 = kLabelled; });
  Double(slots::PointInTilePlaneTriangle, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::SnapPointToTiles, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r3.u32, 10.0f);
    rex::StoreF32(b, c.r5.u32, 20.0f);
    c.r3.u64 = kSnapped;
  });
  uint32_t walked_word = 0, started_in = 0;
  float ends[4] = {};
  bool reached = true;
  Double(slots::CollisionWalkTilesPlain, [&](PPCContext& c, uint8_t* b) {
    walked_word = c.r3.u32;
    started_in = rex::Load32(b, c.r3.u32);
    for (unsigned i = 0; i < 4; ++i) ends[i] = static_cast<float>(c.fpr(1 + i).f64);
    if (reached) rex::Store32(b, c.r3.u32, kReached);
    c.r3.u64 = reached ? 1 : 0;
  });

  EXPECT_EQ(Call(slots::FindRoomForPosition, {kPoint, kLabel, kOut}).u32(), 2u);
  EXPECT_EQ(walked_word, kOut);
  EXPECT_EQ(started_in, kSnapped);
  const float want[4] = {10.0f, 20.0f, 1.0f, 3.0f};
  for (unsigned i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ends[i], want[i]) << i;
  EXPECT_EQ(ReadU32(kOut), kReached);
  EXPECT_EQ(ReadU32(kSnapped), 0x5EED5EEDu);

  // A walk that stops at a wall finds no room.
  reached = false;
  EXPECT_EQ(Call(slots::FindRoomForPosition, {kPoint, kLabel, kOut}).u32(), 0u);
  EXPECT_EQ(ReadU32(kOut), 0u);
  EXPECT_EQ(ReadU32(kSnapped), 0x5EED5EEDu);
}

}  // namespace
