// The set-up words the players' routines ask.
#include "front_end_setup/front_end_setup.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;

class SetupWordsTest : public tb::test::GuestBench {};

TEST_F(SetupWordsTest, NetworkGameAndMenuPlayer) {
  WriteU32(0x8272B36C, 1);
  EXPECT_EQ(Call(slots::IsNetworkGame).u32(), 0u);
  WriteU32(0x8272B36C, 2);
  EXPECT_EQ(Call(slots::IsNetworkGame).u32(), 1u);
  WriteU32(0x8272B3D8, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::GetMenuPlayerIndex).s32(), -1);
}

TEST_F(SetupWordsTest, PlayerLimitByTheSplitLayout) {
  const std::pair<int32_t, uint32_t> cases[] = {{0, 4}, {1, 2}, {2, 2}, {3, 1}, {-1, 1}};
  for (auto [layout, limit] : cases) {
    WriteU32(0x8272B424, static_cast<uint32_t>(layout));
    EXPECT_EQ(Call(slots::PlayerLimitFromSetup).u32(), limit) << layout;
  }
}

TEST_F(SetupWordsTest, LocalUserOfAPlayerOnlyWhileTheUsersAreKnown) {
  for (uint32_t k = 0; k < 4; ++k) WriteU32(0x8272B428 + 4 * k, 3 - k);
  EXPECT_EQ(Call(slots::LocalUserIndexForPlayer, {1}).s32(), -1);
  WriteU8(0x82F61023, 1);
  EXPECT_EQ(Call(slots::LocalUserIndexForPlayer, {1}).s32(), 2);
  EXPECT_EQ(Call(slots::LocalUserIndexForPlayer, {7}).s32(), -1);
}

}  // namespace
