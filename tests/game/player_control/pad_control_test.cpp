#include "players/option_bits.h"
#include "player_hands/player_hands.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "player_control/pad_control.h"

#include <cmath>
#include <map>
#include <vector>

#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "stage_words/stage_words.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_pads/pads.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_moves.h"
#include "player_control/crosshair_aim.h"
#include "player_control/pad_response.h"
#include "player_control/player_angles.h"
#include "player_control/hand_selection.h"
#include "player_control/scene_steps.h"
#include "player_control/value_slots.h"
#include "player_control/view_steps.h"
#include "player_control/match_state_words.h"
#include "player_control/inventory_sets.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "unplaced_values/built_in_block.h"
#include "support/unplaced_notes.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "support/pad_control_bench.h"
#include "render_text/timed_overlay.h"

namespace tb::test {
namespace {

constexpr uint32_t kAltPosition = 0x40120000;
constexpr uint32_t kAltObject = 0x40120100;

constexpr float kFull = kPadFullScale;
constexpr float kHalf = kPadDeadZoneHalf;

class PadControlTest : public PadControlBench<GuestBench> {
 protected:
  void SetUp() override {
    PadControlBench::SetUp();
    style_hook_ = &Double(slots::PadLookStyleHook);
    look_hook_ = &Double(slots::tb_pad_look, [this](PPCContext& c, uint8_t* b) {
      const PadLookBlock& block = View<PadLookBlock>(b, c.r3.u32);
      hook_saw_ = {block.look[0], block.look[1], block.move[0], block.move[1]};
      if (take_over_look_) {
        View<PadLookBlock>(b, c.r3.u32).look[0] = 0.0f;
        View<PadLookBlock>(b, c.r3.u32).look[1] = 0.0f;
        StoreF32(b, c.r5.u32, 0.0f);
        StoreF32(b, c.r6.u32, 0.0f);
      }
    });
    rate_clear_hook_ = &Double(slots::PadLookRateClearHook);
  }
  void Buttons(uint32_t buttons) { Frame(0, 0, 0, 0, buttons); }

  // The object the alternate control mode drives.
  void OfferObject(uint8_t kind = 1, uint8_t type = 45, uint32_t enabled = 1) {
    WriteU8(kAltPosition, kind);
    WriteU32(kAltPosition + 8, kAltObject);
    WriteU8(kAltObject + 3, type);
    WriteU32(kAltObject + 216, 12);
    WriteF32(kAltObject + 200, 0.5f);
    WriteF32(kAltObject + 204, 1.5f);
    WriteF32(kAltObject + 220, 4.0f);
    WriteU32(kAltControlRecord, kAltPosition);
    WriteU32(kAltControlEnabled, enabled);
  }

  bool take_over_look_ = false;
  std::vector<float> hook_saw_;
  CallRecorder *style_hook_, *look_hook_, *rate_clear_hook_;
};

// The analog share of one axis as the rates use it.
float share(float v, float dead) {
  const float a = std::fmin(std::fabs(v / (kFull - dead)), 1.0f);
  return v < 0 ? -a * a : a * a;
}

TEST_F(PadControlTest, LookDeadZoneGivesZeroAtBothEdges) {
  struct Case {
    float look_x, axial;
  };
  for (const Case& c : {Case{kHalf, 0}, Case{-kHalf, 0}, Case{0, 0}, Case{12, 2}, Case{-12, -2}, Case{9.5f, 0}}) {
    Frame(c.look_x, 0, 0, 0);
    EXPECT_FLOAT_EQ(player().turn_rate, share(c.axial, 15)) << c.look_x;
  }
}

TEST_F(PadControlTest, MoveDeadZoneFollowsTheLayout) {
  struct Case {
    uint32_t layout;
    float move_x, strafe;
  };
  for (const Case& c : {Case{0, 15, 0}, Case{0, -15, 0}, Case{0, 16, 1.0f / 65}, Case{0, -20, -5.0f / 65},
                        Case{2, 0, 0}, Case{3, 25, 0}, Case{3, 26, 1.0f / 55}, Case{3, -25, 0}}) {
    layout_ = c.layout;
    // Layout 2 swaps the pairs: its move dead zone of 15 shows on the look stick's x.
    if (c.layout == 2)
      Frame(16, 0, 0, 0);
    else
      Frame(0, 0, c.move_x, 0);
    EXPECT_FLOAT_EQ(player().strafe_speed, c.layout == 2 ? 1.0f / 65 : c.strafe) << c.layout << " " << c.move_x;
  }
}

TEST_F(PadControlTest, RadialDeadZoneEdgesAndScaling) {
  player().aim_flag = 0;
  struct Case {
    float x, y;
    float radial_x, radial_y;
  };
  const float k = (80.0f - 5.0f) * 5.0f / 70.0f;
  for (const Case& c : {Case{4.99f, 0, 0, 0}, Case{5, 0, 5 * ((5 - k) / 5), 0}, Case{0, 80, 0, 80},
                        Case{48, 64, 48, 64}, Case{30, 40, 30 * ((50 - (30 * 5.0f / 70)) / 50), 40 * ((50 - (30 * 5.0f / 70)) / 50)}}) {
    Frame(c.x, c.y, 0, 0, 0x10);  // aiming: the look stick moves the crosshair
    ASSERT_EQ(player().crosshair_mode, 2u);
    EXPECT_NEAR(aim_b_->last().f[0], c.radial_x, 1e-4) << c.x << "," << c.y;
    EXPECT_NEAR(aim_b_->last().f[1], c.radial_y, 1e-4) << c.x << "," << c.y;
  }
}

// Each of the four stick axes alone: which rate it drives per layout. P is
// the first pair passed in, Q the second.
TEST_F(PadControlTest, LayoutsRouteTheSticks) {
  enum Rate { kTurn, kPitch, kStrafe, kWalk };
  const Rate routes[4][4] = {
      // P.x, P.y, Q.x, Q.y
      {kTurn, kPitch, kStrafe, kWalk},  // layout 0
      {kStrafe, kPitch, kTurn, kWalk},  // layout 1
      {kStrafe, kWalk, kTurn, kPitch},  // layout 2
      {kTurn, kWalk, kStrafe, kPitch},  // layout 3
  };
  for (uint32_t layout = 0; layout < 4; ++layout) {
    layout_ = layout;
    for (int axis = 0; axis < 4; ++axis) {
      float in[4] = {0, 0, 0, 0};
      in[axis] = 40;
      player().pitch = 0.0f;
      Frame(in[0], in[1], in[2], in[3]);
      const float rates[4] = {player().turn_rate, player().pitch_rate, player().strafe_speed, player().walk_speed};
      for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rates[r] != 0.0f, r == routes[layout][axis]) << "layout " << layout << " axis " << axis << " rate " << r;
    }
  }
  // Layout 2 swaps the pairs before the look hook sees them.
  layout_ = 2;
  Frame(1, 2, 3, 4);
  EXPECT_EQ(hook_saw_, (std::vector<float>{3, 4, 1, 2}));
  EXPECT_EQ(style_hook_->last().r[0], 2u);
}

TEST_F(PadControlTest, AimFlagInHoldAndToggleModes) {
  struct Step {
    uint32_t buttons, aim;
  };
  const std::vector<Step> hold = {{0x10, 1}, {0x10, 1}, {0, 0}, {0x20, 1}, {0x30, 1}, {0, 0}};
  const std::vector<Step> toggle = {{0x10, 1}, {0x10, 1}, {0x30, 0}, {0x20, 0}, {0, 0}, {0x20, 1}, {0, 1}};
  for (uint32_t mode : {0u, 1u}) {
    toggle_aim_ = mode;
    player().aim_flag = 0;
    int n = 0;
    for (const Step& s : mode == 0 ? hold : toggle) {
      Buttons(s.buttons);
      EXPECT_EQ(player().aim_flag, s.aim) << "mode " << mode << " step " << n++;
    }
  }
  // While the in-game menu holds the pads the flag keeps its value.
  toggle_aim_ = 0;
  player().aim_flag = 0;
  menu_open_ = 1;
  Buttons(0x10);
  EXPECT_EQ(player().aim_flag, 0u);
}

TEST_F(PadControlTest, StickCurvesRunOnlyWhileNotAiming) {
  struct Case {
    uint32_t layout, alt, buttons;
    size_t a, b;
  };
  for (const Case& c : {Case{0, 0, 0, 0, 1}, Case{2, 0, 0, 0, 1}, Case{1, 0, 0, 2, 0}, Case{0, 1, 0, 2, 0},
                        Case{0, 0, 0x10, 0, 0}}) {
    layout_ = c.layout;
    WriteU32(kAltControlMode, c.alt);
    const size_t a = curve_a_->count(), b = curve_b_->count();
    Buttons(c.buttons);
    EXPECT_EQ(curve_a_->count() - a, c.a) << c.layout << c.alt << c.buttons;
    EXPECT_EQ(curve_b_->count() - b, c.b) << c.layout << c.alt << c.buttons;
  }
}

// The port's look hook takes the look over: the look stick reads centred
// for the rest of the step.
TEST_F(PadControlTest, LookTakeoverCentresTheLookStick) {
  Frame(40, 30, 5, 6);
  EXPECT_NE(player().turn_rate, 0.0f);
  EXPECT_EQ(hook_saw_, (std::vector<float>{40, 30, 5, 6}));
  EXPECT_EQ(look_hook_->last().r[1], 1u);  // the inversion option is off
  take_over_look_ = true;
  Frame(40, 30, 0, 0);
  EXPECT_EQ(player().turn_rate, 0.0f);
  EXPECT_EQ(player().pitch_rate, 0.0f);
  Frame(40, 30, 0, 0, 0x10);
  EXPECT_EQ(aim_b_->last().f[0], 0.0);
  EXPECT_EQ(aim_b_->last().f[1], 0.0);
  EXPECT_EQ(rate_clear_hook_->last().r[0], kRecord);
}

TEST_F(PadControlTest, MenuToggleGates) {
  struct Case {
    uint32_t players;
    int32_t warmup, death, state;
    uint32_t pad_toggle, buttons;
    bool toggles;
    uint32_t back;
  };
  for (const Case& c : {Case{1, 0, 0, 0, 0, 0x1000, true, 0}, Case{1, 0, 0, 0, 0, 0x100000, true, 1},
                        Case{2, 0, 0, 0, 0, 0x1000, false, 0}, Case{1, 1, 0, 0, 0, 0x1000, false, 0},
                        Case{1, -3, 0, 0, 0, 0x1000, true, 0}, Case{1, 0, 1, 0, 0, 0x1000, false, 0},
                        Case{1, 0, 0, 5, 1, 0, true, 0}, Case{1, 0, 0, 5, 0, 0x1000, false, 0},
                        Case{1, 0, 0, 0, 0, 0x20, false, 0}}) {
    players_ = c.players;
    WriteU32(kControlWarmupCount, static_cast<uint32_t>(c.warmup));
    player().death_state = c.death;
    player().menu_state = c.state;
    player().menu_pad_toggle = c.pad_toggle;
    player().previous_buttons = 0;
    const size_t before = menu_step_->count();
    Buttons(c.buttons);
    ASSERT_EQ(menu_step_->count() - before, c.toggles ? 1u : 0u)
        << c.players << " " << c.warmup << " " << c.death << " " << c.state << " " << c.buttons;
    if (c.toggles) {
      EXPECT_EQ(menu_step_->last().r[0], 0u);
      EXPECT_EQ(menu_step_->last().r[1], c.back);
    }
  }
  // A held menu button toggles once.
  player().menu_state = 0;
  player().death_state = 0;
  players_ = 1;
  WriteU32(kControlWarmupCount, 0);
  const size_t before = menu_step_->count();
  Buttons(0x1000);
  Buttons(0x1000);
  EXPECT_EQ(menu_step_->count() - before, 1u);
}

TEST_F(PadControlTest, DigitalStrafeAndWalkRampInAndOut) {
  WriteF32(kFrameStepFloat, 0.25f);
  struct Step {
    uint32_t buttons;
    float strafe, walk;
  };
  const std::vector<Step> steps = {
      {0x0200, -0.25f, 0}, {0x0002, -0.5f, 0}, {0x0202, -0.75f, 0}, {0x0200, -1, 0}, {0x0200, -1, 0},
      {0, -0.75f, 0},      {0, -0.5f, 0},      {0x0303, -0.75f, 0},  // left wins over right
      {0x0800, -0.5f, 0.25f}, {0x0008, -0.25f, 0.5f}, {0x0C00, 0, 0.75f},  // forward wins over back
      {0, 0, 0.5f},         {0x0400, 0, 0.25f}, {0x0400, 0, 0},  {0x0404, 0, -0.25f}, {0, 0, 0}, {0, 0, 0}};
  int n = 0;
  for (const Step& s : steps) {
    Buttons(s.buttons);
    EXPECT_FLOAT_EQ(player().strafe_speed, s.strafe) << "step " << n;
    EXPECT_FLOAT_EQ(player().walk_speed, s.walk) << "step " << n;
    ++n;
  }
  // The larger of the analog stick and the decaying ramp wins.
  player().strafe_ramp = 0.5f;
  Frame(0, 0, 15 + 32.5f, 0);
  EXPECT_FLOAT_EQ(player().strafe_speed, 0.5f);
  EXPECT_FLOAT_EQ(player().strafe_ramp, 0.25f);
}

TEST_F(PadControlTest, TheProgramsRunValuesRunAfterThreeSecondsAndNeverStopThePlayer) {
  WriteF32(kRunRampRate, 0.0f);
  WriteF32(kRunMaximum, 0.0f);
  ApplyBuiltInBlock(base());
  WriteU32(kFrameStep, 1);
  player().full_forward_ticks = 0;
  player().run_multiplier = 1.0f;
  for (int tick = 1; tick <= 180 + 70; ++tick) {
    Frame(0, 0, 0, 80);
    ASSERT_GE(player().run_multiplier, 1.0f) << tick;
    ASSERT_GT(player().walk_speed, 0.0f) << tick;
    // The run sets in on the 180th tick and takes a second to its top (60
    // steps, one more for the float sum's rounding).
    if (tick == 179 || tick == 180) {
      EXPECT_EQ(player().run_multiplier > 1.0f, tick == 180) << tick;
    }
    if (tick == 238 || tick == 240) {
      EXPECT_EQ(player().run_multiplier == 1.5f, tick == 240) << tick;
    }
  }
  EXPECT_FLOAT_EQ(player().run_multiplier, 1.5f);
}

// On the program's own values (and the image's negative unit) the negative
// side of each control works as the positive one.
TEST_F(PadControlTest, TheProgramsValuesMoveAndAimBothWays) {
  for (uint32_t word : {kLookDeadZoneHalf, kLookDeadZoneLow, kRadialLookThreshold, kLookFullScale,
                        kAimInnerRadius, kAimOuterRadius, kAimMinimumGain, kStickFullScale, kLayoutMoveDeadZone,
                        kWalkFactor, kDigitalTurnAmount})
    WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  struct Case {
    const char* what;
    float look_x, look_y, move_x, move_y;
    uint32_t buttons;
    float walk, strafe, turn, pitch;
  };
  // While aiming the look stick's gain at 40 of 80: radial 40 - 40 * 10 / 70,
  // then (m - 10) / 60 into r (0.5 + 0.5 r).
  const float m = 40.0f - 40.0f * 10.0f / 70.0f, r = (m - 10.0f) / 60.0f, g = r * (0.5f + 0.5f * r);
  const Case cases[] = {
      {"back held", 0, 0, 0, 0, kPadDown, -0.25f, 0, 0, 0},
      {"stick back", 0, 0, 0, -80, 0, -1, 0, 0, 0},
      {"stick forward", 0, 0, 0, 80, 0, 1, 0, 0, 0},
      {"left held", 0, 0, 0, 0, kPadLeft, 0, -0.25f, 0, 0},
      {"stick left", 0, 0, -80, 0, 0, 0, -1, 0, 0},
      {"aim left", -80, 0, 0, 0, 0x10, 0, 0, 1, 0},
      {"aim right", 80, 0, 0, 0, 0x10, 0, 0, -1, 0},
      {"aim down", 0, -80, 0, 0, 0x10, 0, 0, 0, -1},
      {"aim half down", 0, -40, 0, 0, 0x10, 0, 0, 0, -g},
      {"aim at the dead zone's edge", 10, 0, 0, 0, 0x10, 0, 0, 0, 0},
  };
  WriteF32(kFrameStepFloat, 0.25f);
  for (const Case& c : cases) {
    player().walk_ramp = player().strafe_ramp = 0;
    player().pitch = 0;
    Frame(c.look_x, c.look_y, c.move_x, c.move_y, c.buttons);
    EXPECT_FLOAT_EQ(player().walk_speed, c.walk) << c.what;
    EXPECT_FLOAT_EQ(player().strafe_speed, c.strafe) << c.what;
    EXPECT_NEAR(player().turn_rate, c.turn, 1e-5) << c.what;
    EXPECT_NEAR(player().pitch_rate, c.pitch, 1e-5) << c.what;
    Frame(0, 0, 0, 0);
  }
  // Not aiming, the look's dead zone is 10 each side: no turn at all inside it.
  for (float look_x : {10.0f, -9.5f, -5.0f}) {
    Frame(look_x, 0, 0, 0);
    EXPECT_EQ(player().turn_rate, 0.0f) << look_x;
    Frame(0, 0, 0, 0);
  }
  Frame(11, 0, 0, 0);
  EXPECT_GT(player().turn_rate, 0.0f);
  Frame(0, 0, 0, 0);
  // In layout 1 a held direction turns the view.
  layout_ = 1;
  Frame(0, 0, 0, 0, kPadLeft);
  EXPECT_NE(player().turn_rate, 0.0f);
  Frame(0, 0, 0, 0);
  // Layouts 1 and 3 move with a dead zone of 15 of the 80.
  layout_ = 3;
  for (const auto& [move_x, strafe] : {std::pair{15.0f, 0.0f}, std::pair{16.0f, 1.0f / 65}}) {
    player().strafe_ramp = 0;
    Frame(0, 0, move_x, 0);
    EXPECT_FLOAT_EQ(player().strafe_speed, strafe) << move_x;
    Frame(0, 0, 0, 0);
  }
}

// The crosshair on the program's own values: aiming, the stick places it
// (full tilt at the edge, on every display option); in layouts 1 and 3 the
// stick pitches the view as in the others.
TEST_F(PadControlTest, TheProgramsValuesMoveTheCrosshairAndPitchInEveryLayout) {
  for (uint32_t word : {kCrosshairStickScale, kCrosshairOptionFactor1, kCrosshairOptionFactor2, kCrosshairSpeedLimit,
                        kLayoutPitchFactor, kLookGain, kSwayScale, kVerticalSwayScale})
    WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  for (uint32_t option : {0u, 1u, 2u}) {
    Double(slots::GetPrimaryOption13, [option](PPCContext& c, uint8_t*) { c.r3.u64 = option; });
    Frame(80, -80, 0, 0, 0x10);
    EXPECT_FLOAT_EQ(static_cast<float>(aim_b_->last().f[0]), 1.0f) << option;
    EXPECT_FLOAT_EQ(static_cast<float>(aim_b_->last().f[1]), -1.0f) << option;
    Frame(0, 0, 0, 0);
  }
  // Not aiming it goes to the middle at a quarter of the gap a tick.
  Frame(80, 0, 0, 0);
  EXPECT_GT(player().turn_rate, 0.0f);
  EXPECT_EQ(aim_a_->last().f[0], 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(aim_a_->last().f[2]), 0.75f);
  for (uint32_t layout : {0u, 1u, 3u}) {
    layout_ = layout;
    player().pitch = 0;
    // Layouts 1 and 3 pitch with the move pair (1 swaps it onto the look).
    const float look_y = layout == 3 ? 0.0f : 80.0f, move_y = layout == 3 ? 80.0f : 0.0f;
    Frame(0, look_y, 0, move_y);
    EXPECT_LT(player().pitch, 0.0f) << layout;
    Frame(0, 0, 0, 0);
  }
}

// The display option scales the crosshair's x alone: option 1 and option 2
// by their own factors, any other not at all.
TEST_F(PadControlTest, TheDisplayOptionScalesTheCrosshairsXByItsOwnFactor) {
  ApplyBuiltInBlock(base());
  WriteF32(kCrosshairOptionFactor1, 2.0f);
  WriteF32(kCrosshairOptionFactor2, 3.0f);
  double plain_x = 0, plain_y = 0;
  for (const auto& [option, factor] : {std::pair{0u, 1.0}, std::pair{1u, 2.0}, std::pair{2u, 3.0}, std::pair{3u, 1.0}}) {
    Double(slots::GetPrimaryOption13, [option](PPCContext& c, uint8_t*) { c.r3.u64 = option; });
    Frame(40, -40, 0, 0, 0x10);
    if (option == 0) plain_x = aim_b_->last().f[0], plain_y = aim_b_->last().f[1];
    EXPECT_NE(plain_x, 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(aim_b_->last().f[0]), static_cast<float>(plain_x * factor)) << option;
    EXPECT_FLOAT_EQ(static_cast<float>(aim_b_->last().f[1]), static_cast<float>(plain_y)) << option;
    Frame(0, 0, 0, 0);
  }
}

TEST_F(PadControlTest, RunMultiplierGrowsAfter180TicksOfFullForward) {
  WriteU32(kFrameStep, 60);
  struct Case {
    float stick;
    std::vector<float> multiplier;
  };
  // 70 leaves 55 after the dead zone, just not beyond 70 - 15.
  for (const Case& c : {Case{70, {1, 1, 1, 1, 1}}, Case{71, {1, 1, 1.1f, 1.2f, 1.3f}}}) {
    player().full_forward_ticks = 0;
    player().run_multiplier = 1.0f;
    for (size_t k = 0; k < c.multiplier.size(); ++k) {
      Frame(0, 0, 0, c.stick);
      EXPECT_FLOAT_EQ(player().run_multiplier, c.multiplier[k]) << c.stick << " frame " << k;
    }
  }
  // Held past the maximum it stays there; released it falls back to 1.
  for (int k = 0; k < 5; ++k) Frame(0, 0, 0, 80);
  EXPECT_FLOAT_EQ(player().run_multiplier, 1.5f);
  EXPECT_NEAR(player().walk_speed, 1.5f, 1e-6);
  Frame(0, 0, 0, 0);
  EXPECT_EQ(player().full_forward_ticks, 0);
  EXPECT_FLOAT_EQ(player().run_multiplier, 1.4f);
  for (int k = 0; k < 6; ++k) Frame(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(player().run_multiplier, 1.0f);
  // Aiming stops the build-up.
  for (int k = 0; k < 3; ++k) Frame(0, 0, 0, 80, 0x10);
  EXPECT_EQ(player().full_forward_ticks, 0);
  EXPECT_FLOAT_EQ(player().run_multiplier, 1.0f);
}

TEST_F(PadControlTest, AlternateControlEntryAndExitCarryItem32AndItsRounds) {
  OfferObject();
  player().yaw = 30.0f;
  player().pitch = -4.0f;
  player().stance = 2;
  Buttons(0x8000);
  EXPECT_EQ(ReadU32(kAltControlMode), 1u);
  EXPECT_EQ(ReadU32(kAltControlSubMode), 0u);
  EXPECT_EQ(player().use_request, 0u);
  EXPECT_NE(Call(slots::PlayerHasItem, {32}).u32(), 0u);
  ASSERT_EQ(give_ammo_->count(), 1u);
  EXPECT_EQ(give_ammo_->last().r[0], 32u);
  EXPECT_EQ(give_ammo_->last().r[1], 12u);
  EXPECT_EQ(ReadU32(kAltObject + 216), 0u);
  EXPECT_FLOAT_EQ(ReadF32(kAltViewLevel), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kAltControlPitchScaled), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAngle), 1.5f);
  EXPECT_FLOAT_EQ(ReadF32(kAltControlYawScaled), 4.5f);
  EXPECT_FLOAT_EQ(ReadF32(kAltControlValue), 4.0f);
  EXPECT_FLOAT_EQ(ReadF32(kAltSavedYaw), 30.0f);
  EXPECT_FLOAT_EQ(ReadF32(kAltSavedPitch), -4.0f);
  EXPECT_EQ((std::vector<float>{ReadF32(kAltSavedPosition), ReadF32(kAltSavedPosition + 4),
                                ReadF32(kAltSavedPosition + 8)}),
            (std::vector<float>{1, 2, 3}));
  EXPECT_FLOAT_EQ(ReadF32(kViewScaleWord), 1.0f);
  EXPECT_EQ(player().stance, 1);
  EXPECT_EQ(aim_matrix_->count(), 1u);

  // Held, the button does nothing more; pressed again it ends the mode.
  Buttons(0x8000);
  EXPECT_EQ(ReadU32(kAltControlMode), 1u);
  Buttons(0);
  hand0_ = 32;
  player().edge_push[0] = 2.0f;
  player().stance_lock = 1;
  Buttons(0x8000);
  EXPECT_EQ(ReadU32(kAltControlMode), 0u);
  EXPECT_EQ(player().use_request, 0u);
  EXPECT_EQ(Call(slots::PlayerHasItem, {32}).u32(), 0u);
  EXPECT_EQ(player().inventory_head, 0u);
  EXPECT_EQ(ReadU32(kAltObject + 216), 10u);  // the pool's 7 and the hand's 3
  EXPECT_EQ(give_ammo_->last().r[1], 0u);
  EXPECT_EQ(cycle_d_->count(), 1u);
  EXPECT_EQ(ReadU32(kAltObject + 196), 0u);
  EXPECT_EQ(player().stance, 2);
  EXPECT_EQ(player().stance_lock, 0u);
  EXPECT_EQ(player().edge_push[0], 0.0f);
}

TEST_F(PadControlTest, EntryPlacesTheMountPointOfTheOfferedObject) {
  constexpr uint32_t kModel = kAltObject + 0x400, kHeader = kModel + 0x40, kTable = kModel + 0x80;
  constexpr uint32_t kBase = kModel + 0xC0, kMount = kModel + 0x100;
  OfferObject();
  WriteU32(kAltObject + 20, kModel);
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 8, kTable);
  WriteU32(kTable + 4, kBase);
  WriteU32(kTable + 8, kMount);
  WriteU32(kBase + 4, kBase + 0x10);
  WriteU32(kMount + 4, kMount + 0x10);
  for (uint32_t k = 0; k < 3; ++k) {
    WriteF32(kBase + 0x10 + 4 * k, 10.0f * (k + 1));
    WriteF32(kMount + 0x10 + 4 * k, static_cast<float>(k + 1));
  }
  WriteF32(0x820019BC, 6.28318531f);  // a full turn: heading 0 leaves the offset as it is
  Double(slots::AltControlMountPoint, [](PPCContext& c, uint8_t* b) { tb::AltControlMountPoint(c, b); });
  Buttons(0x8000);
  ASSERT_EQ(ReadU32(kAltControlMode), 1u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_NEAR(ReadF32(0x82F1F19C + 4 * k), 11.0f * (k + 1), 1e-5f);
}

TEST_F(PadControlTest, RefusedEntryBecomesAUseRequest) {
  struct Case {
    uint8_t kind, type;
    uint32_t enabled;
  };
  for (const Case& c : {Case{2, 45, 1}, Case{1, 44, 1}, Case{1, 45, 0}}) {
    OfferObject(c.kind, c.type, c.enabled);
    Buttons(0);
    Buttons(0x8000);
    EXPECT_EQ(ReadU32(kAltControlMode), 0u);
    EXPECT_EQ(player().use_request, 1u);
    Buttons(0x8000);  // held: no new request
    EXPECT_EQ(player().use_request, 0u);
  }
  WriteU32(kAltControlRecord, 0);
  Buttons(0);
  Buttons(0x8000);
  EXPECT_EQ(player().use_request, 1u);
}

TEST_F(PadControlTest, FireRequestsPerItem) {
  struct Case {
    uint32_t item;
    std::vector<uint32_t> buttons, fire;
  };
  for (const Case& c : {Case{30, {0x2000, 0x2000, 0, 0x2000}, {1, 0, 0, 1}},
                        Case{31, {0x2000, 0x2000}, {1, 0}},
                        Case{5, {0x2000, 0x2000, 0, 0x22000}, {1, 1, 0, 0}}}) {
    hand0_ = c.item;
    player().previous_buttons = 0;
    for (size_t k = 0; k < c.buttons.size(); ++k) {
      Buttons(c.buttons[k]);
      EXPECT_EQ(hands_update_->last().r[0], c.fire[k]) << c.item << " frame " << k;
    }
  }
  // Y held with fire pressed cycles instead of firing.
  EXPECT_EQ(cycle_b_->count(), 1u);
  // With one player a running hit tint drops the request.
  hand0_ = 5;
  player().hit_tint_timer = 0.0f;
  Buttons(0x2000);
  EXPECT_EQ(hands_update_->last().r[0], 0u);
  players_ = 2;
  Buttons(0x2000);
  EXPECT_EQ(hands_update_->last().r[0], 1u);
}

TEST_F(PadControlTest, XWithItem29CancelsUseAndItemRequests) {
  hand0_ = 29;
  Buttons(0x10000 | 0x8000 | 0x20000 | 0x4000);
  EXPECT_EQ(player().x_request, 1u);
  EXPECT_EQ(player().use_request, 0u);
  EXPECT_EQ(item29_sound_->count(), 1u);
  EXPECT_EQ(cycle_a_->count() + cycle_c_->count(), 0u);
  hand0_ = 5;
  Buttons(0);
  Buttons(0x20000 | 0x4000);
  EXPECT_EQ(cycle_a_->count(), 1u);
  EXPECT_EQ(cycle_c_->count(), 1u);
  EXPECT_EQ(player().x_request, 0u);
}

TEST_F(PadControlTest, StanceToggleFollowsTheLowerOfStanceAndHeadroom) {
  struct Case {
    int32_t stance;
    uint32_t headroom;
    uint32_t amount;
  };
  for (const Case& c : {Case{2, 2, static_cast<uint32_t>(-2)}, Case{1, 1, static_cast<uint32_t>(-2)},
                        Case{0, 2, 2}, Case{2, 0, 2}}) {
    player().stance = c.stance;
    player().headroom = c.headroom;
    Buttons(0);
    const size_t before = stance_->count();
    Buttons(0x40000);
    ASSERT_EQ(stance_->count() - before, 1u);
    EXPECT_EQ(stance_->last().r[0] & 0xFFFFFFFFu, c.amount);
    EXPECT_EQ(stance_->last().r[1], 1u);
  }
}

TEST_F(PadControlTest, StanceToggleMovesTheRealStanceLevelAndLocksItsSide) {
  Double(slots::ChangeStanceLevel, [](PPCContext& c, uint8_t* b) { slots::ChangeStanceLevel.CallOriginal(c, b); });
  player().stance = 2;
  player().headroom = 2;
  WriteU8(kRecord + 8520, 0);
  Buttons(0);
  Buttons(0x40000);  // down two levels, the toggle's side 1 stored
  EXPECT_EQ(player().stance, 0);
  EXPECT_EQ(ReadU8(kRecord + 8520), 1u);
  Buttons(0);
  Buttons(0x40000);  // back up: the side cleared
  EXPECT_EQ(player().stance, 2);
  EXPECT_EQ(ReadU8(kRecord + 8520), 0u);
}

TEST_F(PadControlTest, AimingWithAZoomItemFeedsTheZoomAndNotTheStance) {
  hand0_ = 17;
  item_flags_[17] = 0x8000;
  const size_t stance_before = stance_->count();
  Frame(0, 0, 0, -40, 0x10);
  ASSERT_EQ(zoom_out_->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(zoom_out_->last().f[0]), 25.0f / 65);
  Frame(0, 0, 0, 0, 0x10 | 0x0800);
  ASSERT_EQ(zoom_in_->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(zoom_in_->last().f[0]), 1.0f);
  EXPECT_EQ(stance_->count(), stance_before);
  // A plain item crouches while aiming unless both up bits are held.
  hand0_ = 5;
  Frame(0, 0, 0, 0, 0x10);
  EXPECT_EQ(stance_->last().r[0], 2u);
  EXPECT_EQ(flags_b_->last().r[0], 2u);
  EXPECT_EQ(flags_b_->last().r[1], 1u);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

TEST_F(PadControlTest, AimModeLookTurnsTheStickIntoDigitalAmounts) {
  struct Case {
    float x, y;
    uint32_t inverted;
    float turn, pitch;
  };
  // At the outer radius and beyond the gain is 1; at or inside the inner
  // radius nothing moves. Inverted, the stick held up pitches down.
  for (const Case& c : {Case{80, 0, 0, -1, 0}, Case{-80, 0, 0, 1, 0}, Case{10, 0, 0, 0, 0}, Case{0, 80, 0, 0, 1},
                        Case{0, 80, 1, 0, -1}, Case{0, -80, 0, 0, -1}}) {
    inverted_ = c.inverted;
    Frame(c.x, c.y, 0, 0, 0x10);
    EXPECT_FLOAT_EQ(player().turn_rate, c.turn) << c.x << "," << c.y << " inverted " << c.inverted;
    EXPECT_FLOAT_EQ(player().pitch_rate, c.pitch) << c.x << "," << c.y << " inverted " << c.inverted;
  }
  // Between the radii: r = (40 - 10) / 60, gain r (0.2 + 0.8 r).
  inverted_ = 0;
  const float m = 40 - (80 - 40) * 5.0f / 70, r = (m - 10) / 60;
  Frame(0, 40, 0, 0, 0x10);
  EXPECT_NEAR(player().pitch_rate, r * (0.2f + 0.8f * r), 1e-5);
}

// The analog pitch is the negated analog turn of the same stick value.
TEST_F(PadControlTest, AnalogPitchIsNegatedAgainstTheTurn) {
  Frame(40, 40, 0, 0);
  EXPECT_FLOAT_EQ(player().turn_rate, share(30, 15));
  EXPECT_FLOAT_EQ(player().pitch_rate, -share(30, 15));
  EXPECT_FLOAT_EQ(player().pitch, -share(30, 15));
  EXPECT_EQ(player().manual_look, 1u);
}

class PadAutoCentreTest : public PadControlTest {
 protected:
  void SetUp() override {
    PadControlTest::SetUp();
    // The pitch ramp steps toward the level pitch at a fixed rate.
    Double(slots::PadResponseCurveA, [](PPCContext& c, uint8_t* b) {
      if (c.f1.f64 != 0) CurrentPlayerRecord(b).pitch_rate = static_cast<float>(-2.0 * c.f1.f64);
    });
  }
};

TEST_F(PadAutoCentreTest, AutoCentreLandsOnTheLevelPitch) {
  for (float start : {3.1f, -2.2f}) {
    player().auto_centre = 1;
    player().pitch = start;
    player().pitch_rate = 0.0f;
    for (int k = 0; k < 8; ++k) {
      Frame(0, 0, 0, 0);
      EXPECT_GE(player().pitch * start, 0.0f) << start << " frame " << k;  // never past the level
    }
    EXPECT_EQ(player().pitch, 0.0f);
    EXPECT_EQ(player().pitch_rate, 0.0f);
    EXPECT_EQ(player().auto_centre, 0u);
  }
}

TEST_F(PadAutoCentreTest, OnTheProgramsValuesTheAutoCentreEndsAndThePitchFollowsTheStick) {
  WriteF32(kSlowDigitalTurn, 0.0f);
  WriteF32(kManualPitchStep, 0.0f);
  ApplyBuiltInBlock(base());
  player().auto_centre = 1;
  player().pitch = 3.1f;
  player().pitch_rate = 0.0f;
  int frames = 0;
  while (player().auto_centre != 0 && frames < 100) {
    Frame(0, 0, 0, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 4);  // 2 a frame at half: 3.1 in four
  EXPECT_EQ(player().pitch, 0.0f);
  // The stick's pitch rate goes into the pitch whole.
  Frame(40, 40, 0, 0);
  EXPECT_LT(player().pitch, 0.0f);
  EXPECT_FLOAT_EQ(player().pitch, player().pitch_rate * ReadF32(kFrameStepFloat));
}

// On the program's values a move centres the view once its pitch is more
// than 10 off level either way.
TEST_F(PadAutoCentreTest, OnTheProgramsValuesAMoveCentresAPitchMoreThanTenOff) {
  ApplyBuiltInBlock(base());
  player().centre_on_move[1] = 1;
  for (const auto& [pitch, centres] : {std::pair<float, uint32_t>{10.5f, 1}, {9.5f, 0}, {-10.5f, 1}, {-9.5f, 0}}) {
    player().auto_centre = 0;
    player().pitch = pitch;
    player().pitch_rate = 0.0f;
    Frame(0, 0, 0, 80.0f);
    EXPECT_EQ(player().auto_centre, centres) << pitch;
  }
}

// The look-ahead tilts the target pitch toward the ground ahead: with a
// clear line at the probe distance, with a blocked one at the hit point.
TEST_F(PadAutoCentreTest, LookAheadSetsTheTargetPitch) {
  constexpr uint32_t kBody = 0x40130000, kTriangle = 0x40140000;
  player().body_object = kBody;
  player().floor_triangle = kTriangle;
  player().look_ahead = 1;
  player().collision_radius = 0.5f;
  player().head_height = 1.0f;
  player().facing_x = 1.0f;
  player().facing_z = 0.0f;
  player().position[2] = 3.0f;
  player().ground_height = 2.0f;
  WriteF32(kLookAheadDistance, 10.0f);
  WriteF32(kLookAheadHeightLow, -20.0f);
  WriteF32(kLookAheadHeightHigh, 20.0f);
  WriteF32(kLookAheadAngleScale, 2.0f);
  WriteF32(kLookAheadAngleBase, 0.0f);
  WriteF32(kLookAheadWrap, 100.0f);
  WriteF32(kLookAheadDamping, 0.5f);
  WriteF32(kCylinderTop, 3.0f);
  WriteF32(kMovesPathFadeLead, 0.25f);
  Double(slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kBody ? 0u : ~0ull; });
  Double(slots::ClearCollisionResult);
  uint32_t blocked = 0;
  float heights[4] = {0, 0, 0, 0};
  auto& line = Double(slots::CollisionLineTest, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(StackArgument(b, c, 10), 4096u);
    heights[0] = static_cast<float>(c.f5.f64);
    heights[1] = static_cast<float>(c.f6.f64);
    heights[2] = static_cast<float>(c.f7.f64);
    heights[3] = static_cast<float>(c.f8.f64);
    c.r3.u64 = blocked ? 0 : 1;
  });
  // The real hit point: the wall at x = 4 across the line at z = 3.
  Double(slots::GetCollisionResult, [](PPCContext& c, uint8_t* b) {
    const float ends[6] = {4.0f, 5.0f, -7.0f, 4.0f, 9.0f, 13.0f};
    for (uint32_t i = 0; i < 3; ++i) StoreF32(b, c.r3.u32 + 4 * i, ends[i]), StoreF32(b, c.r4.u32 + 4 * i, ends[3 + i]);
    c.r3.u64 = 1;
  });
  auto& ground = Double(slots::AltControlProbe, [](PPCContext& c, uint8_t*) { c.f1.f64 = 7.0; });
  auto& angle = Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  for (uint32_t b : {0u, 1u}) {
    blocked = b;
    player().auto_centre = 1;
    player().pitch = 0.6f;
    player().pitch_rate = 0.0f;
    Frame(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(player().pitch, 0.5f) << b;  // 0.5 x 2, damped by half
    // From (1, 3) to (11, 3); the band's far end 0 over 1 follows the ground.
    const auto& f = line.last().f;
    EXPECT_EQ(std::vector<double>(f, f + 4), (std::vector<double>{1.0, 3.0, 11.0, 3.0}));
    EXPECT_EQ(heights[2], 0.0f);
    EXPECT_EQ(heights[3], 1.0f);
    // The extent's heights: ((0 + (0 + 1)) + 3) - 0.25 and 0.25.
    EXPECT_FLOAT_EQ(heights[0], 3.75f);
    EXPECT_FLOAT_EQ(heights[1], 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(angle.last().f[0]), 5.0f);  // 7 - 2
    EXPECT_FLOAT_EQ(static_cast<float>(angle.last().f[1]), b ? 3.0f : 10.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(ground.last().f[0]), b ? 4.0f : 11.0f);
  }
}

// A player's copy gives the look-ahead no reach or window: the view keeps
// to the level pitch and nothing is probed, which one line says.
TEST_F(PadAutoCentreTest, WithoutItsImageDataTheLookAheadKeepsTheViewLevel) {
  UnplacedNotes notes;
  player().floor_triangle = 0x40140000;
  player().look_ahead = 1;
  auto& line = Double(slots::CollisionLineTest);
  player().auto_centre = 1;
  player().pitch = 0.6f;
  player().pitch_rate = 0.0f;
  for (int k = 0; k < 4; ++k) Frame(0, 0, 0, 0);
  EXPECT_EQ(player().pitch, 0.0f);
  EXPECT_EQ(line.count(), 0u);
  EXPECT_TRUE(notes.Named("kLookAheadDistance"));
}

TEST_F(PadAutoCentreTest, CentreOnMoveStartsTheAutoCentre) {
  struct Step {
    bool moving;
    float pitch;
    uint32_t auto_centre;
  };
  struct Case {
    uint32_t option_a, option_b;
    std::vector<Step> steps;
  };
  // Option A remembers one step of movement; option B centres only while
  // moving. A pitch within the tolerance never starts it.
  for (const Case& c : {Case{1, 0, {{true, 3, 0}, {false, 20, 1}}}, Case{0, 1, {{true, 3, 0}, {false, 20, 0}, {true, 20, 1}}},
                        Case{0, 0, {{true, 20, 0}}}}) {
    player().centre_on_move[0] = c.option_a;
    player().centre_on_move[1] = c.option_b;
    player().moved_since_look = 0;
    int n = 0;
    for (const Step& s : c.steps) {
      player().auto_centre = 0;
      player().pitch = s.pitch;
      player().pitch_rate = 0.0f;
      Frame(0, 0, 0, s.moving ? 80.0f : 0.0f);
      EXPECT_EQ(player().auto_centre, s.auto_centre) << c.option_a << c.option_b << " step " << n++;
    }
  }
  // Looking up by the pad ends it at once and forgets the movement.
  layout_ = 2;
  player().auto_centre = 1;
  player().moved_since_look = 1;
  Buttons(0x0800);
  EXPECT_EQ(player().auto_centre, 0u);
  EXPECT_EQ(player().manual_look, 1u);
  EXPECT_EQ(player().moved_since_look, 0u);
}

TEST_F(PadControlTest, AlternateControlSteersTheObject) {
  WriteU32(kAltControlMode, 1);
  WriteU32(kAltControlSubMode, 2);
  WriteF32(kAltAccelerationBase, 0.5f);
  WriteF32(kAltRiseRate, 0.1f);
  WriteF32(kAltFallRate, -1.0f);
  WriteF32(kAltCountdownFactor, 2.0f);
  WriteF32(kAltLeftTurnGain, 3.0f);
  WriteF32(kAltRightTurnGain, 4.0f);
  // Full forward: target d = 10, speed 0.1 (0.5 + 10).
  Frame(0, 0, 0, 80);
  EXPECT_FLOAT_EQ(player().walk_speed, 0.1f * (0.5f + 10.0f));
  // The countdown halves the target and doubles the step.
  player().walk_speed = 0.0f;
  WriteU32(kAltControlCountdown, 3);
  Frame(0, 0, 0, 80);
  EXPECT_FLOAT_EQ(player().walk_speed, 0.1f * (0.5f + 5.0f) * 2.0f);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kAltControlCountdown)), 2);
  // Released, it falls back toward 0 without passing it.
  player().walk_speed = 0.5f;
  WriteU32(kAltControlCountdown, 0);
  Frame(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(player().walk_speed, 0.0f);
  // Layout 3's digital left turns the object; aiming keeps the walk speed.
  layout_ = 3;
  player().walk_speed = 0.75f;
  Frame(0, 0, 0, 80, 0x0200 | 0x10);
  EXPECT_FLOAT_EQ(ReadF32(kAltHeading), 3.0f);
  EXPECT_FLOAT_EQ(player().walk_speed, 0.75f);
  // Outside sub-mode 2 the object gets no turn and the player no turn rate.
  WriteU32(kAltControlSubMode, 0);
  Frame(40, 0, 0, 0, 0x0200);
  EXPECT_EQ(ReadF32(kAltHeading), 0.0f);
  EXPECT_EQ(player().turn_rate, 0.0f);
}

TEST_F(PadControlTest, AlternateTurnRateRelaxesOncePerTick) {
  WriteU32(kAltControlMode, 1);
  WriteU32(kAltControlSubMode, 2);
  WriteF32(kAltTurnTransfer, 0.5f);
  WriteF32(kAltRelaxFactor, 0.5f);
  WriteF32(kAltOutputFactor, 10.0f);
  struct Case {
    uint32_t ticks;
    float rate;
  };
  // Digital left: the response curve's 1.0 times the transfer each tick.
  for (const Case& c : {Case{0, 0.25f}, Case{1, 0.5f * 0.25f + 0.5f}, Case{8, 0}}) {
    WriteU32(kFrameStep, c.ticks);
    WriteF32(kAltControlTurnRate, 0.25f);
    Frame(0, 0, 0, 0, 0x0200);
    float want = c.rate;
    if (c.ticks == 8) {
      want = 0.25f;
      for (int k = 0; k < 8; ++k) want = want * 0.5f + 0.5f;
    }
    EXPECT_FLOAT_EQ(ReadF32(kAltControlTurnRate), want) << c.ticks;
    EXPECT_FLOAT_EQ(player().turn_rate, want * 10.0f) << c.ticks;
  }
}

TEST_F(PadControlTest, CrosshairStepFollowsTheMappingOrKeepsItsMode) {
  // Not aiming: the sway of the rates, or the auto-aim target with an
  // auto-aim item.
  Frame(40, 0, 0, 0);
  EXPECT_EQ(player().crosshair_mode, 0u);
  EXPECT_FLOAT_EQ(static_cast<float>(aim_a_->last().f[0]), player().turn_rate);
  EXPECT_FLOAT_EQ(static_cast<float>(aim_a_->last().f[2]), 3.0f);
  player().horizontal_aim_enable = 1;
  player().horizontal_aim_present = 1;
  player().horizontal_aim_target = 0.375f;
  hand0_ = 7;
  item_flags_[7] = 8;
  Frame(40, 0, 0, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(aim_a_->last().f[0]), 0.375f);
  // The mode set while aiming survives a frame without the mapping.
  Frame(0, 0, 0, 0, 0x10);
  EXPECT_EQ(player().crosshair_mode, 2u);
  menu_open_ = 1;
  const size_t before = aim_b_->count();
  Frame(0, 0, 0, 0);
  EXPECT_EQ(player().crosshair_mode, 2u);
  EXPECT_EQ(aim_b_->count(), before + 1);
  EXPECT_EQ(flags_b_->last().r[1], 0u);  // the mapping did not run
}

TEST_F(PadControlTest, SidewaysAimInputWhileAiming) {
  struct Case {
    uint32_t buttons;
    float move_x, side;
  };
  for (const Case& c : {Case{0x10 | 0x0200, 0, -1}, Case{0x10, 15 + 32.5f, 0.5f}, Case{0x10 | 0x0200, 15 + 32.5f, -1},
                        Case{0x10, -15 - 65 * 2, -1}, Case{0, 15 + 32.5f, 0}}) {
    Frame(0, 0, c.move_x, 0, c.buttons);
    EXPECT_FLOAT_EQ(player().sideways_aim, c.side) << c.buttons << " " << c.move_x;
  }
}

// The callers' own routines from here on: the stick shapings, the zoom
// items' view field and the characters' hearing run for real.

// The shaping each layout picks, seen by the look hook after the swap: the
// full square stretch ends on the walking stick of layouts 0 and 2, the
// blend on both sticks otherwise, nothing while aiming.
TEST_F(PadControlTest, TheLayoutsStickShapingsReachTheLookHook) {
  rex::ClearDouble(slots::StickToSquare);
  rex::ClearDouble(slots::StickSquareBlend);
  WriteF64(kConstAC0, 0.0);
  WriteF64(kSquareBandLow, -10.0);
  WriteF64(kSquareBandHigh, 10.0);
  WriteF64(kConstAA8, 1.0);
  WriteF32(kConstAA0, 0.5f);
  WriteF64(kSquareBlendInput, 0.5);
  struct Case {
    uint32_t layout, alt, buttons;
    std::vector<float> seen;  // look x, y, move x, y
  };
  // In: look (30, 40), move (-40, 30). Squared: (37.5, 50) and (-50, 37.5);
  // blended half and half: (33.75, 45) and (-45, 33.75).
  for (const Case& c : {Case{0, 0, 0, {30, 40, -50, 37.5f}}, Case{2, 0, 0, {-40, 30, 37.5f, 50}},
                        Case{1, 0, 0, {-45, 33.75f, 33.75f, 45}}, Case{3, 0, 0, {33.75f, 45, -45, 33.75f}},
                        Case{0, 1, 0, {33.75f, 45, -45, 33.75f}}, Case{0, 0, 0x10, {30, 40, -40, 30}}}) {
    layout_ = c.layout;
    WriteU32(kAltControlMode, c.alt);
    player().aim_flag = 0;
    Frame(30, 40, -40, 30, c.buttons);
    ASSERT_EQ(hook_saw_.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(hook_saw_[i], c.seen[i]) << "layout " << c.layout << " alt " << c.alt << " buttons " << c.buttons
                                               << " value " << i;
  }
}

// Zoom out widens the held zoom item's own view field, zoom in narrows it,
// within the image's bounds; the same frame's ramp heads for the new field.
TEST_F(PadControlTest, ZoomRequestsScaleTheItemsViewFieldWithinItsBounds) {
  rex::ClearDouble(slots::RaiseHandItemFactor);
  rex::ClearDouble(slots::LowerHandItemFactor);
  rex::ClearDouble(slots::HandItemFactor);
  WriteF32(kConst368C, 0.5f);  // the rate; the one and the cap (60) from the pad image
  WriteF32(kConst3690, 10.0f);
  const float out = 1.0f + (25.0f / 65) * 0.5f;  // walk -40 less the dead zone, over 65
  struct Case {
    int32_t item;
    float field, walk;
    uint32_t buttons;
    float expected;
  };
  for (const Case& c : {Case{17, 30, -40, 0, 30 * out}, Case{40, 30, -40, 0, 30 * out}, Case{17, 55, -40, 0, 60},
                        Case{17, 30, 0, 0x0800, 20}, Case{40, 12, 0, 0x0800, 10}}) {
    hand0_ = uint32_t(c.item);
    item_flags_[uint32_t(c.item)] = 0x8000;
    items::Hand(base(), kRecord, 0).item = c.item;
    items::Hand(base(), kRecord, 0).next_item = -1;
    const uint32_t own = kRecord + (c.item == 17 ? 4412 : 4416), other = kRecord + (c.item == 17 ? 4416 : 4412);
    WriteF32(own, c.field);
    WriteF32(other, 33.0f);
    Frame(0, 0, 0, c.walk, 0x10 | c.buttons);
    EXPECT_FLOAT_EQ(ReadF32(own), c.expected) << c.item << " " << c.field << " " << c.buttons;
    EXPECT_EQ(ReadF32(other), 33.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(view_field_->last().f[0]), c.expected);
  }
}

// The larger fire accumulator of the hands that fired this frame is the
// noise the characters hear, while the shared game word is set.
TEST_F(PadControlTest, TheFiringHandsNoiseAlertsTheCharactersInRange) {
  constexpr uint32_t kSlots = 0x40150000;
  WriteU32(kChrSlotsWord, kSlots);
  WriteU32(kChrSlotCountWord, 1);
  WriteU32(kSlots + 28, 0x40160000);  // in use
  WriteF32(kSlots + 236, 2.0f);       // hearing distance factor
  WriteF32(kConstB80, 10.0f);
  uint32_t fired[2] = {0, 0};
  float accumulator[2] = {0, 0};
  Double(slots::PlayerHandByte, [&](PPCContext& c, uint8_t*) { c.r3.u64 = fired[c.r3.u32 & 1]; });
  Double(slots::HandFloatAt2872, [&](PPCContext& c, uint8_t*) { c.f1.f64 = accumulator[c.r3.u32 & 1]; });
  auto& distance = Double(slots::AiDistanceToPlayer, [](PPCContext& c, uint8_t*) { c.f1.f64 = 20.0; });
  auto& heard = Double(slots::CharacterHearPlayer);
  struct Case {
    uint32_t shared, fired0, fired1;
    float acc0, acc1;
    size_t asked, heard;
  };
  // Heard when 2 x noise x 10 is above 20: noise above 1.
  for (const Case& c : {Case{1, 1, 0, 1.5f, 9, 1, 1}, Case{1, 0, 1, 9, 0.5f, 1, 0}, Case{1, 1, 1, 0.5f, 1.5f, 1, 1},
                        Case{1, 1, 1, 1.5f, 0.5f, 1, 1}, Case{1, 1, 1, 0.9f, 1.0f, 1, 0}, Case{1, 0, 0, 9, 9, 0, 0},
                        Case{0, 1, 1, 9, 9, 0, 0}}) {
    WriteU32(kSharedGameWord, c.shared);
    fired[0] = c.fired0, fired[1] = c.fired1;
    accumulator[0] = c.acc0, accumulator[1] = c.acc1;
    const size_t asked_before = distance.count(), heard_before = heard.count();
    Frame(0, 0, 0, 0);
    EXPECT_EQ(distance.count() - asked_before, c.asked) << c.shared << c.fired0 << c.fired1 << " " << c.acc0;
    EXPECT_EQ(heard.count() - heard_before, c.heard) << c.shared << c.fired0 << c.fired1 << " " << c.acc0;
    if (c.heard) {
      EXPECT_EQ(heard.last().r[0], kSlots);
    }
  }
}

}  // namespace
}  // namespace tb::test
