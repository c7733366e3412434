/*
 * Covers both ends of a frame, RenderFrame for the drawing and PresentStep for showing the
 * picture, and checks the order of calls, their arguments and the state left behind. A test sets
 * bench fields such as stage_, players_ or switching_, then Frame() or Present() empties the call
 * record and runs the routine once, and the checks look the calls up by name. Tests about stack
 * arguments fill the stack with stale bytes first, so that a zero has to come from the routine
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "players/present_players.h"
#include "render_bench.h"
#include "rex/thread.h"
#include "image_constants.h"

namespace {

using tb::test::NameList;

class RenderFrameTest : public tb::test::RenderBench {
 protected:
  // All three records are emptied, so indexes count from this frame, and after a loop only the
  // last run is left to look at. The fatal assertion ends this helper only; the calling test goes
  // on.
  void Frame() {
    events_.clear();
    constants_.clear();
    printed_.clear();
    ASSERT_FALSE(Call(tb::slots::RenderFrame).stopped);
  }
  // The steps of one view. The player is selected before the viewport calls because their values
  // come from the current player's record. PlayerViewFrame belongs here only while view_switch_
  // keeps its default of 2.
  NameList PlayerView() {
    return {"NthPresentPlayer", "SelectCurrentPlayer", "ViewportSetExtent", "ViewportSetOrigin",
            "ViewportSetFloat8", "ViewportSetFloat12", "ApplyViewportAndProjection",
            "ApplyViewRender", "ReadViewFrameSwitch", "PlayerViewFrame", "PauseMenuDraw"};
  }
};

TEST_F(RenderFrameTest, StageSwitchDrawsNothing) {
  switching_ = 1;
  Frame();
  // The one query is the whole frame: tiling is not begun, so there is nothing to end either.
  EXPECT_EQ(Names(), NameList{"StageSwitchInProgress"});
}

TEST_F(RenderFrameTest, InGameFrameRunsEveryStepInOrder) {
  players_ = 2;
  order_ = {1, 0, 2, 3};
  Frame();
  // The pre-pass and the scene each have their own begin and end of tiling. The composite pass
  // follows with the depth surface taken off, then the player views and the overlays, and
  // restoring the depth surface comes last.
  NameList expected{"StageSwitchInProgress", "CurrentStage", "BeginTiledFrame",
                    "PlayerViewsPrePass", "EndTiledFrame", "BeginTiledFrame",
                    "ClearPlayerViewports", "ApplyViewRangeSceneParams", "DebugMenuPausesGame",
                    "RenderScene", "EndTiledFrame", "D3DDevice_GetDepthStencilSurface",
                    "D3DDevice_SetRenderTargetThunk", "D3DDevice_SetDepthStencilSurface",
                    "D3DDevice_SetRenderState_HalfPixelOffset", "IsModifierActive",
                    "IsModifierActive", "D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen",
                    "D3DDevice_SetRenderState_HalfPixelOffset", "CurrentStage", "CountPlayers"};
  for (int i = 0; i < 2; ++i)
    for (const auto& n : PlayerView()) expected.push_back(n);
  // One figure is printed, because the low figure's age is 200. Its four releases match the four
  // text steps: create, place, scale and colour.
  for (const char* n :
       {"ViewportSetExtent", "ViewportSetSizePair", "ViewportSetOrigin",
        "ApplyViewportAndProjection", "ApplyViewRender", "TimedOverlayLevel", "DrawTimedMessage",
        "DebugMenuIsOpen", "CrtSnprintf", "TextCreate", "TextPlaceHelper", "TextSetScale",
        "TextSetColourRgb", "ObjectRelease", "ObjectRelease", "ObjectRelease", "ObjectRelease",
        "NetStatsOverlayDraw", "D3DDevice_SetDepthStencilSurface"})
    expected.push_back(n);
  EXPECT_EQ(Names(), expected);

  const auto ends = Calls("EndTiledFrame");
  EXPECT_EQ(ends[0].u(3), 0u);  // the pre-pass into the layer's own frame buffer
  // The scene ends up in the texture that the composite pass then samples.
  EXPECT_EQ(ends[1].u(3), kSceneCopy);
  const auto target = Calls("D3DDevice_SetRenderTargetThunk")[0];
  EXPECT_EQ(target.u(3), kDevice);
  EXPECT_EQ(target.u(4), 0u);
  EXPECT_EQ(target.u(5), kPostTarget);
  const auto depth = Calls("D3DDevice_SetDepthStencilSurface");
  // 0 detaches the depth surface before the full-screen pass.
  EXPECT_EQ(depth[0].u(4), 0u);
  EXPECT_EQ(depth[1].u(4), kSavedDepth);  // restored at the end
  const auto offsets = Calls("D3DDevice_SetRenderState_HalfPixelOffset");
  EXPECT_EQ(offsets[0].u(4), 1u);
  EXPECT_EQ(offsets[1].u(4), 0u);

  // Each view in its own player's viewport, in the order table's order.
  const auto selected = Calls("SelectCurrentPlayer");
  EXPECT_EQ(selected[0].u(3), 1u);
  EXPECT_EQ(selected[1].u(3), 0u);
  EXPECT_EQ(current_, 0u);  // the last one visited stays current
  // The player views and the full-screen viewport share these lists: entries 0 and 1 are the views
  // and entry 2 is the full screen.
  const auto extents = Calls("ViewportSetExtent");
  const auto origins = Calls("ViewportSetOrigin");
  // Player 1 comes first, so the numbers are 159 + 1 and 119 + 1, and further down 60 + 1 and 1.25
  // + 1.
  EXPECT_EQ(extents[0].u(3), 160u);
  EXPECT_EQ(extents[0].u(4), 120u);
  EXPECT_EQ(origins[0].u(3), 161u);
  EXPECT_EQ(extents[1].u(3), 159u);
  EXPECT_EQ(origins[1].u(3), 0u);
  EXPECT_EQ(Calls("ViewportSetFloat8")[0].f[0], 61.0);
  EXPECT_EQ(Calls("ViewportSetFloat12")[0].f[0], 2.25);
  // The full-screen viewport follows.
  EXPECT_EQ(extents[2].u(3), 320u);
  EXPECT_EQ(extents[2].u(4), 240u);
  EXPECT_EQ(Calls("ViewportSetSizePair")[0].u(3), 320u);
  EXPECT_EQ(origins[2].u(3), 0u);
  EXPECT_EQ(origins[2].u(4), 0u);
}

TEST_F(RenderFrameTest, FrontEndHasNoPrePassAndNoPlayerViews) {
  stage_ = 90;
  // Two players are present, yet they are not even counted: the stage alone decides that there are
  // no views.
  players_ = 2;
  Frame();
  EXPECT_EQ(Count("PlayerViewsPrePass"), 0u);
  EXPECT_EQ(Count("BeginTiledFrame"), 1u);
  EXPECT_EQ(Count("CountPlayers"), 0u);
  EXPECT_EQ(Count("PauseMenuDraw"), 0u);
  for (const char* n : {"RenderScene", "DrawTextureFullScreen", "ApplyViewRender", "DrawTimedMessage",
                        "TextCreate", "NetStatsOverlayDraw"})
    EXPECT_EQ(Count(n), 1u) << n;
  EXPECT_EQ(Count("IsModifierActive"), 2u);  // asked for whoever is current
}

TEST_F(RenderFrameTest, ViewsWithoutTheViewFrameStillDrawEachPauseMenu) {
  for (int32_t n : {0, 3}) {
    players_ = n;
    view_switch_ = 0;
    Frame();
    EXPECT_EQ(Count("PlayerViewFrame"), 0u);
    EXPECT_EQ(Count("PauseMenuDraw"), size_t(n));
    // One call for each view and one more for the full-screen viewport, so 1 for no players and 4
    // for three.
    EXPECT_EQ(Count("ApplyViewRender"), size_t(n) + 1);
  }
}

TEST_F(RenderFrameTest, DebugMenuPauseReachesTheSceneAndTheMenuIsDrawn) {
  pauses_ = 1;
  menu_open_ = 1;
  Frame();
  EXPECT_EQ(Calls("RenderScene")[0].u(3), 1u);
  // The menu is drawn between the open query and the frame-rate text.
  EXPECT_EQ(Between("DebugMenuIsOpen", "CrtSnprintf"), NameList{"DebugMenuDraw"});
}

TEST_F(RenderFrameTest, FrameRateFiguresAndTheLowFigureWhileItIsRecent) {
  WriteF32(tb::kFrameRate, 59.5f);
  WriteF32(tb::kLowFrameRate, 31.25f);
  WriteString(tb::kConst91E, "%.1f");
  // The low figure shows while its age is below 120: 119 gives two figures and 120 gives one. The
  // -1 case shows that the comparison is signed, since as an unsigned number it would be far above
  // the limit.
  struct Case {
    int32_t age;
    size_t figures;
  } cases[] = {{0, 2}, {119, 2}, {120, 1}, {-1, 2}};
  // The figures' text buffers lie in the overlays' own frame: the caller's
  // words just above the stack pointer are left as they were.
  const uint32_t caller = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (const Case& c : cases) {
    // The marks are written anew for each case, so one that fails is reported with its own offset
    // from the caller's stack pointer.
    for (uint32_t a = caller; a < caller + tb::kStackArgumentArea; a += 4) WriteU32(a, 0xCDCDCDCD);
    WriteU32(tb::kLowFrameRateAge, static_cast<uint32_t>(c.age));
    Frame();
    ASSERT_EQ(printed_.size(), c.figures) << "age " << c.age;
    for (uint32_t a = caller; a < caller + tb::kStackArgumentArea; a += 4)
      ASSERT_EQ(ReadU32(a), 0xCDCDCDCDu) << std::hex << a - caller;
  }
  // The records are those of the last case, age -1, which prints both figures. If a one-figure
  // case stood last, index 1 here and in the lists below would not exist.
  EXPECT_EQ(printed_[0], 59.5);
  EXPECT_EQ(printed_[1], 31.25);
  const auto print = Calls("CrtSnprintf")[1];
  // The print call is given a limit of 20 for its buffer.
  EXPECT_EQ(print.u(4), 20u);
  EXPECT_EQ(print.u(5), tb::kConst91E);

  const auto created = Calls("TextCreate");
  const auto placed = Calls("TextPlaceHelper");
  const auto scaled = Calls("TextSetScale");
  const auto coloured = Calls("TextSetColourRgb");
  const auto released = Calls("ObjectRelease");
  // Follows the handles of the first figure. Each step names its result in r3 and its source in
  // r4: create makes a, place takes a, scale takes the placed handle and colour takes the scaled
  // one. The first release is therefore the coloured handle and the fourth is a.
  const uint32_t a = created[0].u(3);
  EXPECT_EQ(created[0].u(4), kFont);
  // The object takes the printed figure as 16-bit units, in its own buffer.
  EXPECT_NE(created[0].u(5), Calls("CrtSnprintf")[0].u(3));
  EXPECT_EQ(ReadWideString(created[0].u(5)), "fps");
  // Each step passes on the previous step's handle; release runs backwards.
  EXPECT_EQ(placed[0].u(4), a);
  EXPECT_EQ(scaled[0].u(4), placed[0].u(3));
  EXPECT_EQ(coloured[0].u(4), scaled[0].u(3));
  EXPECT_EQ(released[0].u(3), coloured[0].u(3));
  EXPECT_EQ(released[3].u(3), a);
  EXPECT_EQ(scaled[0].f[0], 0.5);
  // Position x and y, then red, green and blue. The second figure stands 15 lower, at y 30, with
  // red as the full component in place of green.
  const uint32_t first[] = {15, 15, 128, 255, 128}, second[] = {15, 30, 255, 128, 128};
  EXPECT_EQ(placed[0].u(5), first[0]);
  EXPECT_EQ(placed[0].u(6), first[1]);
  EXPECT_EQ(placed[1].u(6), second[1]);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(coloured[0].u(5 + i), first[2 + i]);
    EXPECT_EQ(coloured[1].u(5 + i), second[2 + i]);
  }
}

TEST_F(RenderFrameTest, SafeAreaOutlineOverTheFullScreenViewport) {
  FillStack();
  std::vector<uint64_t> trailing;
  Stub(tb::slots::DrawQuadImmediate.guest_address(), "DrawQuadImmediate",
       [&](tb::PPCContext& c, uint8_t* b) {
         // The two words are combined with OR, so a single zero per quad proves that both were
         // zero.
         trailing.push_back(tb::Load64(b, tb::StackArgumentSlot(c.r1.u32, 9)) |
                            tb::Load64(b, tb::StackArgumentSlot(c.r1.u32, 10)));
       });
  WriteU8(tb::kSafeFrameByte, 1);
  WriteF32(tb::kImageSafeAreaFraction, 0.85f);
  WriteF32(tb::kImageSafeLineHalfWidth, 0.75f);
  Frame();
  EXPECT_EQ(Between("ObjectRelease", "NetStatsOverlayDraw").back(), "DrawQuadImmediate");
  const auto quads = Calls("DrawQuadImmediate");
  ASSERT_EQ(quads.size(), 4u);
  const float w = 426, x = -53, y = 0, h = 240, m = 0.85f, t = 0.75f;
  // With a fraction of 0.85 the margin on each side is 0.075. Left is about 426 * 0.075 - 53 =
  // -21.05 and right 426 * 0.925 - 53 = 341.05; top is about 18 and bottom 222.
  const float k = 0.5f * (1.0f - m);
  // fmaf rounds once. The quads are compared for exact equality, and a separate multiply and add
  // could differ in the last bit.
  const float left = std::fmaf(w, k, x), right = std::fmaf(w, k + m, x);
  const float top = std::fmaf(h, k, y), bottom = std::fmaf(h, k + m, y);
  // Each line is a thin rectangle centred on its edge and 2 * 0.75 = 1.5 thick; the top one runs
  // from about 17.25 to 18.75.
  const float rects[4][4] = {{left, top - t, right, top + t},
                             {left, bottom - t, right, bottom + t},
                             {left - t, top, left + t, bottom},
                             {right - t, top, right + t, bottom}};
  for (unsigned q = 0; q < 4; ++q) {
    // The first four float arguments are the colour and the next four the rectangle.
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(quads[q].f[i], 1.0) << "colour";
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(quads[q].f[4 + i], double(rects[q][i])) << q << i;
  }
  EXPECT_EQ(trailing, std::vector<uint64_t>(4, 0));  // the two stack words
}

TEST_F(RenderFrameTest, TimedOverlayRunsOnlyAboveZero) {
  overlay_level_ = 0.0f;
  Frame();
  EXPECT_EQ(Count("DrawTimedOverlayText"), 0u);
  EXPECT_EQ(Count("DrawTextureFullScreen"), 1u);
  // A NaN level fails every ordered comparison. The overlay has to run on "above zero"; a
  // condition written as "not at or below zero" would let NaN through.
  overlay_level_ = std::nanf("");
  Frame();
  EXPECT_EQ(Count("DrawTimedOverlayText"), 0u);

  overlay_level_ = 0.5f;
  Frame();
  EXPECT_EQ(Between("TimedOverlayLevel", "DrawTimedMessage"),
            (NameList{"D3DDevice_SetRenderState_HalfPixelOffset", "PickAlternateOrDefault",
                      "BindTexture", "D3DDevice_SetSamplerState_AddressU",
                      "D3DDevice_SetSamplerState_AddressV", "D3DDevice_Resolve",
                      "D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen",
                      "D3DDevice_Resolve", "D3DDevice_SetPixelShaderConstantF",
                      "DrawTextureFullScreen", "D3DDevice_Resolve",
                      "D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen",
                      "D3DDevice_SetRenderState_HalfPixelOffset", "DrawTimedOverlayText"}));
  // Each of the overlay's three passes takes one vector in register 0.
  const auto constants = Calls("D3DDevice_SetPixelShaderConstantF");
  ASSERT_GE(constants.size(), 3u);
  // The scene chain's own constant comes earlier in the record, so the overlay's are counted from
  // the end.
  for (size_t i = constants.size() - 3; i < constants.size(); ++i) {
    EXPECT_EQ(constants[i].u(4), 0u) << i;
    EXPECT_EQ(constants[i].u(6), 1u) << i;
  }
}

TEST_F(RenderFrameTest, RenderSceneKeepsTheFlagForTheMovementCode) {
  // The bench puts a stub on RenderScene; removing it runs the real routine against the stubbed
  // ScenePass.
  rex::ClearDouble(tb::slots::RenderScene);
  // 0x101 separates the byte from the word: the paused byte keeps 1, while ScenePass receives the
  // whole 0x101.
  for (uint32_t flag : {0x101u, 0u}) {
    events_.clear();
    ASSERT_FALSE(Call(tb::slots::RenderScene, {flag}).stopped);
    EXPECT_EQ(ReadU8(tb::kRenderPausedByte), flag & 0xFF);
    EXPECT_EQ(Names(), (NameList{"ScenePass", "SharedEmptyRoutine"}));
    EXPECT_EQ(Calls("ScenePass")[0].u(3), flag);
  }
}

// --- the present ---

class PresentStepTest : public tb::test::RenderBench {
 protected:
  void Present() {
    events_.clear();
    ASSERT_FALSE(Call(tb::slots::PresentStep).stopped);
  }
};

TEST_F(PresentStepTest, OwnPresentResolvesIntoTheFrontBufferAndSwaps) {
  WriteU32(tb::kRenderMode, 3);
  WriteF32(tb::kConstA80, 0.0f);
  FillStack();
  // r10 points at the clear colour. Its words and the stack arguments are read during the call,
  // while the caller's frame is still in place.
  Stub(tb::slots::D3DDevice_Resolve, [this](tb::PPCContext& c, uint8_t*) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU32(c.r10.u32 + 4 * i), 0u);
    EXPECT_EQ(tb::Load64(base(), tb::StackArgumentSlot(c.r1.u32, 10)), 0u);  // stencil
    EXPECT_EQ(tb::Load64(base(), tb::StackArgumentSlot(c.r1.u32, 11)), 0u);  // parameters
  });
  Present();
  // The depth surface is taken off before the resolve and put back after the swap, and the
  // stage-switch query comes just ahead of the resolve that depends on it.
  EXPECT_EQ(Names(), (NameList{"D3DDevice_GetDepthStencilSurface", "D3DDevice_SetDepthStencilSurface",
                               "D3DDevice_SynchronizeToPresentationInterval",
                               "StageSwitchInProgress", "D3DDevice_Resolve", "D3DDevice_Swap",
                               "D3DDevice_SetDepthStencilSurface"}));
  const auto resolve = Calls("D3DDevice_Resolve")[0];
  EXPECT_EQ(resolve.u(3), kDevice);
  EXPECT_EQ(resolve.u(4), 256u);
  EXPECT_EQ(resolve.u(5), 0u);
  EXPECT_EQ(resolve.u(6), kFrontBuffer);
  EXPECT_EQ(resolve.u(7), 0u);
  EXPECT_NE(resolve.u(10), 0u);
  // The clear depth is 1.0 here, unlike the scene chain's copies, which pass 0.
  EXPECT_EQ(resolve.f[0], 1.0);
  const auto swap = Calls("D3DDevice_Swap")[0];
  EXPECT_EQ(swap.u(4), kFrontBuffer);
  EXPECT_EQ(swap.u(5), 0u);
  EXPECT_EQ(Calls("D3DDevice_SetDepthStencilSurface")[1].u(4), kSavedDepth);
}

TEST_F(PresentStepTest, DuringAStageSwitchTheLastPictureIsSwappedAgain) {
  WriteU32(tb::kRenderMode, 2);
  switching_ = 1;
  Present();
  // Only the resolve is skipped. The swap still happens, and the front buffer keeps what it
  // already held.
  EXPECT_EQ(Count("D3DDevice_Resolve"), 0u);
  EXPECT_EQ(Count("D3DDevice_Swap"), 1u);
}

TEST_F(PresentStepTest, WithoutTheModeBitTheDeviceLayerPresents) {
  // Modes 3 and 2 share the bit of value 2, which mode 1 lacks. Without it none of the steps above
  // run, and the whole present is the single PresentFrame call.
  WriteU32(tb::kRenderMode, 1);
  Present();
  EXPECT_EQ(Names(), NameList{"PresentFrame"});
}

}  // namespace
