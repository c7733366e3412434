#include <cmath>

#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_words.h"
#include "players/player_record.h"
#include "render_models/render_models.h"
#include "support/start_up_bench.h"

namespace tb::test {
namespace {

class ModelDisplayTest : public StartUpBench {
 protected:
  void SetUp() override {
    StartUpBench::SetUp();
    screens_[3] = {Handler(slots::FrontEndScreen03Enter),
                   [this] {
                     // Screen 3's update as the front end has it: screen 4 once faded out.
                     if (Call(slots::ModelDisplayStateIs2).u32() != 0) {
                       WriteU32(kBackSteps, 1);
                       WriteU32(kJumpScreen, 4);
                     }
                   },
                   {}, Handler(slots::FrontEndScreen03Draw)};
    screens_[4] = {Handler(slots::ModelDisplayEnter), Handler(slots::ModelDisplayUpdate),
                   Handler(slots::ModelDisplayLeave), Handler(slots::ModelDisplayDraw)};
    screens_[5] = {};
    screens_[7] = {};
  }
  void Enter() { Call(slots::ModelDisplayEnter); }
};

TEST_F(ModelDisplayTest, StatesFourToEightLastTheirFrames) {
  Enter();
  settings().state = 4;
  state().timer = 20;
  EXPECT_EQ(FramesIn(4), 21);
  EXPECT_EQ(FramesIn(5), 157);
  EXPECT_EQ(FramesIn(6), 108);
  EXPECT_EQ(FramesIn(7), 62);
  const auto quads = Calls("DrawQuadPreset");
  ASSERT_GE(quads.size(), 2u);
  EXPECT_NEAR(quads.back().f[3], 248.0 / 255, 1e-6);  // the fade, over the red tint
  EXPECT_NEAR(quads[quads.size() - 2].f[0], 0.6, 1e-6);
  EXPECT_NEAR(quads[quads.size() - 2].f[3], 0.5, 1e-6);
  EXPECT_EQ(FramesIn(8), 31);
  EXPECT_EQ(StateByte(), 9);
  EXPECT_EQ(Call(slots::ModelDisplayStateIs9).u32(), 1u);
  // The overlay ran its 80 steps over the current player: restart, then 79.
  EXPECT_EQ(View<PlayerRecord>(base(), kPlayer).death_view_counter, 80);
  ClearCalls();
  Call(slots::ModelDisplayDraw);
  EXPECT_EQ(Count("DrawMenuBatch") + Count("DrawQuadPreset") + Count("DrawModel"), 0u);
}

TEST_F(ModelDisplayTest, TrailingDiscJumpsOnTheThirteenthStepThenEveryThirtyFifth) {
  Enter();
  settings().state = 2;
  WriteF32(kLeadLimit, 1.0e6f);
  std::vector<int> jumps;
  for (int step = 1; step <= 90; ++step) {
    Call(slots::ModelDisplayDraw);
    if (state().trail_timer == 200) jumps.push_back(step);
  }
  EXPECT_EQ(jumps, (std::vector<int>{13, 48, 83}));
  EXPECT_FLOAT_EQ(state().trail_x, 13 * 10.0f - 25.0f + 70 * 10.0f);  // lead x at step 83 less the gap
}

TEST_F(ModelDisplayTest, DiscsCrossThenTheOpeningComesToRest) {
  Enter();
  EXPECT_EQ(StateByte(), 2);
  EXPECT_EQ(FramesIn(2), 11);  // 0 + 11 x 10 passes 100
  EXPECT_FLOAT_EQ(state().lead_x, 200.0f);
  EXPECT_EQ(FramesIn(3), 3);  // 200 - 3 x 50 reaches 50
  EXPECT_EQ(state().timer, 20);
}

TEST_F(ModelDisplayTest, DrawsGoIntoTheHalfTheParitySelects) {
  Enter();
  settings().state = 3;
  for (int frame = 0; frame < 2; ++frame) {
    ClearCalls();
    Call(slots::ModelDisplayDraw);
    const uint32_t p = Parity();
    const auto t = Calls("Matrix4Translation");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].u(3), Half(offsetof(ModelDisplayState, matrix_a), p));
    EXPECT_EQ(Calls("Matrix4Scaling")[0].u(3), Half(offsetof(ModelDisplayState, matrix_b), p));
    EXPECT_EQ(Calls("Matrix4Perspective")[0].u(3), Half(offsetof(ModelDisplayState, projection), p));
  }
  settings().state = 2;
  for (int frame = 0; frame < 2; ++frame) {
    ClearCalls();
    Call(slots::ModelDisplayDraw);
    const uint32_t p = Parity();
    const auto batches = Calls("DrawMenuBatch");
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].u(3), Half(offsetof(ModelDisplayState, matrix_a), p));
    EXPECT_EQ(batches[1].u(3), Half(offsetof(ModelDisplayState, matrix_b), p));
    EXPECT_EQ(batches[0].u(5), kModelDisplayState + offsetof(ModelDisplayState, dot_vertices));
  }
}

TEST_F(ModelDisplayTest, OpeningMarksStencilSeventyAndDrawsInOrder) {
  Enter();
  settings().state = 3;
  ClearCalls();
  Call(slots::ModelDisplayDraw);
  std::vector<std::string> order;
  for (const auto& n : Names())
    if (n == "DrawMenuBatch" || n == "ImmediateBatchEnd" || n == "DrawModel" || n.rfind("D3DDevice_SetRenderState_Stencil", 0) == 0)
      order.push_back(n);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "ImmediateBatchEnd",  // the gradient
                       "D3DDevice_SetRenderState_StencilEnable", "D3DDevice_SetRenderState_StencilPass",
                       "D3DDevice_SetRenderState_StencilRef", "DrawMenuBatch", "D3DDevice_SetRenderState_StencilEnable",
                       "D3DDevice_SetRenderState_StencilPass", "D3DDevice_SetRenderState_StencilRef",
                       "D3DDevice_SetRenderState_StencilEnable", "D3DDevice_SetRenderState_StencilFunc",
                       "D3DDevice_SetRenderState_StencilRef", "DrawModel", "D3DDevice_SetRenderState_StencilEnable",
                       "D3DDevice_SetRenderState_StencilFunc", "D3DDevice_SetRenderState_StencilRef"}));
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilPass")[0].u(4), 2u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilRef")[0].u(4), 70u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilRef")[1].u(4), 0u);
  EXPECT_EQ(Calls("DrawMenuBatch")[0].u(5), kModelDisplayState + offsetof(ModelDisplayState, opening_vertices));
}

TEST_F(ModelDisplayTest, GradientIsTwoTrianglesFromBlackToWhite) {
  Enter();
  state().lead_x = 0.5f;
  WriteF32(kGradientScale, 1.0f);
  WriteF32(kGradientEdges, -10.0f);
  WriteF32(kGradientEdges + 4, 20.0f);
  WriteU32(kDisplayGradientTexture + 4, 0x7700);
  Call(slots::DrawDisplayGradient);
  const auto begin = Calls("ImmediateBatchBegin");
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_EQ(begin[0].u(4), 4u);
  EXPECT_EQ(begin[0].u(5), 2u);
  EXPECT_EQ(Calls("ApplyTextureAndShaders")[0].u(3), kDisplayGradientTexture + 0x100000);
  const uint32_t v = kImmediate + 64;
  EXPECT_FLOAT_EQ(ReadF32(v), 220.0f);        // 440 x 0.5
  EXPECT_FLOAT_EQ(ReadF32(v + 24), 284.0f);   // + the width
  EXPECT_FLOAT_EQ(ReadF32(v + 4), -10.0f);
  EXPECT_FLOAT_EQ(ReadF32(v + 48 + 4), 20.0f);
  EXPECT_EQ(ReadU32(v + 12), 0xFF000000u);
  EXPECT_EQ(ReadU32(v + 48 + 12), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kImmediate), v + 6 * 24);
}

struct VisitCase {
  int32_t visits;
  std::vector<uint32_t> draws;
  uint32_t completed;
  int32_t shown;
};

TEST_F(ModelDisplayTest, CastPickByVisit) {
  Cast({{}, {2, 3}, {4, 5}, {6, 7}});
  const VisitCase cases[] = {
      {0, {7, 2}, 1, 0},  // the first visit: entry 0 whatever the progress
      {1, {3, 4}, 1, 2},  // 1 + 4 mod 3
      {3, {3, 0}, 1, 1},
      {1, {4, 4}, 1, 0},  // the draw mod 3 is not 0
      {2, {3, 4}, 0, 0},  // nobody passes the test
      {4, {4}, 1, 2},     // from the fifth visit on, no first draw
  };
  for (const VisitCase& c : cases) {
    state().visit_count = c.visits;
    draws_ = std::deque<uint32_t>(c.draws.begin(), c.draws.end());
    completed_ = c.completed;
    Enter();
    EXPECT_EQ(state().cast_index, c.shown) << "visit " << c.visits + 1;
    EXPECT_EQ(state().visit_count, c.visits + 1);
  }
}

// The cast opens to any user who finished stage 17 at some difficulty.
TEST_F(ModelDisplayTest, CastOpensWithStageSeventeenFinished) {
  UseRealProgressTests();
  Cast({{}, {2, 3}, {4, 5}, {6, 7}});
  for (bool finished : {false, true}) {
    if (finished) FinishStage(17, 0);
    state().visit_count = 4;
    draws_ = {4};
    Enter();
    EXPECT_EQ(state().cast_index, finished ? 2 : 0);
  }
}

TEST_F(ModelDisplayTest, CastOfOneEntryAlwaysShowsEntryZero) {
  Cast({{}}, 1);
  state().visit_count = 6;
  completed_ = 1;
  draws_ = {5};
  Enter();
  EXPECT_EQ(state().cast_index, 0);
}

TEST_F(ModelDisplayTest, EnterBuildsTheCharacterAndModifierIsRevertedOnLeave) {
  Cast({{}, {2, 3, 0, 0, 0, 0, 0, 1, 17}});
  state().visit_count = 4;
  completed_ = 1;
  draws_ = {0};
  WriteF32(kCharacterScale, 0.8f);
  Enter();
  const auto made = Calls("CreateCharacterModelPlain");
  ASSERT_EQ(made.size(), 1u);
  ASSERT_FALSE(Calls("StoreFloatAt20").empty());
  EXPECT_EQ(Calls("StoreFloatAt20")[0].u(3), kCastModel);
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("StoreFloatAt20")[0].f[0]), 0.8f) << "the character's scale";
  ASSERT_EQ(Count("AnimSetRootScale"), 1u);
  EXPECT_EQ(Calls("AnimSetRootScale")[0].u(3), kCastModel);
  EXPECT_EQ(Calls("AnimSetRootScale")[0].f[0], 1.0) << "the root at its own scale";
  EXPECT_EQ(made[0].u(3), 2u);
  EXPECT_EQ(made[0].u(4), 3u);
  EXPECT_EQ(Calls("ApplyModifier")[0].u(3), 17u);
  const auto walk = Calls("AnimStart");
  ASSERT_EQ(walk.size(), 1u);
  EXPECT_EQ(walk[0].u(4), kWalk);
  EXPECT_DOUBLE_EQ(walk[0].f[0], 32.0);  // 100 frames, 68 before the end
  EXPECT_EQ(state().prop_model, kPropModel);
  EXPECT_EQ(NodeState(13), kPropModel);  // held at the character's fourth node
  // The two discs, 60 strip vertices each: the dots grey 230, the opening
  // with the brightness of each vertex's angle; every alpha byte 255.
  for (uint32_t v = 0; v < kDiscVertices; ++v) {
    const uint8_t* dot = state().dot_vertices + kDiscVertexSize * v;
    EXPECT_EQ(dot[24], 230u) << v;
    EXPECT_EQ(dot[26], 230u) << v;
    EXPECT_EQ(dot[27], 255u) << v;
    EXPECT_EQ(state().opening_vertices[kDiscVertexSize * v + 27], 255u) << v;
  }
  // The pose's time rate is set at once.
  EXPECT_FLOAT_EQ(ReadF32(kCastModel + 164), 0.75f);
  Call(slots::ModelDisplayLeave);
  const auto cleared = Calls("ModelRecordClearHeader");
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0].u(3), kCastModel);
  EXPECT_EQ(cleared[1].u(3), kPropModel);
  EXPECT_EQ(Calls("RevertModifier")[0].u(3), 17u);
}

TEST_F(ModelDisplayTest, LeavingBeforeTheModelsExistReleasesNothing) {
  Call(slots::ModelDisplayLeave);
  EXPECT_EQ(Count("ModelRecordClearHeader"), 0u);
  EXPECT_EQ(Count("RevertModifier"), 0u);
}

TEST_F(ModelDisplayTest, ButtonOnTheFirstRunGoesToScreenFiveLaterToTheMainMenu) {
  WriteU32(kJumpScreen, 4);
  DispatchFrame();
  ASSERT_EQ(CurrentScreen(), 4);
  Pad(0).pressed = 0x8000;
  DispatchFrame();
  DispatchFrame();
  EXPECT_EQ(CurrentScreen(), 5);
  EXPECT_EQ(ReadU32(kFirstScreensWord), 1u);
  EXPECT_EQ(Count("ModelRecordClearHeader"), 2u);  // the leave ran

  WriteU32(kTitleScreensWord, 0);
  WriteU32(kFirstScreensWord, 0);
  WriteU32(kJumpScreen, 4);
  DispatchFrame();
  Pad(0).pressed = 0x0010;
  DispatchFrame();
  DispatchFrame();
  EXPECT_EQ(CurrentScreen(), 7);
  EXPECT_EQ(ReadU32(kFirstScreensWord), 0u);
  EXPECT_EQ(Calls("LayoutMenuItems").back().u(3), 0u);
}

TEST_F(ModelDisplayTest, PauseFreezesTheSequenceButKeepsDrawing) {
  Enter();
  settings().state = 5;
  state().timer = 1;
  paused_ = 1;
  ClearCalls();
  for (int i = 0; i < 5; ++i) Call(slots::ModelDisplayDraw);
  EXPECT_EQ(StateByte(), 5);
  EXPECT_EQ(state().timer, 1);
  EXPECT_EQ(Count("DrawModel"), 5u);
  EXPECT_EQ(Count("BindSurfaceTexture"), 5u);
  EXPECT_EQ(Count("AnimAdvance"), 0u);  // the character stands still too

  settings().state = 6;
  state().wobble_angle = 0.0f;
  for (int i = 0; i < 4; ++i) Call(slots::ModelDisplayDraw);
  EXPECT_FLOAT_EQ(state().wobble_angle, 0.5f);  // the wobble turns on
  EXPECT_EQ(state().timer, 1);

  settings().state = 8;
  state().timer = 29;
  Call(slots::ModelDisplayDraw);
  Call(slots::ModelDisplayDraw);
  EXPECT_EQ(StateByte(), 9);  // state 8 counts on
}

TEST_F(ModelDisplayTest, StartUpChainRunsFromScreenThreeToScreenFive) {
  WriteU32(kJumpScreen, 3);
  WriteF32(kLeadLimit, 100.0f);
  int frames = 0;
  while (CurrentScreen() != 5 && frames < 2000) {
    DispatchFrame();
    ++frames;
  }
  EXPECT_EQ(CurrentScreen(), 5);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{3, 4, 5}));
  // 231 frames of screen 3 and its hand-over, then screen 4's states.
  EXPECT_EQ(frames, 1 + 231 + 1 + 11 + 3 + 21 + 157 + 108 + 62 + 31 + 1);
  EXPECT_EQ(ReadU32(kFirstScreensWord), 0u);
}

// The wobble starts from angle 0 on every visit: a visit after one that
// ended mid-wobble swings the opening exactly as the first did.
TEST_F(ModelDisplayTest, EveryVisitsWobbleStartsFromTheRestAngle) {
  const auto wobble = [this](float left_angle) {
    Enter();
    state().wobble_angle = left_angle;
    settings().state = 4;
    state().timer = 0;
    FramesIn(4);
    FramesIn(5);
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
      Call(slots::ModelDisplayDraw);
      xs.push_back(state().lead_x - state().trail_x);
    }
    return xs;
  };
  const std::vector<float> first = wobble(0.0f);
  EXPECT_FLOAT_EQ(first[0], std::sin(0.125f) * 2.0f);  // one step of the angle, at amplitude 2
  EXPECT_EQ(wobble(1.5f), first);
}

}  // namespace
}  // namespace tb::test
