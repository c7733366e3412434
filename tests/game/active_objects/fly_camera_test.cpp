/*
 * Drives a free camera one frame at a time and checks where it ends up and which way it looks.
 * Each Fly call hands the pad's axes and button bits to the guest routine, which updates a state
 * block with frame count, position and angles, and a view block with direction vectors and speed.
 * Movement uses the sine and cosine left by the frame before, so a test that sets a heading by
 * hand must set those too. The remaining tests cover the view matrix call, the change of position
 * scale and the vertices of an ellipse strip.
 */
#include <cmath>

#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"
#include "active_objects/active_objects.h"
#include "active_objects/fly_camera.h"
#include "active_objects/world_list.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/view_matrices.h"
#include "players/record_accessors.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr float kPi = 3.14159265f;
// As the tests use them, the state block holds the frame count at 0, the position from 4, yaw at
// 16, its sine at 20 and pitch at 24. The view block holds two vectors at 0 and 12, the cosine of
// yaw at 24, the scale at 32 and the speed limit and speed at 40 and 44.
constexpr uint32_t kState = kFlyCameraState, kView = kFlyCameraViewBlock;
constexpr uint32_t kPlayer = 0x3B600000, kViewPositionAt = 0x3B610000, kOut = 0x3B620000;

class FlyCameraTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The routines read their tuning from these guest words, so they must be filled before any
    // call. The expected numbers below follow from them, such as the dead zone of 0.2 on the axes.
    const std::pair<uint32_t, float> constants[] = {
        {kUnplacedBase + 0x10100, -0.2f}, {kUnplacedBase + 0x10104, 0.2f},  {kUnplacedBase + 0x10108, 1.0f},     {kUnplacedBase + 0x1010C, 2.0f},
        {kUnplacedBase + 0x10110, 2.0f},  {kUnplacedBase + 0x10114, 0.5f},  {kUnplacedBase + 0x10118, 1.0f},     {kUnplacedBase + 0x1011C, 1.0f},
        {kUnplacedBase + 0x10120, 360.0f}, {kUnplacedBase + 0x10124, kPi / 180}, {kUnplacedBase + 0x10128, 0.7f}, 
        {kUnplacedBase + 0x10130, kPi},   {kUnplacedBase + 0x10134, 2.0f},  {kUnplacedBase + 0x10138, 3.0f},     {kUnplacedBase + 0x1013C, 100.0f},
        {kUnplacedBase + 0x10140, 50.0f}, {kUnplacedBase + 0x10144, 1.5f}};
    for (auto [at, v] : constants) WriteF32(at, v);
    WriteF32(kView + 44, 1.0f);  // speed
    WriteF32(kView + 40, 3.0f);  // its limit
    WriteU32(kCurrentPlayerWord, kPlayer);
    factor = &Double(slots::SetCurrentPlayerFactor);
    hands = &Double(slots::HandResetState);
    body_step = &Double(slots::PlayerBodyModelStep);
  }
  // The axes travel as float arguments and the buttons as the third integer one. axis0 turns the
  // camera and axis1 moves it forward.
  void Fly(float axis0, float axis1, uint32_t buttons) {
    Call(slots::FlyCameraControl, {0, 0, buttons}, {axis0, axis1});
  }
  float X() const { return ReadF32(kState + 4); }
  float Y() const { return ReadF32(kState + 8); }
  float Z() const { return ReadF32(kState + 12); }
  float Yaw() const { return ReadF32(kState + 16); }

  CallRecorder* factor = nullptr;
  CallRecorder* hands = nullptr;
  CallRecorder* body_step = nullptr;
};

TEST_F(FlyCameraTest, ThePadFliesTheCameraAlongItsHeading) {
  WriteF32(kState + 16, 90.0f);  // facing +x: sine 1, cosine 0 from the last frame
  WriteF32(kState + 20, 1.0f);
  WriteF32(kView + 24, 0.0f);
  Fly(0.1f, 1.0f, 0);  // the turn is inside the dead zone; forward is 1 - 0.2
  EXPECT_FLOAT_EQ(X(), 0.8f);
  EXPECT_FLOAT_EQ(Z(), 0.0f);
  EXPECT_FLOAT_EQ(Yaw(), 90.0f);
  // Strafing left of +x is -z; boosted, the speed counts twice; rising is +y.
  Fly(0, 0, 0x0002 | 0x2000 | 0x20000);
  // The speed is 1 and counts twice while boosted, so both moves are 2 long in one frame.
  EXPECT_NEAR(Z(), -2.0f, 1e-5);
  EXPECT_NEAR(Y(), 2.0f, 1e-5);
  // 0.7 less the dead zone of 0.2 turns the yaw by 0.5, from 90 to 90.5, while the button raises
  // the pitch by 2.
  Fly(0.7f, 0, 0x0400);
  EXPECT_FLOAT_EQ(Yaw(), 90.5f);
  EXPECT_FLOAT_EQ(ReadF32(kState + 24), 2.0f);  // pitch
  // The vectors follow the angles.
  EXPECT_NEAR(ReadF32(kView + 0), std::cos(2.0f * kPi / 180) * std::sin(90.5f * kPi / 180), 1e-5);
  EXPECT_NEAR(ReadF32(kView + 4), std::sin(2.0f * kPi / 180), 1e-5);
  EXPECT_NEAR(ReadF32(kView + 16), std::cos(2.0f * kPi / 180), 1e-5);
}

TEST_F(FlyCameraTest, HoldingAFreezeButtonKeepsPositionAndAnglesButWraps) {
  WriteF32(kState + 4, 5.0f);
  WriteF32(kState + 16, 400.0f);
  // Either bit freezes by itself, so each is tried alone. The first round wraps 400 to 40, and the
  // second starts from 40 and must leave it there.
  for (uint32_t freeze : {0x10u, 0x20u}) {
    Fly(1.0f, 1.0f, freeze | 0x0001 | 0x0800 | 0x20000);
    EXPECT_FLOAT_EQ(X(), 5.0f);
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    EXPECT_FLOAT_EQ(Yaw(), 40.0f);
    EXPECT_FLOAT_EQ(ReadF32(kState + 24), 0.0f);
    // The sine is worked out again even while frozen, so it fits the wrapped angle.
    EXPECT_NEAR(ReadF32(kState + 20), std::sin(40.0f * kPi / 180), 1e-6);
  }
}

TEST_F(FlyCameraTest, AnglesWrapIntoOnePeriod) {
  // The result lies from 0 up to but not including 360. 725 and -720 need two periods taken off or
  // added, so a single correction would not do.
  for (auto [yaw, wrapped] : {std::pair{-90.0f, 270.0f}, std::pair{360.0f, 0.0f}, std::pair{725.0f, 5.0f},
                              std::pair{359.5f, 359.5f}, std::pair{-720.0f, 0.0f}}) {
    WriteF32(kState + 16, yaw);
    // A freeze button is held so that wrapping is the only thing that can change the yaw.
    Fly(0, 0, 0x10);
    EXPECT_FLOAT_EQ(Yaw(), wrapped) << yaw;
  }
}

TEST_F(FlyCameraTest, TheSpeedChangesOncePerPressWithinItsLimit) {
  Fly(0, 0, 0x8000);
  EXPECT_FLOAT_EQ(ReadF32(kView + 44), 2.0f);
  Fly(0, 0, 0x8000);  // still held
  EXPECT_FLOAT_EQ(ReadF32(kView + 44), 2.0f);
  // A frame without the button is needed before the next press counts. That press doubles 2 to 4,
  // which the limit cuts to 3; the other button then halves it to 1.5.
  Fly(0, 0, 0);
  Fly(0, 0, 0x8000);
  EXPECT_FLOAT_EQ(ReadF32(kView + 44), 3.0f);
  Fly(0, 0, 0x4000);
  EXPECT_FLOAT_EQ(ReadF32(kView + 44), 1.5f);
}

TEST_F(FlyCameraTest, TheFirstFramesResetTheHandsAndStepTheBody) {
  WriteU32(kPlayer + 428, 0x3B630000);
  for (int frame = 1; frame <= 5; ++frame) Fly(0, 0, 0);
  // Over five frames each hand is reset once and the body stepped once, while the factor is set in
  // every frame.
  ASSERT_EQ(hands->count(), 2u);
  EXPECT_EQ(hands->calls[0].r[0], 0u);
  EXPECT_EQ(hands->calls[1].r[0], 1u);
  EXPECT_EQ(body_step->count(), 1u);
  EXPECT_EQ(factor->count(), 5u);
  EXPECT_FLOAT_EQ(static_cast<float>(factor->last().f[0]), 0.7f);
  EXPECT_EQ(ReadU32(kState), 5u);
  // Placed again at the player's view: the count starts over; without a body
  // there is no body step.
  WriteF32(kViewPositionAt, 7.0f);
  WriteF32(kViewPositionAt + 8, 9.0f);
  Double(slots::PlayerViewPosition, [](PPCContext& c, uint8_t*) { c.r3.u64 = kViewPositionAt; });
  Call(slots::RecordViewPositionMark);
  EXPECT_EQ(ReadU32(kState), 0u);
  EXPECT_FLOAT_EQ(X(), 7.0f);
  EXPECT_FLOAT_EQ(Z(), 9.0f);
  // With the count back at 0 the hands are reset again, which makes 4 calls in all. The player's
  // body word is 0 now, so the body step stays at 1.
  WriteU32(kPlayer + 428, 0);
  for (int frame = 1; frame <= 4; ++frame) Fly(0, 0, 0);
  EXPECT_EQ(hands->count(), 4u);
  EXPECT_EQ(body_step->count(), 1u);
}

TEST_F(FlyCameraTest, TheViewIsBuiltFromTheCameraAndTheScaleKeepsItInStep) {
  CallRecorder& build = Double(slots::ViewMatrixBuild);
  Call(slots::FixedViewMatrixBuild);
  ASSERT_EQ(build.count(), 1u);
  EXPECT_EQ(build.last().r[0], kState + 4);
  EXPECT_EQ(build.last().r[1], kView);
  EXPECT_EQ(build.last().r[2], kView + 12);

  // The stage's scale is the view block's (K the game's 1.0f word).
  WriteF32(kConstAD8, 10.0f);
  WriteF32(kView + 32, 2.0f);
  WriteF32(kState + 4, 1.0f);
  WriteF32(kState + 12, -3.0f);
  Call(slots::SetPositionScale, {}, {2.0});  // the same scale: times K
  EXPECT_FLOAT_EQ(X(), 10.0f);
  EXPECT_FLOAT_EQ(Z(), -30.0f);
  EXPECT_FLOAT_EQ(ReadF32(kView + 36), 5.0f);
  Call(slots::SetPositionScale, {}, {4.0});  // old 2 x 10 / 4
  EXPECT_FLOAT_EQ(X(), 50.0f);
  EXPECT_FLOAT_EQ(ReadF32(kView + 32), 4.0f);
}

TEST_F(FlyCameraTest, TheEllipseStripZigZagsAcrossNVertices) {
  const auto written = [&](int32_t n, int32_t shade) {
    // Fills room for eight vertices of 28 bytes with 0xEE, then counts the leading ones whose last
    // colour byte is 255. The fill differs from 255, so a vertex that was not written ends the
    // count.
    for (uint32_t i = 0; i < 28 * 8; ++i) WriteU8(kOut + i, 0xEE);
    Call(slots::EllipseStripVertices, {kOut, static_cast<uint32_t>(n), static_cast<uint32_t>(shade)});
    unsigned count = 0;
    while (count < 8 && ReadU8(kOut + 28 * count + 27) == 255) ++count;
    return count;
  };
  EXPECT_EQ(written(4, 7), 4u);
  // i = 0 at the near end, then the pair for i = 2 at the widest point.
  EXPECT_NEAR(ReadF32(kOut + 4), -3.0f, 1e-6);
  // The radii are 2 across and 3 along. Four vertices run from the near end at -3 through the pair
  // at +2 and -2 to the far end at +3.
  EXPECT_NEAR(ReadF32(kOut + 28), 2.0f, 1e-6);
  EXPECT_NEAR(ReadF32(kOut + 56), -2.0f, 1e-6);
  EXPECT_NEAR(ReadF32(kOut + 84 + 4), 3.0f, 1e-5);
  EXPECT_EQ(ReadU8(kOut + 24), 7u);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 1.5f);
  EXPECT_EQ(ReadU16(kOut + 12), 0u);
  // The two bytes after the 16-bit word at 12 are not written and keep the fill.
  EXPECT_EQ(ReadU16(kOut + 14), 0xEEEEu);
  // Only the low byte of the shade is used, so 0x107 gives 7.
  EXPECT_EQ(written(5, 0x107), 5u);
  EXPECT_EQ(ReadU8(kOut + 26), 7u);
  // A negative count writes nothing, but 0 still writes the first vertex.
  EXPECT_EQ(written(-1, 7), 0u);
  EXPECT_EQ(written(0, 7), 1u);
  EXPECT_NEAR(ReadF32(kOut + 4), -3.0f, 1e-6);
  // A negative shade argument shades by the angle: base - cos t x range.
  written(2, -1);
  // With base 100 and range 50 the first vertex, at angle 0, gets 100 - 50 = 50, and the second,
  // at a half turn, gets 100 + 50 = 150.
  EXPECT_EQ(ReadU8(kOut + 24), 50u);
  EXPECT_EQ(ReadU8(kOut + 28 + 25), 150u);
}

// On a player's copy the strip's sizes and shades read 0 (its span is the
// program's half turn): every vertex lies at the middle, black where shaded
// by angle; screens 3 and 4 say they draw no disc.
TEST_F(FlyCameraTest, WithoutItsSizesTheEllipseStripLiesAtTheMiddle) {
  UnplacedNotes notes;
  for (uint32_t w = kUnplacedBase + 0x10130; w <= kUnplacedBase + 0x10144; w += 4) WriteU32(w, 0);
  // This must follow the clearing loop, which also wiped the span at 0x10130. The block puts pi
  // back there and leaves the sizes and shades at 0.
  ApplyBuiltInBlock(base());
  EXPECT_FLOAT_EQ(ReadF32(kUnplacedBase + 0x10130), kPi);
  Call(slots::EllipseStripVertices, {kOut, 4u, static_cast<uint32_t>(-1)});
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(ReadF32(kOut + 28 * v), 0.0f) << v;
    EXPECT_FLOAT_EQ(ReadF32(kOut + 28 * v + 4), 0.0f) << v;
    EXPECT_EQ(ReadU8(kOut + 28 * v + 24), 0u) << v;
  }
  EXPECT_EQ(notes.About("kRadiusZ"), "kRadiusX, kRadiusZ, kVertexBase read 0: screens 3 and 4 draw no disc under the character");
  EXPECT_EQ(notes.About("kShadeRange"), "kShadeBase, kShadeRange read 0: the opening's disc is shaded black");
}

}  // namespace
