// The step clock, the game-state words and the small numeric routines.
#include <cmath>

#include "active_objects/active_objects.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "players/option_bits.h"
#include "image_constants.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game_pools/pools.h"
#include "players/record_accessors.h"
#include "menus_bench.h"
#include "net_transport/net_transport.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "characters/characters.h"
#include "stage_objects/stage_objects.h"
#include "game_pads/pads.h"
#include "player_control/player_control.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class GameStateWordsTest : public MenusBench {};

TEST_F(GameStateWordsTest, ClockTickMovesTheTotalsAndStamps) {
  uint32_t now = 5000;
  Double(slots::NetTimeSinceBase, [&](PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  Call(slots::FrameClockReset);
  EXPECT_EQ(ReadU32(kFrameStampLast), 5000u);
  EXPECT_EQ(ReadU32(kFrameStampPrev), 5000u);
  WriteU32(kTickTotal, 10);
  now = 21000;
  Call(slots::FrameClockTick, {3});
  EXPECT_EQ(ReadU32(kTickTotalPrev), 10u);
  EXPECT_EQ(ReadU32(kTickTotal), 13u);
  EXPECT_EQ(ReadU32(kFrameTicks), 3u);
  EXPECT_EQ(ReadF32(kFrameTicksFloatA), 3.0f);
  EXPECT_EQ(ReadF32(frame::kFloatClockStep), 3.0f);
  EXPECT_EQ(ReadU32(kFrameTickFlag), 1u);
  EXPECT_EQ(ReadU32(kFrameStampPrev), 5000u);
  EXPECT_EQ(ReadU32(kFrameStampLast), 21000u);
}

TEST_F(GameStateWordsTest, HighestOfFourComparesW1AlwaysAndBreaksTiesByTheSecondDraw) {
  auto& random = ScriptRandom({0, 1});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {2, 5, 5, 9, 9}).u32(), 1u);
  EXPECT_EQ(random.count(), 2u);
  ScriptRandom({1, 0});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {2, 5, 5, 9, 9}).u32(), 0u);
  ScriptRandom({0, 1});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {4, 1, 7, 7, 3}).u32(), 2u);
  ScriptRandom({0, 0});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {4, 1, 7, 7, 3}).u32(), 1u);
  ScriptRandom({});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {1, 1, 2, 0, 0}).u32(), 1u);  // w1 even with one player
  EXPECT_EQ(Call(slots::PickHighestOfFour, {3, 0, 1, 2, 9}).u32(), 2u);  // w3 not compared
}

TEST_F(GameStateWordsTest, MenuShowingAndCountdownTests) {
  Player(0).Current();
  auto& p = View<PlayerRecord>(base(), RecordAddress(0));
  p.pause_word = 6;
  WriteU32(life::kGameStateChangeB, 40);
  EXPECT_EQ(Call(slots::PlayerMenuShowing).u32(), 0u);
  EXPECT_EQ(Call(slots::ResultsCountdownRunning).u32(), 1u);
  WriteU32(life::kGameStateChangeB, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::ResultsCountdownRunning).u32(), 0u);
  WriteU32(life::kGameStateChangeB, 0);
  EXPECT_EQ(Call(slots::PlayerMenuShowing).u32(), 6u);
  p.pause_word = 0;
  p.health_display_ticks = 3;
  EXPECT_EQ(Call(slots::PlayerMenuShowing).u32(), 1u);
}

TEST_F(GameStateWordsTest, InputCheckHoldsOnlySeveralPlayers) {
  Player(0).Current().record().pause_word = 1;
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 1u);
  Player(1);
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 0u);
  View<PlayerRecord>(base(), RecordAddress(0)).pause_word = 0;
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 1u);
  Call(slots::SetInputHoldWord);
  EXPECT_EQ(Call(slots::CheckPlayerWord8260).u32(), 0u);
  Call(slots::ClearGameWords0633EC);
  EXPECT_EQ(ReadU32(kGameStateChangeA), 0u);
}

TEST_F(GameStateWordsTest, DebugWordsSwitchAsAPair) {
  // Switching off places the fly camera at the given player's view first.
  constexpr uint32_t kViewAt = 0x3B700000;
  for (uint32_t i = 0; i < 3; ++i) WriteF32(kViewAt + 4 * i, 1.5f + static_cast<float>(i));
  WriteU32(kFlyCameraState, 77);
  uint32_t asked = 0;
  Stub(slots::PlayerViewPosition, [&](rex::PPCContext& c, uint8_t*) {
    asked = c.r3.u32;
    c.r3.u64 = kViewAt;
  });
  Install();
  Call(slots::DebugModeWordsOn);
  EXPECT_EQ(Call(slots::ReadWordDEDBC4).u32(), 2u);
  EXPECT_EQ(Call(slots::ReadWordDED824).u32(), 2u);
  Call(slots::DebugModeWordsOff, {1});
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(ReadU32(kFlyCameraState), 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ReadF32(kPositionScaledPoint + 4 * i), 1.5f + static_cast<float>(i));
  EXPECT_EQ(ReadU32(kDebugModeWordA), 0u);
  EXPECT_EQ(ReadU32(kDebugModeWordB), 0u);
  Call(slots::SetModifierSwitchWord, {9});
  EXPECT_EQ(Call(slots::ReadModifierSwitchWord).u32(), 9u);
}

TEST_F(GameStateWordsTest, IteratorDeleteFreesOnlyOnBitZero) {
  auto& freed = Double(slots::GameFree);
  WriteU32(0x41500000, 0xABCD);
  EXPECT_EQ(Call(slots::IteratorBaseDelete, {0x41500000, 2}).u32(), 0x41500000u);
  EXPECT_EQ(ReadU32(0x41500000), kIteratorBaseTable);
  EXPECT_EQ(freed.count(), 0u);
  Call(slots::IteratorBaseDelete, {0x41500000, 1});
  EXPECT_EQ(freed.count(), 1u);
}

TEST_F(GameStateWordsTest, GameTypeCheckBIsZeroForTypeOneOnly) {
  uint32_t type = 0;
  Double(slots::GetGameTypeIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  const uint32_t expected[] = {1, 0, 1, 1, 1, 1, 1, 7, 8};
  for (type = 0; type < 9; ++type) EXPECT_EQ(Call(slots::GameTypeCheckB).u32(), expected[type]) << type;
}

TEST_F(GameStateWordsTest, RandomOrientationDrawsNothingInANetworkMultiplayerGame) {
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

TEST_F(GameStateWordsTest, RandomVectorInRangeHoldsXAndZInANetworkMultiplayerGame) {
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

TEST_F(GameStateWordsTest, ConstantPullStepWithZeroTimeChangesNothing) {
  WriteF32(0x82003744, 9.8f);
  WriteF32(kImageHalf, 0.5f);
  WriteF32(0x41540000, 3.0f);
  WriteF32(0x41540004, -2.0f);
  Call(slots::StepUnderConstantPull, {0x41540000, 0x41540004}, {0.0});
  EXPECT_EQ(ReadF32(0x41540000), 3.0f);
  EXPECT_EQ(ReadF32(0x41540004), -2.0f);
  Call(slots::StepUnderConstantPull, {0x41540000, 0x41540004}, {1.0});
  EXPECT_FLOAT_EQ(ReadF32(0x41540004), -11.8f);
  EXPECT_FLOAT_EQ(ReadF32(0x41540000), 3.0f + (-2.0f - 11.8f) * 0.5f);
}

TEST_F(GameStateWordsTest, MatrixRepeatMultipliesCountTimesProductIntoA) {
  auto& mul = Double(slots::MatrixMultiplyInPlace);
  Call(slots::MatrixMultiplyRepeat, {0x100, 0x200, 3});
  EXPECT_EQ(mul.count(), 3u);
  EXPECT_EQ(mul.last().r[0], 0x200u);
  EXPECT_EQ(mul.last().r[1], 0x100u);
  Call(slots::MatrixMultiplyRepeat, {0x100, 0x200, 0xFFFFFFFF});
  EXPECT_EQ(mul.count(), 3u);
}

}  // namespace
