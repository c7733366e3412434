// The set-up words as the layers below the front end read them: the network
// game, the view count, the set-up rows, the stage rows, the match's player
// count and the local users' set-up tables.
#include "game_setup/game_setup.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

class SetUpWordsTest : public tb::test::FrontEndBench {};

TEST_F(SetUpWordsTest, NetworkGameOnlyForModeTwo) {
  const std::pair<int32_t, uint32_t> cases[] = {{2, 1}, {3, 0}, {-2, 0}};
  for (auto [mode, network] : cases) {
    WriteU32(kFrontEndMode, static_cast<uint32_t>(mode));
    EXPECT_EQ(Call(slots::IsNetworkGame).u32(), network) << mode;
  }
  WriteU32(kNetworkMultiplayerChosen, 0);
  EXPECT_EQ(Call(slots::NetworkGameStartFlag).u32(), 0u);
  WriteU32(kFrontEndMode, 2);
  WriteU32(kNetworkMultiplayerChosen, 1);
  EXPECT_EQ(Call(slots::NetworkGameStartFlag).u32(), 1u);
}

TEST_F(SetUpWordsTest, ViewCountAndSetupRows) {
  const std::pair<int32_t, uint32_t> cases[] = {{0, 4}, {1, 2}, {2, 2}, {3, 1}, {-1, 1}};
  for (auto [layout, views] : cases) {
    WriteU32(kViewLayout, static_cast<uint32_t>(layout));
    EXPECT_EQ(Call(slots::FrontEndViewCount).u32(), views) << layout;
  }
  WriteU32(kSetupRowIndex, 2);
  WriteU32(kSetupRows + 24 + 4, 3599);
  WriteU32(kSetupRows + 24 + 8, 15);
  EXPECT_EQ(Call(slots::CurrentSetupRowTimeMs).s32(), 59000);
  EXPECT_EQ(Call(slots::CurrentSetupRowTime).s32(), 3599);
  EXPECT_EQ(Call(slots::CurrentSetupRowValue).s32(), 15);
  WriteU32(kSetupRows + 24 + 4, static_cast<uint32_t>(-61));
  EXPECT_EQ(Call(slots::CurrentSetupRowTimeMs).s32(), -1000);  // toward zero
  // Whole seconds of 60 ticks: 119 ticks are one, 120 two.
  for (auto [ticks, ms] : {std::pair{119, 1000}, {120, 2000}}) {
    WriteU32(kSetupRows + 24 + 4, static_cast<uint32_t>(ticks));
    EXPECT_EQ(Call(slots::CurrentSetupRowTimeMs).s32(), ms) << ticks;
  }
}

TEST_F(SetUpWordsTest, CharacterFloatsFollowBitFiveOfTheFlags) {
  for (auto [flags, on] : {std::pair{0x20, 1u}, {0xFF, 1u}, {0xDF, 0u}, {0x40, 0u}}) {
    WriteU8(kSetupFlagsByte, static_cast<uint8_t>(flags));
    EXPECT_EQ(Call(slots::UseCharacterFloats).u32(), on) << flags;
  }
}

TEST_F(SetUpWordsTest, StageRowLookups) {
  StageRows({{40, 3}, {41, 4}, {0, 0, 0}, {43, 9}});
  EXPECT_EQ(slots::StageRowForProgressIndex.Call(ctx(), base(), 4), 1);
  EXPECT_EQ(slots::StageRowForProgressIndex.Call(ctx(), base(), 9), -1);  // past the end of the list
  EXPECT_EQ(slots::ProgressIndexForStage.Call(ctx(), base(), 43), 9);     // every row is compared
  EXPECT_EQ(slots::ProgressIndexForStage.Call(ctx(), base(), 44), -1);
  EXPECT_EQ(slots::StageRowForProgressIndex.Call(ctx(), base(), 3), 0);  // the first row
  EXPECT_EQ(slots::ProgressIndexForStage.Call(ctx(), base(), 40), 3);
  // The last row of a full table.
  std::vector<tb::test::StageRowSpec> full(kStageRowCount, tb::test::StageRowSpec{1, 1});
  full.back() = {70, 29};
  StageRows(full);
  EXPECT_EQ(slots::StageRowForProgressIndex.Call(ctx(), base(), 29), 29);
  EXPECT_EQ(slots::ProgressIndexForStage.Call(ctx(), base(), 70), 29);
  // The words just past the table (the set-up rows) are no row of it.
  WriteU32(kStageRows + 28 * kStageRowCount + 8, 71);
  WriteU32(kStageRows + 28 * kStageRowCount + 20, 5);
  EXPECT_EQ(slots::ProgressIndexForStage.Call(ctx(), base(), 71), -1);
  WriteU16(kStageRows + 28 * kStageRowCount + 4, 44);  // a name there too
  EXPECT_EQ(slots::StageRowForProgressIndex.Call(ctx(), base(), 5), -1);
}

TEST_F(SetUpWordsTest, MatchPlayerCountCountsOnlyInANetworkGame) {
  WriteU32(kFrontEndPlayerCount, 3);
  for (auto [mode, want] : {std::pair{2, 3}, {0, 1}, {1, 1}, {-1, 1}}) {
    WriteU32(kFrontEndMode, static_cast<uint32_t>(mode));
    EXPECT_EQ(Call(slots::GetMatchPlayerCount).r3, static_cast<uint64_t>(want)) << mode;
  }
}

class LocalUsersTest : public tb::test::FrontEndBench {
 protected:
  int32_t Player(uint32_t u) { return static_cast<int32_t>(ReadU32(kUserPlayerIndex + 4 * u)); }
  int32_t Character(uint32_t p) { return static_cast<int32_t>(ReadU32(kPlayerCharacter + 4 * p)); }
  int32_t ValueRow(uint32_t p) { return static_cast<int32_t>(ReadU32(kPlayerValueRow + 4 * p)); }
};

TEST_F(LocalUsersTest, UsersTwoThenZeroJoinInUserOrder) {
  WriteU8(kUserAssignmentActive, 1);
  slots::AssignUserToPlayer.Call(ctx(), base(), 2u);
  EXPECT_EQ(Player(2), 0);
  EXPECT_EQ(Character(0), 2);
  slots::AssignUserToPlayer.Call(ctx(), base(), 0u);
  EXPECT_EQ(Player(0), 0);
  EXPECT_EQ(Player(2), 1);
  EXPECT_EQ(Character(0), 0);
  EXPECT_EQ(Character(1), 2);
  WriteU32(kUserPlayerIndex + 4 * 4, 2);  // the next table's first word, past the four users
  EXPECT_EQ(slots::AssignedUserCount.Call(ctx(), base()), 2u);
  EXPECT_EQ(slots::LocalUserIndexForPlayer.Call(ctx(), base(), 1), 2);
  EXPECT_EQ(slots::LocalUserIndexForPlayer.Call(ctx(), base(), 0), 0);
  EXPECT_EQ(slots::LocalUserIndexForPlayer.Call(ctx(), base(), 2), -1);  // no one plays it
  // The last user joins as the third player, and is found and counted.
  slots::AssignUserToPlayer.Call(ctx(), base(), 3u);
  EXPECT_EQ(Player(3), 2);
  EXPECT_EQ(Character(2), 3);
  EXPECT_EQ(slots::AssignedUserCount.Call(ctx(), base()), 3u);
  EXPECT_EQ(slots::LocalUserIndexForPlayer.Call(ctx(), base(), 2), 3);
  WriteU8(kUserAssignmentActive, 0);
  EXPECT_EQ(slots::LocalUserIndexForPlayer.Call(ctx(), base(), 1), -1);
  EXPECT_EQ(slots::AssignedUserCount.Call(ctx(), base()), 0u);
}

TEST_F(LocalUsersTest, AClashingCandidateMovesOn) {
  WriteU8(kUserAssignmentActive, 1);
  WriteU32(kUserPlayerIndex + 4 * 3, 0);
  WriteU32(kPlayerCharacter, 1);  // player 0 shows row 1, user 1's own candidate
  slots::AssignUserToPlayer.Call(ctx(), base(), 1u);
  EXPECT_EQ(Player(1), 0);  // renumbered: user 1 comes before user 3
  EXPECT_EQ(Player(3), 1);
  EXPECT_EQ(Character(0), 2);
  EXPECT_EQ(Character(1), 1);
}

TEST_F(LocalUsersTest, ALeavingUserClosesTheGapAndFreesItsValueRow) {
  WriteU8(kUserAssignmentActive, 1);
  for (uint32_t u = 0; u < 3; ++u) {
    WriteU32(kUserPlayerIndex + 4 * u, u);
    WriteU32(kPlayerCharacter + 4 * u, 10 + u);
    WriteU32(kPlayerValueRow + 4 * u, 7 + u);
  }
  WriteU32(kUserPlayerIndex, static_cast<uint32_t>(-1));
  slots::CompactUserAssignment.Call(ctx(), base());
  EXPECT_EQ(Player(1), 0);
  EXPECT_EQ(Player(2), 1);
  EXPECT_EQ(Character(0), 11);
  EXPECT_EQ(ValueRow(1), 9);
  EXPECT_EQ(Character(2), -1);
  EXPECT_EQ(ValueRow(2), 5);
  // A user who already plays changes nothing.
  WriteU32(kPlayerCharacter + 8, 3);
  slots::AssignUserToPlayer.Call(ctx(), base(), 2u);
  EXPECT_EQ(Character(2), 3);
}

TEST_F(LocalUsersTest, CharacterReadersCheckTheRowAgainstTheTable) {
  WriteU32(kCharacterTable + 12 * 5, 0x00000A0B);
  WriteU16(kCharacterTable + 12 * 5 + 4, 400);
  WriteU16(kCharacterTable + 12 * 5 + 6, 700);
  WriteF32(kCharacterTable + 12 * 5 + 8, 2.5f);
  WriteU32(kCharacterTable + 12 * 1, 0x00000C0D);
  WriteU32(kPlayerCharacter + 4, 5);
  EXPECT_EQ(Call(slots::PlayerCharacterByte2, {1}).u32(), 0x0Au);
  EXPECT_EQ(Call(slots::PlayerCharacterByte3, {1}).u32(), 0x0Bu);
  EXPECT_EQ(Call(slots::PlayerCharacterHalf4, {1}).u32(), 400u);
  EXPECT_EQ(Call(slots::PlayerCharacterHalf6, {1}).u32(), 700u);
  EXPECT_EQ(Call(slots::PlayerCharacterFloat, {1}).f32(), 1.0f);  // flag bit 5 clear
  WriteU8(kSetupFlagsByte, 0x20);
  EXPECT_EQ(Call(slots::PlayerCharacterFloat, {1}).f32(), 2.5f);
  WriteU32(kPlayerCharacter + 4, kCharacterRows);  // one past the table: the player's own row
  EXPECT_EQ(Call(slots::PlayerCharacterByte2, {1}).u32(), 0x0Cu);
  WriteU32(kPlayerCharacter + 4, kCharacterRows - 1);
  WriteU32(kCharacterTable + 12 * (kCharacterRows - 1), 0x00000E00);
  EXPECT_EQ(Call(slots::PlayerCharacterByte2, {1}).u32(), 0x0Eu);
  WriteU32(kPlayerValueRow + 8, 3);
  WriteF32(kPlayerValueTable + 8 * 3 + 4, 0.5f);
  EXPECT_EQ(Call(slots::PlayerValueRowFloat, {2}).f32(), 0.5f);
}

}  // namespace
