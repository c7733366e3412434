/*
 * Tests the model display, screen 4 of the front end, through its enter, update, draw and leave
 * calls. The draw does more than paint: it also moves the discs, runs the timer and steps the
 * state byte from 2 up to 9, while the update decides when and where to leave the screen. Tests
 * therefore call Enter, overwrite the state and timer to start where they like, and run draws,
 * then compare the recorded calls and the state held in guest memory. Two tests go through
 * DispatchFrame instead, to see the screen changes themselves.
 */
#include <cmath>
#include <fmt/format.h>

#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_words.h"
#include "player_control/blood_overlay.h"
#include "players/player_record.h"
#include "render_models/render_models.h"
#include "support/start_up_bench.h"
#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"

namespace tb::test {
namespace {

// Gives the bench's screen table the real handlers of screens 3 and 4, in the order enter, update,
// leave, draw.
class ModelDisplayTest : public StartUpBench {
 protected:
  void SetUp() override {
    StartUpBench::SetUp();
    screens_[3] = {Handler(slots::FrontEndScreen03Enter),
                   [this] {
                     // Screen 3's update as the front end has it: screen 4 once faded out.
                     if (Call(slots::ModelDisplayStateIs2).u32() != 0) {
                       // Both words are needed for the change: the update asks for one back step
                       // and names the screen to go to, and the frame dispatcher acts on them.
                       WriteU32(kBackSteps, 1);
                       WriteU32(kJumpScreen, 4);
                     }
                   },
                   {}, Handler(slots::FrontEndScreen03Draw)};
    screens_[4] = {Handler(slots::ModelDisplayEnter), Handler(slots::ModelDisplayUpdate),
                   Handler(slots::ModelDisplayLeave), Handler(slots::ModelDisplayDraw)};
    // Screens 5 and 7 are where the ways out of screen 4 lead. With empty handlers a test can see
    // the arrival without running anything there.
    screens_[5] = {};
    screens_[7] = {};
  }
  void Enter() { Call(slots::ModelDisplayEnter); }
};

// Runs the later states one after the other without setting the timer again, so each count also
// checks the timer that the state before it left behind.
TEST_F(ModelDisplayTest, StatesFourToEightLastTheirFrames) {
  Enter();
  settings().state = 4;
  state().timer = 20;
  // The timer counts 20 down to 0, and the frame that finds it at 0 changes the state, hence 21.
  EXPECT_EQ(FramesIn(4), 21);
  EXPECT_EQ(FramesIn(5), 157);
  // State 6 counts up from 0 and ends on the frame that finds 107, so it lasts 108 frames.
  EXPECT_EQ(FramesIn(6), 108);
  // State 7 adds 4 a frame: 61 frames reach 244, which is not yet the end, and the 62nd reaches
  // 248.
  EXPECT_EQ(FramesIn(7), 62);
  const auto quads = Calls("DrawQuadPreset");
  ASSERT_GE(quads.size(), 2u);
  // The last frame of state 7 draws after its timer has gone to 62 x 4 = 248, so the fade stops
  // short of full black.
  EXPECT_NEAR(quads.back().f[3], 248.0 / 255, 1e-6);  // the fade, over the red tint
  EXPECT_NEAR(quads[quads.size() - 2].f[0], 0.6, 1e-6);
  EXPECT_NEAR(quads[quads.size() - 2].f[3], 0.5, 1e-6);
  // State 8 counts from 0 and ends on the frame that finds 30, so it lasts 31.
  EXPECT_EQ(FramesIn(8), 31);
  EXPECT_EQ(StateByte(), 9);
  EXPECT_EQ(Call(slots::ModelDisplayStateIs9).u32(), 1u);
  // The overlay ran its 80 steps over the current player: restart, then 79.
  EXPECT_EQ(View<PlayerRecord>(base(), kPlayer).death_view_counter, 80);
  // Without the clear, the counts below would include the draws of the states before.
  ClearCalls();
  Call(slots::ModelDisplayDraw);
  EXPECT_EQ(Count("DrawMenuBatch") + Count("DrawQuadPreset") + Count("DrawModel"), 0u);
}

TEST_F(ModelDisplayTest, TrailingDiscJumpsOnTheThirteenthStepThenEveryThirtyFifth) {
  Enter();
  settings().state = 2;
  // The lead disc moves 10 a step and would end state 2 soon after 100; this limit keeps the state
  // running for all 90 steps.
  WriteF32(kLeadLimit, 1.0e6f);
  std::vector<int> jumps;
  for (int step = 1; step <= 90; ++step) {
    Call(slots::ModelDisplayDraw);
    // A jump sets the timer to 200, so finding that value right after a draw marks the step that
    // jumped.
    if (state().trail_timer == 200) jumps.push_back(step);
  }
  EXPECT_EQ(jumps, (std::vector<int>{13, 48, 83}));
  // (13 + 70) x 10 = 830, less the gap of 25, is 805. The lead has gone on to 900 by step 90, so
  // this also shows that the trailing disc stands still between jumps.
  EXPECT_FLOAT_EQ(state().trail_x, 13 * 10.0f - 25.0f + 70 * 10.0f);  // lead x at step 83 less the gap
}

TEST_F(ModelDisplayTest, DiscsCrossThenTheOpeningComesToRest) {
  Enter();
  EXPECT_EQ(StateByte(), 2);
  // Ten steps bring the disc exactly to 100, which does not end the state; it has to go past the
  // limit.
  EXPECT_EQ(FramesIn(2), 11);  // 0 + 11 x 10 passes 100
  // The disc was at 110 when the state ended. The change of state puts it at 200, where the
  // opening begins its way back.
  EXPECT_FLOAT_EQ(state().lead_x, 200.0f);
  EXPECT_EQ(FramesIn(3), 3);  // 200 - 3 x 50 reaches 50
  // This is the timer that gives state 4 its 21 frames.
  EXPECT_EQ(state().timer, 20);
}

// A disc that does not move towards its mark ends its state at once; any
// forward step, a unit one too, runs to the mark.
TEST_F(ModelDisplayTest, ADiscThatDoesNotMoveEndsItsStateAtOnce) {
  struct Case {
    uint8_t state;
    uint32_t step_word;
    float step;
    int frames;
  };
  // The two marks differ at equality. From 0 by 1, state 2 is still running at 100 and ends at
  // 101, so 101 frames; from 200 by 1, state 3 ends on reaching 50, so 150 frames.
  for (const Case& c : {Case{2, kLeadStep, 0.0f, 1}, {2, kLeadStep, -1.0f, 1}, {2, kLeadStep, 1.0f, 101},
                        {3, kOpeningStep, 0.0f, 1}, {3, kOpeningStep, 1.0f, 150}}) {
    SCOPED_TRACE(testing::Message() << "state " << int{c.state} << " step " << c.step);
    Enter();
    settings().state = c.state;
    // State 3 starts from 200 because that is where the end of state 2 leaves the disc.
    state().lead_x = c.state == 2 ? 0.0f : 200.0f;
    // Both steps get their usual values before the case's own is written over one of them.
    // Otherwise the step of an earlier case could carry over, and in the other order the case's
    // step would be lost.
    WriteF32(kLeadStep, 10.0f);
    WriteF32(kOpeningStep, 50.0f);
    WriteF32(c.step_word, c.step);
    EXPECT_EQ(FramesIn(c.state), c.frames);
    EXPECT_EQ(StateByte(), c.state + 1);
  }
}

// Matrices live in two halves of the state, and successive frames use them in turn. A matrix
// written into the wrong half would change one that the frame before handed to its batch.
TEST_F(ModelDisplayTest, DrawsGoIntoTheHalfTheParitySelects) {
  Enter();
  settings().state = 3;
  // Two draws in a row cover both halves.
  for (int frame = 0; frame < 2; ++frame) {
    ClearCalls();
    Call(slots::ModelDisplayDraw);
    // The draw turns the parity before it writes, so the word read afterwards names the half just
    // used.
    const uint32_t p = Parity();
    const auto t = Calls("Matrix4Translation");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].u(3), Half(offsetof(ModelDisplayState, matrix_a), p));
    EXPECT_EQ(Calls("Matrix4Scaling")[0].u(3), Half(offsetof(ModelDisplayState, matrix_b), p));
    EXPECT_EQ(Calls("Matrix4Perspective")[0].u(3), Half(offsetof(ModelDisplayState, projection), p));
  }
  // State 2 uses the same two matrices differently: each is the place of one disc, the lead in
  // matrix_a and the trailing one in matrix_b, where state 3 has a translation and a scaling.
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
  // The rfind test at position 0 means "starts with", so all the stencil state calls are kept
  // whatever their ending.
  for (const auto& n : Names())
    if (n == "DrawMenuBatch" || n == "ImmediateBatchEnd" || n == "DrawModel" || n.rfind("D3DDevice_SetRenderState_Stencil", 0) == 0)
      order.push_back(n);
  // The order matters as much as the calls: the opening has to be marked before the character is
  // tested against the mark. Each group is followed by calls that put its states back, so the
  // stencil does not reach into later draws.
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
  // The second reference call belongs to the clean-up after the marking, before 70 is set again
  // for the character.
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilRef")[1].u(4), 0u);
  EXPECT_EQ(Calls("DrawMenuBatch")[0].u(5), kModelDisplayState + offsetof(ModelDisplayState, opening_vertices));
}

TEST_F(ModelDisplayTest, GradientIsTwoTrianglesFromBlackToWhite) {
  Enter();
  state().lead_x = 0.5f;
  // A scale of 1 leaves the factor 440 plain in the expected x.
  WriteF32(kGradientScale, 1.0f);
  WriteF32(kGradientEdges, -10.0f);
  WriteF32(kGradientEdges + 4, 20.0f);
  WriteU32(kDisplayGradientTexture + 4, 0x7700);
  // The vertex space holds an earlier frame's words: every field is written.
  for (uint32_t w = 0; w < 6 * 6; ++w) WriteU32(kImmediate + 64 + 4 * w, 0xA5A5A5A5u);
  Call(slots::DrawDisplayGradient);
  const auto begin = Calls("ImmediateBatchBegin");
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_EQ(begin[0].u(4), 4u);
  EXPECT_EQ(begin[0].u(5), 2u);
  EXPECT_EQ(Calls("ApplyTextureAndShaders")[0].u(3), kDisplayGradientTexture + 0x100000);
  // Vertices start 64 bytes into the block and are 24 bytes apart: x, y, z, colour, u, v. So v +
  // 48 is the third vertex, the first one on the bottom edge.
  const uint32_t v = kImmediate + 64;
  EXPECT_FLOAT_EQ(ReadF32(v), 220.0f);        // 440 x 0.5
  EXPECT_FLOAT_EQ(ReadF32(v + 24), 284.0f);   // + the width
  EXPECT_FLOAT_EQ(ReadF32(v + 4), -10.0f);
  EXPECT_FLOAT_EQ(ReadF32(v + 48 + 4), 20.0f);
  EXPECT_EQ(ReadU32(v + 12), 0xFF000000u);
  EXPECT_EQ(ReadU32(v + 48 + 12), 0xFFFFFFFFu);
  // The block's first word is the write position; it has to end just behind the six vertices, 144
  // bytes on, or a following batch would overwrite them or leave a hole.
  EXPECT_EQ(ReadU32(kImmediate), v + 6 * 24);
  struct Corner {
    float x, y;
    uint32_t colour;
    float u, v;
  };
  // Two triangles, top edge black, bottom edge white, flat at depth 0.
  const Corner corners[6] = {{220, -10, 0xFF000000u, 0, 0}, {284, -10, 0xFF000000u, 1, 0},
                             {284, 20, 0xFFFFFFFFu, 1, 1},  {220, -10, 0xFF000000u, 0, 0},
                             {284, 20, 0xFFFFFFFFu, 1, 1},  {220, 20, 0xFFFFFFFFu, 0, 1}};
  // Vertices 0 and 3 and vertices 2 and 4 are equal pairs: the triangles share that diagonal.
  for (uint32_t i = 0; i < 6; ++i) {
    const QuadVertex& q = View<QuadVertex>(base(), v + 24 * i);
    EXPECT_EQ(static_cast<float>(q.x), corners[i].x) << "vertex " << i;
    EXPECT_EQ(static_cast<float>(q.y), corners[i].y) << "vertex " << i;
    EXPECT_EQ(static_cast<float>(q.z), 0.0f) << "vertex " << i;
    EXPECT_EQ(static_cast<uint32_t>(q.colour), corners[i].colour) << "vertex " << i;
    EXPECT_EQ(static_cast<float>(q.u), corners[i].u) << "vertex " << i;
    EXPECT_EQ(static_cast<float>(q.v), corners[i].v) << "vertex " << i;
  }
}

// visits is the count before the entry under test, draws the random numbers handed out in order,
// and shown the cast index expected.
struct VisitCase {
  int32_t visits;
  std::vector<uint32_t> draws;
  uint32_t completed;
  int32_t shown;
};

// On visits two to four a first draw has to be a multiple of 3 before a second picks the entry;
// later visits go straight to the pick. The pick is 1 + draw mod 3, since entry 0 is kept out of
// it: a draw of 0 gives entry 1 and a draw of 4 gives entry 2.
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
    // Enter reads the count and then raises it, so it is set again for each case.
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
  // From here completed_ has no say; the answer comes from the progress records that FinishStage
  // writes.
  UseRealProgressTests();
  Cast({{}, {2, 3}, {4, 5}, {6, 7}});
  // The unfinished pass has to come first, because the finished stage stays in the records.
  for (bool finished : {false, true}) {
    if (finished) FinishStage(17, 0);
    state().visit_count = 4;
    // At a count of 4 the single draw is the pick: 1 + 4 mod 3 = 2.
    draws_ = {4};
    Enter();
    EXPECT_EQ(state().cast_index, finished ? 2 : 0);
  }
}

// The visit count and the progress would both allow a pick, but with entry 0 alone there is
// nothing to pick from, and the remainder would be taken by 0.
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
  // At a count of 4 the one draw picks among a single entry: 1 + 0 mod 1 = 1, the entry with the
  // modifier.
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
  // The two scales go through different calls, and the 0.8 must not reach the root as well, or the
  // model would be scaled twice.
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
  // The leave has to give back what the enter made: the character's record, the prop's, and then
  // the modifier applied for this cast entry.
  const auto cleared = Calls("ModelRecordClearHeader");
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0].u(3), kCastModel);
  EXPECT_EQ(cleared[1].u(3), kPropModel);
  EXPECT_EQ(Calls("RevertModifier")[0].u(3), 17u);
}

// A player's copy: the opening stands at the lead disc's place and the
// gradient goes without its texture; each says so once.
TEST_F(ModelDisplayTest, WithoutItsOffsetAndTextureTheOpeningAndGradientSaySo) {
  // The notes object comes first so that it is there to collect what the calls below report.
  tb::test::UnplacedNotes notes;
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kOpeningOffset + 4 * k, 0);
  WriteU32(kDisplayGradientTexture, 0);
  WriteU32(kDisplayGradientTexture + 4, 0);
  Call(slots::DrawDisplayOpening);
  // The bench doubles these two; the missing texture is noticed in the real code, so the doubles
  // must go before the call.
  rex::ClearDouble(slots::DrawGradientQuad);
  rex::ClearDouble(slots::PickAlternateOrDefault);
  Call(slots::DrawGradientQuad, {0, 0, 0x42000000, 0x42000010});
  EXPECT_TRUE(notes.Named("kOpeningOffset"));
  EXPECT_TRUE(notes.Named("kDisplayGradientTexture"));
}

// A player's copy gives the red overlay no shader: the display draws none
// rather than a pass without one, and says so once.
TEST_F(ModelDisplayTest, WithoutItsShaderTheRedOverlayIsNotDrawn) {
  tb::test::UnplacedNotes notes;
  Enter();
  settings().state = 5;
  ClearCalls();
  // Two frames show that the display keeps going: the character is drawn in both, and the
  // overlay's texture is bound in neither.
  for (int i = 0; i < 2; ++i) Call(slots::ModelDisplayDraw);
  EXPECT_EQ(Count("BindSurfaceTexture"), 0u);
  EXPECT_EQ(Count("DrawModel"), 2u);
  EXPECT_TRUE(notes.Named("kOverlayPixelShaderWord"));
}

// Leave is called with no Enter before it, so it has to cope with there being no character, prop
// or modifier.
TEST_F(ModelDisplayTest, LeavingBeforeTheModelsExistReleasesNothing) {
  Call(slots::ModelDisplayLeave);
  EXPECT_EQ(Count("ModelRecordClearHeader"), 0u);
  EXPECT_EQ(Count("RevertModifier"), 0u);
}

TEST_F(ModelDisplayTest, ButtonOnTheFirstRunGoesToScreenFiveLaterToTheMainMenu) {
  WriteU32(kJumpScreen, 4);
  DispatchFrame();
  ASSERT_EQ(CurrentScreen(), 4);
  // The first frame's update sees the button and asks for the jump; the second frame carries it
  // out.
  Pad(0).pressed = 0x8000;
  DispatchFrame();
  DispatchFrame();
  EXPECT_EQ(CurrentScreen(), 5);
  EXPECT_EQ(ReadU32(kFirstScreensWord), 1u);
  // One clear for the character and one for the prop.
  EXPECT_EQ(Count("ModelRecordClearHeader"), 2u);  // the leave ran

  // With the title word at 0 the same screen counts as a later visit. The first-screens word is
  // cleared so that the check below can tell whether this way out sets it.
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

// Each way out is one back step with no fallback screen: a fallback left by
// an earlier screen would stay in the history under the next screen.
TEST_F(ModelDisplayTest, EveryWayOutIsOneBackStepWithTheFallbackCleared) {
  struct Case {
    const char* name;
    uint8_t state;
    uint32_t pressed, title;
    uint32_t jump, first_screens;
  };
  // For a button the title word chooses the target, 1 giving screen 5 and 0 giving screen 7. The
  // end of the sequence goes to 5 even with the word at 0, and leaves the first-screens word
  // alone.
  const Case cases[] = {
      {"sequence over", 9, 0, 0, 5, 0},
      {"button, first run", 5, 0x8000, 1, 5, 1},
      {"button, later", 5, 0x0010, 0, 7, 0},
  };
  for (const Case& c : cases) {
    Enter();
    settings().state = c.state;
    Pad(0).pressed = c.pressed;
    WriteU32(kTitleScreensWord, c.title);
    WriteU32(kFirstScreensWord, 0);
    WriteU32(kBackSteps, 0);
    // 22 plays the fallback left by an earlier screen, and the -1 below is a value no way out
    // writes, so a word left untouched shows up.
    WriteU32(kBackFallbackScreen, 22);
    WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
    Call(slots::ModelDisplayUpdate);
    EXPECT_EQ(ReadU32(kBackSteps), 1u) << c.name;
    EXPECT_EQ(ReadU32(kBackFallbackScreen), 0u) << c.name;
    EXPECT_EQ(ReadU32(kJumpScreen), c.jump) << c.name;
    EXPECT_EQ(ReadU32(kFirstScreensWord), c.first_screens) << c.name;
  }
}

TEST_F(ModelDisplayTest, PauseFreezesTheSequenceButKeepsDrawing) {
  WriteU32(kOverlayPixelShaderWord, 0x44000000);  // the red overlay's shader
  Enter();
  settings().state = 5;
  state().timer = 1;
  // Paused after Enter, so the screen is built as usual and just the draws run under the pause.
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
  // Four draws turn the angle by 0.125 each, to 0.5, while the timer stays at 1.
  for (int i = 0; i < 4; ++i) Call(slots::ModelDisplayDraw);
  EXPECT_FLOAT_EQ(state().wobble_angle, 0.5f);  // the wobble turns on
  EXPECT_EQ(state().timer, 1);

  // The opening's states stand still as well.
  for (uint8_t st : {2, 3, 4}) {
    // Unpaused, each of these states would change something here: state 2 moves the disc on, state
    // 3 moves it back, and state 4 counts the timer down.
    settings().state = st;
    state().lead_x = 50.0f;
    state().timer = 7;
    Call(slots::ModelDisplayDraw);
    EXPECT_EQ(StateByte(), st);
    EXPECT_EQ(state().lead_x.get(), 50.0f) << int{st};
    EXPECT_EQ(state().timer, 7) << int{st};
  }

  // The first draw takes the timer from 29 to 30 and the second, finding 30, changes to state 9.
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
  // The cap turns a chain that gets stuck into a failed check instead of an endless loop.
  while (CurrentScreen() != 5 && frames < 2000) {
    DispatchFrame();
    ++frames;
  }
  EXPECT_EQ(CurrentScreen(), 5);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{3, 4, 5}));
  // 231 frames of screen 3 and its hand-over, then screen 4's states.
  EXPECT_EQ(frames, 1 + 231 + 1 + 11 + 3 + 21 + 157 + 108 + 62 + 31 + 1);
  // No button was pressed, so the chain ended by itself and the first-screens word stays 0.
  EXPECT_EQ(ReadU32(kFirstScreensWord), 0u);
}

// The wobble starts from angle 0 on every visit: a visit after one that
// ended mid-wobble swings the opening exactly as the first did.
TEST_F(ModelDisplayTest, EveryVisitsWobbleStartsFromTheRestAngle) {
  const auto wobble = [this](float left_angle) {
    Enter();
    // Written after Enter, so Enter cannot be what clears it: the angle has to be put back to 0 on
    // the way to state 6.
    state().wobble_angle = left_angle;
    settings().state = 4;
    // With the timer at 0 state 4 lasts a single frame.
    state().timer = 0;
    FramesIn(4);
    FramesIn(5);
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
      Call(slots::ModelDisplayDraw);
      // While the opening wobbles, trail_x holds its rest place, so the difference is the swing
      // alone.
      xs.push_back(state().lead_x - state().trail_x);
    }
    return xs;
  };
  const std::vector<float> first = wobble(0.0f);
  EXPECT_FLOAT_EQ(first[0], std::sin(0.125f) * 2.0f);  // one step of the angle, at amplitude 2
  EXPECT_EQ(wobble(1.5f), first);
  // A player's copy names neither: the port's built-in step 0.15 and amplitude 6.
  ApplyBuiltInBlock(base());
  EXPECT_NEAR(wobble(0.0f)[0], std::sin(0.15f) * 6.0f, 1e-5);
  // And the opening at its built-in scale, 1 by 1.
  const auto scalings = Calls("Matrix4Scaling");
  ASSERT_FALSE(scalings.empty());
  EXPECT_EQ((std::vector<double>{scalings.back().f[0], scalings.back().f[1]}), (std::vector<double>{1.0, 1.0}));
}

// Screen 4 whole, by state: the two discs; from state 3 the gradient, the
// opening marking stencil 70 and the character drawn inside it; the red
// overlay in state 5, the red tint in 6, the tint and the growing fade in
// 7; nothing in 8 and 9. Then the state's clock and its next state.
TEST_F(ModelDisplayTest, EachStateDrawsItsWholeFrame) {
  // Each case sets up one frame, draws it once, and compares the whole list of draws as text, then
  // the state and timer left behind.
  Enter();
  WriteF32(kOpeningOffset, 5.0f);
  WriteF32(kOpeningOffset + 4, 7.0f);
  WriteF32(kOpeningOffset + 8, 0.25f);
  WriteF32(kOpeningScale, 1.5f);
  WriteF32(kOpeningScale + 4, 2.5f);
  WriteF32(kGradientScale, 0.5f);
  WriteF32(kGradientScale + 4, 0.25f);
  WriteF32(kGradientEdges, -10.0f);
  WriteF32(kGradientEdges + 4, 20.0f);
  WriteU32(kOverlayPixelShaderWord, 0x4400);
  const uint32_t at = kModelDisplayState;
  // Turns matrix and vertex addresses into short names with the half's number. An address outside
  // the state becomes "local", as the product of the opening's two matrices does.
  const auto name = [this, at](uint32_t a) -> std::string {
    for (uint32_t p = 0; p < 2; ++p) {
      if (a == Half(offsetof(ModelDisplayState, matrix_a), p)) return "a" + std::to_string(p);
      if (a == Half(offsetof(ModelDisplayState, matrix_b), p)) return "b" + std::to_string(p);
    }
    if (a == at + offsetof(ModelDisplayState, ortho_projection)) return "ortho";
    if (a == at + offsetof(ModelDisplayState, dot_vertices)) return "dots";
    if (a == at + offsetof(ModelDisplayState, opening_vertices)) return "opening";
    return "local";
  };
  const auto picture = [this, &name] {
    return Drawn([this, &name](const FrontEndCall& k) -> std::string {
      if (k.name == "Matrix4Translation") return fmt::format("move {} {} {} {}", name(k.u(3)), k.f[0], k.f[1], k.f[2]);
      if (k.name == "Matrix4Scaling") return fmt::format("scale {} {} {} {}", name(k.u(3)), k.f[0], k.f[1], k.f[2]);
      if (k.name == "Matrix4MultiplySimd") return fmt::format("product {} {}", name(k.u(3)), name(k.u(4)));
      if (k.name == "DrawMenuBatch")
        return fmt::format("batch {} {} {} {}", name(k.u(3)), name(k.u(4)), name(k.u(5)), k.s(6));
      // The prefix is 32 characters long, so the cut leaves Enable, Pass, Ref or Func.
      if (k.name.rfind("D3DDevice_SetRenderState_Stencil", 0) == 0)
        return fmt::format("stencil {} {}", k.name.substr(32), k.u(4));
      if (k.name == "ImmediateBatchEnd") {
        // Reads the first vertex's x and y, the second's x, the third's y, and the colours of the
        // top and bottom edges.
        const uint32_t v = kImmediate + 64;  // one gradient a frame
        return fmt::format("gradient {},{} {},{} {:#x}/{:#x}", ReadF32(v), ReadF32(v + 4), ReadF32(v + 24),
                           ReadF32(v + 52), ReadU32(v + 12), ReadU32(v + 60));
      }
      if (k.name == "DrawModelWithBuffers") return fmt::format("prop {:#x}", k.u(3));
      if (k.name == "BindSurfaceTexture") return fmt::format("overlay {:#x} {:#x} {}", k.u(3), k.u(4), k.u(5));
      return {};
    });
  };
  // The lines shared by states 3 to 7. With the drop at 8, the gradient's edges move by 330 x 8 x
  // 0.25 = 660, from -10 and 20 to 650 and 680, and the opening's y goes from 36 to 44; the flat
  // look leaves the drop out of both. The x of 65 is the lead at 60 plus the offset of 5.
  const auto passes = [](uint32_t p, bool flat) {
    const std::string a = "a" + std::to_string(p), b = "b" + std::to_string(p);
    // x 440 x 60 x 0.5; y 330 x the drop 8 x 0.25, or 0 in the other look.
    return std::vector<std::string>{
        flat ? "gradient 13200,-10 13264,20 0xff000000/0xffffffff" : "gradient 13200,650 13264,680 0xff000000/0xffffffff",
        "move " + a + " 65 " + (flat ? "36" : "44") + " 0.25", "scale " + b + " 1.5 2.5 1", "product " + a + " " + b,
        "stencil Enable 1", "stencil Pass 2", "stencil Ref 70", "batch local ortho opening 60", "stencil Enable 0",
        "stencil Pass 0", "stencil Ref 0", "stencil Enable 1", "stencil Func 2", "stencil Ref 70",
        fmt::format("model {:#x} pass 0", kCastModel), fmt::format("prop {:#x}", kPropModel), "stencil Enable 0",
        "stencil Func 7", "stencil Ref 0"};
  };
  const std::string tint = fmt::format("preset {} 0 0 {}", double{0.6f}, double{0.5f});
  // The text is compared exactly, so the fade is worked out in single precision by the same factor
  // and then widened; a division in double would print other last digits.
  const auto fade = [](int32_t t) { return fmt::format("preset 0 0 0 {}", double{static_cast<float>(t) * (1.0f / 255)}); };
  const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Want {
    uint8_t state;
    int32_t timer;
    uint8_t look;
    std::vector<std::string> lines;  // the frame draws into half 1
    uint8_t state_after;
    int32_t timer_after;
  };
  std::vector<Want> cases;
  const auto add = [&cases](uint8_t st, int32_t t, uint8_t look, std::vector<std::string> lines, uint8_t after,
                            int32_t t_after) { cases.push_back({st, t, look, std::move(lines), after, t_after}); };
  const std::vector<std::string> dots = {"move a1 60 40 0.5", "move b1 30 60 0.5", "batch a1 ortho dots 60",
                                         "batch b1 ortho dots 60"};
  add(2, 0, 0, dots, 2, 0);
  // The opening is drawn at 60 first and moved afterwards: 60 - 50 = 10 is past the mark at 50, so
  // this frame already ends state 3.
  add(3, 0, 0, passes(1, false), 4, 20);
  add(3, 0, 1, passes(1, true), 4, 20);
  add(4, 5, 0, passes(1, false), 4, 4);
  // A timer found at 0 ends state 4, and state 5 starts from 1.
  add(4, 0, 0, passes(1, false), 5, 1);
  add(5, 3, 0, join(passes(1, false), {fmt::format("overlay 0x4400 {:#x} 1", kBloodFrameTextures + 16 + 0x100000)}), 5,
      2);
  add(6, 107, 0, join(passes(1, false), {tint}), 7, 0);
  // State 7 adds its 4 before drawing, so a timer of 239 shows 243. The next case shows 247, still
  // draws its full frame, and then ends the state.
  add(7, 239, 0, join(passes(1, false), {tint, fade(243)}), 7, 243);
  add(7, 243, 0, join(passes(1, false), {tint, fade(247)}), 8, 0);
  add(8, 29, 0, {}, 8, 30);
  add(8, 30, 0, {}, 9, 0);
  add(9, 0, 0, {}, 9, 0);
  for (const Want& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int{c.state} << " timer " << c.timer << " look " << int{c.look});
    settings().state = c.state;
    state().timer = c.timer;
    state().lead_x = 60.0f;
    // States 6 and 7 wobble the opening from its rest at 60 by sin(0).
    state().trail_x = c.state >= 6 ? 60.0f : 30.0f;
    // The draw adds one step before taking the sine, so starting one step below 0 gives an angle
    // of 0 and leaves the opening exactly at its rest.
    state().wobble_angle = -settings().wobble_step;
    state().dot_y[0] = 40.0f;
    state().dot_y[1] = 60.0f;
    state().drop_offset = 8.0f;
    // Without speed the drop stays at the 8 that the expected lines are worked out for.
    state().drop_speed = 0.0f;
    state().trail_timer = 10;
    // The draw turns the parity first, so 0 here puts the frame into half 1.
    state().frame_parity = 0;
    WriteU8(kGraphicsMode, c.look);
    // An argument of 0 restarts the overlay and 1 moves it on.
    Call(slots::StepBloodOverlay, {0});
    Call(slots::StepBloodOverlay, {1});
    Call(slots::StepBloodOverlay, {1});  // the third step: the overlay on its second frame
    // Cleared after the overlay steps, so the picture holds the calls of this one draw.
    ClearCalls();
    Call(slots::ModelDisplayDraw);
    EXPECT_EQ(picture(), c.lines);
    EXPECT_EQ(StateByte(), c.state_after);
    EXPECT_EQ(state().timer, c.timer_after);
  }
}

}  // namespace
}  // namespace tb::test
