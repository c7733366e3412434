// Profile progress in a player slot: stage times, completion states, the
// modifier unlocks, and the profile slot routines.
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "game/game_frame/frame_bench.h"
#include "game_menus/game_menus.h"
#include "players/modifier_records.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/local_players.h"
#include "players/player_record.h"

namespace {

using namespace tb;

// A slot with progress, the slot routines of the local players as doubles.
class ProfileProgressTest : public tb::test::FrameBench {
 protected:
  static constexpr uint32_t kSlot = 0x42000000;
  void SetUp() override {
    FrameBench::SetUp();
    Stub(0x82183FC8, "MarkPlayerSettingsChanged");
    Stub(0x82185AB0, "SavePlayerSettingsIfChanged", [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // Player 0 is the one player with a slot and other indexes get 0, so a routine that walks the
    // players finds a single profile here.
    Stub(0x821838B0, "FindPlayerSlot", [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? kSlot : 0; });
    Stub(0x82183908, "PlayerSlotByPlayer", [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? kSlot : 0; });
    Install();
    // The doubles read these members when they are called, so a test can change a word between two
    // calls and the next State or IsModifierAvailable sees the new value.
    Double(slots::IsModifierActiveForCurrentPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = all_open_; });
    Double(slots::ReadStagesOpenAtDifficulty0, [this](PPCContext& c, uint8_t*) { c.r3.u64 = open0_; });
    Double(slots::ReadStagesOpenAtAllDifficulties, [this](PPCContext& c, uint8_t*) { c.r3.u64 = open_all_; });
  }
  uint32_t Time(uint32_t stage, uint32_t d) { return Call(slots::StageRecordFor, {kSlot, stage, d}).u32(); }
  uint32_t State(uint32_t stage, uint32_t d) { return Call(slots::StageCompletionState, {kSlot, stage, d}).u32(); }
  void Finish(uint32_t stage, uint32_t d, uint32_t time) { Call(slots::RecordStageCompletion, {kSlot, stage, d, time}); }
  uint32_t all_open_ = 0, open0_ = 0, open_all_ = 0;
};

// Finishing stage 4 at difficulty 2 gives difficulties 0 and 1 the longest time an entry holds,
// 1023, so they count as completed without borrowing the 75. A later finish replaces only a longer
// time: 80 leaves 75, 70 takes its place.
TEST_F(ProfileProgressTest, AFinishedMissionKeepsTheBestTimeAndCompletesLowerDifficulties) {
  Finish(4, 2, 75);
  EXPECT_EQ(Time(4, 2), 75u);
  EXPECT_EQ(Time(4, 1), 1023u);
  EXPECT_EQ(Time(4, 0), 1023u);
  EXPECT_EQ(Count("SavePlayerSettingsIfChanged"), 1u);
  Finish(4, 2, 80);
  EXPECT_EQ(Time(4, 2), 75u);
  EXPECT_EQ(Count("SavePlayerSettingsIfChanged"), 2u);  // a save is still asked
  Finish(4, 2, 70);
  EXPECT_EQ(Time(4, 2), 70u);
  EXPECT_EQ(Time(4, 1), 1023u);
}

// A time of 0 would read like an entry nothing was written to, so it is stored as 79. A time past
// the range is held at 1023, not cut to its low ten bits, which would turn 5000 into 904.
TEST_F(ProfileProgressTest, StoredTimesZeroAndTooLong) {
  Call(slots::StoreStageTime, {kSlot, 0, 0, 0});
  EXPECT_EQ(Time(0, 0), 79u);
  Call(slots::StoreStageTime, {kSlot, 1, 0, 5000});
  EXPECT_EQ(Time(1, 0), 1023u);
  const uint32_t marks = static_cast<uint32_t>(Count("MarkPlayerSettingsChanged"));
  Call(slots::StoreStageTime, {kSlot, 20, 0, 5});  // nothing stored, still marked
  Call(slots::StoreStageTime, {kSlot, 0, 3, 5});
  EXPECT_EQ(Count("MarkPlayerSettingsChanged"), marks + 2);
  EXPECT_EQ(Time(20, 0), 0u);
}

TEST_F(ProfileProgressTest, NeighbouringEntriesKeepTheirBits) {
  // Entries 0 and 1 share byte +803; entry 3 and 4 share +805/+806.
  for (uint32_t i = 0; i < 8; ++i) {
    // Each entry starts with its ten bits set, so a bit cleared by a write to a neighbour shows up
    // as a value below 1023.
    Call(slots::StoreStageTime, {kSlot, i, 0, 1023});
  }
  // In ten bits these are 0101010101 and 1010101010: a value stored one bit off, or with an edge
  // bit lost, does not read back the same.
  Call(slots::StoreStageTime, {kSlot, 1, 0, 0x155});
  Call(slots::StoreStageTime, {kSlot, 3, 0, 0x2AA});
  for (uint32_t i : {0u, 2u, 4u, 5u, 6u, 7u}) EXPECT_EQ(Time(i, 0), 1023u) << i;
  EXPECT_EQ(Time(1, 0), 0x155u);
  EXPECT_EQ(Time(3, 0), 0x2AAu);
  EXPECT_EQ(Time(0, 1), 0u);
}

// The state is 0 for a closed stage, 1 for an open one and 3 for a finished one. Difficulties 0 to
// 3 are valid here, and an index past the stages or the difficulties reads as closed.
TEST_F(ProfileProgressTest, ANewProfileOpensStageZeroOnly) {
  for (uint32_t d = 0; d < 4; ++d) {
    EXPECT_EQ(State(0, d), 1u) << d;
    for (uint32_t s = 1; s < 20; ++s) EXPECT_EQ(State(s, d), 0u) << s << " " << d;
  }
  EXPECT_EQ(State(20, 0), 0u);
  EXPECT_EQ(State(0, 4), 0u);
}

TEST_F(ProfileProgressTest, StagesOpenByThePreviousStageAndTheModifierWords) {
  // Stage 3 finished at difficulty 1 also counts at 0, so stage 4 opens at both. Difficulty 2
  // stays closed because stage 3 is not finished there.
  Finish(3, 1, 50);
  EXPECT_EQ(State(4, 0), 1u);
  EXPECT_EQ(State(4, 1), 1u);
  EXPECT_EQ(State(4, 2), 0u);
  open0_ = 1;
  EXPECT_EQ(State(9, 0), 1u);
  EXPECT_EQ(State(9, 1), 0u);
  EXPECT_EQ(State(18, 0), 0u);  // never open at difficulty 0
  // The word for all difficulties does not lift the minimum of the last two stages: 18 stays
  // closed at difficulty 0, and 19 stays closed at 1 but opens at 2.
  open_all_ = 1;
  EXPECT_EQ(State(9, 2), 1u);
  EXPECT_EQ(State(18, 0), 0u);
  EXPECT_EQ(State(19, 1), 0u);
  EXPECT_EQ(State(19, 2), 1u);
}

TEST_F(ProfileProgressTest, Stage18WaitsForTheSequenceAtItsDifficulty) {
  // Stages 0 to 17 finished at difficulty 0 are not enough for stage 18 at difficulty 1; the whole
  // sequence has to be finished again at 1.
  for (uint32_t s = 0; s < 18; ++s) Finish(s, 0, 60);
  EXPECT_EQ(State(18, 1), 0u);
  for (uint32_t s = 0; s < 18; ++s) Finish(s, 1, 60);
  EXPECT_EQ(State(18, 1), 1u);
  Finish(18, 1, 90);
  // Stage 18 reads as finished at difficulty 0 although it does not open there, since a finish at
  // 1 completes the difficulty below.
  EXPECT_EQ(State(18, 0), 3u);
  EXPECT_EQ(Call(slots::FinishedStage18, {kSlot}).u32(), 1u);
  EXPECT_EQ(Call(slots::FinishedStage19, {kSlot}).u32(), 0u);
  EXPECT_EQ(Call(slots::AnyUserFinishedStage18).u32(), 1u);
  EXPECT_EQ(Call(slots::AnyUserFinishedStage19).u32(), 0u);
}

TEST_F(ProfileProgressTest, AllStagesAtDifficultyTwoOpenQ88Mode) {
  EXPECT_EQ(Call(slots::IsQ88ModeUnlocked, {kSlot}).u32(), 0u);
  for (uint32_t s = 0; s < 20; ++s) Finish(s, 2, 100);
  EXPECT_EQ(Call(slots::IsQ88ModeUnlocked, {kSlot}).u32(), 1u);
  // No finish was recorded at difficulty 3 itself. With the twenty stages done at 2 it still reads
  // the time 1023 and the finished state.
  EXPECT_EQ(Time(7, 3), 1023u);
  EXPECT_EQ(State(7, 3), 3u);
}

TEST_F(ProfileProgressTest, ModifierUnlocksAndTheScore) {
  EXPECT_EQ(Call(slots::ProfileCompletionScore, {kSlot}).s32(), 0);
  // Unlock bits start at byte +798, eight to a byte: modifier 19 is bit 19 % 8 = 3 of byte 798 +
  // 19 / 8 = 800, hence 0x08. Modifier 20 is past the last one and would have added 0x10.
  Call(slots::UnlockModifier, {kSlot, 19});
  EXPECT_EQ(ReadU8(kSlot + 800), 0x08);
  Call(slots::UnlockModifier, {kSlot, 20});
  EXPECT_EQ(ReadU8(kSlot + 800), 0x08);
  Call(slots::UnlockModifier, {kSlot, 0});
  EXPECT_EQ(ReadU8(kSlot + 798), 0x01);
  EXPECT_EQ(Call(slots::IsModifierAvailable, {kSlot, 19}).u32(), 1u);
  EXPECT_EQ(Call(slots::IsModifierAvailable, {kSlot, 18}).u32(), 0u);
  all_open_ = 1;
  EXPECT_EQ(Call(slots::IsModifierAvailable, {kSlot, 18}).u32(), 1u);
  all_open_ = 0;
  WriteF32(kScoreFactorA, 10.0f);
  WriteF32(0x82000B80, 0.5f);
  // Difficulty 0 has none below it to complete, so this finish counts once.
  Finish(0, 0, 30);  // one completion, two modifiers: 3 x 10 x 0.5
  EXPECT_EQ(Call(slots::ProfileCompletionScore, {kSlot}).s32(), 15);
}

TEST_F(ProfileProgressTest, ControlLayoutComparesBeforeMasking) {
  // The layout is the low three bits of byte +796. The five bits above it and the next byte are
  // filled so that a write reaching beyond the layout is seen.
  WriteU8(kSlot + 796, 0xF8 | 1);
  WriteU8(kSlot + 797, 0x5A);
  const size_t marks = Count("MarkPlayerSettingsChanged");
  // 9 differs from the stored 1, so the slot is marked changed, yet 9 & 7 is 1 and the layout
  // stays as it was. Setting 1 afterwards compares equal and marks nothing.
  Call(slots::SetSlotControlLayout, {kSlot, 9});
  EXPECT_EQ(Call(slots::SlotControlLayout, {kSlot}).u32(), 1u);
  EXPECT_EQ(Count("MarkPlayerSettingsChanged"), marks + 1);
  Call(slots::SetSlotControlLayout, {kSlot, 1});
  EXPECT_EQ(Count("MarkPlayerSettingsChanged"), marks + 1);
  // Without a slot nothing is read or changed.
  Call(slots::SetSlotControlLayout, {0, 2});
  EXPECT_EQ(Count("MarkPlayerSettingsChanged"), marks + 1);
  // A null slot taken as a base address would put the layout at guest address 796.
  EXPECT_EQ(ReadU8(796), 0u);
  EXPECT_EQ(Call(slots::SlotControlLayout, {0}).u32(), 0u);
  Call(slots::SetPlayerControlLayout, {0, 6});
  EXPECT_EQ(ReadU8(kSlot + 796), 0xFE);
  EXPECT_EQ(ReadU8(kSlot + 797), 0x5A);
  EXPECT_EQ(Call(slots::GetPlayerControlLayout, {0}).u32(), 6u);
  EXPECT_EQ(Call(slots::GetPlayerControlLayout, {1}).u32(), 0u);
}

TEST_F(ProfileProgressTest, MenuSlotAndSaveWalkTakeThePrimaryProfile) {
  constexpr uint32_t kPrimary = 0x42100000;
  bool primary_bit = false;
  Double(slots::PrimaryPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPrimary; });
  // Only option bit 2 follows primary_bit; a question about another bit is answered with 0.
  Double(slots::TestPlayerOptionBit, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 2 && primary_bit; });
  WriteU32(kMenuPadWord, 0);
  EXPECT_EQ(Call(slots::MenuPlayerSlot).u32(), kSlot);
  primary_bit = true;
  EXPECT_EQ(Call(slots::MenuPlayerSlot).u32(), kPrimary);
  const size_t saves = Count("SavePlayerSettingsIfChanged");
  Call(slots::SaveAllPlayerProfiles);
  EXPECT_EQ(Count("SavePlayerSettingsIfChanged"), saves + 1);
  EXPECT_EQ(Calls("SavePlayerSettingsIfChanged").back().u(3), kPrimary);
  primary_bit = false;
  Call(slots::SaveAllPlayerProfiles);
  // The total covers both walks: one save for the primary profile alone, then two more once the
  // option bit is off.
  EXPECT_EQ(Count("SavePlayerSettingsIfChanged"), saves + 3);
}

TEST_F(ProfileProgressTest, StageStartOptionsObeyTheSetupFlags) {
  Double(slots::GetPlayerOptionBit4, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // Option bit 6 is on for player 2 alone, so its byte has to land in the third 112-byte record,
  // at 2 * 112 + 107 = 331.
  Double(slots::GetPlayerOptionBit6, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 2; });
  WriteU8(kSetupFlagsByte, 0);
  Call(slots::ApplyPlayerOptionsAtStageStart);
  EXPECT_EQ(ReadU8(kPlayerStatsRecords + 106), 1);
  EXPECT_EQ(ReadU8(kPlayerStatsRecords + 107), 0);
  EXPECT_EQ(ReadU8(kPlayerStatsRecords + 2 * 112 + 107), 1);
  // Setup flag 4 overrides option bit 4, which the double still reports as set, and clears byte
  // +106 for the four players. Byte +107 does not depend on the flag.
  WriteU8(kSetupFlagsByte, 4);
  Call(slots::ApplyPlayerOptionsAtStageStart);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(ReadU8(kPlayerStatsRecords + 112 * p + 106), 0) << p;
  EXPECT_EQ(ReadU8(kPlayerStatsRecords + 2 * 112 + 107), 1);
}

}  // namespace
