/*
 * Runs the per-frame player update and its helper steps as guest functions, with callees swapped
 * for recording doubles, then checks the guest memory and the calls they leave behind. The base
 * fixture lays out a single player record and doubles both branches the frame update can take, so
 * its tests see which branch was chosen and with what arguments. The derived fixture leaves those
 * two branches real, so the scripted update itself can be run. Guest memory and recorders keep
 * their contents between calls within a test, which is why loops rewrite their inputs and clear
 * recorders before calling again.
 */
#include <cmath>
#include <initializer_list>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_moves.h"
#include "player_control/player_update.h"
#include "player_control/player_view.h"
#include "player_control/player_angles.h"
#include "player_control/timed_explosions.h"
#include "player_control/view_steps.h"
#include "player_control/end_mission.h"
#include "player_control/pad_response.h"
#include "player_control/view_update.h"
#include "players/record_words.h"
#include "players/player_options.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace tb::frame;

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40130000, kCharacter = 0x40130100;
constexpr uint32_t kPos = 0x40150000, kOut1 = 0x40150100, kOut2 = 0x40150200;

// Fixture for tests of the frame update and its helper steps. The stage, layout, pause and option
// answers come from plain members that the doubles read when called, so a test changes a member
// and calls again without installing a new double.
class PlayerUpdateTest : public GuestBench {
 protected:
  // The base bench is set up first because everything after it writes guest memory or installs
  // doubles on that bench. The record's body points through its word at +8 to a character, and a
  // test that needs a body without a character zeroes that word.
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Body(kBody);
    WriteU32(kBody + 8, kCharacter);
    // Offset 8528 holds the pane index. Pane 0 is the default for tests that don't set one.
    WriteU32(kRecord + 8528, 0);
    WriteF32(kConst3688, 60.0f);
    WriteF32(kConst3258, 0.75f);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(0x82001AB4, -1.0f);
    WriteF32(kImageByteToUnit, 1.0f / 255.0f);
    WriteF32(kConst19C4, 255.0f);
    WriteF32(kFloatClockStep, 0.5f);
    // The frame step exists as an integer and as a float. The frame stamp and the message
    // countdown follow the integer; the fades and the scripted move follow the float. A test that
    // passes time through both kinds of code has to write both.
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);

    // These doubles just record. A test that wants to inspect one of them calls Double on the slot
    // again and uses the recorder it returns.
    for (rex::GuestFunctionSlot* s : SlotList{&slots::SetCurrentPlayerFactor, &slots::ViewportSetFloat8, &slots::SetCurrentPlayerFactorB,
          &slots::ViewportSetFloat12, &slots::ViewportSetPair24, &slots::ViewportSetExtent,
          &slots::ViewportSetOrigin, &slots::BlinkTextTimerStep, &slots::ChangeCurrentPlayerFlagsB,
          &slots::HandStartAction, &slots::RequestFrontEndStage, &slots::EndMissionToFrontEnd,
          &slots::RemovePlayerBodyCharacter, &slots::NetMultiplayerFlagGet}) {
      Double(*s);
    }
    size_ = &Double(slots::SetPlayerViewportSize);
    origin_ = &Double(slots::SetPlayerViewportOrigin);
    full_ = &Double(slots::ViewportSetSizePair);
    view_update_ = &Double(slots::PlayerViewUpdate);
    // Both branches are doubled here unless the derived fixture has cleared the flag. When it has,
    // control_ and scripted_ are never assigned, so tests on that fixture must not read them.
    if (double_updates_) {
      control_ = &Double(slots::PlayerControlStep);
      scripted_ = &Double(slots::PlayerUpdateOne);
    }
    // Doubles answer in the guest's PowerPC result registers: floating-point results in f1,
    // integers in r3. Arguments start at the same registers, so c.r4 in a double is the call's
    // second integer argument.
    Double(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 4.0 / 3.0; });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    Double(slots::ReadFrontEndWord424, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Double(slots::GetPrimaryOption11, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ratio_; });
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = index_; });
    Double(slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pause_; });
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::GetPlayerOptionBit4, &slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit7,
                    &slots::GetPlayerOptionBit8}) {
      // The slot pointer is captured by value, so one lambda body serves four slots and picks the
      // matching member at call time. Bit 8 is what remains after the other three comparisons.
      Double(*s, [this, s](PPCContext& c, uint8_t*) {
        c.r3.u64 = s == &slots::GetPlayerOptionBit4 ? bit4_ : s == &slots::GetPlayerOptionBit6 ? bit6_
                   : s == &slots::GetPlayerOptionBit7 ? bit7_ : bit8_;
      });
    }
  }
  // This is a live view of guest memory, not a copy: assignments through it are what the guest
  // code reads next, and reads after a call see what that code wrote.
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  RecordWords words() { return {base(), kRecord}; }
  // The held buttons go in as the third integer argument. The four floats all differ, so a test
  // can tell which one reached a callee. A fatal assertion here leaves this helper but not the
  // test that called it.
  void Update(uint32_t held = 0) {
    ASSERT_FALSE(Call(slots::PlayerUpdateAll, {0, 0, held}, {0.1, 0.2, 0.3, 0.4}).stopped);
  }

  // Read once, during SetUp, so changing it later in a test has no effect.
  bool double_updates_ = true;
  uint32_t stage_ = 1, layout_ = 3, ratio_ = 0, players_ = 1, index_ = 0, pause_ = 0;
  uint32_t bit4_ = 0, bit6_ = 0, bit7_ = 0, bit8_ = 0;
  CallRecorder *size_, *origin_, *full_, *view_update_, *control_, *scripted_;
};

// The pane comes from the layout, the pane index, the stage and the
// letterbox, and the projection's aspect from the pane.
TEST_F(PlayerUpdateTest, PaneSizesFollowLayoutStageAndLetterbox) {
  WriteF32(0x82003714, 40.0f);  // letterbox height per bar
  WriteF32(0x82000C28, 20.0f);  // letterbox top per bar
  WriteF32(0x82003724, 0.5f);
  struct Case {
    uint32_t stage, layout, ratio;
    int32_t pane, bar_state;
    float bar;
    int32_t w, h, left, top;
  };
  // A split pane loses one unit at the dividing line: 320 / 2 - 1 = 159 wide starting at 161, and
  // 240 / 2 - 1 = 119 high starting at 121. Stage 54 has a 440 by 330 full pane, yet its split
  // panes keep 159 and 119 on the divided side. The ratio option gives 180 at top 30; bar state 3
  // takes off the whole 40 and 20 for 140 at top 10, and state 1 with bar 0.5 takes off 10 and 5.
  // Stage 54 ignores the ratio, and pane -1 keeps its size but moves to top 1000.
  const std::vector<Case> cases = {
      {1, 3, 0, 0, 0, 0, 320, 240, 0, 0},        {54, 3, 0, 0, 0, 0, 440, 330, 0, 0},
      {1, 0, 0, 3, 0, 0, 159, 119, 161, 121},    {54, 0, 0, 1, 0, 0, 159, 119, 161, 0},
      {1, 4, 0, 2, 0, 0, 159, 119, 0, 121},      {1, 1, 0, 3, 0, 0, 320, 119, 0, 121},
      {54, 1, 0, 0, 0, 0, 440, 119, 0, 0},       {1, 2, 0, 1, 0, 0, 159, 240, 161, 0},
      {1, 2, 0, 3, 0, 0, 159, 240, 0, 0},        {54, 2, 0, 1, 0, 0, 159, 330, 161, 0},
      {1, 3, 1, 0, 0, 0, 320, 180, 0, 30},       {1, 3, 1, 0, 1, 0.5f, 320, 170, 0, 25},
      {1, 3, 1, 0, 3, 0, 320, 140, 0, 10},       {54, 3, 1, 0, 3, 0, 440, 330, 0, 0},
      {1, 3, 0, -1, 0, 0, 320, 240, 0, 1000},
  };
  for (const Case& c : cases) {
    stage_ = c.stage;
    layout_ = c.layout;
    ratio_ = c.ratio;
    WriteU32(kRecord + 8528, static_cast<uint32_t>(c.pane));
    words().s(836, c.bar_state);
    words().f(840, c.bar);
    // Recorders accumulate over the loop, so without clearing them the count of one below would
    // hold for the first case alone.
    size_->calls.clear();
    origin_->calls.clear();
    full_->calls.clear();
    Update();
    const std::string at = "stage " + std::to_string(c.stage) + " layout " + std::to_string(c.layout) +
                           " pane " + std::to_string(c.pane);
    ASSERT_EQ(size_->count(), 1u);
    EXPECT_EQ(static_cast<int32_t>(size_->last().r[0]), c.w) << at;
    EXPECT_EQ(static_cast<int32_t>(size_->last().r[1]), c.h) << at;
    EXPECT_EQ(static_cast<int32_t>(origin_->last().r[0]), c.left) << at;
    EXPECT_EQ(static_cast<int32_t>(origin_->last().r[1]), c.top) << at;
    // The size pair depends on the stage alone; layout, pane and letterbox leave it unchanged.
    EXPECT_EQ(full_->last().r[0], c.stage == 54 ? 440u : 320u) << at;
    EXPECT_EQ(full_->last().r[1], c.stage == 54 ? 330u : 240u) << at;
  }
}

TEST_F(PlayerUpdateTest, AspectAndViewParameterReachPlayerAndViewport) {
  auto& aspect = Double(slots::SetCurrentPlayerFactorB);
  auto& lens = Double(slots::ViewportSetFloat12);
  auto& factor = Double(slots::SetCurrentPlayerFactor);
  Update();
  // The display factor 4/3 times 0.75 is 1, so the expected aspect is simply the pane's 320 / 240,
  // about 1.333. The player and the viewport must receive the same value.
  const float k = static_cast<float>(4.0 / 3.0) * 0.75f;
  EXPECT_FLOAT_EQ(static_cast<float>(aspect.last().f[0]), (320.0f / 240.0f) * k);
  EXPECT_FLOAT_EQ(static_cast<float>(lens.last().f[0]), (320.0f / 240.0f) * k);
  // The 60.0 matches the value SetUp writes at kConst3688.
  EXPECT_FLOAT_EQ(static_cast<float>(factor.last().f[0]), 60.0f);
  EXPECT_FLOAT_EQ(ReadF32(kFloatClock), 0.5f);
}

TEST_F(PlayerUpdateTest, ViewModeChoosesTheUpdateAndTheStampMovesWithPlayerZeroOnly) {
  struct Case {
    int32_t mode;
    uint32_t mode4_word, index;
    bool interactive;
    uint32_t stamp_gain;
  };
  // Modes 0 and 10 take the control step even with the control word at zero, mode 4 takes it only
  // with the word set, and mode 1 goes to the scripted update although the word is set. The last
  // case is interactive but belongs to player 1, so the stamp stays at 100; for player 0 it grows
  // by the frame step to 103.
  for (const Case& c : {Case{0, 0, 0, true, 3}, Case{10, 0, 0, true, 3}, Case{4, 1, 0, true, 3},
                        Case{4, 0, 0, false, 0}, Case{1, 1, 0, false, 0}, Case{0, 0, 1, true, 0}}) {
    WriteU32(kViewMode, static_cast<uint32_t>(c.mode));
    WriteU32(kPlayerControlActive, c.mode4_word);
    WriteU32(kFrameStep, 3);
    WriteU32(kFrameStamp, 100);
    index_ = c.index;
    // Offset 1240 is the previous-buttons word. The update has to hand on this old value before it
    // stores the newly held 0x11 there, and the checks below cover both halves.
    words().u(1240, 0x44);
    control_->calls.clear();
    scripted_->calls.clear();
    Update(0x11);
    EXPECT_EQ(control_->count(), c.interactive ? 1u : 0u) << c.mode;
    EXPECT_EQ(scripted_->count(), c.interactive ? 0u : 1u) << c.mode;
    EXPECT_EQ(ReadU32(kFrameStamp), 100 + c.stamp_gain) << c.mode << " " << c.index;
    const RecordedCall& call = c.interactive ? control_->last() : scripted_->last();
    EXPECT_EQ(call.r[2], 0x11u);
    EXPECT_EQ(call.r[3], 0x44u);  // the previous buttons
    EXPECT_FLOAT_EQ(static_cast<float>(call.f[1]), 0.2f);
    if (c.interactive) {
      EXPECT_FLOAT_EQ(static_cast<float>(call.f[3]), 0.4f);
    }
    EXPECT_EQ(player().previous_buttons, 0x11u);
  }
}

TEST_F(PlayerUpdateTest, OptionBitsAreCopiedAndSplitFlagFollowsPlayerCount) {
  auto& flags_b = Double(slots::ChangeCurrentPlayerFlagsB);
  bit4_ = 1;
  bit7_ = 1;
  bit8_ = 0;
  player().flag_word_a = 0;
  Update();
  EXPECT_EQ(words().u(564), 1u);
  EXPECT_EQ(words().u(580), 1u);
  EXPECT_EQ(words().u(544), 1u);
  // Option 8 is stored inverted, unlike the words above: clear gives 1 here, and set gives 0 after
  // the second update.
  EXPECT_EQ(player().flag_word_a & 1, 1u);  // option 8 clear sets bit 0
  bit8_ = 1;
  Update();
  EXPECT_EQ(player().flag_word_a & 1, 0u);

  struct Case {
    uint32_t players, bit6;
    uint8_t stats_flag;
    uint64_t clear;
  };
  // With one player the second argument follows option bit 6, and with two it follows the byte at
  // +107 of the stats records. The two sources disagree in all four cases, so reading the wrong
  // one fails.
  for (const Case& c : {Case{1, 1, 0, 1}, Case{1, 0, 1, 0}, Case{2, 1, 0, 0}, Case{2, 0, 1, 1}}) {
    players_ = c.players;
    bit6_ = c.bit6;
    WriteU8(kPlayerStatsRecords + 107, c.stats_flag);
    Update();
    EXPECT_EQ(flags_b.last().r[0], 1u);
    EXPECT_EQ(flags_b.last().r[1], c.clear) << c.players << " " << c.bit6;
  }
}

TEST_F(PlayerUpdateTest, MissionEndFadeStartsOnNewlyPressedButtonsOnly) {
  auto& end = Double(slots::EndMissionToFrontEnd);
  WriteU32(tb::kMissionEndState, 1);
  // The previous and held words both contain 0x1000, so no bit is newly pressed.
  words().u(1240, 0x1000);
  Update(0x1000);  // held since before: nothing
  EXPECT_EQ(ReadU32(tb::kMissionEndState), 1u);
  Update(0x0001);  // outside the mask
  EXPECT_EQ(ReadU32(tb::kMissionEndState), 1u);
  pause_ = 1;
  // An update stores its held buttons as the previous ones. The word is cleared before a press is
  // tried, so that the pause word is what stops 0x2000 here and not an earlier frame's buttons.
  words().u(1240, 0);
  Update(0x2000);  // the pause word blocks it
  EXPECT_EQ(ReadU32(tb::kMissionEndState), 1u);
  pause_ = 0;
  words().u(1240, 0);
  Update(0x2000);
  // The press moves the end state from 1 to 2 and starts a 60-tick fade toward alpha 1. The front
  // end isn't called until that fade has finished.
  EXPECT_EQ(ReadU32(tb::kMissionEndState), 2u);
  EXPECT_FLOAT_EQ(player().tint_fade_duration, 60.0f);
  EXPECT_FLOAT_EQ(player().tint_fade_alpha[1], 1.0f);
  EXPECT_EQ(end.count(), 0u);
  // The fade runs its 60 ticks through the tint step; then the front end.
  WriteU32(kFrameStep, 60);
  WriteF32(kFrameStepFloat, 60.0f);
  Update(0);
  // A step of 60 covers the fade in a single update: 60 / 60 puts alpha at 1, and the end call
  // follows in the same update.
  EXPECT_FLOAT_EQ(player().tint_alpha, 1.0f);
  EXPECT_EQ(end.count(), 1u);
}

TEST_F(PlayerUpdateTest, ClosingFadeTurnsRoundAFadeTowardClear) {
  WriteU32(tb::kMissionEndState, 1);
  player().tint_colour[0] = 200;
  // The values agree with a fade from 1 to 0 that is 4 ticks into 10: 1 - 4 / 10 = 0.6.
  player().tint_alpha = 0.6f;
  player().tint_fade_time = 4.0f;
  player().tint_fade_duration = 10.0f;
  player().tint_fade_alpha[0] = 1.0f;
  player().tint_fade_alpha[1] = 0.0f;
  player().tint_fade_colour[0][0] = 255;
  player().tint_fade_colour[0][1] = 0;
  // A zero step keeps the tint step from advancing the fade, so the time taken over is exactly the
  // 4 ticks written above.
  WriteU32(kFrameStep, 0);
  WriteF32(kFrameStepFloat, 0.0f);
  Update(0x8000);
  // The tint step ran first (no time passed): the fade now returns from
  // where it stood, over the time it had run.
  EXPECT_FLOAT_EQ(player().tint_fade_duration, 4.0f);
  EXPECT_FLOAT_EQ(player().tint_fade_time, 0.0f);
  EXPECT_FLOAT_EQ(player().tint_fade_alpha[1], 1.0f);
  // Both ends of the new fade take the colour the record holds after the update, so the colour
  // stays put while alpha changes. The old ends, 255 and 0, must both be overwritten.
  EXPECT_EQ(player().tint_fade_colour[0][0], player().tint_colour[0]);
  EXPECT_EQ(player().tint_fade_colour[0][1], player().tint_colour[0]);
}

TEST_F(PlayerUpdateTest, DeadPlayerPutsHandsAwayAndReturnsAfterThreeCycles) {
  auto& hands = Double(slots::HandStartAction);
  auto& front = Double(slots::RequestFrontEndStage);
  player().death_state = 1;
  Update();
  // Death starts an action for hand 1 and then hand 0. The next update must not repeat it, so the
  // count is still 2 further down.
  ASSERT_EQ(hands.count(), 2u);
  EXPECT_EQ(hands.calls[0].r[0], 1u);
  EXPECT_EQ(hands.calls[1].r[0], 0u);
  EXPECT_EQ(front.count(), 0u);
  // The return to the front end is tested with the death view finished, its fade started and three
  // view cycles counted; the dead state by itself did not request it above.
  player().death_view_finished = 1;
  player().death_fade_started = 1;
  WriteU32(kViewCycleCount, 3);
  Update();
  EXPECT_EQ(hands.count(), 2u);
  EXPECT_EQ(front.count(), 1u);
  // View mode 10 returns once no fade runs.
  player().death_state = 0;
  WriteU32(kViewMode, 10);
  Update();
  EXPECT_EQ(front.count(), 2u);
}

// The camera step ends a mode (the multiplayer start view here) by its flag;
// the update after it is what leaves the mode.
TEST_F(PlayerUpdateTest, TheCameraStepsEndOfAModeIsWhatTheUpdateLeavesItOn) {
  // The flag is written by hand because the control and scripted updates are doubles here, so no
  // camera step runs to set it. One update must then clear both the mode and the flag.
  WriteU32(kViewMode, 9);
  WriteU32(kViewSequencePending, 1);
  Update();
  EXPECT_EQ(ReadU32(kViewMode), 0u);
  EXPECT_EQ(ReadU32(kViewSequencePending), 0u);
}

TEST_F(PlayerUpdateTest, AdvanceViewModeTable) {
  struct Case {
    int32_t mode, cycles;
    int64_t next;  // -1 none
    int32_t cycles_after;
  };
  // Mode 6 raises the cycle count before deciding: 1 becomes 2 and goes back to mode 5, while 2
  // becomes 3 and ends the sequence. Modes 4 and 9 have no successor.
  for (const Case& c : {Case{1, 0, 2, 0}, Case{2, 0, 3, 0}, Case{3, 0, 4, 0}, Case{5, 0, 6, 0},
                        Case{6, 1, 5, 2}, Case{6, 2, -1, 3}, Case{4, 0, -1, 0}, Case{9, 0, -1, 0}}) {
    WriteU32(kViewMode, static_cast<uint32_t>(c.mode));
    WriteU32(kViewModeAdvance, 1);
    WriteU32(kViewCycleCount, static_cast<uint32_t>(c.cycles));
    view_update_->calls.clear();
    ASSERT_FALSE(Call(slots::AdvanceViewMode).stopped);
    // The mode reads 0 even where a successor exists, because the next mode is passed to
    // PlayerViewUpdate and that function is a double here.
    EXPECT_EQ(ReadU32(kViewMode), 0u) << c.mode;
    EXPECT_EQ(ReadU32(kViewModeAdvance), 0u);
    EXPECT_EQ(view_update_->count(), c.next < 0 ? 0u : 1u) << c.mode;
    if (c.next >= 0) {
      EXPECT_EQ(view_update_->last().r[0], static_cast<uint64_t>(c.next));
    }
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kViewCycleCount)), c.cycles_after);
  }
}

// Mode 3 starts a body fade of duration 0 that ends on the next post step.
TEST_F(PlayerUpdateTest, BodyFadeFromAdvanceEndsOnTheNextStep) {
  WriteU8(kCharacter + 12, 51);
  WriteU32(kViewMode, 3);
  ASSERT_FALSE(Call(slots::AdvanceViewMode).stopped);
  // The fade starts from the character's present opacity byte, 51 / 255 = 0.2, rather than from a
  // fixed level.
  EXPECT_FLOAT_EQ(player().body_fade_from, 51.0f / 255.0f);
  EXPECT_FLOAT_EQ(player().body_fade_to, 1.0f);
  ASSERT_FALSE(Call(slots::PlayerUpdatePostStep).stopped);
  EXPECT_EQ(ReadU8(kCharacter + 12), 255);
  // A duration of -1 marks that no fade is running. The zero-length fade must reach this state in
  // one step, with the byte at 255.
  EXPECT_FLOAT_EQ(player().body_fade_duration, -1.0f);
}

TEST_F(PlayerUpdateTest, BodyFadeStepsAtFrameStepsAndSkipsMissingBody) {
  for (float step : {0.0f, 1.0f, 3.0f, 1000.0f}) {
    WriteF32(kFrameStepFloat, step);
    // The fade is set up afresh on each pass, since a step advances its time and a finished fade
    // drops its duration to -1.
    player().body_fade_time = 0.0f;
    player().body_fade_duration = 10.0f;
    player().body_fade_from = 0.0f;
    player().body_fade_to = 1.0f;
    ASSERT_FALSE(Call(slots::PlayerUpdatePostStep).stopped);
    // The level is clamped at 1 and the byte is truncated, not rounded: step 1 gives 25.5 and
    // stores 25, step 3 gives 76.5 and stores 76, and step 1000 stores 255.
    const float level = step < 10.0f ? step / 10.0f : 1.0f;
    EXPECT_EQ(ReadU8(kCharacter + 12), static_cast<uint8_t>(static_cast<int>(level * 255.0f))) << step;
  }
  // With the character pointer at zero the step must write nothing; the 7 placed at the old
  // character's opacity byte would reveal a write.
  WriteU32(kBody + 8, 0);
  WriteU8(kCharacter + 12, 7);
  player().body_fade_duration = 10.0f;
  ASSERT_FALSE(Call(slots::PlayerUpdatePostStep).stopped);
  EXPECT_EQ(ReadU8(kCharacter + 12), 7);
  player().body_fade_duration = 10.0f;
  ASSERT_FALSE(Call(slots::StartPlayerBodyFade, {}, {5.0, 0.0}).stopped);
  EXPECT_FLOAT_EQ(player().body_fade_duration, 10.0f);  // not started without a character
}

TEST_F(PlayerUpdateTest, MessageTimerShowsQueuedMessages) {
  WriteU32(kMessageCount, 3);
  WriteU32(kMessageHead, 4);
  player().hud_message_ticks = -1;
  std::vector<int32_t> shown;
  WriteU32(kFrameStep, 1);
  // The frame limit ends the loop if the queue never drains. The three expected messages need
  // about 180 frames.
  for (int frame = 0; frame < 400 && (ReadU32(kMessageCount) > 0 || player().hud_message_ticks >= 0); ++frame) {
    const int32_t before = player().hud_message_ticks;
    ASSERT_FALSE(Call(slots::MessageQueueStep).stopped);
    // A message start shows either as leaving the idle value -1 or as a rise in the countdown,
    // which also catches a message that replaces another with no idle frame between them.
    if (before < 0 || player().hud_message_ticks > before) shown.push_back(player().hud_message_ticks);
  }
  // A message lasts 30 ticks while others wait behind it, and the last one lasts 120.
  EXPECT_EQ(shown, (std::vector<int32_t>{30, 30, 120}));
  EXPECT_EQ(ReadU32(kMessageHead), 2u);  // three drops wrap 4 -> 0 -> 1 -> 2

  // Two players: it only counts down; paused by +4736.
  players_ = 2;
  WriteU32(kMessageCount, 2);
  // Two steps of 3 take 5 to 2 and then to -1. The queue count stays at 2, so no new message was
  // taken.
  player().hud_message_ticks = 5;
  WriteU32(kFrameStep, 3);
  ASSERT_FALSE(Call(slots::MessageQueueStep).stopped);
  ASSERT_FALSE(Call(slots::MessageQueueStep).stopped);
  EXPECT_EQ(player().hud_message_ticks, -1);
  EXPECT_EQ(ReadU32(kMessageCount), 2u);
  player().flag_word_c = 1;
  player().hud_message_ticks = 5;
  ASSERT_FALSE(Call(slots::MessageQueueStep).stopped);
  EXPECT_EQ(player().hud_message_ticks, 5);
}

// Keeps the base fixture's memory and doubles but runs the real PlayerUpdateOne. Its tests double
// or watch the inner steps they don't mean to run.
class ScriptedUpdateTest : public PlayerUpdateTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads the flag while installing doubles.
    double_updates_ = false;
    PlayerUpdateTest::SetUp();
  }
};

TEST_F(ScriptedUpdateTest, MovesByTheOffsetAndSkipsMovementInModes8And4And10) {
  auto log = std::make_unique<CallLog>();
  std::vector<float> moved;
  log->Watch(*this,
             {&slots::PlayerHitEffectsStep, &slots::PlayerExplosionStep, &slots::PadControl, &slots::PlayerAngleStep,
              &slots::ViewOrientStep, &slots::PlayerVerticalStep, &slots::PlayerViewPositionStep,
              &slots::ViewModeCameraStep, &slots::PlayerGroundStep},
             {});
  // The move receives a pointer to its vector, so the three floats are read inside the call, while
  // the vector is certain to hold what was passed.
  log->Watch(*this, slots::PlayerMoveWithCollision, [&](PPCContext& c, uint8_t* b) {
    moved = {LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 4), LoadF32(b, c.r3.u32 + 8)};
  });
  // Heading factors (c, s) = (0, 1); offset u = 2, v = 3.
  player().facing_x = 0.0f;
  player().facing_z = 1.0f;
  words().f(1572, 2.0f);
  words().f(1580, 3.0f);
  for (float step : {0.0f, 1.0f, 3.0f, 1000.0f}) {
    WriteF32(kFrameStepFloat, step);
    WriteF32(kAiViewVector, 0.5f);
    WriteF32(kAiViewVector + 8, 0.25f);
    WriteU32(kViewMode, 1);
    log->Clear();
    ASSERT_FALSE(Call(slots::PlayerUpdateOne, {0, 0, 0x12345, 0x54321}, {0.25, 0.5}).stopped);
    ASSERT_EQ(moved.size(), 3u) << ::testing::PrintToString(log->names());
    // m.x = (c v - u s) t + 0.5 t, m.z = (u c + v s) t + 0.25 t.
    EXPECT_FLOAT_EQ(moved[0], -2.0f * step + 0.5f * step) << step;
    EXPECT_FLOAT_EQ(moved[2], 3.0f * step + 0.25f * step) << step;
    // The filter leaves out the explosion, angle and orientation steps, so this fixes the order of
    // the seven named calls and says nothing about where the other three fall.
    EXPECT_EQ(log->Only({"PlayerHitEffectsStep", "PadControl", "PlayerMoveWithCollision", "PlayerVerticalStep",
                         "PlayerViewPositionStep", "ViewModeCameraStep", "PlayerGroundStep"}),
              (std::vector<std::string>{"PlayerHitEffectsStep", "PadControl", "PlayerMoveWithCollision", "PlayerVerticalStep",
                                        "PlayerViewPositionStep", "ViewModeCameraStep", "PlayerGroundStep"}));
    EXPECT_EQ(player().view_mode_word, 1u);
  }
  const RecordedCall move = log->Calls("ViewModeCameraStep").back();
  // The two integer arguments reach the camera step cut to their low 16 bits: 0x12345 arrives as
  // 0x2345 and 0x54321 as 0x4321.
  EXPECT_EQ(move.r[0], 0x2345u);
  EXPECT_EQ(move.r[1], 0x4321u);
  EXPECT_FLOAT_EQ(static_cast<float>(log->Calls("PlayerHitEffectsStep").back().f[1]), 0.5f);
  // The scripted update passes zero as PadControl's third argument, although it was itself given
  // 0x12345 in that position.
  EXPECT_EQ(log->Calls("PadControl").back().r[2], 0u);
  // These modes leave out the camera and ground steps and store 0 in the record's mode word. The
  // offset move isn't checked here; the next test shows it running in mode 8.
  for (int32_t mode : {8, 4, 10}) {
    WriteU32(kViewMode, static_cast<uint32_t>(mode));
    log->Clear();
    ASSERT_FALSE(Call(slots::PlayerUpdateOne, {0, 0, 0, 0}, {0, 0}).stopped);
    EXPECT_EQ(log->Count("ViewModeCameraStep"), 0u) << mode;
    EXPECT_EQ(log->Count("PlayerGroundStep"), 0u);
    EXPECT_EQ(player().view_mode_word, 0u);
  }
}

// The scripted update with its real move: the offset reaches the move's
// straight try, which commits it with the probe's floor triangle.
TEST_F(ScriptedUpdateTest, TheOffsetMovesThePlayerThroughTheRealMove) {
  for (rex::GuestFunctionSlot* s : SlotList{
           &slots::PlayerHitEffectsStep, &slots::PlayerExplosionStep, &slots::PadControl, &slots::PlayerAngleStep,
        &slots::ViewOrientStep, &slots::PlayerVerticalStep, &slots::PlayerViewPositionStep,
        &slots::ClearCollisionResult, &slots::PositionRoomStep, &slots::PositionRoomStepB,
        &slots::CheckReachConditions})
    Double(*s);
  WriteU32(kBody + 8, 0);  // a body without a character takes the floor's room
  constexpr uint32_t kFloor = 0x40160000;
  // The probe reports success by returning 1 and hands back the floor triangle through its second
  // argument.
  Double(slots::PlayerMoveProbe, [](PPCContext& c, uint8_t* b) {
    Store32(b, c.r4.u32, kFloor);
    c.r3.u64 = 1;
  });
  // The byte at +3 of the triangle is its room, which must turn up in body_room below.
  WriteU8(kFloor + 3, 9);
  player().facing_x = 0.0f;
  player().facing_z = 1.0f;
  words().f(1572, 2.0f);
  words().f(1580, 3.0f);
  player().position[0] = 10.0f;
  player().position[2] = 20.0f;
  WriteF32(kAiViewVector, 0.0f);
  WriteF32(kAiViewVector + 8, 0.0f);
  WriteU32(kViewMode, 8);
  ASSERT_FALSE(Call(slots::PlayerUpdateOne, {0, 0, 0, 0}, {0, 0}).stopped);
  EXPECT_FLOAT_EQ(player().previous_position[0], 10.0f);
  // The step is 1 and the view vector is zero, so the offset acts alone: 10 - 2 = 8 and 20 + 3 =
  // 23. The starting point is kept as the previous position.
  EXPECT_FLOAT_EQ(player().position[0], 8.0f);
  EXPECT_FLOAT_EQ(player().position[2], 23.0f);
  EXPECT_EQ(player().floor_triangle, kFloor);
  EXPECT_EQ(player().body_room, 9u);
}

// The update's first step is the hit tint: a hit just taken holds the game
// and its timer runs on.
TEST_F(ScriptedUpdateTest, AHitJustTakenStartsItsTintInTheUpdate) {
  for (rex::GuestFunctionSlot* s : SlotList{
           &slots::PlayerExplosionStep, &slots::PadControl, &slots::PlayerAngleStep, &slots::ViewOrientStep,
        &slots::PlayerMoveWithCollision, &slots::PlayerVerticalStep, &slots::PlayerViewPositionStep,
        &slots::ChangeCurrentPlayerFlagsB, &slots::ChangeGameFlagBits})
    Double(*s);
  auto& flags_a = Double(slots::ChangeCurrentPlayerFlagsA);
  WriteF32(kRampStart, 0.0f);
  WriteF32(kRampOff, -1.0f);
  WriteF32(kHitTintTable + 8, 6.0f);   // hold
  WriteF32(kHitTintTable + 24, 5.0f);  // end
  WriteU32(kViewMode, 8);
  // A timer of -1, the value written at kRampOff, means no tint is running: the update makes no
  // flag call and leaves the timer alone.
  player().hit_tint_timer = -1.0f;
  ASSERT_FALSE(Call(slots::PlayerUpdateOne, {0, 0, 0, 0}, {0, 0}).stopped);
  EXPECT_EQ(flags_a.count(), 0u);
  EXPECT_FLOAT_EQ(player().hit_tint_timer, -1.0f);
  // Zero is the ramp's start value, so this update makes the flag call with 8 and 0, then advances
  // the timer by the frame step of 1.
  player().hit_tint_timer = 0.0f;
  ASSERT_FALSE(Call(slots::PlayerUpdateOne, {0, 0, 0, 0}, {0, 0}).stopped);
  ASSERT_EQ(flags_a.count(), 1u);
  EXPECT_EQ(flags_a.last().r[0], 8u);
  EXPECT_EQ(flags_a.last().r[1], 0u);
  EXPECT_FLOAT_EQ(player().hit_tint_timer, 1.0f);
}

TEST_F(ScriptedUpdateTest, TryPlayerPositionAcceptsOrCopiesTheHit) {
  auto& hit = Double(slots::GetCollisionResult);
  Double(slots::ClearCollisionResult);
  uint32_t accept = 1;
  // The probe writes a triangle whether or not it accepts. The accept value is captured by
  // reference, so the test can switch to a refusal without a new double.
  Double(slots::PlayerMoveProbe, [&](PPCContext& c, uint8_t* b) {
    Store32(b, c.r4.u32, 0x77);
    c.r3.u64 = accept;
  });
  WriteF32(kPos, 5.0f);
  WriteF32(kPos + 8, 6.0f);
  EXPECT_EQ(Call(slots::TryPlayerPosition, {kPos, kOut1, kOut2}).u32(), 1u);
  EXPECT_EQ(player().floor_triangle, 0x77u);
  EXPECT_FLOAT_EQ(player().position[0], 5.0f);
  EXPECT_FLOAT_EQ(player().position[2], 6.0f);
  accept = 0;
  WriteF32(kPos, 9.0f);
  EXPECT_EQ(Call(slots::TryPlayerPosition, {kPos, kOut1, kOut2}).u32(), 0u);
  EXPECT_FLOAT_EQ(player().position[0], 5.0f);
  // One call in total shows that the accepted try never asked for a collision result. The refused
  // try passes on the caller's two output pointers and leaves the position at 5.
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.last().r[0], kOut1);
  EXPECT_EQ(hit.last().r[1], kOut2);
}

}  // namespace
}  // namespace tb::test
