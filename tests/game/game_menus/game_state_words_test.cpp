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
#include "stage_words/game_state_words.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class GameStateWordsTest : public MenusBench {};

TEST_F(GameStateWordsTest, ClockTickMovesTheTotalsAndStamps) {
  uint32_t now = 5000;
  // The double captures now by reference, so assigning now later moves the clock without a new
  // double.
  Double(slots::NetTimeSinceBase, [&](PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  Call(slots::FrameClockReset);
  EXPECT_EQ(ReadU32(kFrameStampLast), 5000u);
  EXPECT_EQ(ReadU32(kFrameStampPrev), 5000u);
  WriteU32(kTickTotal, 10);
  // Stamps and ticks advance separately: the stamp jumps by 16000 here, while the total grows only
  // by the 3 passed to the tick, from 10 to 13.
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
  // The first argument is how many players take part, the other four are their weights. With two
  // players the nines at 2 and 3 don't count, and the 5 to 5 tie goes to the later index because
  // the second draw is 1.
  EXPECT_EQ(Call(slots::PickHighestOfFour, {2, 5, 5, 9, 9}).u32(), 1u);
  EXPECT_EQ(random.count(), 2u);
  ScriptRandom({1, 0});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {2, 5, 5, 9, 9}).u32(), 0u);
  ScriptRandom({0, 1});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {4, 1, 7, 7, 3}).u32(), 2u);
  // Equal draws keep the earlier of the tied entries: a second draw of 0 leaves the 7 to 7 tie at
  // index 1.
  ScriptRandom({0, 0});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {4, 1, 7, 7, 3}).u32(), 1u);
  // Neither call below has a tie, so the weights alone decide.
  ScriptRandom({});
  EXPECT_EQ(Call(slots::PickHighestOfFour, {1, 1, 2, 0, 0}).u32(), 1u);  // w1 even with one player
  EXPECT_EQ(Call(slots::PickHighestOfFour, {3, 0, 1, 2, 9}).u32(), 2u);  // w3 not compared
}

TEST_F(GameStateWordsTest, DebugWordsSwitchAsAPair) {
  // Switching off places the fly camera at the given player's view first.
  constexpr uint32_t kViewAt = 0x3B700000;
  for (uint32_t i = 0; i < 3; ++i) WriteF32(kViewAt + 4 * i, 1.5f + static_cast<float>(i));
  // A nonzero start value, so the zero expected after switching off must have been written.
  WriteU32(kFlyCameraState, 77);
  uint32_t asked = 0;
  Stub(slots::PlayerViewPosition, [&](rex::PPCContext& c, uint8_t*) {
    // r3 carries both the argument and the result, so the player has to be read before the address
    // overwrites it.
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
  // 2 has bit zero clear: the table word is still written and the object's address returned, but
  // the memory is kept.
  EXPECT_EQ(Call(slots::IteratorBaseDelete, {0x41500000, 2}).u32(), 0x41500000u);
  EXPECT_EQ(ReadU32(0x41500000), kIteratorBaseTable);
  EXPECT_EQ(freed.count(), 0u);
  Call(slots::IteratorBaseDelete, {0x41500000, 1});
  EXPECT_EQ(freed.count(), 1u);
}

TEST_F(GameStateWordsTest, GameTypeCheckBIsZeroForTypeOneOnly) {
  uint32_t type = 0;
  Double(slots::GetGameTypeIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  // Indexed by type: 1 gives 0, types 0 and 2 to 6 give 1, while 7 and 8 come back unchanged.
  const uint32_t expected[] = {1, 0, 1, 1, 1, 1, 1, 7, 8};
  // The loop counts with the outer type, which the double reads by reference; a variable local to
  // the loop would leave it answering 0.
  for (type = 0; type < 9; ++type) EXPECT_EQ(Call(slots::GameTypeCheckB).u32(), expected[type]) << type;
}

}  // namespace
