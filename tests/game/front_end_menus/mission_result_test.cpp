// A won mission's result: completion and time, and the modifier unlock at a
// time within the stage's target.
#include <functional>

#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "player_control/player_view.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;

// Drives RecordMissionResult with doubles around it. The slot, tick and availability doubles read
// the fixture's members at the moment of the call, so a test can change a member after SetUp and
// the next Record sees it. SetUp selects stage row 2 at difficulty 1.
class MissionResultTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kSlot = 0x42000000;
  void SetUp() override {
    GuestBench::SetUp();
    Double(slots::MenuPlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    Double(slots::GetFrameStamp, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ticks_; });
    completions_ = &Double(slots::RecordStageCompletion);
    Double(slots::IsModifierAvailable, [this](PPCContext& c, uint8_t*) { c.r3.u64 = available_; });
    unlocks_ = &Double(slots::UnlockModifier);
    WriteU32(kSelectedStageRow, 2);
    WriteU32(kSelectedDifficulty, 1);
    WriteU32(kStageRows + 28 * 2 + 20, 5);  // row 2: progress index 5
    // Three halfwords per progress index, offset by difficulty: index 5 at difficulty 1 is entry 3
    // * 5 + 1 = 16, byte 32, here 90 seconds.
    WriteU16(fe::kTargetTimeTable + 2 * (3 * 5 + 1), 90);
  }
  // Clears the recorders and the notice word first, so counts describe this one call even inside a
  // loop.
  void Record() {
    completions_->calls.clear();
    unlocks_->calls.clear();
    WriteU32(kModifierJustUnlocked, 0);
    Call(slots::RecordMissionResult);
  }
  // The defaults earn the unlock: 5400 ticks are exactly 90 seconds and the modifier is not yet
  // held.
  uint64_t slot_ = kSlot, ticks_ = 90 * 60, available_ = 0;
  tb::test::CallRecorder *completions_ = nullptr, *unlocks_ = nullptr;
};

TEST_F(MissionResultTest, ATimeEqualToTheTargetUnlocksOneSecondMoreDoesNot) {
  // Time counts in whole seconds: 5459 / 60 truncates to 90 and still unlocks, 5460 / 60 is 91 and
  // does not.
  for (uint64_t ticks : {90 * 60 + 59, 91 * 60}) {
    ticks_ = ticks;
    Record();
    ASSERT_EQ(completions_->count(), 1u);
    const auto& c = completions_->last();
    EXPECT_EQ(c.r[0], kSlot);
    EXPECT_EQ(c.r[1], 5u);
    EXPECT_EQ(c.r[2], 1u);
    EXPECT_EQ(c.r[3], ticks / 60);
    const bool unlocked = ticks / 60 == 90;
    EXPECT_EQ(unlocks_->count(), unlocked ? 1u : 0u) << ticks;
    if (unlocked) {
      EXPECT_EQ(unlocks_->last().r[1], 5u);
    }
    EXPECT_EQ(ReadU32(kModifierJustUnlocked), unlocked ? 1u : 0u);
  }
}

TEST_F(MissionResultTest, AnUnlockAlreadyHeldRaisesNoNotice) {
  available_ = 1;
  Record();
  EXPECT_EQ(completions_->count(), 1u);
  EXPECT_EQ(unlocks_->count(), 0u);
  EXPECT_EQ(ReadU32(kModifierJustUnlocked), 0u);
}

TEST_F(MissionResultTest, NothingIsRecordedWithoutAStageAtDifficultyThreeWithModifiersOrWithoutASlot) {
  const std::function<void()> cases[] = {
      [this] { WriteU32(kSelectedStageRow, static_cast<uint32_t>(-1)); },
      [this] { WriteU32(kSelectedDifficulty, 3); },
      [this] { WriteU32(kModifierSwitch, 1); },
      [this] { slot_ = 0; },
  };
  for (const auto& set : cases) {
    // Restores a recordable mission before each case, so a single condition at a time blocks the
    // record.
    WriteU32(kSelectedStageRow, 2);
    WriteU32(kSelectedDifficulty, 1);
    WriteU32(kModifierSwitch, 0);
    slot_ = kSlot;
    set();
    Record();
    EXPECT_EQ(completions_->count(), 0u);
    EXPECT_EQ(unlocks_->count(), 0u);
    EXPECT_EQ(ReadU32(kModifierJustUnlocked), 0u);
  }
}

}  // namespace
