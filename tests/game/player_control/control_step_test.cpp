/*
 * Drives one tick of the player control step against a guest record, with routines it calls
 * replaced by doubles that log each call and, where needed, answer from the fixture's fields.
 * SetUp fills the record and the image constants; Step clears the log, runs the tick and leaves
 * its effects in the record, the call log and moves_. Record words carry over from one Step to the
 * next within a test, so cases that must start alike write their fields again. The move double
 * shifts the stored position, so a blocked move can be put back and repeated.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "core_vector/scalar.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "player_hands/player_hands.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "game_menus/game_menus.h"
#include "game_pads/pads.h"
#include "game_resource_startup/resource_startup.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_moves.h"
#include "player_control/player_view.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "player_control/timed_explosions.h"
#include "player_control/view_motion.h"
#include "player_control/view_steps.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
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
// The wall is the plane x = 10. The player starts at x = 5 with a radius of 1, so a move is
// blocked once it passes x = 9.
constexpr float kWallX = 10.0f;

class ControlStepTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(5, 0, 0, 0x900);
    words().f(1472, 1.0f);  // c: the player's second axis along world x
    words().f(1480, 0.0f);
    words().f(1496, 1.0f);
    // The step is held both as an integer and as a float; the tests vary only the float.
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);
    WriteF32(kImageHalf, 0.5f);
    // The expected numbers below rest on these constants. This -2, for example, comes back as the
    // head height target of stance 0.
    WriteF32(kConst3B40, -2.0f);
    WriteF32(kConst3714, -1.0f);
    WriteF32(kConstADC, 4.0f);
    WriteF32(kConst325C, 1.0f);
    WriteF32(kConst3C70, 1.0f);
    WriteF32(kConst3C6C, 3.0f);
    WriteF32(kDegreesToRadians, 2.0f);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kHeadingRateScale, 1.0f);
    WriteF32(kFullTurnDegrees, 360.0f);
    WriteF32(kConst371C, 4.0f);
    WriteF32(kConst3720, 1.0f);
    WriteF32(kConst3894, 0.5f);
    WriteF32(kConst3C7C, 0.1f);
    WriteF32(kConst3C80, 0.1f);
    WriteF32(kConstB88, 1.0f);
    WriteF32(kConst3258, 0.5f);
    for (uint32_t a : {kConst3C78, kProbeRadiusB, kConst3C74, kConst3264, kImpulseDecay, kConst30B4}) {
      WriteF32(a, 1.0f);
    }
    WriteF32(kDriftScale, 2.0f);
    WriteF32(kRootTravel, 2.0f);

    log_ = std::make_unique<CallLog>();
    log_->Watch(*this,
                {&slots::PlayerHitEffectsStep, &slots::PlayerExplosionStep, &slots::PadControl, &slots::PlayerLoopSoundStep,
                 &slots::PlayerActionInputStep, &slots::MenuStateStep, &slots::AltControlHeadingPhase,
                 &slots::PlayerAngleStep, &slots::ViewOrientStep, &slots::PlayerControlModelStep,
                 &slots::HandSwayStep, &slots::SetHandBob, &slots::AltControlObjectPhase, &slots::PlayerVerticalStep,
                 &slots::PlayerViewPositionStep, &slots::PlayerFootprintUpdate, &slots::PlayerEdgePushStep,
                 &slots::ChangeHandItem, &slots::StopSound, &slots::SharedEmptyRoutine, &slots::FindFlaggedTileQuad});
    // The word differs by hand, 40 for hand 0 and 41 for hand 1, so a mixed-up hand shows in the
    // logged arguments.
    log_->Watch(*this, slots::PlayerHandWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 40 + c.r3.u32; });
    // These doubles read the fixture's fields at the time of the call, so a test can change an
    // answer between two steps.
    log_->Watch(*this, slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pause_; });
    log_->Watch(*this, slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    // An index other than the record's slot 0 shows which of the two is passed on to PadConnected.
    log_->Watch(*this, slots::GetMenuPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    log_->Watch(*this, slots::PadConnected, [this](PPCContext& c, uint8_t*) { c.r3.u64 = connected_; });
    log_->Watch(*this, slots::ReadModifierSwitchWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = extra_; });
    log_->Watch(*this, slots::GetSoundState, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // A fixed speed for the alternate mode, looked for later among the arguments of HandSwayStep.
    log_->Watch(*this, slots::AltControlMotionPhase, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.75; });
    // r3 points to the value, f1 holds the target and r5 points to the rate. The 9 written as the
    // rate is a marker: finding it afterwards means the control step kept the rate, finding 0
    // means it cleared it.
    log_->Watch(*this, slots::SpeedApproachStep, [this](PPCContext& c, uint8_t* b) {
      // Half the way per call.
      const float v = LoadF32(b, c.r3.u32), t = static_cast<float>(c.f1.f64);
      StoreF32(b, c.r3.u32, approach_all_ ? t : v + (t - v) * 0.5f);
      StoreF32(b, c.r5.u32, 9.0f);
    });
    // The world: moves land where asked; one wall along x = 10.
    log_->Watch(*this, slots::PlayerMoveWithCollision, [this](PPCContext& c, uint8_t* b) {
      const float dx = LoadF32(b, c.r3.u32), dz = LoadF32(b, c.r3.u32 + 8);
      // The third field is the flag in r4, stored as a float beside the two offsets.
      moves_.push_back({dx, dz, static_cast<float>(c.r4.u32)});
      words().f(1460, words().f(1460) + dx);
      words().f(1468, words().f(1468) + dz);
      words().u(1456, 0x901);
    });
    log_->Watch(*this, slots::PlayerMoveCollisionQuery, [this](PPCContext& c, uint8_t* b) {
      const float x = static_cast<float>(c.f1.f64), r = static_cast<float>(c.f3.f64);
      // The comparison is strict, so standing exactly one radius from the wall does not count as
      // blocked.
      Store32(b, c.r7.u32 + 4, wall_ && std::fabs(x - kWallX) < r ? 1 : 0);
    });
    log_->Watch(*this, slots::FindFlaggedTileQuad, [this](PPCContext& c, uint8_t* b) {
      // Four corners of three floats, the two lower ones first. The edge from (10, 0, 0) to (10,
      // 5, 2) gains 2 in z over 5 in height, which is the 0.4 by which the wall test turns a slide
      // into a sideways move.
      const float q[12] = {kWallX, 0, 0, kWallX, 0, 20, kWallX, wall_top_, 2, kWallX, wall_top_, 20};
      for (uint32_t i = 0; i < 12; ++i) StoreF32(b, c.r5.u32 + 4 * i, q[i]);
    });
  }
  RecordWords words() { return {base(), kRecord}; }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  // Log and moves are emptied first, so counts and indexes in a test refer to the latest step
  // alone. A failed ASSERT here leaves only this function, and the calling test goes on.
  void Step(uint32_t held = 0x20, uint32_t previous = 0x10) {
    moves_.clear();
    log_->Clear();
    ASSERT_FALSE(Call(slots::PlayerControlStep, {0, 0, held, previous}, {0.1, 0.2, 0.3, 0.4}).stopped);
  }
  // The named routine must have been called in the latest step, as back() on an empty list is
  // undefined.
  RecordedCall Last(const std::string& name) { return log_->Calls(name).back(); }

  struct Move {
    float dx, dz, no_drift;
  };
  std::unique_ptr<CallLog> log_;
  std::vector<Move> moves_;
  // By default there is no pause, no network game, a connected pad and no modifier, so no menu is
  // opened unless a test asks for it.
  uint32_t pause_ = 0, network_ = 0, connected_ = 1, extra_ = 0;
  // With approach_all_ set, the speed double jumps straight to its target; cleared, it goes half
  // the way.
  bool wall_ = false, approach_all_ = true;
  float wall_top_ = 5.0f;
};

TEST_F(ControlStepTest, PhasesRunInOrderWithTheForwardedInput) {
  // The phases below are expected to run even though the pause word is set.
  pause_ = 1;
  Step(0x1234, 0x99);
  // Only the listed names are compared, so other logged calls may fall between them.
  // PlayerMoveWithCollision appears once because no wall makes the step repeat the move.
  EXPECT_EQ(log_->Only({"PlayerHitEffectsStep", "PlayerExplosionStep", "PadControl", "PlayerLoopSoundStep", "PlayerAngleStep",
                        "ViewOrientStep", "PlayerMoveWithCollision", "PlayerControlModelStep", "HandSwayStep", "SetHandBob",
                        "PlayerVerticalStep", "PlayerViewPositionStep", "PlayerFootprintUpdate",
                        "PlayerEdgePushStep"}),
            (std::vector<std::string>{"PlayerHitEffectsStep", "PlayerExplosionStep", "PadControl", "PlayerLoopSoundStep",
                                      "PlayerAngleStep", "ViewOrientStep", "PlayerMoveWithCollision",
                                      "PlayerControlModelStep", "HandSwayStep", "SetHandBob", "PlayerVerticalStep",
                                      "PlayerViewPositionStep", "PlayerFootprintUpdate", "PlayerEdgePushStep"}));
  const RecordedCall pad = Last("PadControl");
  EXPECT_EQ(pad.r[2], 0x1234u);
  EXPECT_EQ(pad.r[3], 0x99u);
  EXPECT_FLOAT_EQ(static_cast<float>(pad.f[0]), 0.1f);
  EXPECT_FLOAT_EQ(static_cast<float>(pad.f[3]), 0.4f);
  EXPECT_EQ(player().view_mode_word, 0u);
  // Nothing blocked: no slide goes to the collision step.
  EXPECT_EQ(Last("PlayerVerticalStep").r[0], 0u);
  EXPECT_EQ(Last("PlayerVerticalStep").f[0], 0.0);
}

TEST_F(ControlStepTest, AngleStepCachesTheTurnedAngles) {
  // Runs the real angle step in place of the silent double, so that its writes reach the record.
  log_->Watch(*this, slots::PlayerAngleStep, [](PPCContext& c, uint8_t* b) { tb::PlayerAngleStep(c, b); });
  WriteF32(0x82003B08, -180.0f);
  WriteF32(0x82003788, 180.0f);
  WriteF32(0x820030A0, 90.0f);
  WriteF32(0x82003B20, -90.0f);
  WriteF32(0x8200369C, 3.14159265f / 180.0f);
  player().yaw = 90.0f;
  player().pitch = 400.0f;
  Step();
  // One full turn is taken off: 400 - 360 = 40.
  EXPECT_FLOAT_EQ(player().pitch, 40.0f);
  // At a yaw of 90 degrees the sine is 1, and word 1472 receives its negative. Word 628 holds the
  // sine of the wrapped pitch, about 0.643.
  EXPECT_NEAR(words().f(608), 1.0f, 1e-6f);
  EXPECT_NEAR(words().f(1472), -1.0f, 1e-6f);
  EXPECT_NEAR(words().f(628), std::sin(3.14159265f / 180.0f * 40.0f), 1e-6f);
}

TEST_F(ControlStepTest, HandReselectCountdownExpiresOnTheThirdStep) {
  WriteU32(kHandReselectCountdown, 0);
  Step();
  EXPECT_EQ(ReadU32(kHandReselectCountdown), 0u);
  // Zero and negative counts are left as they are; only a positive count advances.
  WriteU32(kHandReselectCountdown, static_cast<uint32_t>(-2));
  Step();
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kHandReselectCountdown)), -2);
  // The count goes up, not down: 1 becomes 2, then 3, and the third step resets it to 0 and
  // changes both hands.
  WriteU32(kHandReselectCountdown, 1);
  // Both locks start set so that their release along with the hand change can be seen.
  player().hand_lock[0] = player().hand_lock[1] = 1;
  Step();
  EXPECT_EQ(ReadU32(kHandReselectCountdown), 2u);
  Step();
  EXPECT_EQ(ReadU32(kHandReselectCountdown), 3u);
  EXPECT_EQ(log_->Count("ChangeHandItem"), 0u);
  Step();
  EXPECT_EQ(ReadU32(kHandReselectCountdown), 0u);
  const auto changes = log_->Calls("ChangeHandItem");
  ASSERT_EQ(changes.size(), 2u);
  // Hand 1 is changed before hand 0, each with the word PlayerHandWord gave for it.
  EXPECT_EQ(changes[0].r[0], 1u);
  EXPECT_EQ(changes[0].r[1], 41u);
  EXPECT_EQ(changes[1].r[0], 0u);
  EXPECT_EQ(changes[1].r[1], 40u);
  EXPECT_EQ(player().hand_lock[0], 0u);
  EXPECT_EQ(player().hand_lock[1], 0u);
}

TEST_F(ControlStepTest, MenuOpensOnlyForADisconnectedPadOutsideNetworkGames) {
  struct Case {
    int32_t menu;
    uint32_t network, connected;
    size_t input, open;
  };
  // A non-zero menu state goes to the input step, whatever the pad does. With the state at zero,
  // the menu opens only in the third case, where there is neither a network game nor a pad; each
  // of the other two differs from it in one answer.
  for (const Case& c : {Case{1, 0, 0, 1, 0}, Case{0, 1, 0, 0, 0}, Case{0, 0, 0, 0, 1}, Case{0, 0, 1, 0, 0}}) {
    player().menu_state = c.menu;
    network_ = c.network;
    connected_ = c.connected;
    Step();
    EXPECT_EQ(log_->Count("PlayerActionInputStep"), c.input);
    EXPECT_EQ(log_->Count("MenuStateStep"), c.open) << c.menu << c.network << c.connected;
    if (c.open) {
      // The pad is looked up by the menu player index, 2, while the menu step gets 0.
      EXPECT_EQ(Last("PadConnected").r[0], 2u);
      EXPECT_EQ(Last("MenuStateStep").r[0], 0u);
    }
  }
}

TEST_F(ControlStepTest, StanceTargetAndRateReset) {
  struct Case {
    int32_t stance, limit;
    float target;
  };
  // The stance is first held down to the headroom, then looked up: 0 gives -2, 1 gives -1 and
  // everything else here gives 0. In the last case stance 2 with headroom 0 becomes 0, hence -2;
  // stance 3 under headroom 5 stays 3 and takes the fallback.
  for (const Case& c : {Case{0, 2, -2.0f}, Case{1, 2, -1.0f}, Case{2, 2, 0.0f}, Case{3, 5, 0.0f}, Case{-1, 2, 0.0f},
                        Case{2, 0, -2.0f}}) {
    player().stance = c.stance;
    player().headroom = static_cast<uint32_t>(c.limit);
    // 7 equals none of the targets, so the approach call is made in each case.
    player().head_height = 7.0f;
    words().f(424, 3.0f);
    approach_all_ = true;
    Step();
    EXPECT_FLOAT_EQ(player().head_height, c.target) << c.stance << "/" << c.limit;
    // The double has just written 9 here, so a zero shows the step clearing the rate once the
    // height arrives.
    EXPECT_FLOAT_EQ(words().f(424), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Last("SpeedApproachStep").f[0]), c.target);
    EXPECT_FLOAT_EQ(static_cast<float>(Last("SpeedApproachStep").f[3]), 4.0f);
  }
  // Not there yet: the rate is kept.
  approach_all_ = false;
  player().stance = 2;
  player().headroom = 2;
  player().head_height = 1.0f;
  Step();
  // Half the way from 1 to the target 0.
  EXPECT_FLOAT_EQ(player().head_height, 0.5f);
  EXPECT_FLOAT_EQ(words().f(424), 9.0f);
  // Already on the target: no call, the rate is cleared.
  player().head_height = 0.0f;
  // The rate still holds 9 from the step before, so the zero below is a fresh write.
  Step();
  EXPECT_EQ(log_->Count("SpeedApproachStep"), 0u);
  EXPECT_FLOAT_EQ(words().f(424), 0.0f);
}

TEST_F(ControlStepTest, PushRaisesSpeedsAndImpulseDecays) {
  // Facing d = (0, 1): lat = -p.x, neg = -p.z.
  words().f(604, 0.0f);
  words().f(608, 1.0f);
  struct Case {
    float walk, push_x, walk_after;
  };
  // A push sets a floor on the speed in its own direction and never slows a faster one. With
  // push_x 0.2, lat is -0.2: -0.5 is already beyond it and stays, while -0.1 and 0.3 both become
  // -0.2. With push_x -0.5, lat is 0.5: 0.3 rises to it and 0.7 stays.
  for (const Case& c : {Case{-0.5f, 0.2f, -0.5f}, Case{-0.1f, 0.2f, -0.2f}, Case{0.3f, 0.2f, -0.2f},
                        Case{0.3f, -0.5f, 0.5f}, Case{0.7f, -0.5f, 0.7f}}) {
    player().walk_speed = c.walk;
    player().strafe_speed = 0.0f;
    player().edge_push[0] = c.push_x;
    player().edge_push[2] = 0.0f;
    Step();
    EXPECT_FLOAT_EQ(player().walk_speed, c.walk_after) << c.walk << " " << c.push_x;
  }
  // With the push gone, the impulse alone sets the speeds that follow.
  player().edge_push[0] = 0.0f;
  // Impulse (3, 5, 4): |q| = 5 over x and z; each component steps by |c| / 5.
  player().walk_speed = 0.0f;
  player().strafe_speed = 0.0f;
  player().alternate_a[0] = 3.0f;
  player().alternate_a[1] = 5.0f;
  player().alternate_a[2] = -4.0f;
  Step();
  EXPECT_FLOAT_EQ(player().walk_speed, -3.0f);  // d.x q.z - d.z q.x
  // Facing (0, 1), the strafe speed is -q.z, here 4.
  EXPECT_FLOAT_EQ(player().strafe_speed, 4.0f);
  EXPECT_FLOAT_EQ(player().alternate_a[0], 3.0f - 0.6f);
  // The y component shrinks by its own size over the same horizontal length, 5 / 5 = 1, although y
  // plays no part in that length.
  EXPECT_FLOAT_EQ(player().alternate_a[1], 5.0f - 1.0f);
  EXPECT_FLOAT_EQ(player().alternate_a[2], -4.0f + 0.8f);
  // A large step stops every component at zero.
  WriteF32(kFrameStepFloat, 1000.0f);
  // The decay for such a step is far larger than what is left, so without the stop at zero the
  // components would change sign.
  Step();
  EXPECT_EQ(player().alternate_a[0], 0.0f);
  EXPECT_EQ(player().alternate_a[1], 0.0f);
  EXPECT_EQ(player().alternate_a[2], 0.0f);
  // Only y: untouched.
  WriteF32(kFrameStepFloat, 1.0f);
  // With x and z at zero the horizontal length is zero and cannot serve as a divisor, so no decay
  // is made and y keeps its 2.
  player().alternate_a[1] = 2.0f;
  player().walk_speed = 0.0f;
  Step();
  EXPECT_EQ(player().alternate_a[1], 2.0f);
}

TEST_F(ControlStepTest, HeadingIntegratesAndWraps) {
  struct Case {
    float yaw, rate, step, after;
  };
  // The yaw gains rate times step and is brought into 0 up to, but not including, 360. So 350 + 15
  // gives 5, 10 - 15 gives 355, and exactly 360 gives 0. Yaws several turns out, such as -1000 + 3
  // x 360 = 80, are brought back in a single step.
  for (const Case& c : {Case{350, 5, 3, 5}, Case{10, -5, 3, 355}, Case{10, 5, 0, 10}, Case{-1000, 0, 1, 80},
                        Case{1090, 0, 1, 10}, Case{0, 360, 1, 0}}) {
    player().yaw = c.yaw;
    player().turn_rate = c.rate;
    WriteF32(kFrameStepFloat, c.step);
    Step();
    EXPECT_FLOAT_EQ(player().yaw, c.after) << c.yaw << " " << c.rate;
  }
}

// The move is the per-tick motion (m1, m2) turned by the heading, times the
// step, plus the drift correction; the motion level follows the speed.
TEST_F(ControlStepTest, GroundMotionAtFrameSteps) {
  // c = 0.6, s = 0.8; m1 = 1, m2 = 2: dx = (c m2 - s m1) t, dz = (s m2 + c m1) t.
  words().f(1472, 0.6f);
  words().f(1480, 0.8f);
  for (float step : {0.0f, 1.0f, 3.0f, 500.0f}) {
    // The move double adds to the position, so it is set back to zero for each step size.
    words().f(1460, 0.0f);
    words().f(1468, 0.0f);
    words().f(1572, 1.0f);
    words().f(1580, 2.0f);
    words().f(4896, 1.0f);  // no drift: C pulls the accumulator back
    words().f(4900, 0.0f);
    words().f(700, 0.5f);
    // While the modifier word is zero, this speed feeds the motion level and the view but adds
    // nothing to the move.
    player().walk_speed = 0.8f;
    WriteF32(kFrameStepFloat, step);
    Step();
    ASSERT_EQ(moves_.size(), 1u);
    // The motion part is 0.4 per unit of step, while the drift correction of -0.5 is the same for
    // each step size, so even a step of 0 moves the player. The tolerance grows with the step
    // because rounding error grows with the distance.
    EXPECT_NEAR(moves_[0].dx, (0.6f * 2 - 0.8f * 1) * step - 0.5f, 1e-3f * (1 + step)) << step;
    EXPECT_NEAR(moves_[0].dz, (0.8f * 2 + 0.6f * 1) * step, 1e-3f * (1 + step)) << step;
    EXPECT_EQ(moves_[0].no_drift, 1.0f);
    EXPECT_FLOAT_EQ(words().f(4896), 0.5f);  // the whole move was made
    // M = max(0.8, |D| / k = 0.5) = 0.8 above the threshold 0.5: rises 0.03 per tick.
    EXPECT_FLOAT_EQ(words().f(700), std::min(0.5f + 0.3f * 0.1f * step, 1.0f)) << step;
    const RecordedCall orient = Last("ViewOrientStep");
    EXPECT_FLOAT_EQ(static_cast<float>(orient.f[0]), 0.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(orient.f[1]), 0.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(Last("HandSwayStep").f[1]), 0.8f);
  }
  // The extra speed term joins when the modifier word is set.
  extra_ = 1;
  // Motion and drift are cleared, so the whole move comes from the two speeds.
  words().f(1572, 0.0f);
  words().f(1580, 0.0f);
  words().f(4896, 0.0f);
  words().f(1472, 1.0f);
  words().f(1480, 0.0f);
  player().walk_speed = 0.5f;
  player().strafe_speed = 0.25f;
  WriteF32(kFrameStepFloat, 2.0f);
  Step();
  // With the axis along x, walking moves along x and strafing along z.
  EXPECT_FLOAT_EQ(moves_[0].dx, 2.0f * 0.5f);
  EXPECT_FLOAT_EQ(moves_[0].dz, 2.0f * 0.25f);
}

TEST_F(ControlStepTest, AWallStopsTheMoveAtTheRadiusAndSlidesUpItsSlope) {
  wall_ = true;
  words().f(1572, 0.0f);
  words().f(1580, 4.5f);  // 4.5 along +x from x = 5, toward the wall at 10
  Step();
  // The full move is made first and found blocked at 9.5, then undone and replaced by a shorter
  // one.
  ASSERT_EQ(moves_.size(), 2u);
  const float f = 4.0f / 4.5f;
  // Of the 4.5, 4 units reach x = 9, one radius short of the wall, and the remaining 0.5 becomes
  // the slide.
  const float slide = (1.0f - f) * 4.5f;
  EXPECT_FLOAT_EQ(moves_[1].dx, f * 4.5f);
  EXPECT_NEAR(moves_[1].dz, slide * 0.4f, 1e-5f);
  EXPECT_NEAR(words().f(1460), 9.0f, 1e-5f);  // put back to 5, then moved 4
  EXPECT_EQ(Last("PlayerVerticalStep").r[0], 1u);
  EXPECT_NEAR(static_cast<float>(Last("PlayerVerticalStep").f[0]), slide, 1e-5f);

  // The slide is capped by the wall's top above the height.
  words().f(1460, 5.0f);
  // Only 0.2 is left between height 4.8 and the wall's top at 5, so the slide is 0.2 instead of
  // 0.5.
  words().f(376, 4.8f);
  Step();
  ASSERT_EQ(moves_.size(), 2u);
  // The 0.3 that cannot be slid goes back into the forward move: 4 + 0.3 = 4.3.
  const float f2 = f + ((1.0f - f) * 4.5f - 0.2f) / 4.5f;
  EXPECT_NEAR(moves_[1].dx, f2 * 4.5f, 1e-4f);
  EXPECT_NEAR(static_cast<float>(Last("PlayerVerticalStep").f[0]), 0.2f, 1e-5f);

  // A wall lower than the height: blocked, but the move stays as made.
  words().f(1460, 5.0f);
  words().f(376, 6.0f);
  Step();
  EXPECT_EQ(moves_.size(), 1u);
  EXPECT_FLOAT_EQ(words().f(1460), 9.5f);
  // The vertical step is still told of the block, but with no slide to make.
  EXPECT_EQ(Last("PlayerVerticalStep").r[0], 1u);
  EXPECT_EQ(Last("PlayerVerticalStep").f[0], 0.0);

  // Starting within the radius of the wall: put back, only the slide moves.
  words().f(376, 0.0f);
  words().f(1460, 9.5f);
  // The start is already blocked, so the forward fraction is 0 and the full 0.4 goes into the
  // slide.
  words().f(1580, 0.4f);
  Step();
  ASSERT_EQ(moves_.size(), 2u);
  EXPECT_FLOAT_EQ(moves_[1].dx, 0.0f);
  EXPECT_FLOAT_EQ(words().f(1460), 9.5f);
}

TEST_F(ControlStepTest, SwayBlendClampAndHandTilt) {
  words().f(424, 0.0f);
  player().stance = 2;
  player().head_height = 0.0f;
  player().pitch_rate = 5.0f;
  words().f(616, 1.5f);
  words().s(1552, 1);
  // The model step hands its result back in f1; with 0.25, HandSwayStep receives 0.75 as its first
  // float.
  Double(slots::PlayerControlModelStep, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.25; });
  Step();
  const RecordedCall sway = log_->Calls("HandSwayStep").back();
  EXPECT_FLOAT_EQ(static_cast<float>(sway.f[0]), 0.75f);
  // A pitch rate of 5 arrives as 1 and one of -5 as -1, so the passed value is held between those
  // limits.
  EXPECT_FLOAT_EQ(static_cast<float>(sway.f[2]), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Last("SetHandBob").f[0]), 3.0f);
  player().pitch_rate = -5.0f;
  Step();
  EXPECT_FLOAT_EQ(static_cast<float>(Last("HandSwayStep").f[2]), -1.0f);
}

TEST_F(ControlStepTest, AlternateModeRunsItsPhasesAndSkipsTheGroundMotion) {
  WriteU32(kAltControlMode, 1);
  WriteU32(kAltControlRecord, 0x40200000);
  WriteU32(kAltControlState, 2);
  // This push would change the walk speed in normal control, which gives the zero check below its
  // meaning.
  player().edge_push[0] = 1.0f;
  player().walk_speed = 0.0f;
  Step();
  EXPECT_EQ(log_->Count("AltControlHeadingPhase"), 1u);
  EXPECT_EQ(log_->Count("AltControlObjectPhase"), 1u);
  EXPECT_EQ(moves_.size(), 0u);
  EXPECT_EQ(player().walk_speed, 0.0f);  // no push in the alternate mode
  // The speed passed on is the one AltControlMotionPhase returned, in place of the player's own.
  EXPECT_FLOAT_EQ(static_cast<float>(Last("HandSwayStep").f[1]), 0.75f);
  // Back in normal control the alternate sounds wind down.
  WriteU32(kAltControlMode, 0);
  WriteU32(kAltSoundIdle, 0x55);
  WriteU32(kAltSoundMove, 0x66);
  // The level falls by 4 in this step, from 10 to 6, and the move sound is stopped while the level
  // is still above zero.
  WriteU32(kAltSoundLevel, 10);
  WriteF32(kFrameStepFloat, 1.0f);
  Step();
  EXPECT_EQ(ReadU32(kAltSoundLevel), 6u);
  EXPECT_EQ(Last("SharedEmptyRoutine").r[2], 6u);
  EXPECT_EQ(Last("StopSound").r[0], 0x66u);
  // Taking 4 from 3 would pass zero, and at that point the idle sound is stopped too, ahead of any
  // other stop in the step.
  WriteU32(kAltSoundLevel, 3);
  Step();
  EXPECT_EQ(log_->Calls("StopSound").front().r[0], 0x55u);
}

}  // namespace
}  // namespace tb::test
