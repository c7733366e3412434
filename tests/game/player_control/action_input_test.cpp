#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "game_frame/game_frame.h"
#include "stage_words/stage_words.h"
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "game_pads/pads.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_view.h"
#include "player_control/menu_moves.h"
#include "player_control/pad_response.h"
#include "player_control/scene_steps.h"
#include "player_control/player_update.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "unplaced_values/built_in_block.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;

// Hands that take an asked item after `delay` calls of the sequence.
class MenuSequenceTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    WriteU32(kFrameStep, 4);
    WriteF32(kRampStart, 0.0f);
    WriteF32(kMinimumTiltLength, 2.0f);
    WriteF32(kArmTimeScale, 1.0f);
    WriteF32(kConstB84, 10.0f);
    WriteF32(kDefaultArmDuration, 6.0f);
    WriteF32(kTiltLeadTime, 1.0f);
    Double(slots::PlayerHandWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = held_[c.r3.u32]; });
    Double(slots::HandEffectiveItem, [this](PPCContext& c, uint8_t*) { c.r3.u64 = next_[c.r3.u32]; });
    Double(slots::HandModelReady, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ready_[c.r3.u32]; });
    ask_ = &Double(slots::HandSetState14, [this](PPCContext& c, uint8_t*) { next_[c.r3.u32] = c.r4.u32; });
    Double(slots::CommitHandItem, [this](PPCContext& c, uint8_t*) { next_[c.r3.u32] = held_[c.r3.u32]; });
    flags_a_ = &Double(slots::ChangeCurrentPlayerFlagsA);
    flags_b_ = &Double(slots::ChangeCurrentPlayerFlagsB);
    game_flags_ = &Double(slots::ChangeGameFlagBits);
    sound_ = &Double(slots::PlaySoundEffect);
    Double(slots::PlayerActionHelperC, [this](PPCContext&, uint8_t*) {
      if (player().field_ramp_length == 0.0f) player().field_ramp_length = 2.0f;
    });
    Double(slots::PlayerActionHelperE);
    Double(slots::ViewAngleBlendStep, [this](PPCContext&, uint8_t*) {
      PlayerRecord& p = player();
      if (p.field_ramp_length > p.field_ramp_time) p.field_ramp_time = p.field_ramp_time + 1.0f;
    });
    if (!real_menu_word_) menu_open_ = &Double(slots::SetPauseWord);
    options_ = &Double(slots::InGameOptionsInput);
    if (real_helpers_) return;
    Double(slots::PlayerActionHelperA, [](PPCContext& c, uint8_t*) { c.f1.f64 = c.r3.u32 == 1 ? 5.0 : 4.0; });
    // The tilt and arm ramps and the overlay each advance one unit a call.
    Double(slots::PlayerActionHelperB, [this](PPCContext&, uint8_t*) {
      PlayerRecord& p = player();
      if (p.tilt_state == 1 || p.tilt_state == 2) {
        p.tilt_time = p.tilt_time + 1.0f;
        if (!(p.tilt_time < p.tilt_length)) p.tilt_state = 3;
      }
    });
    Double(slots::PlayerActionHelperF, [this](PPCContext&, uint8_t*) {
      PlayerRecord& p = player();
      if ((p.arm_state == 1 || p.arm_state == 2) && ++arm_calls_ >= 3) {
        p.arm_state = 3;
        arm_calls_ = 0;
      }
    });
    // The overlay opens over two calls once started, and closes the same way.
    Double(slots::PlayerActionHelperD, [this](PPCContext&, uint8_t*) { player().field_ramp_time = 0.0f; });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  int32_t Step() {
    Call(slots::PlayerActionInputStep);
    // Hands take what they were asked for between calls.
    for (int h = settle_hand0_ ? 0 : 1; h < 2; ++h) held_[h] = next_[h];
    return player().menu_state;
  }
  void Toggle(int32_t state) {
    player().menu_state = state;
    player().menu_calls = 0;
    player().menu_ticks = 0;
  }
  std::vector<int32_t> RunUntil(int32_t state, int limit = 40) {
    std::vector<int32_t> seen;
    for (int i = 0; i < limit; ++i) {
      seen.push_back(Step());
      if (seen.back() == state) break;
    }
    return seen;
  }

  bool real_helpers_ = false;  // the tilt, arm and overlay helpers run for real
  bool real_menu_word_ = false;  // the menu word is set for real, not recorded
  uint32_t held_[2] = {7, 9}, next_[2] = {7, 9}, ready_[2] = {1, 1};
  int arm_calls_ = 0;
  bool settle_hand0_ = true;
  CallRecorder *ask_, *flags_a_, *flags_b_, *game_flags_, *sound_, *menu_open_, *options_;
};

TEST_F(MenuSequenceTest, OpenAndCloseRunThroughEveryStateAndHoldTheGameMeanwhile) {
  Toggle(1);
  const auto opening = RunUntil(5);
  ASSERT_EQ(opening.back(), 5);
  EXPECT_EQ(ask_->calls[0].r[0], 1u);
  EXPECT_EQ(ask_->calls[0].r[1], 84u);
  // The raise waits 17 time units (4 per call): the 5th call goes on.
  EXPECT_EQ(opening[3], 1);
  EXPECT_EQ(opening[4], 2);
  EXPECT_EQ(player().flag_word_c & kMenuHoldBit, kMenuHoldBit);
  EXPECT_EQ(ReadU32(kGlobalPlayerFlags) & kMenuHoldBit, kMenuHoldBit);
  EXPECT_EQ(flags_b_->calls[0].r[0], 8u);
  EXPECT_EQ(flags_a_->calls[0].r[0], 4u);
  EXPECT_EQ(game_flags_->calls[0].r[0], 4u);
  EXPECT_EQ(menu_open_->last().r[0], 1u);
  EXPECT_EQ(options_->count(), 1u);
  EXPECT_EQ(sound_->count(), 0u);  // no open sound pending on the first opening
  EXPECT_EQ(player().open_sound_pending, 1u);

  Toggle(12);
  EXPECT_EQ(Step(), 12);
  EXPECT_EQ(menu_open_->last().r[0], 1u);
  EXPECT_EQ(Step(), 12);
  EXPECT_EQ(Step(), 6);  // third call
  ASSERT_EQ(sound_->count(), 1u);
  EXPECT_EQ(sound_->last().r[1], 238u);
  EXPECT_EQ(sound_->last().r[5], 3421u);
  const auto closing = RunUntil(0);
  ASSERT_EQ(closing.back(), 0);
  EXPECT_NE(std::find(closing.begin(), closing.end(), 7), closing.end());
  EXPECT_NE(std::find(closing.begin(), closing.end(), 8), closing.end());
  EXPECT_EQ(player().flag_word_c & kMenuHoldBit, 0u);
  EXPECT_EQ(ReadU32(kGlobalPlayerFlags), 0u);
  EXPECT_EQ(game_flags_->last().r[1], 1u);
  EXPECT_EQ(menu_open_->last().r[0], 0u);
}

TEST_F(MenuSequenceTest, TwoHandedItemsEmptyHandZeroAndWaitLonger) {
  held_[0] = next_[0] = 30;
  settle_hand0_ = false;  // hand 0 is still putting its item away
  Toggle(1);
  Step();
  Step();
  ASSERT_EQ(ask_->count(), 2u);
  EXPECT_EQ(ask_->calls[1].r[0], 0u);
  EXPECT_EQ(ask_->calls[1].r[1], 0u);
  // 35 units at 4 per call: the 9th call moves on.
  std::vector<int32_t> states;
  for (int i = 0; i < 7; ++i) states.push_back(Step());
  EXPECT_EQ(states[5], 1);
  EXPECT_EQ(states[6], 2);
}

// On the program's minimum tilt (6 units) a long tilt hands over to the arm
// once fewer than six of its units are left.
TEST_F(MenuSequenceTest, OnTheProgramsMinimumTheArmStartsInTheTiltsLastSixUnits) {
  WriteU32(kMinimumTiltLength, 0);
  ApplyBuiltInBlock(base());
  Double(slots::PlayerActionHelperA, [](PPCContext& c, uint8_t*) { c.f1.f64 = 20.0; });
  Toggle(2);
  float before = -1.0f;
  for (int i = 0; i < 40 && player().menu_state == 2; ++i) {
    before = player().tilt_time;
    Step();
  }
  ASSERT_EQ(player().menu_state, 3);
  EXPECT_FLOAT_EQ(player().tilt_length, 20.0f);
  EXPECT_FLOAT_EQ(before, 15.0f);
}

// The arm's first call starts a tilt that is not running: the tilt lasts at
// least the arm's time less the lead, and the arm at least the lead more than
// the tilt.
TEST_F(MenuSequenceTest, TheArmRiseStartsTheTiltAndWaitsOutALongOne) {
  WriteF32(kArmTimeScale, 2.0f);
  struct Case {
    const char* what;
    uint32_t tilt_state, arm_state;
    float frame, tilt_duration;
    float tilt_length, arm_duration, arm_rate;
  };
  const Case cases[] = {
      {"idle arm, short tilt", 0, 0, 0, 5, 5, 6, 10.0f / 6},
      {"idle arm, long tilt", 0, 0, 0, 20, 20, 21, 10.0f / 21},
      {"finished tilt, long", 3, 0, 0, 20, 20, 21, 10.0f / 21},
      {"arm on its way, tilt behind it", 0, 1, 6, 5, 7, 8, 0.5f},
      {"arm on its way, long tilt", 0, 1, 6, 11, 11, 12, 4.0f / 12},
      {"tilt running", 1, 0, 0, 20, 100, 6, 10.0f / 6},
  };
  for (const Case& c : cases) {
    Double(slots::PlayerActionHelperA, [&c](PPCContext& x, uint8_t*) { x.f1.f64 = c.tilt_duration; });
    Toggle(3);
    arm_calls_ = 0;
    player().tilt_state = c.tilt_state;
    player().tilt_length = 100.0f;
    player().tilt_time = 50.0f;
    player().arm_state = c.arm_state;
    player().arm_model.current.frame = c.frame;
    Step();
    EXPECT_FLOAT_EQ(player().tilt_length, c.tilt_length) << c.what;
    EXPECT_FLOAT_EQ(player().tilt_time, c.tilt_state == 1 ? 51.0f : 1.0f) << c.what;  // one step of the ramp
    EXPECT_FLOAT_EQ(player().arm_duration, c.arm_duration) << c.what;
    EXPECT_FLOAT_EQ(player().arm_rate, c.arm_rate) << c.what;
    EXPECT_EQ(player().arm_state, 1u) << c.what;
  }
  // On the program's values (a 20-tick arm, the tilt 6 ticks ahead of it) a
  // short tilt is stretched to 14 ticks, and a long one holds the arm 6
  // ticks past its end.
  ApplyBuiltInBlock(base());
  for (const auto& [duration, tilt_length, arm_duration] : {std::array{5.0f, 14.0f, 20.0f}, {20.0f, 20.0f, 26.0f}}) {
    Double(slots::PlayerActionHelperA, [d = duration](PPCContext& x, uint8_t*) { x.f1.f64 = d; });
    Toggle(3);
    player().tilt_state = 0;
    player().arm_state = 0;
    Step();
    EXPECT_FLOAT_EQ(player().tilt_length, tilt_length) << duration;
    EXPECT_FLOAT_EQ(player().arm_duration, arm_duration) << duration;
  }
}

TEST_F(MenuSequenceTest, RestoreWaitsForTheTiltRampAndTheHands) {
  Toggle(8);
  player().tilt_state = 1;
  player().tilt_length = 100.0f;
  ready_[1] = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Step(), 8);
  player().tilt_state = 0;
  EXPECT_EQ(Step(), 8);  // hand 1 is not ready
  ready_[1] = 1;
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(player().menu_calls, 0);
}

// The hands' readiness and the dropped pending item through the real
// routines of the hand model slots.
TEST_F(MenuSequenceTest, RestoreReadsTheHandSlotsAndDropsThePendingItem) {
  for (auto* slot : SlotList{&slots::HandModelReady, &slots::CommitHandItem})
    Double(*slot, [slot](PPCContext& c, uint8_t* b) { slot->CallOriginal(c, b); });
  auto& request = Double(slots::RequestHandItemModel);
  auto& slots_of = items::ModelSlots(base(), kRecord);
  auto& hand1 = items::Hand(base(), kRecord, 1);
  hand1.item = 9;
  hand1.next_item = 9;
  slots_of.state[0] = 1;
  slots_of.state[1] = -2;  // hand 1's model still switching
  slots_of.loaded_item[1] = 7;
  Toggle(8);
  EXPECT_EQ(Step(), 8);
  EXPECT_EQ(Step(), 8);
  EXPECT_EQ(request.count(), 0u);
  slots_of.state[1] = 1;
  EXPECT_EQ(Step(), 0);
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.last().r[0], 1u);
  EXPECT_EQ(request.last().r[1], 9u);
  EXPECT_EQ(hand1.next_item, -1);
}

TEST_F(MenuSequenceTest, WaitAndReopenEnterTheRaiseWithCountZero) {
  Toggle(13);
  Store32(base(), kRecord + 3316, 6);  // hand 1 busy
  EXPECT_EQ(Step(), 13);
  Store32(base(), kRecord + 3316, 4);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(player().menu_calls, 0);
  EXPECT_EQ(ask_->count(), 0u);  // the raise's first call is the next one
  Step();
  EXPECT_EQ(ask_->count(), 1u);
}

// The word the view model's drawing sets is the drawing's own: no state
// of the sequence writes it, the raise's cancel among them.
TEST_F(MenuSequenceTest, NoStateTouchesTheDrawnWord) {
  for (int32_t state = 1; state <= 13; ++state) {
    Toggle(state);
    player().menu_drawn = 1;
    Step();
    EXPECT_EQ(player().menu_drawn, 1u) << state;
  }
  Toggle(9);
  player().menu_shown = 1;
  Step();
  EXPECT_EQ(player().menu_shown, 0u);
}

TEST_F(MenuSequenceTest, IdleStepOnlyClosesTheMenuWord) {
  Step();
  EXPECT_EQ(menu_open_->last().r[0], 0u);
  EXPECT_EQ(options_->count(), 0u);
  EXPECT_EQ(player().menu_ticks, 0);
}

// The menu word the sequence sets is the one the pads and cameras read.
class MenuWordTest : public MenuSequenceTest {
 protected:
  MenuWordTest() { real_menu_word_ = true; }
  uint32_t MenuWord() { return Call(slots::PauseWord).u32(); }
};

TEST_F(MenuWordTest, OpenOnlyInTheOptionsAndClosingStates) {
  WriteU32(tb::kPauseWord, 1);
  Step();
  EXPECT_EQ(MenuWord(), 0u);
  Toggle(1);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(MenuWord(), 0u);
  ASSERT_EQ(RunUntil(5).back(), 5);
  EXPECT_EQ(MenuWord(), 1u);
  Toggle(12);
  EXPECT_EQ(Step(), 12);
  EXPECT_EQ(MenuWord(), 1u);
  ASSERT_EQ(RunUntil(0).back(), 0);
  EXPECT_EQ(MenuWord(), 0u);
}

// The sequence with its real tilt, arm and overlay helpers behind it.
class MenuSequenceRealHelpersTest : public MenuSequenceTest {
 protected:
  MenuSequenceRealHelpersTest() { real_helpers_ = true; }
  void SetUp() override {
    MenuSequenceTest::SetUp();
    WriteF32(tb::kFrameStepFloat, 4.0f);
    WriteF32(0x82000A84, 0.5f);    // half factor
    WriteF32(0x82003688, 10.0f);   // tilt threshold, zoom default
    WriteF32(0x82003B00, -20.0f);  // rest angle
    WriteF32(0x82424198, 1.0f);    // time per tick
    WriteF32(0x820036D0, 3.14159265f);
    WriteF32(0x820036C4, 360.0f);
    WriteF32(0x82003B08, -180.0f);
    WriteF32(0x82003788, 180.0f);
    WriteF32(0x82000BF4, 1.0f);
    WriteF32(0x82003B04, -50.0f);
    WriteF32(0x82000AA0, 50.0f);
    WriteF32(0x82003B0C, 0.5f);  // overlay closing rate
    WriteF32(kConstAD8, 1.0f);
    frames_ = &Double(slots::AnimSetFrames);
  }
  CallRecorder* frames_ = nullptr;
};

TEST_F(MenuSequenceRealHelpersTest, TheTiltAndArmTheSequenceStartsRunToTheirEnds) {
  player().menu_saved_pitch = 40.0f;
  player().pitch = 10.0f;
  Toggle(1);
  std::vector<int32_t> seen;
  float tilt_length = 0.0f;
  for (int i = 0; i < 60 && player().menu_state != 5; ++i) {
    seen.push_back(Step());
    if (seen.back() == 2 && tilt_length == 0.0f) tilt_length = player().tilt_length;
  }
  ASSERT_EQ(player().menu_state, 5);
  // The helper's duration for a 30-degree move is the tilt's length.
  EXPECT_FLOAT_EQ(tilt_length, 20.0f);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 3), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end());
  // The move ended on its far angle and the arm on the frame the sequence aimed at.
  EXPECT_EQ(player().tilt_state.get(), 3u);
  EXPECT_FLOAT_EQ(player().pitch, 10.0f);
  EXPECT_EQ(player().arm_state.get(), 3u);
  EXPECT_FLOAT_EQ(player().arm_position, 10.0f);
  ASSERT_GT(frames_->count(), 0u);
  EXPECT_EQ(frames_->last().r[0], kRecord + offsetof(PlayerRecord, arm_model));
  EXPECT_FLOAT_EQ(static_cast<float>(frames_->last().f[0]), 10.0f);

  // Closing: the overlay ramp the helper starts holds the sequence until it ends.
  Toggle(12);
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_EQ(player().menu_state, 6);
  EXPECT_FLOAT_EQ(player().field_ramp_to, 10.0f);
  const auto closing = RunUntil(0, 80);
  ASSERT_EQ(closing.back(), 0);
  EXPECT_EQ(player().arm_state.get(), 0u);
  EXPECT_FLOAT_EQ(player().arm_position, 0.0f);
  EXPECT_EQ(player().tilt_state.get(), 0u);
}

}  // namespace
}  // namespace tb::test
