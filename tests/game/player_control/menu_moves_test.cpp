/*
 * Checks the motions around the in-game menu: the pitch tilt, the zoom ramp and the view model's
 * frame ramp. For the tilt, one routine picks the two end angles and returns the duration, and
 * another advances the move each step, changes the state at its end and derives the pitch rate.
 * All of them work on the current player's record, scaled by the frame step and by constants in
 * guest memory that the fixture writes. The expected numbers therefore hold for just these
 * constants.
 */
#include <cmath>

#include "character_models/character_models.h"
#include "player_control/player_frame.h"
#include "player_control/menu_moves.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "scene/scene.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kMenuMovePlayer = 0x40100000;

class MenuMovesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kMenuMovePlayer).Slot(0).Current();
    WriteF32(0x82000A84, 0.5f);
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
    WriteF32(0x82000B84, 30.0f);  // top frame of the view model
    WriteF32(kConstAD8, 1.0f);
    Step(1);
  }
  PlayerRecord& p() { return View<PlayerRecord>(base(), kMenuMovePlayer); }
  void Step(int32_t ticks) {
    // The tick count is kept as an integer and as a float, and both must agree.
    WriteU32(tb::kFrameStep, static_cast<uint32_t>(ticks));
    WriteF32(tb::kFrameStepFloat, static_cast<float>(ticks));
  }
  void Tilt(uint32_t state, float a, float b, float time, float length, float pitch) {
    p().tilt_state = state;
    p().tilt_pitch[0] = a;
    p().tilt_pitch[1] = b;
    p().tilt_time = time;
    p().tilt_length = length;
    p().pitch = pitch;
  }
};

TEST_F(MenuMovesTest, TiltDurationFromTheAngleSpan) {
  struct Case {
    uint32_t flag;
    float saved, pitch, from, to, duration;
  };
  // Spans of at least the threshold grow at half rate; shorter ones give zero.
  for (const Case& c : {Case{1, 40, 10, 40, 10, 20}, Case{1, -30, 10, -30, 10, 25}, Case{1, 14, 10, 14, 10, 0},
                        Case{0, 99, 10, 10, -20, 20}, Case{0, 99, -25, -25, -20, 0}}) {
    // Flag 1 moves from the saved pitch to the current one; flag 0 ignores the saved 99 and moves
    // from the current pitch to the rest angle -20. With the threshold 10 the duration is 10 +
    // (span - 10) / 2: a span of 30 gives 20 and 40 gives 25, while 4 and 5 give 0.
    p().menu_saved_pitch = c.saved;
    p().pitch = c.pitch;
    const CallResult r = Call(slots::PlayerActionHelperA, {c.flag});
    ASSERT_FALSE(r.stopped);
    EXPECT_FLOAT_EQ(r.f32(), c.duration) << c.flag << " " << c.saved << " " << c.pitch;
    EXPECT_FLOAT_EQ(p().tilt_pitch[0], c.from);
    EXPECT_FLOAT_EQ(p().tilt_pitch[1], c.to);
  }
}

// Half way through the eased move sits at the middle; an overshooting step
// ends exactly on the move's end and changes the state.
TEST_F(MenuMovesTest, EasedTiltRunsAndEndsOnItsTarget) {
  struct Case {
    uint32_t state;
    float time, pitch_after;
    uint32_t state_after;
  };
  // The time advances first, so 4 becomes 5 of 10 and the cosine ease is at the middle, 20. State
  // 1 runs from 10 to 30 and ends in state 3; state 2 runs back from 30 to 10 and ends in state 0.
  for (const Case& c : {Case{1, 4, 20, 1}, Case{2, 4, 20, 2}, Case{1, 0, 10 + 20 * 0.5f * (1 - std::cos(0.314159265f)), 1},
                        Case{1, 9.5f, 30, 3}, Case{2, 9.5f, 10, 0}}) {
    Tilt(c.state, 10, 30, c.time, 10, 0);
    ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
    EXPECT_NEAR(p().pitch, c.pitch_after, 1e-4) << c.state << " " << c.time;
    EXPECT_EQ(p().tilt_state, c.state_after);
    // The time is not cut at the length: 9.5 becomes 10.5 even though the move has ended.
    EXPECT_FLOAT_EQ(p().tilt_time, c.time + 1);
  }
  // These states are not moves, so neither pitch nor time may change.
  for (uint32_t idle : {0u, 3u, 9u}) {
    Tilt(idle, 10, 30, 4, 10, 12);
    ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
    EXPECT_EQ(p().pitch, 12.0f);
    EXPECT_EQ(p().tilt_time, 4.0f);
  }
}

TEST_F(MenuMovesTest, PitchRateWrapsAndClampsAndSkipsEmptySteps) {
  // 170 to 200 ends past the wrap: the pitch becomes -160 and the rate is
  // the 30 degrees it moved, not -330.
  Tilt(1, 150, 200, 9.5f, 10, 170);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch, -160.0f);
  EXPECT_FLOAT_EQ(p().pitch_rate, 30.0f);
  // Over two ticks: 15 per tick.
  Tilt(1, 150, 200, 9.5f, 10, 170);
  Step(2);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch_rate, 15.0f);
  // Clamped at the high and low limits.
  Step(1);
  // A time of 20 is already past the length of 10, so this and the following moves jump straight
  // to their end: 0 to 80 is 80 in one tick, cut to 50.
  Tilt(1, 0, 80, 20, 10, 0);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch_rate, 50.0f);
  Tilt(1, 0, -80, 20, 10, 100);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch_rate, 50.0f);  // -180 moved: wrapped to +180, clamped
  // 180 to 170 lies within the limits, so the rate stays at -10.
  Tilt(1, 0, 170, 20, 10, 180);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch_rate, -10.0f);
  // 170 to 100 is -70, cut at the low limit of -50.
  Tilt(1, 0, 100, 20, 10, 170);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch_rate, -50.0f);
  // No ticks (or a negative count): the rate keeps its value.
  for (int32_t ticks : {0, -1}) {
    // The rate is a change per tick, and such a step has no ticks to divide by. The pitch still
    // moves to its end.
    Step(ticks);
    p().pitch_rate = 7.0f;
    Tilt(1, 0, 30, 20, 10, 0);
    ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
    EXPECT_EQ(p().pitch, 30.0f);
    EXPECT_EQ(p().pitch_rate, 7.0f);
  }
  // Outside a move the wrap still applies.
  Step(1);
  // -190 + 360 = 170.
  Tilt(0, 0, 0, 0, 10, -190);
  ASSERT_FALSE(Call(slots::PlayerActionHelperB).stopped);
  EXPECT_FLOAT_EQ(p().pitch, 170.0f);
}

TEST_F(MenuMovesTest, ZoomRampBackToTheDefault) {
  WriteF32(0x82003B0C, 2.0f);
  for (float value : {4.0f, 13.0f}) {
    p().field_ramp_value = value;
    // A leftover time, so that the 0 below shows the ramp was restarted.
    p().field_ramp_time = 5.0f;
    ASSERT_FALSE(Call(slots::PlayerActionHelperD).stopped);
    EXPECT_EQ(p().field_ramp_time, 0.0f);
    // The length grows with the distance in either direction: 4 to 10 takes 12 and 13 to 10 takes
    // 6.
    EXPECT_FLOAT_EQ(p().field_ramp_length, std::fabs(10 - value) * 2);
    EXPECT_EQ(p().field_ramp_from, value);
    EXPECT_EQ(p().field_ramp_to, 10.0f);
  }
}

// The start runs the real header lookup and scale store; the model
// routines are recorded.
TEST_F(MenuMovesTest, ViewModelStartsAtRestFromTheSecondModelWord) {
  WriteU32(kMenuMovePlayer + 2340, 0x40200000);
  // The expected scale of 3 is the product of these two values, 2 and 1.5.
  WriteF32(0x82003760, 2.0f);
  WriteF32(0x827295F4, 1.5f);
  p().arm_state = 2;
  auto& prepare = Double(slots::ModelPrepareStates);
  auto& init = Double(slots::AnimatedModelInit);
  auto& start = Double(slots::AnimStart);
  ASSERT_FALSE(Call(slots::PlayerActionHelperE).stopped);
  // Asserted first, because the last recorded call may be read only if there was one.
  ASSERT_EQ(prepare.count(), 1u);
  EXPECT_EQ(prepare.last().r[0], 0x40200000u);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.last().r[0], kMenuMovePlayer + 852);
  EXPECT_EQ(init.last().r[1], 0x40200000u);
  EXPECT_EQ(init.last().r[2], kMenuMovePlayer + 1040);
  EXPECT_EQ(p().arm_model.scale, 3.0f);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.last().r[0], kMenuMovePlayer + 852);
  EXPECT_EQ(start.last().r[1], 0x82C7C0C4u);
  EXPECT_EQ(start.last().r[2], 0u);
  EXPECT_EQ(start.last().f[0], 0.0);
  EXPECT_EQ(start.last().f[1], 0.5);
  EXPECT_EQ(start.last().f[2], 0.0);
  EXPECT_EQ(p().arm_state, 0u);
}

TEST_F(MenuMovesTest, ViewModelFrameRampStopsAtTopAndBottom) {
  auto& decode = Double(slots::AnimSetFrames);
  struct Case {
    uint32_t state;
    float position, position_after;
    uint32_t state_after;
    bool decoded;
  };
  // Rate 4 per tick over two ticks.
  for (const Case& c : {Case{0, 5, 5, 0, false}, Case{3, 5, 5, 3, false}, Case{1, 5, 13, 1, true},
                        Case{1, 25, 30, 3, true}, Case{1, 22, 30, 1, true}, Case{2, 13, 5, 2, true},
                        Case{2, 5, 0, 0, true}, Case{6, 5, 5, 6, true}}) {
    // Each step moves 4 * 2 = 8 frames. 25 + 8 passes the top of 30, so it is cut and the state
    // becomes 3, whereas 22 + 8 lands exactly on 30 and state 1 stays. 5 - 8 is below zero and
    // ends at 0 in state 0.
    p().arm_state = c.state;
    p().arm_position = c.position;
    p().arm_rate = 4.0f;
    Step(2);
    const size_t before = decode.count();
    ASSERT_FALSE(Call(slots::PlayerActionHelperF).stopped);
    EXPECT_FLOAT_EQ(p().arm_position, c.position_after) << c.state << " " << c.position;
    EXPECT_EQ(p().arm_state, c.state_after);
    // States 0 and 3 are at rest and skip the decode; state 6 does not move but is still decoded
    // at its position.
    ASSERT_EQ(decode.count(), before + (c.decoded ? 1 : 0));
    if (c.decoded) {
      EXPECT_EQ(decode.last().r[0], kMenuMovePlayer + 852);
      EXPECT_FLOAT_EQ(static_cast<float>(decode.last().f[0]), c.position_after);
    }
  }
}

}  // namespace
}  // namespace tb::test
