#include <cmath>

#include "core_matrix4/matrix4.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_setup/front_end_screens.h"
#include "render_models/render_models.h"
#include "support/start_up_bench.h"

namespace tb::test {
namespace {

class OpeningModelTest : public StartUpBench {
 protected:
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
  EXPECT_FLOAT_EQ(state().lead_x, 30.5f);
  EXPECT_EQ(state().timer, 0);
}

TEST_F(OpeningModelTest, FadesInOverSeventyFramesAndOutFromOneSixty) {
  struct Case {
    int32_t t, alpha;
  };
  for (const Case c : {Case{0, 0}, {35, 127}, {70, 255}, {160, 255}, {229, 4}}) {
    state().timer = c.t;
    Call(slots::FrontEndScreen03Draw);
    EXPECT_EQ(Alpha(), c.alpha) << "t = " << c.t;
    EXPECT_EQ(state().timer, c.t + 1);
    EXPECT_EQ(StateByte(), 0);
  }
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
    const uint32_t parity = Parity();
    EXPECT_EQ(Calls("Matrix4Perspective").back().u(3), Half(offsetof(ModelDisplayState, opening_projection), parity));
    EXPECT_EQ(Calls("Matrix4LookAt").back().u(3), Half(offsetof(ModelDisplayState, opening_view), parity));
    EXPECT_EQ(Calls("Matrix4RotationAxis").back().u(3), Half(offsetof(ModelDisplayState, matrix_a), parity));
    EXPECT_EQ(Calls("DrawModelParts").back().u(6), Half(offsetof(ModelDisplayState, opening_projection), parity));
  }
  EXPECT_NE(Calls("Matrix4Perspective")[0].u(3), Calls("Matrix4Perspective")[1].u(3));
  EXPECT_FLOAT_EQ(settings().opening_eye[2], 30.0f);  // the depth truncated
}

TEST_F(OpeningModelTest, TheCameraLooksFromItsEyeAtTheEyePlusTheLookOffset) {
  const float eye[2] = {4.0f, -6.0f}, offset[3] = {1.5f, 2.5f, -3.5f};
  for (int i = 0; i < 2; ++i) settings().opening_eye[i] = eye[i];
  for (int i = 0; i < 3; ++i) settings().opening_look_offset[i] = offset[i];
  std::vector<float> look;
  uint32_t eye_at = 0;
  Record(slots::Matrix4LookAt, [&](PPCContext& c, uint8_t* b) {
    eye_at = c.r4.u32;
    for (uint32_t i = 0; i < 3; ++i) look.push_back(rex::LoadF32(b, c.r6.u32 + 4 * i));
  });
  Call(slots::FrontEndScreen03Draw);
  // Depth 30 from the frame's own call.
  EXPECT_EQ(look, (std::vector<float>{5.5f, -3.5f, settings().opening_eye[2] - 3.5f}));
  EXPECT_EQ(eye_at, kModelDisplaySettings + offsetof(ModelDisplaySettings, opening_eye));
}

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
  state().opening_model_default = 0;
  alloc_fails_ = 1;
  Call(slots::OpenFrontEndResources);
  EXPECT_EQ(state().opening_model_default, 0u);
  EXPECT_EQ(state().opening_model_alternate, kOpeningModelB);  // kept, not opened again
  WriteU8(kGraphicsMode, 1);
  ClearCalls();
  Call(slots::FrontEndScreen03Draw);
  EXPECT_EQ(Count("DrawModelParts"), 0u);
  EXPECT_EQ(Count("DrawQuadPreset"), 1u);  // the fade still covers the frame
  Call(slots::OpenFrontEndResources);
  EXPECT_EQ(state().opening_model_default, kOpeningModelA);
  EXPECT_EQ(Count("GameAlloc"), 1u);
}

}  // namespace
}  // namespace tb::test
