// Mouse look on the player record, and the direct stick look of the pad step.
#include <cmath>

#include "game_hooks/game_hooks.h"
#include "input_hook_bench.h"
#include "tb_hooks/mouse_look.h"
#include "tb_hooks/pad_look.h"

namespace tb::test {
namespace {

class MouseLook : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    MakePlayer();
    MakeSlot(hooks::kAutoAimBit);  // auto-aim: plain turning
    Settle();
  }
  // The stage change's settling frames pass.
  void Settle() {
    for (int i = 0; i < 61; ++i) hooks::MouseLookTick(base());
  }
  void Move(int dx, int dy) {
    hooks::Shared().mouse_dx = dx;
    hooks::Shared().mouse_dy = dy;
    hooks::MouseLookTick(base());
  }
  PlayerRecord& p() { return View<PlayerRecord>(base(), kPlayer); }
};

TEST_F(MouseLook, TenCountsTurnOneDegree) {
  Move(10, -20);
  EXPECT_FLOAT_EQ(p().yaw, 1.0f);
  EXPECT_FLOAT_EQ(p().pitch, 2.0f);
  Set("tb_invert_y", "true");
  Set("tb_mouse_sens", "2.0");
  Move(0, -10);
  EXPECT_FLOAT_EQ(p().pitch, 0.0f);
}

// Where the pointer cannot place it (no window here), the counts move the
// front end's cursor, on the front end only.
TEST_F(MouseLook, CountsMoveTheMenuCursorOnlyOnTheFrontEnd) {
  Set("tb_menu_sensitivity", "1.0");
  for (int stage : {20, 90}) {
    Stage(stage);
    WriteF32(tb::kFrontEndCursorX, 100.0f);
    WriteF32(tb::kFrontEndCursorX + 4, 100.0f);
    input_.window = false;
    Move(50, -25);
    EXPECT_EQ(ReadF32(tb::kFrontEndCursorX), stage == 90 ? 110.0f : 100.0f) << stage;
    EXPECT_EQ(ReadF32(tb::kFrontEndCursorX + 4), stage == 90 ? 95.0f : 100.0f) << stage;
  }
}

TEST_F(MouseLook, AStageChangeTurnsNothingForSixtyFrames) {
  Stage(21);
  for (int frame = 0; frame < 60; ++frame) Move(10, 0);
  EXPECT_EQ(p().yaw, 0.0f);
  Move(10, 0);
  EXPECT_FLOAT_EQ(p().yaw, 1.0f);
  // A view mode seen while settling lets the first plain frame through.
  Stage(22);
  p().view_mode_word = 3;
  Move(10, 0);
  p().view_mode_word = 0;
  Move(10, 0);
  EXPECT_FLOAT_EQ(p().yaw, 2.0f);
}

TEST_F(MouseLook, AimingScalesByTheZoomedFieldOfViewStrictlyInsideItsRange) {
  Set("tb_aim_sens", "1.0");
  p().aim_flag = 1;
  struct Case {
    float fov, scale;
  } cases[] = {{20, std::tan(10 * 0.017453292f) / 0.57735026f}, {0.5f, 1}, {60, 1}};
  for (const auto& c : cases) {
    p().yaw = 0;
    p().view.field_of_view = c.fov;
    Move(100, 0);
    EXPECT_FLOAT_EQ(p().yaw, 10 * c.scale) << c.fov;
  }
  EXPECT_NEAR(cases[0].scale, 0.305f, 0.001f);
}

// Aiming's start and end centre the crosshair; only the start its copy too.
TEST_F(MouseLook, AChangeOfAimCentresTheCrosshair) {
  for (uint32_t aim : {1u, 0u}) {
    p().crosshair[0] = 0.5f;
    p().crosshair[1] = 0.25f;
    p().crosshair_smoothing = 0.75f;  // the word after the crosshair is kept
    p().crosshair_copy[0] = -0.5f;
    p().crosshair_copy[1] = -0.25f;
    p().aim_flag = aim;
    Move(0, 0);
    EXPECT_EQ(p().crosshair[0], 0.0f) << aim;
    EXPECT_EQ(p().crosshair[1], 0.0f) << aim;
    EXPECT_EQ(p().crosshair_smoothing, 0.75f) << aim;
    EXPECT_EQ(p().crosshair_copy[0], aim ? 0.0f : -0.5f) << aim;
    EXPECT_EQ(p().crosshair_copy[1], aim ? 0.0f : -0.25f) << aim;
  }
}

TEST_F(MouseLook, FreeAimSwayStopsAtItsLimitAndRecentresWhenTheMouseRests) {
  WriteU32(kSlot + hooks::kSlotOptions, 0);  // free aim
  for (int i = 0; i < 20; ++i) Move(1000, 0);  // 0.0625 a frame
  EXPECT_LE(p().crosshair_copy[0], 0.2f);
  EXPECT_FLOAT_EQ(p().crosshair_copy[0], 0.1875f);
  EXPECT_FLOAT_EQ(p().crosshair[0], p().crosshair_copy[0]);
  Move(0, 0);  // recentring starts
  for (int i = 0; i < 15; ++i) Move(0, 0);
  EXPECT_NEAR(p().crosshair_copy[0], 0.0f, 1e-6f);
}

TEST_F(MouseLook, TheAlternateModeTurnsItsAngleAndStillPitches) {
  WriteU32(kAltControlMode, 1);
  WriteU32(kAltControlRecord, 0x40300000);
  WriteF32(kAltAimAngle, 6.2f);
  WriteF32(kConst3C64, 2.0f);
  Move(10, 10);
  EXPECT_EQ(p().yaw, 0.0f);
  EXPECT_FLOAT_EQ(p().pitch, -1.0f);
  const float a = std::fmod(6.2f + 0.017453292f, 6.2831855f);
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAngle), a);
  EXPECT_FLOAT_EQ(ReadF32(hooks::kAltAimAccum), ReadF32(kAltAimSmoothed) * 2.0f);
}

class PadLook : public InputHookBench {
 protected:
  static constexpr uint32_t kBlock = 0x40400000;
  void SetUp() override {
    InputHookBench::SetUp();
    MakePlayer();
    Set("tb_pad_modern_look", "true");
  }
  // One pass of the hook as the pad step calls it (look at full tilt 80).
  void Look(float x, float y, bool invert_not_set = true) {
    WriteF32(kBlock, x);
    WriteF32(kBlock + 4, y);
    WriteF32(kBlock + 16, x);
    WriteF32(kBlock + 20, y);
    ASSERT_FALSE(Call(slots::tb_pad_look, {kBlock, invert_not_set ? 1u : 0u, kBlock + 16, kBlock + 20}).stopped);
  }
  PlayerRecord& p() { return View<PlayerRecord>(base(), kPlayer); }
};

TEST_F(PadLook, FullTiltTurnsAtTheFixedRateAndTheGameSeesNoLook) {
  Look(80, 0);
  EXPECT_FLOAT_EQ(p().yaw, 3.5000002f);
  for (uint32_t a : {kBlock, kBlock + 4, kBlock + 16, kBlock + 20}) EXPECT_EQ(ReadF32(a), 0.0f);
  p().yaw = 0;
  Look(0.12f * 80, 0);  // at the dead zone: nothing
  EXPECT_EQ(p().yaw, 0.0f);
  Look(0.95f * 80, 0);  // at the outer dead zone: full rate
  EXPECT_FLOAT_EQ(p().yaw, 3.5000002f);
}

TEST_F(PadLook, TheFullRatePointStaysAboveTheDeadZone) {
  Set("tb_pad_deadzone", "0.6");
  Set("tb_pad_outer_deadzone", "0.4");
  Look(0.6f * 80, 0);
  EXPECT_EQ(p().yaw, 0.0f);
  Look(0.61f * 80, 0);
  EXPECT_NEAR(p().yaw, 3.5000002f, 1e-4f);
  p().yaw = 0;
  Look(0.605f * 80, 0);
  EXPECT_NEAR(p().yaw, 3.5000002f / 2, 1e-3f);
}

TEST_F(PadLook, PitchStopsAtNinetyAndInvertsWithTheGame) {
  for (int i = 0; i < 100; ++i) Look(0, 80);
  EXPECT_EQ(p().pitch, 90.0f);
  p().pitch = 0;
  Look(0, 80, false);  // the game's own look inverts: so does this one
  EXPECT_FLOAT_EQ(p().pitch, -3.5000002f * 0.7f);
}

TEST_F(PadLook, LayoutsOneAndThreeAndSpecialViewsKeepTheirWays) {
  ASSERT_FALSE(Call(slots::PadLookStyleHook, {3}).stopped);
  Look(80, 0);
  EXPECT_EQ(p().yaw, 0.0f);
  EXPECT_EQ(ReadF32(kBlock), 80.0f);  // the game's own look stays
  ASSERT_FALSE(Call(slots::PadLookStyleHook, {0}).stopped);
  p().menu_state = 5;
  Look(80, 0);
  EXPECT_EQ(p().yaw, 0.0f);
  EXPECT_EQ(ReadF32(kBlock), 0.0f);  // nor does the stick feed the game's
}

TEST_F(PadLook, TheRateClearFollowsATakenOverLook) {
  p().auto_centre = 1;
  ASSERT_FALSE(Call(slots::PadLookRateClearHook, {kPlayer}).stopped);
  EXPECT_EQ(p().auto_centre.get(), 1u);
  Look(10, 0);
  ASSERT_FALSE(Call(slots::PadLookRateClearHook, {kPlayer}).stopped);
  EXPECT_EQ(p().auto_centre.get(), 0u);
}

TEST_F(PadLook, AimingRecentresTheCrosshairEvenAtRest) {
  p().aim_flag = 1;
  p().crosshair[0] = 0.5f;
  p().crosshair_copy[1] = -0.5f;
  Look(0, 0);
  EXPECT_EQ(p().crosshair[0], 0.0f);
  EXPECT_EQ(p().crosshair_copy[1], 0.0f);
}

}  // namespace
}  // namespace tb::test
