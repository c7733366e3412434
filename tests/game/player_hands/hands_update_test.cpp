#include <cmath>
#include <string>

#include "players/player_record.h"
#include "hands_bench.h"
#include "game_state.h"
#include "player_hands/player_hands.h"
#include "active_objects/object_removal.h"

namespace tb::test {
namespace {

using hands::kHandSelection;

class HandsUpdateTest : public HandsBench {
 protected:
  void SetUp() override {
    HandsBench::SetUp();
    for (int32_t code : {5, 6}) Item(code).Ammo(1, 10).Flags(0x80);
    for (int32_t code : {7, 8}) Item(code).Ammo(1, 10);
    Item(9).Flags(0x80);  // takes no ammunition
  }
  // The held-item update as a double: the fire flag each hand was given.
  void RecordHeldItemUpdates() { held_ = &Double(slots::HeldItemUpdate); }
  CallRecorder* held_ = nullptr;
};

struct ChoiceCase {
  const char* name;
  int32_t item0, item1;
  int32_t selected;
  int32_t was_held;     // trigger of the previous frame
  int32_t hold_before;  // ticks held before this frame (one more comes)
  bool loaded0, loaded1, firing0, firing1;
  bool fire0, fire1;
  int32_t selected_after;
};

TEST_F(HandsUpdateTest, TheTriggerPicksTheHandOrHands) {
  RecordHeldItemUpdates();
  const ChoiceCase cases[] = {
      {"both empty", 0, 0, 1, 0, 0, false, false, false, false, false, true, 1},
      {"selected empty, other holds", 5, 0, 1, 0, 0, false, false, false, false, true, false, 0},
      {"selected holds, other empty", 5, 0, 0, 0, 0, false, false, false, false, true, false, 0},
      {"tap alternates to a loaded hand", 5, 6, 0, 0, 0, true, true, false, false, false, true, 1},
      {"tap with neither loaded still toggles", 5, 6, 0, 0, 0, false, false, false, false, false, true, 1},
      {"tap keeps the only loaded hand", 5, 6, 0, 0, 0, true, false, false, false, true, false, 0},
      {"an item without ammunition counts as loaded", 5, 9, 0, 0, 0, true, false, false, false, false, true, 1},
      {"alternating held 20 ticks: one hand", 5, 6, 0, 1, 19, true, true, false, false, true, false, 0},
      {"alternating held 21 ticks: both", 5, 6, 0, 1, 20, true, true, false, false, true, true, 0},
      {"both-hands rule skips a dry idle hand", 5, 6, 0, 1, 20, true, false, false, false, true, false, 0},
      {"both-hands rule keeps a firing hand", 5, 6, 0, 1, 20, true, false, false, true, true, true, 0},
      {"plain items held 30 ticks: one hand", 7, 8, 1, 1, 29, true, true, false, false, false, true, 1},
      {"plain items held 31 ticks: both", 7, 8, 1, 1, 30, true, true, false, false, true, true, 1},
      {"plain items tap alternates", 7, 8, 1, 0, 0, true, true, false, false, true, false, 0},
      {"mixed: the flagged hand when loaded", 7, 5, 0, 1, 5, true, true, false, false, false, true, 1},
      {"mixed: the other when the flagged is dry", 7, 5, 1, 1, 5, true, false, false, false, true, false, 0},
      {"mixed: the flagged when it fired last", 7, 5, 0, 1, 5, true, false, false, true, false, true, 1},
      {"mixed: neither ready toggles", 7, 5, 0, 1, 5, false, false, false, false, false, true, 1},
      {"mixed held 31 ticks: both", 7, 5, 0, 1, 30, true, true, false, false, true, true, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandOf(0).Item(c.item0, c.loaded0 ? 1 : 0).Fire(c.firing0);
    HandOf(1).Item(c.item1, c.loaded1 ? 1 : 0).Fire(c.firing1);
    Sel().selected_hand = c.selected;
    Sel().trigger = c.was_held;
    Sel().hold_ticks = c.hold_before;
    held_->calls.clear();
    ASSERT_FALSE(Call(slots::HandsUpdate, {1}).stopped);
    ASSERT_EQ(held_->count(), 2u);
    EXPECT_EQ(held_->calls[0].r[0], 0u);
    EXPECT_EQ(held_->calls[0].r[1], c.fire0 ? 1u : 0u);
    EXPECT_EQ(held_->calls[1].r[0], 1u);
    EXPECT_EQ(held_->calls[1].r[1], c.fire1 ? 1u : 0u);
    EXPECT_EQ(int32_t(Sel().selected_hand), c.selected_after);
    EXPECT_EQ(int32_t(Sel().hold_ticks), c.hold_before + 1);
  }
}

// Letting go records the release edge, clears the hold time and fires
// nothing; the models, accumulator, pair time and colour follow the updates.
TEST_F(HandsUpdateTest, ReleaseEdgeAndTheFrameSteps) {
  RecordHeldItemUpdates();
  HandOf(0).Item(5, 3);
  HandOf(1).Item(6, 3);
  Sel().trigger = 1;
  Sel().hold_ticks = 12;
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  EXPECT_EQ(int32_t(Sel().trigger_released), 1);
  EXPECT_EQ(int32_t(Sel().trigger_previous), 1);
  EXPECT_EQ(int32_t(Sel().hold_ticks), 0);
  EXPECT_EQ(held_->calls[0].r[1] + held_->calls[1].r[1], 0u);
  ASSERT_EQ(model_->count(), 2u);
  EXPECT_EQ(model_->calls[1].r[0], 1u);
  ASSERT_EQ(pair_time_->count(), 1u);
  EXPECT_EQ(pair_time_->last().r[0], 5u);
  EXPECT_EQ(pair_time_->last().r[1], 6u);

  // The colour blends toward the sample, or is taken at once after a snap.
  const uint32_t colour = kPlayer + kHandSelection + 20;
  ASSERT_EQ(blend_->count(), 1u);
  EXPECT_EQ(blend_->last().r[0], colour);
  EXPECT_NE(light_->last().r[1], colour);
  Sel().colour_snap = 1;
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  EXPECT_EQ(blend_->count(), 1u);
  EXPECT_EQ(light_->last().r[1], colour);
  EXPECT_EQ(ReadU32(colour), 0x80808080u);
  EXPECT_EQ(int32_t(Sel().colour_snap), 0);
  EXPECT_EQ(int32_t(Sel().trigger_released), 1);  // only the state machine clears it
}

TEST_F(HandsUpdateTest, NetworkGamesPublishTheTrigger) {
  RecordHeldItemUpdates();
  net_ = true;
  ASSERT_FALSE(Call(slots::HandsUpdate, {7}).stopped);
  EXPECT_EQ(property_set_->count(), 0u);  // no player state, nothing to set
  net_state_ = 0x40A71000;
  ASSERT_FALSE(Call(slots::HandsUpdate, {7}).stopped);
  ASSERT_EQ(property_set_->count(), 1u);
  EXPECT_EQ(property_set_->last().r[0], 0x40A71000u + 2220);
  EXPECT_EQ(property_set_->last().r[1], 1u);
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);  // released: the peers see it released
  EXPECT_EQ(property_set_->last().r[1], 0u);
}

// Sound 246 is kept alive below 300 ticks, stopped at 300; the game word
// E70C keeps it from starting.
TEST_F(HandsUpdateTest, LoopSoundRunsFor300Ticks) {
  RecordHeldItemUpdates();
  const uint32_t timer = kPlayer + offsetof(PlayerRecord, loop_sound_timer);
  WriteU32(timer, static_cast<uint32_t>(-1));
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  EXPECT_EQ(sound_->count(), 0u);

  WriteU32(timer, 298);
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);  // 299
  ASSERT_EQ(sound_->count(), 1u);
  EXPECT_EQ(sound_->last().r[1], 246u);
  EXPECT_EQ(sound_->last().r[2], kPlayer + 2336 + 476);
  EXPECT_EQ(sound_->last().r[4], 0x820036A8u);
  EXPECT_EQ(sound_->last().r[5], 6476u);
  const uint32_t handle = H(0).voice[0];
  EXPECT_NE(handle, 0u);

  playing_ = true;
  WriteU32(timer, 100);
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  EXPECT_EQ(sound_->count(), 1u);  // still playing

  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  WriteU32(timer, 299);
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(timer)), -1);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->last().r[0], handle);

  playing_ = false;
  WriteU32(timer, 10);
  WriteU32(kPauseWord, 1);
  ASSERT_FALSE(Call(slots::HandsUpdate, {0}).stopped);
  EXPECT_EQ(sound_->count(), 1u);
}

// Rise on a shot up to the cap, decay by the larger of the two amounts down
// to the floor; an empty hand only decays.
TEST_F(HandsUpdateTest, FireAccumulatorRisesCapsAndDecays) {
  WriteF32(0x82003688, 2.0f);
  WriteF32(kFrameStepFloat, 2.0f);
  Item(5).Accumulator(1.0f, 3.0f, 0.5f, 4.0f, 1.0f);
  HandOf(0).Item(5);
  H(0).fire_accumulator = 1.0f;
  H(0).shot = 1;
  ASSERT_FALSE(Call(slots::HandFireAccumulatorStep).stopped);
  // 1.5, then d1 = 2*0.5/(2*4) = 0.125, d2 = 0.5*2/(2*1) = 0.5.
  EXPECT_FLOAT_EQ(float(H(0).fire_accumulator), 1.0f);
  H(0).fire_accumulator = 2.9f;
  ASSERT_FALSE(Call(slots::HandFireAccumulatorStep).stopped);
  // Capped at 3, then d2 = 2 * 2 / 2 = 2.
  EXPECT_FLOAT_EQ(float(H(0).fire_accumulator), 1.0f);
  // With a slow settle the rise wins; many shots settle below the cap.
  Item(5).Accumulator(1.0f, 3.0f, 0.5f, 4.0f, 100.0f);
  for (int i = 0; i < 200; ++i) ASSERT_FALSE(Call(slots::HandFireAccumulatorStep).stopped);
  const float settled = H(0).fire_accumulator;
  EXPECT_LE(settled, 3.0f);
  EXPECT_GT(settled, 1.0f);
  H(0).shot = 0;
  for (int i = 0; i < 2000; ++i) ASSERT_FALSE(Call(slots::HandFireAccumulatorStep).stopped);
  EXPECT_FLOAT_EQ(float(H(0).fire_accumulator), 1.0f);
  // The empty hand 1 (item 0's record) decays to its floor too.
  Item(0).Accumulator(0.25f, 1.0f, 1.0f, 1.0f, 1.0f);
  H(1).fire_accumulator = 0.9f;
  H(1).shot = 1;
  ASSERT_FALSE(Call(slots::HandFireAccumulatorStep).stopped);
  EXPECT_FLOAT_EQ(float(H(1).fire_accumulator), 0.25f);
}

TEST_F(HandsUpdateTest, ChangeHandItemReturnsRoundsAndKeepsThePreviousItem) {
  players_ = 2;
  HandOf(1).Item(5, 4);
  H(1).model_object = 0x40A72000;
  H(1).sound_next = 9;
  H(1).state = 6;
  SetPool(1, 10);
  // The same code again still returns the rounds.
  ASSERT_FALSE(Call(slots::ChangeHandItem, {1, 5}).stopped);
  EXPECT_EQ(Pool(1), 14);
  EXPECT_EQ(int32_t(H(1).rounds), 0);
  EXPECT_EQ(int32_t(H(1).previous_item), 5);
  EXPECT_EQ(int32_t(H(1).sound_next), 0);
  EXPECT_EQ(int32_t(H(1).state), 6);  // the caller's state stays
  EXPECT_EQ(H(1).model_object, 0u);
  ASSERT_EQ(remove_->count(), 1u);
  EXPECT_EQ(remove_->last().r[0], 0x40A72000u);
  ASSERT_EQ(release_body_->count(), 1u);
  EXPECT_EQ(release_body_->last().r[0], 1u);
  // No change pending: the model request is filed for the new item.
  EXPECT_EQ(PlayerS32(8388 + 4), 5);

  for (int32_t old : {1, 33, 40}) {
    Item(old);
    HandOf(1).Item(old);
    H(1).previous_item = 5;
    ASSERT_FALSE(Call(slots::ChangeHandItem, {1, 6}).stopped);
    EXPECT_EQ(int32_t(H(1).previous_item), 5) << old;
    EXPECT_EQ(int32_t(H(1).item), 6);
  }
  // A pending change, to item 0 too: no new request.
  for (int32_t next : {7, 0}) {
    WriteU32(kPlayer + 8388 + 4, static_cast<uint32_t>(-1));
    H(1).next_item = next;
    ASSERT_FALSE(Call(slots::ChangeHandItem, {1, 8}).stopped);
    EXPECT_EQ(PlayerS32(8388 + 4), -1) << next;
  }
}

// The old item's model object leaves the world with its position record
// given back, whatever item the hand changes to.
TEST_F(HandsUpdateTest, ChangeHandItemRemovesTheOldModelObjectForGood) {
  rex::ClearDouble(slots::RemoveObjectPlain);
  CallRecorder& removed = Double(slots::RemoveObject);
  for (int32_t item : {0, 5}) {
    HandOf(1).Item(6, 4);
    H(1).model_object = 0x40A72000;
    ASSERT_FALSE(Call(slots::ChangeHandItem, {1, static_cast<uint32_t>(item)}).stopped);
    ASSERT_EQ(removed.count(), 1u) << item;
    EXPECT_EQ(removed.last().r[0], 0x40A72000u);
    EXPECT_EQ(removed.last().r[1], 1u) << item;
    EXPECT_EQ(removed.last().r[2], 0u);
    removed.calls.clear();
  }
}

// Through the real state machine: a held trigger fires hand 0's single shot
// and the accumulator sees the shot flag.
TEST_F(HandsUpdateTest, TriggerReachesTheStateMachine) {
  WriteF32(0x82003688, 1.0f);
  Item(5).Ammo(1, 10).Flags(0x80).Accumulator(0.0f, 5.0f, 1.0f, 1000.0f, 1000.0f);
  HandOf(0).Item(5, 3);
  HandOf(1).Item(0);
  ASSERT_FALSE(Call(slots::HandsUpdate, {1}).stopped);
  EXPECT_EQ(H(0).shot, 1);
  EXPECT_EQ(int32_t(H(0).state), 2);
  EXPECT_EQ(int32_t(H(0).rounds), 2);
  EXPECT_EQ(int32_t(H(0).fire), 1);
  EXPECT_EQ(int32_t(H(1).fire), 0);
  EXPECT_GT(float(H(0).fire_accumulator), 0.99f);
}

}  // namespace
}  // namespace tb::test
