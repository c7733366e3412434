// Frame begin, target binding and profiling marks on the null back end.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_main/game_main.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace {

using namespace tb::native;

constexpr uint32_t kSceneSurface = 0x50000000;
constexpr uint32_t kOtherSurface = 0x50000100;
constexpr uint32_t kDepthSurface = 0x50000200;
constexpr uint32_t kObject = 0x50010000;

class FrameBeginTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    ASSERT_TRUE(EnsureDevice(state()));
    state().base = base();
    recorder_.Clear();
  }
  void EndFrame() {
    state().frame.command_list->End();
    state().frame_open = false;
    state().frame_number += 1;
  }
  // A pixel shader object with its container embedded at +40.
  void WriteShader(uint8_t code_fill) {
    WriteU32(kObject + 24, 0);
    uint32_t c = kObject + 40;
    WriteU8(c, 0x10);
    WriteU8(c + 1, 0x2A);
    WriteU8(c + 2, 0x11);
    WriteU32(c + 4, 36);
    WriteU32(c + 8, 8);
    for (uint32_t i = 36; i < 44; ++i) WriteU8(c + i, code_fill);
  }
};

TEST_F(FrameBeginTest, OpensOnceAFrameAndBindsTheScene) {
  BeginFrame(state());
  BeginFrame(state());
  EXPECT_EQ(recorder_.Count("Begin list"), 1u);
  EXPECT_TRUE(state().frame_open);
  EXPECT_EQ(state().targets->bound_framebuffer, state().targets->scene_framebuffer.get());
  EXPECT_EQ(state().targets->bound_texture, state().targets->scene_colour.get());
  EXPECT_EQ(recorder_.Count("WriteTimestamp"), 1u);  // the frame-timing stamp of slot 0
  EXPECT_FALSE(state().profiled);
}

TEST_F(FrameBeginTest, ColourOnlySurfacesGetOffscreenTargetsThatMayStartWithTheScene) {
  WriteU32(kSceneSurface + 24, 0x00012345);
  WriteU32(kOtherSurface + 24, 0xABC00345);  // same low 12 bits: shares the scene's memory
  state().targets->colour_surface = kSceneSurface;
  state().targets->depth_surface = kDepthSurface;
  BeginFrame(state());
  EXPECT_EQ(state().targets->last_scene_colour_surface, kSceneSurface);
  state().targets->colour_surface = kOtherSurface;
  state().targets->depth_surface = 0;
  BindRenderTarget(state());
  EXPECT_FALSE(state().targets->bound_is_scene);
  EXPECT_EQ(recorder_.Count("CopyTexture"), 0u);
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 1u);  // the scene has 4 samples
  BindRenderTarget(state());                          // already bound: nothing more
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 1u);
  auto& target = state().targets->offscreen_targets[kOtherSurface];
  EXPECT_EQ(target.texture->desc().sample_count, 1u);
  EXPECT_EQ(state().targets->bound_framebuffer, target.framebuffer.get());

  // A surface of its own memory keeps its own content.
  constexpr uint32_t kThird = 0x50000300;
  WriteU32(kThird + 24, 0x00000346);
  state().targets->colour_surface = kSceneSurface;
  state().targets->depth_surface = kDepthSurface;
  BindRenderTarget(state());
  state().targets->colour_surface = kThird;
  state().targets->depth_surface = 0;
  BindRenderTarget(state());
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 1u);
}

// On a device that draws on the CPU, a colour resolve of a multisampled
// scene with draws in the list goes on in a list of its own: nothing more is
// recorded into the drawing list once it ended, the resolve's barriers and
// the rebinding land in the new one, and the frame is one submission of both
// with no wait; a second resolve without draws between stays in the list.
TEST_F(FrameBeginTest, AResolveOnTheSoftwareDriverGoesOnInAListOfItsOwn) {
  state().Reset();
  null_options_.description.type = rex::render::DeviceType::kCpu;
  cfg::msaa = 4;
  ASSERT_TRUE(EnsureDevice(state()));
  state().base = base();
  auto& s = state();
  ASSERT_EQ(s.targets->scene_samples, 4u);
  BeginFrame(s);
  const auto drawing = rex::render::NullName(s.frame.command_list);
  s.counters.draws += 1;  // as a draw leaves it
  recorder_.Clear();
  NativeResolve(s, 0, 0x4A000000);
  const auto resolving = rex::render::NullName(s.frame.command_list);
  ASSERT_NE(resolving, drawing);
  EXPECT_EQ(s.frame.scene_splits, 1u);
  const auto calls = recorder_.Calls();
  const auto ended = std::find(calls.begin(), calls.end(), "End " + drawing);
  ASSERT_NE(ended, calls.end());
  for (auto it = ended + 1; it != calls.end(); ++it)
    EXPECT_FALSE(it->ends_with(" " + drawing)) << *it;
  // Calls of a kind recorded into a list.
  const auto in_list = [&](std::string_view kind, const std::string& list) {
    const auto lines = recorder_.CallsStartingWith(kind);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(" " + list); });
  };
  EXPECT_EQ(in_list("ResolveTexture", resolving), 1);
  EXPECT_EQ(in_list("SetFramebuffer", resolving), 1);  // the scene bound again
  NativeResolve(s, 0, 0x4B000000);
  EXPECT_EQ(s.frame.scene_splits, 1u);
  EXPECT_EQ(in_list("ResolveTexture", resolving), 2);
  recorder_.Clear();
  PresentFrame(s);
  const auto executes = recorder_.CallsStartingWith("Execute");
  ASSERT_EQ(executes.size(), 1u);
  EXPECT_NE(executes[0].find(drawing + " " + resolving + " waits"), std::string::npos) << executes[0];
  EXPECT_EQ(recorder_.Count("WaitForFence"), 0u);
  // The next frame records into the next slot's own list again.
  EXPECT_EQ(s.frame.command_list, s.frame.command_lists[1].get());
  EXPECT_TRUE(s.frame.ended_lists.empty());
}

// The old targets go once every slot's work in flight is done, the first
// slot's and the last one's too.
TEST_F(FrameBeginTest, MsaaChangeRebuildsTheSceneTargetsOnce) {
  for (uint32_t i = 0; i < kFrameSlots; ++i) state().frame.fence_pending[i] = true;
  cfg::msaa = 2;
  tb::test::LogCapture log;
  BeginFrame(state());
  EXPECT_EQ(state().targets->scene_samples, 2u);
  EXPECT_EQ(state().targets->scene_colour->desc().sample_count, 2u);
  EXPECT_EQ(recorder_.Count("WaitForFence"), kFrameSlots);
  for (uint32_t i = 0; i < kFrameSlots; ++i) EXPECT_FALSE(state().frame.fence_pending[i]) << i;
  EXPECT_TRUE(log.Contains("TBNATIVE anti-aliasing: 2x MSAA"));
  EndFrame();
  // 3 gives 2 as well: nothing changes and nothing is logged.
  cfg::msaa = 3;
  tb::test::LogCapture quiet;
  BeginFrame(state());
  EXPECT_FALSE(quiet.Contains("anti-aliasing"));
  EXPECT_EQ(recorder_.Count("CreateTexture"), 2u);
}

TEST_F(FrameBeginTest, StageChangesAreSeenFromTheFirstNonZeroStage) {
  cfg::stage_textures = false;
  tb::test::LogCapture log;
  BeginFrame(state());
  EXPECT_FALSE(log.Contains("TBNATIVE stage"));
  EndFrame();
  WriteU32(tb::game_main::kCurrentStage, 12);
  BeginFrame(state());
  EXPECT_EQ(state().last_stage, 12);
  EXPECT_TRUE(log.Contains("TBNATIVE stage 12: 0 cached level textures, 0 now hold a different picture"));
}

TEST_F(FrameBeginTest, AStageChangeEmptiesTheGeometryCachesOnlyWithStageTextures) {
  struct Case {
    bool stage_textures;
    size_t kept;
    const char* line;
  };
  const bool saved = cfg::stage_textures;
  int32_t stage = 20;
  for (const Case& c : {Case{false, 3, "TBNATIVE stage 21: 0 cached level textures, 0 now hold a different picture"},
                        Case{true, 0, "TBNATIVE stage 22: 3 cached geometry buffers released"}}) {
    SCOPED_TRACE(c.stage_textures);
    cfg::stage_textures = c.stage_textures;
    state().draw->vertex.geometry[1] = {};
    state().draw->vertex.geometry[2] = {};
    state().draw->index.entries[3] = {};
    tb::test::LogCapture log;
    WriteU32(tb::game_main::kCurrentStage, static_cast<uint32_t>(++stage));
    BeginFrame(state());
    EndFrame();
    EXPECT_EQ(state().draw->vertex.geometry.size() + state().draw->index.entries.size(), c.kept);
    EXPECT_TRUE(log.Contains(c.line));
    state().draw->vertex.geometry.clear();
    state().draw->index.entries.clear();
  }
  cfg::stage_textures = saved;
}

TEST_F(FrameBeginTest, ProfiledFrameKeepsAtMost4096Marks) {
  cfg::profile_frame = 1;
  BeginFrame(state());
  ASSERT_TRUE(state().profiled);
  EXPECT_EQ(state().profile_labels.front(), "start");
  for (int i = 0; i < 5000; ++i) ProfileMark(state(), "clear 1");
  EXPECT_EQ(state().profile_labels.size(), 4096u);
  EndFrame();
  BeginFrame(state());
  EXPECT_FALSE(state().profiled);  // frame 1 is not the profiled one
  EXPECT_TRUE(state().profile_labels.empty());
}

TEST_F(FrameBeginTest, ReheaderedShadersAreSubmittedOnceTheirCodeSettles) {
  WriteShader(0);
  state().shaders->reheaders.push_back({kObject, {0, 0, 0}});
  BeginFrame(state());  // microcode still all zero
  EndFrame();
  WriteShader(0x77);
  BeginFrame(state());  // changed since the last frame: waits one more
  EndFrame();
  EXPECT_TRUE(submitted_.empty());
  BeginFrame(state());
  ASSERT_EQ(submitted_.size(), 1u);
  std::vector<uint8_t> blob;
  ASSERT_TRUE(GatherShaderBlob(state(), base(), kObject, 0, blob));
  EXPECT_EQ(submitted_[0], Fnv1a64(blob));
  EXPECT_TRUE(state().shaders->reheaders.empty());
  EXPECT_EQ(state().warm_submissions, 1u);
}

TEST_F(FrameBeginTest, ShadersThatNeverSettleAreDroppedAfter600Frames) {
  state().shaders->reheaders.push_back({kObject, {0, 0, 0}});
  for (uint32_t frame = 0; frame <= 601; ++frame) {
    WriteShader(uint8_t(frame % 200 + 1));
    BeginFrame(state());
    if (frame == 600) {
      EXPECT_EQ(state().shaders->reheaders.size(), 1u);
    }
    EndFrame();
  }
  EXPECT_TRUE(state().shaders->reheaders.empty());
  EXPECT_TRUE(submitted_.empty());
}

}  // namespace
