/*
 * Drives the opening-model screen through its enter and draw slots, and checks the recorded draw
 * calls together with the state left in guest memory. Enter opens two models and resets the clock;
 * each draw then builds the camera and turn matrices, draws the model chosen by the graphics mode,
 * and lays a black quad over the frame for the fade. The timer sets the fade and finally moves the
 * state on, after which drawing stops. The matrices live in double storage, so a test reads the
 * frame's parity after the draw to know which addresses to expect.
 */
#include <cmath>
#include <fmt/format.h>

#include "core_matrix4/matrix4.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_setup/front_end_screens.h"
#include "render_models/render_models.h"
#include "support/start_up_bench.h"
#include "support/unplaced_notes.h"

namespace tb::test {
namespace {

class OpeningModelTest : public StartUpBench {
 protected:
  // The bench has to be set up before the enter slot can run. Enter's own calls are then cleared,
  // so counts and indices in the tests start at the first call a test makes itself.
  void SetUp() override {
    StartUpBench::SetUp();
    Call(slots::FrontEndScreen03Enter);
    ClearCalls();
  }
  // The alpha the frame was drawn with, from the black quad over it.
  int Alpha() const { return static_cast<int>(std::lround((1.0 - Calls("DrawQuadPreset").back().f[3]) * 255)); }
};

TEST_F(OpeningModelTest, EnterOpensBothModelsAndStartsTheClock) {
  EXPECT_EQ(StateByte(), 0);
  EXPECT_EQ(state().opening_model_default, kOpeningModelA);
  EXPECT_EQ(state().opening_model_alternate, kOpeningModelB);
  // This becomes the camera's depth: each drawn frame writes it, cut to a whole number, into the
  // eye's third component.
  EXPECT_FLOAT_EQ(state().lead_x, 30.5f);
  EXPECT_EQ(state().timer, 0);
}

// A player's copy gives the turn no start: it starts facing 0, said once.
TEST_F(OpeningModelTest, WithoutItsStartAngleTheModelStartsFacingZero) {
  tb::test::UnplacedNotes notes;
  // A nonzero angle goes in first, so that reading 0 afterwards proves the opening wrote it.
  state().opening_angle = 1.5f;
  WriteU32(kOpeningStartAngle, 0);
  Call(slots::OpenFrontEndResources);
  EXPECT_EQ(state().opening_angle, 0.0f);
  EXPECT_TRUE(notes.Named("kOpeningStartAngle"));
}

TEST_F(OpeningModelTest, FadesInOverSeventyFramesAndOutFromOneSixty) {
  struct Case {
    int32_t t, alpha;
  };
  // The timer is set before each draw, so every case stands alone. At 35 the fade-in gives 35 x
  // 255 / 70 = 127.5, cut to 127. At 229 the fade-out has taken 69 x 255 / 70 = 251.36, cut to
  // 251, which leaves 4; cutting the remainder instead would give 3.
  for (const Case c : {Case{0, 0}, {35, 127}, {70, 255}, {160, 255}, {229, 4}}) {
    state().timer = c.t;
    Call(slots::FrontEndScreen03Draw);
    EXPECT_EQ(Alpha(), c.alpha) << "t = " << c.t;
    EXPECT_EQ(state().timer, c.t + 1);
    EXPECT_EQ(StateByte(), 0);
  }
  // At 230 the fade-out has taken the full 255. This last frame is still drawn, wholly black,
  // before the state moves to 2 and the timer returns to 0.
  state().timer = 230;
  Call(slots::FrontEndScreen03Draw);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_EQ(StateByte(), 2);
  EXPECT_EQ(state().timer, 0);
  EXPECT_EQ(Call(slots::ModelDisplayStateIs2).u32(), 1u);
  // From state 2 on the screen draws nothing more.
  ClearCalls();
  Call(slots::FrontEndScreen03Draw);
  EXPECT_EQ(Count("DrawQuadPreset"), 0u);
}

TEST_F(OpeningModelTest, PauseStopsTheTimerButNotTheTurn) {
  state().timer = 100;
  paused_ = 1;
  Call(slots::FrontEndScreen03Draw);
  Call(slots::FrontEndScreen03Draw);
  EXPECT_EQ(state().timer, 100);
  // The angle starts at 0.25 and gains 0.5 a frame, paused or not: 0.25, 0.75, 1.25. Each matrix
  // is built before the step, so the second one uses 0.75 x 2 = 1.5.
  EXPECT_FLOAT_EQ(state().opening_angle, 1.25f);
  const auto turns = Calls("Matrix4RotationAxis");
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].u(4), static_cast<uint32_t>('y'));
  EXPECT_DOUBLE_EQ(turns[0].f[0], 0.5);  // angle 0.25 x the turn scale 2
  EXPECT_DOUBLE_EQ(turns[1].f[0], 1.5);
}

TEST_F(OpeningModelTest, CameraDepthAndMatricesUseTheHalfOfThisFrame) {
  for (int frame = 0; frame < 2; ++frame) {
    Call(slots::FrontEndScreen03Draw);
    // Read after the draw, so that it names the half this frame wrote.
    const uint32_t parity = Parity();
    EXPECT_EQ(Calls("Matrix4Perspective").back().u(3), Half(offsetof(ModelDisplayState, opening_projection), parity));
    EXPECT_EQ(Calls("Matrix4LookAt").back().u(3), Half(offsetof(ModelDisplayState, opening_view), parity));
    EXPECT_EQ(Calls("Matrix4RotationAxis").back().u(3), Half(offsetof(ModelDisplayState, matrix_a), parity));
    EXPECT_EQ(Calls("DrawModelParts").back().u(6), Half(offsetof(ModelDisplayState, opening_projection), parity));
  }
  // The checks in the loop would also pass if the parity stood still; this one requires two frames
  // in a row to use different halves.
  EXPECT_NE(Calls("Matrix4Perspective")[0].u(3), Calls("Matrix4Perspective")[1].u(3));
  EXPECT_FLOAT_EQ(settings().opening_eye[2], 30.0f);  // the depth truncated
}

TEST_F(OpeningModelTest, TheCameraLooksFromItsEyeAtTheEyePlusTheLookOffset) {
  const float eye[2] = {4.0f, -6.0f}, offset[3] = {1.5f, 2.5f, -3.5f};
  // Only x and y are set here, because the draw overwrites the depth.
  for (int i = 0; i < 2; ++i) settings().opening_eye[i] = eye[i];
  for (int i = 0; i < 3; ++i) settings().opening_look_offset[i] = offset[i];
  std::vector<float> look;
  uint32_t eye_at = 0;
  // r6 carries only the address of the look point, so its three floats are copied out while the
  // call runs. The sums expected are 4 + 1.5, -6 + 2.5 and 30 - 3.5.
  Record(slots::Matrix4LookAt, [&](PPCContext& c, uint8_t* b) {
    eye_at = c.r4.u32;
    for (uint32_t i = 0; i < 3; ++i) look.push_back(rex::LoadF32(b, c.r6.u32 + 4 * i));
  });
  Call(slots::FrontEndScreen03Draw);
  // Depth 30 from the frame's own call.
  EXPECT_EQ(look, (std::vector<float>{5.5f, -3.5f, settings().opening_eye[2] - 3.5f}));
  EXPECT_EQ(eye_at, kModelDisplaySettings + offsetof(ModelDisplaySettings, opening_eye));
}

// Both models are already open, so a change of mode takes effect on the next draw without entering
// again: nonzero draws the default model, 0 the alternate.
TEST_F(OpeningModelTest, SwitchingTheLookSwapsTheModelAtOnce) {
  WriteU8(kGraphicsMode, 1);
  Call(slots::FrontEndScreen03Draw);
  WriteU8(kGraphicsMode, 0);
  Call(slots::FrontEndScreen03Draw);
  const auto draws = Calls("DrawModelParts");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].u(3), kOpeningModelA);
  EXPECT_EQ(draws[1].u(3), kOpeningModelB);
}

TEST_F(OpeningModelTest, FailedAllocationIsNotDrawnAndIsTriedAgainAtTheNextEnter) {
  // A handle of 0 marks a model as not open, which makes the next opening try it again.
  state().opening_model_default = 0;
  alloc_fails_ = 1;
  Call(slots::OpenFrontEndResources);
  EXPECT_EQ(state().opening_model_default, 0u);
  EXPECT_EQ(state().opening_model_alternate, kOpeningModelB);  // kept, not opened again
  // Mode 1 selects the model that failed to open; mode 0 would draw the alternate and hide the
  // failure.
  WriteU8(kGraphicsMode, 1);
  ClearCalls();
  Call(slots::FrontEndScreen03Draw);
  EXPECT_EQ(Count("DrawModelParts"), 0u);
  EXPECT_EQ(Count("DrawQuadPreset"), 1u);  // the fade still covers the frame
  Call(slots::OpenFrontEndResources);
  EXPECT_EQ(state().opening_model_default, kOpeningModelA);
  // Counted since the calls were cleared: one allocation, for the missing model alone.
  EXPECT_EQ(Count("GameAlloc"), 1u);
}

// Screen 3 whole, by frame: the projection with the aspect on its second
// argument, the camera, the turn about y, the model of the look drawn
// through them, the black quad whose opacity falls with the fade's alpha
// (each fade truncated towards zero); then the clock and the state, which
// moves on by two when the fade-out is spent. Past state 1 nothing is drawn.
TEST_F(OpeningModelTest, TheScreenDrawsItsWholeFrameByTheClock) {
  // The perspective arguments become 1, 2, 3, 4. With the aspect factor of 1.5 on the second, the
  // draw must pass 1, 3, 3, 4.
  for (uint32_t i = 0; i < 4; ++i) WriteF32(kOpeningPerspective + 4 * i, 1.0f + static_cast<float>(i));
  Record(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  const uint32_t eye = kModelDisplaySettings + offsetof(ModelDisplaySettings, opening_eye);
  const uint32_t up = kModelDisplaySettings + offsetof(ModelDisplaySettings, opening_up);
  struct Case {
    uint8_t state;
    int32_t t;
    uint8_t look;
    uint32_t paused;
    // Goes into lead_x. The case of -2.7 expects -2, which tells truncation towards zero from
    // rounding down to -3.
    float depth;
    int32_t alpha;  // -1: nothing drawn
    float eye_z;
    int32_t timer;
    uint8_t state_after;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 30.5f, 0, 30.0f, 1, 0},     {0, 35, 0, 0, -2.7f, 127, -2.0f, 36, 0},
      {0, 70, 1, 0, 30.5f, 255, 30.0f, 71, 0}, {0, 161, 1, 0, 30.5f, 252, 30.0f, 162, 0},
      {0, 229, 0, 0, 30.5f, 4, 30.0f, 230, 0}, {0, 230, 1, 0, 30.5f, 0, 30.0f, 0, 2},
      {1, 230, 1, 0, 30.5f, 0, 30.0f, 0, 3},   {0, 100, 1, 1, 30.5f, 255, 30.0f, 100, 0},
      {2, 50, 1, 0, 30.5f, -1, 7.0f, 50, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int{c.state} << " t " << c.t << " paused " << c.paused);
    settings().state = c.state;
    // A marker that a drawn frame replaces with its depth; in state 2 it must still be 7
    // afterwards.
    settings().opening_eye[2] = 7.0f;
    state().timer = c.t;
    state().lead_x = c.depth;
    state().opening_angle = 1.0f;
    WriteU8(kGraphicsMode, c.look);
    paused_ = c.paused;
    ClearCalls();
    Call(slots::FrontEndScreen03Draw);
    const uint32_t p = Parity();
    // Stays empty for a case that draws nothing, so the comparison then demands that no drawing
    // was recorded at all.
    std::vector<std::string> want;
    if (c.alpha >= 0) {
      const uint32_t projection = Half(offsetof(ModelDisplayState, opening_projection), p);
      const uint32_t view = Half(offsetof(ModelDisplayState, opening_view), p);
      const uint32_t turn = Half(offsetof(ModelDisplayState, matrix_a), p);
      // The order is part of the check: the view and turn matrices have to be filled before their
      // product is taken, and the product comes before the model is drawn. The quad comes last
      // because it darkens what is already there.
      want = {fmt::format("perspective {:#x} 1 3 3 4", projection),
              fmt::format("look {:#x} {:#x} {:#x}", view, eye, up),
              fmt::format("turn {:#x} y 2", turn),
              fmt::format("product {:#x} {:#x}", view, turn),
              fmt::format("parts {:#x} 0 {:#x} 1 0", c.look != 0 ? kOpeningModelA : kOpeningModelB, projection),
              fmt::format("preset 0 0 0 {}", static_cast<double>(1.0f - static_cast<float>(c.alpha) * (1.0f / 255)))};
    }
    // The callback words only the calls particular to this screen. The quad gets an empty string
    // here, and its "preset" line comes from Drawn itself.
    EXPECT_EQ(Drawn([](const FrontEndCall& k) -> std::string {
                if (k.name == "Matrix4Perspective")
                  return fmt::format("perspective {:#x} {} {} {} {}", k.u(3), k.f[0], k.f[1], k.f[2], k.f[3]);
                if (k.name == "Matrix4LookAt") return fmt::format("look {:#x} {:#x} {:#x}", k.u(3), k.u(4), k.u(5));
                if (k.name == "Matrix4RotationAxis")
                  return fmt::format("turn {:#x} {} {}", k.u(3), static_cast<char>(k.u(4)), k.f[0]);
                if (k.name == "Matrix4MultiplySimd") return fmt::format("product {:#x} {:#x}", k.u(3), k.u(4));
                if (k.name == "DrawModelParts")
                  return fmt::format("parts {:#x} {} {:#x} {} {}", k.u(3), k.u(4), k.u(6), k.u(7), k.u(8));
                return {};
              }),
              want);
    EXPECT_FLOAT_EQ(settings().opening_eye[2], c.eye_z);
    // Starting from 1, a drawn frame turns the model by 1 x 2 and leaves 1.5; a frame that draws
    // nothing leaves the angle alone.
    EXPECT_FLOAT_EQ(state().opening_angle, c.alpha >= 0 ? 1.5f : 1.0f) << "the turn goes on while paused";
    EXPECT_EQ(state().timer, c.timer);
    EXPECT_EQ(StateByte(), c.state_after);
  }
}

}  // namespace
}  // namespace tb::test
