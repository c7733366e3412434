// Switching a modifier on and off: the active bits of each player and the
// effects, over coded modifier records.
#include <vector>

#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_menus/modifiers.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "menus_bench.h"
#include "player_control/inventory.h"
#include "player_control/kill_notices.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "player_support/player_support.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class ModifierEffectsTest : public MenusBench {
 protected:
  static constexpr uint32_t kProfile = 0x42700000;
  void SetUp() override {
    MenusBench::SetUp();
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32; });
    Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t*) { shown_.push_back(c.r3.u32); });
    sound_ = &Double(slots::PlaySoundEffect);
    give_ = &Double(slots::GiveInventoryItem, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::GivePlayerAmmo);
    Double(slots::AmmoTypeAmount);
    Double(slots::ActiveProfileSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kProfile; });
  }
  void Flags(uint32_t id, uint32_t flags) { WriteU32(kModifierRecords + 16 * id + 12, flags); }
  uint8_t Active(uint32_t id) const { return ReadU8(kModifierActiveBits + id); }
  std::vector<uint32_t> shown_;
  tb::test::CallRecorder *sound_ = nullptr, *give_ = nullptr;
};

TEST_F(ModifierEffectsTest, ASharedModifierAppliesOnceForFourPlayersAndRevertsForAll) {
  for (uint32_t i = 0; i < 4; ++i) Player(i);
  Call(slots::SelectCurrentPlayer, {2});
  Flags(5, 0x04 | 0x20);
  Flags(7, 0x04);
  Flags(23, 0x04 | 0x10);
  WriteU8(kModifierActiveBits + 5, 0x30);
  Call(slots::ApplyModifiersForAllPlayers, {5});
  EXPECT_EQ(Active(5), 0x0F);  // the old bits are replaced
  Call(slots::ApplyModifiersForAllPlayers, {7});
  EXPECT_EQ(Active(7), 0x0F);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  Call(slots::RevertModifier, {5});
  EXPECT_EQ(Active(5), 0);
  Call(slots::RevertModifier, {7});
  EXPECT_EQ(Active(7), 0x0B);  // only the current player's bit
  Call(slots::ApplyModifier, {23});
  EXPECT_EQ(Active(23), 0);  // one-shot: no bits kept
  WriteU8(kModifierActiveBits + 152, 0x5A);  // past the 80 active bytes
  Call(slots::ApplyModifier, {152});
  Call(slots::RevertModifier, {152});
  EXPECT_EQ(ReadU8(kModifierActiveBits + 152), 0x5A);
}

TEST_F(ModifierEffectsTest, EffectsAndTheirUndoFollowTheGameWords) {
  Player(0).Current();
  const uint32_t byte4998 = RecordAddress(0) + 4998;
  Call(slots::ApplyModifier, {2});
  Call(slots::ApplyModifier, {2});  // already on: no second text
  EXPECT_EQ(ReadU8(byte4998), 1);
  Call(slots::RevertModifier, {2});
  EXPECT_EQ(ReadU8(byte4998), 0);
  EXPECT_EQ(shown_, (std::vector<uint32_t>{45071, 45086}));
  Call(slots::ApplyModifier, {17});
  EXPECT_EQ(give_->count(), 1u);
  EXPECT_EQ(give_->last().r[0], 18u);
  auto& unlock = Double(slots::UnlockModifier);
  Call(slots::ApplyModifier, {37});
  EXPECT_EQ(unlock.last().r[0], kProfile);
  EXPECT_EQ(unlock.last().r[1], 2u);
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(sound_->last().r[1], 159u);
}

TEST_F(ModifierEffectsTest, SinglePlayerGiftsNeedOnePlayerAndStageCodesNeedThePreviousStages) {
  Player(0).Current();
  Player(1);
  Call(slots::ApplyModifier, {17});
  EXPECT_EQ(give_->count(), 0u);
  std::vector<uint32_t> completed = {1, 0};  // state 3 for stage 0 only
  Double(slots::StageCompletionState, [&](PPCContext& c, uint8_t*) { c.r3.u64 = completed[c.r4.u32] ? 3 : 1; });
  auto& record = Double(slots::RecordStageCompletion);
  Call(slots::ApplyModifier, {57});  // two stages, one done: records stage 1
  ASSERT_EQ(record.count(), 1u);
  EXPECT_EQ(record.last().r[1], 1u);
  EXPECT_EQ(record.last().r[3], 99999999u);
  completed = {0, 0};
  Call(slots::ApplyModifier, {57});
  Call(slots::ApplyModifier, {55});
  EXPECT_EQ(record.count(), 1u);
}

}  // namespace
