// The front end's state words, the screen history and the stage table's
// availability.
#include "characters/ai_routine_calls.h"
#include "players/item_tables.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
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
  std::vector<int32_t> assets;
  std::vector<std::pair<int32_t, uint32_t>> bodies;
  Record(slots::AssetLoadOnce, [&assets](PPCContext& c, uint8_t*) { assets.push_back(c.r3.s32); });
  Record(slots::EnsureBodyModelLoaded, [&bodies](PPCContext& c, uint8_t*) { bodies.push_back({c.r3.s32, c.r4.u32}); });
  Call(slots::InitFrontEndState);
  EXPECT_EQ(assets, (std::vector<int32_t>{277, 319})) << "the first screens' models";
  EXPECT_EQ(bodies, (std::vector<std::pair<int32_t, uint32_t>>{{5, kConst3680}, {78, kConst3BD0}}));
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

TEST_F(SetupWordsTest, TheProfilesOwnQ88FlagAloneOffersDifficultyThree) {
  EXPECT_EQ(Offered(0), 2);
  WriteU8(kSlot + kSlotQ88Flag, 1);  // the mode word stays closed
  EXPECT_EQ(Offered(0), 3);
  EXPECT_EQ(Offered(7), 3);
}

TEST_F(SetupWordsTest, DifficultyNamesOnlyForZeroToThree) {
  EXPECT_EQ(TextAt(Call(slots::DifficultyNameText, {3}).u32()), "T39958");
  EXPECT_EQ(Call(slots::DifficultyNameText, {4}).u32(), 0u);
  EXPECT_EQ(Call(slots::DifficultyNameText, {static_cast<uint32_t>(-1)}).u32(), 0u);
}

// A full history (no free word to stop at) still counts the distance to
// the last visit, and ends at its fifteenth word.
TEST_F(SetupWordsTest, DistanceOverAFullHistory) {
  History({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  WriteU32(kScreenHistory + 4 * kScreenHistoryLength, 99);  // the word after it is not history
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {99}).s32(), -1);
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {15}).s32(), 0);
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {4}).s32(), 11);
  EXPECT_EQ(Call(slots::ScreenHistoryDistance, {1}).s32(), 14);
}

// The current mode's row value is the second word of its 12-byte row.
TEST_F(SetupWordsTest, CurrentModeRowValueIsTheModesSecondWord) {
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t w = 0; w < 3; ++w) WriteU32(kModeRows + 12 * r + 4 * w, 0x100 * r + w);
  for (uint32_t mode : {0u, 1u, 3u}) {
    WriteU32(kModeIndexWord, mode);
    EXPECT_EQ(Call(slots::CurrentModeRowValue).u32(), 0x100 * mode + 1) << mode;
  }
}

// A player's item name is the name of the item code in the player's pair,
// slot 0 or 1.
TEST_F(SetupWordsTest, PlayerItemNameNamesThePairsItem) {
  std::vector<uint32_t> codes;
  Double(slots::ItemNameText, [&codes](PPCContext& c, uint8_t*) {
    codes.push_back(c.r3.u32);
    c.r3.u64 = 0x9000 + c.r3.u32;
  });
  for (uint32_t i = 0; i < 8; ++i) WriteU32(kPlayerCarryPairs + 4 * i, 0x40 + i);
  for (auto [player, slot] : {std::pair{0u, 0u}, std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{3u, 1u}}) {
    codes.clear();
    const uint32_t code = 0x40 + 2 * player + slot;
    EXPECT_EQ(Call(slots::PlayerItemName, {player, slot}).u32(), 0x9000 + code) << player << " " << slot;
    EXPECT_EQ(codes, (std::vector<uint32_t>{code}));
  }
}

}  // namespace
