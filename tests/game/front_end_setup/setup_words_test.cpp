// The front end's state words, the screen history, the stage table's
// availability and the local users' set-up tables.
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "front_end_setup/profile_progress.h"
#include "game_menus/game_menus.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

class SetupWordsTest : public tb::test::FrontEndBench {
 protected:
  void History(std::initializer_list<uint32_t> ids) {
    uint32_t i = 0;
    for (uint32_t id : ids) WriteU32(kScreenHistory + 4 * i++, id);
    for (; i < kScreenHistoryLength; ++i) WriteU32(kScreenHistory + 4 * i, 0);
  }
  int32_t Offered(uint32_t progress) { return Call(slots::StageAvailableState, {progress}).s32(); }
  void Completed(uint32_t stage, uint32_t d) { Call(slots::StoreStageTime, {kSlot, stage, d, 100}); }
};

TEST_F(SetupWordsTest, StartValuesLeaveTheModeAndTheHistoryAlone) {
  WriteU32(kFrontEndMode, 2);
  WriteU32(kScreenHistory, 7);
  WriteF32(kConstA80, 0.25f);
  // The words it starts: current, jump and requested screen, ticks, the
  // selected stage, row and difficulty, and the first screens' words.
  const std::pair<uint32_t, int32_t> starts[] = {
      {0x8272B35C, -1}, {0x8272B360, 1}, {0x8272B364, -1}, {kScreenTicks, 0}, {0x8272B370, -1},
      {0x8272B374, -1}, {0x8272B378, -1}, {0x82F6102C, 0},  {0x82F60FCC, 0}, {0x82F60FAC, 0},
      {0x8272B3A4, 0},  {0x8272B3A8, 1},  {0x82F61024, 0},  {0x8272B3AC, 1}};
  for (const auto& [word, value] : starts) WriteU32(word, 0x5555);
  Call(slots::InitFrontEndState);
  for (const auto& [word, value] : starts) EXPECT_EQ(static_cast<int32_t>(ReadU32(word)), value) << std::hex << word;
  EXPECT_EQ(ReadU32(kFrontEndMode), 2u);
  EXPECT_EQ(ReadU32(kScreenHistory), 7u);
  EXPECT_EQ(ReadU32(kJumpScreen), 1u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kSelectedDifficulty)), -1);
  EXPECT_EQ(ReadU32(kMenuMusicRestart), 1u);
  EXPECT_EQ(ReadF32(kQ88Rate4), 0.25f);
  EXPECT_EQ(ReadF32(kQ88Rate2), 1.0f);
}

TEST_F(SetupWordsTest, NetworkGameOnlyForModeTwo) {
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

TEST_F(SetupWordsTest, HistoryContainsDistanceAndDepth) {
  History({7, 9, 12, 9});
  EXPECT_EQ(Call(slots::ScreenHistoryContains, {12}).u32(), 1u);
  EXPECT_EQ(Call(slots::ScreenHistoryContains, {0}).u32(), 1u);  // a free word compares too
  EXPECT_EQ(Call(slots::ScreenHistoryContains, {8}).u32(), 0u);
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {9}).s32(), 0);
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {7}).s32(), 3);
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {5}).s32(), -1);
  EXPECT_EQ(Call(slots::ScreenHistoryDepth).u32(), 4u);
  History({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  EXPECT_EQ(Call(slots::ScreenHistoryDepth).u32(), 0u);  // full reads as empty
  EXPECT_EQ(Call(slots::ScreenHistoryContains, {0}).u32(), 0u);
  Call(slots::ClearScreenHistory);
  EXPECT_EQ(Call(slots::ScreenHistoryDepth).u32(), 0u);
  EXPECT_EQ(Call(slots::ScreenHistoryContains, {15}).u32(), 0u);
}

TEST_F(SetupWordsTest, ViewCountAndSetupRows) {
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
}

TEST_F(SetupWordsTest, ANewProfileOffersStageZeroUpToDifficultyTwoOnly) {
  EXPECT_EQ(Offered(0), 2);
  for (uint32_t p = 1; p < 20; ++p) EXPECT_EQ(Offered(p), -1) << p;
  EXPECT_EQ(Offered(25), -1);  // no row carries it
}

TEST_F(SetupWordsTest, ModifiersOfferOnlyCompletedDifficulties) {
  Completed(1, 0);
  EXPECT_EQ(Offered(2), 0);  // the next stage opens at difficulty 0
  WriteU32(kModifierSwitch, 1);
  EXPECT_EQ(Offered(1), 0);
  EXPECT_EQ(Offered(2), -1);  // open, never completed
}

TEST_F(SetupWordsTest, Q88ModeOffersDifficultyThreeUnlessTheRowHasNoStage) {
  WriteU32(kQ88ModeOpen, 1);
  EXPECT_EQ(Offered(0), 3);  // stage 0 is open at every difficulty
  EXPECT_EQ(Offered(1), -1);
  WriteU8(kSlot + kSlotQ88Flag, 1);  // the profile's own flag: every stage reads completed at 3
  EXPECT_EQ(Offered(7), 3);
  StageRows({{-5, 0}, {41, 1}});
  Completed(0, 0);
  EXPECT_EQ(Offered(0), -1);
  EXPECT_EQ(Offered(1), 3);
}

TEST_F(SetupWordsTest, StageRowLookups) {
  StageRows({{40, 3}, {41, 4}, {0, 0, 0}, {43, 9}});
  EXPECT_EQ(Call(slots::StageRowForProgressIndex, {4}).s32(), 1);
  EXPECT_EQ(Call(slots::StageRowForProgressIndex, {9}).s32(), -1);  // past the end of the list
  EXPECT_EQ(Call(slots::ProgressIndexForStage, {43}).s32(), 9);     // every row is compared
  EXPECT_EQ(Call(slots::ProgressIndexForStage, {44}).s32(), -1);
  EXPECT_EQ(TextAt(Call(slots::DifficultyNameText, {3}).u32()), "T39958");
  EXPECT_EQ(Call(slots::DifficultyNameText, {4}).u32(), 0u);
  EXPECT_EQ(Call(slots::DifficultyNameText, {static_cast<uint32_t>(-1)}).u32(), 0u);
}

class LocalUsersTest : public tb::test::FrontEndBench {
 protected:
  int32_t Player(uint32_t u) { return static_cast<int32_t>(ReadU32(kUserPlayerIndex + 4 * u)); }
  int32_t Character(uint32_t p) { return static_cast<int32_t>(ReadU32(kPlayerCharacter + 4 * p)); }
  int32_t ValueRow(uint32_t p) { return static_cast<int32_t>(ReadU32(kPlayerValueRow + 4 * p)); }
};

TEST_F(LocalUsersTest, UsersTwoThenZeroJoinInUserOrder) {
  WriteU8(kUserAssignmentActive, 1);
  Call(slots::AssignUserToPlayer, {2});
  EXPECT_EQ(Player(2), 0);
  EXPECT_EQ(Character(0), 2);
  Call(slots::AssignUserToPlayer, {0});
  EXPECT_EQ(Player(0), 0);
  EXPECT_EQ(Player(2), 1);
  EXPECT_EQ(Character(0), 0);
  EXPECT_EQ(Character(1), 2);
  EXPECT_EQ(Call(slots::AssignedUserCount).u32(), 2u);
  EXPECT_EQ(Call(slots::LocalUserIndexForPlayer, {1}).s32(), 2);
  WriteU8(kUserAssignmentActive, 0);
  EXPECT_EQ(Call(slots::LocalUserIndexForPlayer, {1}).s32(), -1);
  EXPECT_EQ(Call(slots::AssignedUserCount).u32(), 0u);
}

TEST_F(LocalUsersTest, AClashingCandidateMovesOn) {
  WriteU8(kUserAssignmentActive, 1);
  WriteU32(kUserPlayerIndex + 4 * 3, 0);
  WriteU32(kPlayerCharacter, 1);  // player 0 shows row 1, user 1's own candidate
  Call(slots::AssignUserToPlayer, {1});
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
  Call(slots::CompactUserAssignment);
  EXPECT_EQ(Player(1), 0);
  EXPECT_EQ(Player(2), 1);
  EXPECT_EQ(Character(0), 11);
  EXPECT_EQ(ValueRow(1), 9);
  EXPECT_EQ(Character(2), -1);
  EXPECT_EQ(ValueRow(2), 5);
  // A user who already plays changes nothing.
  WriteU32(kPlayerCharacter + 8, 3);
  Call(slots::AssignUserToPlayer, {2});
  EXPECT_EQ(Character(2), 3);
}

TEST_F(LocalUsersTest, CharacterReadersCheckTheRowAgainstTheTable) {
  WriteU32(kCharacterTable + 12 * 5, 0x00000A0B);
  WriteU16(kCharacterTable + 12 * 5 + 4, 400);
  WriteF32(kCharacterTable + 12 * 5 + 8, 2.5f);
  WriteU32(kCharacterTable + 12 * 1, 0x00000C0D);
  WriteU32(kPlayerCharacter + 4, 5);
  EXPECT_EQ(Call(slots::PlayerCharacterByte2, {1}).u32(), 0x0Au);
  EXPECT_EQ(Call(slots::PlayerCharacterByte3, {1}).u32(), 0x0Bu);
  EXPECT_EQ(Call(slots::PlayerCharacterHalf4, {1}).u32(), 400u);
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
