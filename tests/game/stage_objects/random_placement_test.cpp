// A dropped thing's random offset and orientation.
#include "game/game_menus/menus_bench.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_setup/game_setup.h"
#include "net_transport/net_transport.h"
#include "stage_objects/random_placement.h"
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

}  // namespace
