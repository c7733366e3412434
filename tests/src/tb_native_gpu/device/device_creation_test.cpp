// What the renderer chooses by its device on the null back end, and device
// creation once on the installed Vulkan driver with validation.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "rex/render/null.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "src/tb_native_gpu/test_presenter.h"
#include "tb_native_gpu/device/device_creation.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace {

using namespace tb::native;
using rex::render::Format;

class DeviceCreationTest : public tb::test::NativeFixture {};

TEST_F(DeviceCreationTest, SceneSizeFollowsTheClampedRenderScale) {
  struct Case {
    double scale;
    uint32_t w, h;
  };
  for (auto c : {Case{2.0, 2560, 1440}, Case{5.0, 3840, 2160}, Case{1.5, 1920, 1080}, Case{0.5, 1280, 720},
                 Case{1.0005, 1281, 720}}) {
    auto size = SceneSizeFor(c.scale);
    EXPECT_EQ(size.width, c.w) << c.scale;
    EXPECT_EQ(size.height, c.h) << c.scale;
  }
  render_scale_ = 1.5;
  ASSERT_TRUE(EnsureDevice(state()));
  EXPECT_EQ(state().targets->scene_depth->desc().width, 1920u);
}

TEST_F(DeviceCreationTest, SampleCountIsTheMostBothFormatsAllow) {
  struct Case {
    int32_t requested;
    uint32_t colour, depth, expected;
  };
  for (auto c : {Case{3, 7, 7, 2}, Case{8, 7, 7, 4}, Case{0, 7, 7, 1}, Case{4, 7, 3, 2}, Case{4, 1, 7, 1},
                 Case{-4, 7, 7, 1}})
    EXPECT_EQ(ChooseSampleCount(c.requested, c.colour, c.depth), c.expected) << c.requested;
}

// With gpu_native_msaa 0 a device that draws on the CPU gets one sample and
// the output pass's FXAA, any other four; a count that is set is kept on both.
TEST_F(DeviceCreationTest, TheDefaultSampleCountFollowsTheKindOfDevice) {
  using rex::render::DeviceType;
  struct Case {
    DeviceType type;
    int32_t setting;
    uint32_t samples;
    bool fxaa;
  };
  for (auto c : {Case{DeviceType::kCpu, 0, 1, true}, Case{DeviceType::kCpu, 4, 4, false},
                 Case{DeviceType::kCpu, 2, 2, false}, Case{DeviceType::kCpu, 1, 1, false},
                 Case{DeviceType::kDiscrete, 0, 4, false},
                 Case{DeviceType::kIntegrated, 0, 4, false}, Case{DeviceType::kDiscrete, 1, 1, false}}) {
    state().Reset();
    recorder_.Clear();
    null_options_.description.type = c.type;
    cfg::msaa = c.setting;
    ASSERT_TRUE(EnsureDevice(state()));
    EXPECT_EQ(state().targets->scene_samples, c.samples) << int(c.type) << " " << c.setting;
    EXPECT_EQ(state().targets->scene_colour->desc().sample_count, c.samples);
    EXPECT_EQ(FxaaInPlaceOfSamples(state()), c.fxaa) << int(c.type) << " " << c.setting;
    EXPECT_EQ(SampleCountReason(state(), true).find("the output pass's FXAA") != std::string::npos, c.fxaa);
    // The own swap chain has no output pass to smooth them.
    EXPECT_EQ(SampleCountReason(state(), false).find("own swap chain smooths no edges") != std::string::npos, c.fxaa);
    EXPECT_EQ(SampleCountReason(state(), false).find("FXAA"), std::string::npos);
  }
}

// The reason names the output pass's FXAA only on the presenter route, the
// one with an output pass; a set count is named as set.
TEST(SampleCountReason, NamesTheFxaaOnlyWhereTheOutputPassRuns) {
  EXPECT_EQ(SampleCountReason(0, false, true), "the default");
  EXPECT_EQ(SampleCountReason(2, true, true), "gpu_native_msaa 2");
  EXPECT_EQ(SampleCountReason(1, false, true), "gpu_native_msaa 1");
  EXPECT_NE(SampleCountReason(0, true, true).find("; the output pass's FXAA in their place"), std::string::npos);
  EXPECT_NE(SampleCountReason(0, true, false).find("; the program's own swap chain smooths no edges in their place"),
            std::string::npos);
  EXPECT_EQ(SampleCountReason(0, true, false).find("FXAA"), std::string::npos);
}

// A device that draws on the CPU reads each slot's constants in the staging
// region the host writes (a copy would need a barrier, at which such a driver
// waits for all its work) and keeps no frame timing pool (reading one back
// waits too); any other device copies them into its own buffers. The frame's
// one submission tells the two apart.
TEST_F(DeviceCreationTest, ADeviceThatDrawsOnTheCpuReadsTheConstantsWhereTheHostWroteThem) {
  using rex::render::DeviceType;
  for (auto type : {DeviceType::kCpu, DeviceType::kIntegrated}) {
    const bool cpu = type == DeviceType::kCpu;
    state().Reset();
    recorder_.Clear();
    null_options_.description.type = type;
    ASSERT_TRUE(EnsureDevice(state()));
    auto& s = state();
    EXPECT_EQ(s.timing_queries == nullptr, cpu);
    EXPECT_EQ(recorder_.Count("CreateCommandList"), cpu ? 3u : 6u);
    const auto sets = recorder_.CallsStartingWith("SetBuffer");
    ASSERT_EQ(sets.size(), 3u);
    for (uint32_t i = 0; i < kFrameSlots; ++i) {
      EXPECT_EQ(s.upload->constant_buffers[i] == nullptr, cpu);
      const auto* read = cpu ? s.upload->constant_staging.get() : s.upload->constant_buffers[i].get();
      EXPECT_TRUE(sets[i].ends_with(fmt::format("0 {} {} {}", rex::render::NullName(read),
                                                cpu ? i * kConstantRegionSize : 0, kConstantRegionSize)))
          << sets[i];
    }
    BeginFrame(s);
    s.upload->constant_cursor = 512;
    recorder_.Clear();
    PresentFrame(s);
    EXPECT_EQ(recorder_.Count("Execute"), 1u);
    EXPECT_EQ(recorder_.Count("CopyBuffer"), cpu ? 0u : 1u);
    EXPECT_EQ(recorder_.Count("WriteTimestamp"), cpu ? 0u : 2u);  // the copy's and the frame's end
  }
}

// The output pass reads FXAA on only where it stands in for the samples and
// FXAA is off; a chosen FXAA and other settings read as they are.
TEST_F(DeviceCreationTest, TheOutputPassSmoothsEdgesInPlaceOfTheSamples) {
  const auto saved = rex::cvar::GetFlagByName("gpu_native_fxaa");
  null_options_.description.type = rex::render::DeviceType::kCpu;
  cfg::msaa = 0;
  ASSERT_TRUE(EnsureDevice(state()));
  rex::cvar::SetFlagByName("gpu_native_fxaa", "none");
  EXPECT_EQ(OutputSetting(state(), "gpu_native_fxaa"), "fxaa");
  EXPECT_EQ(OutputSetting(state(), "gpu_native_msaa"), "0");
  rex::cvar::SetFlagByName("gpu_native_fxaa", "fxaa_extreme");
  EXPECT_EQ(OutputSetting(state(), "gpu_native_fxaa"), "fxaa_extreme");
  rex::cvar::SetFlagByName("gpu_native_fxaa", "none");
  cfg::msaa = 4;
  EXPECT_EQ(OutputSetting(state(), "gpu_native_fxaa"), "none");
  rex::cvar::SetFlagByName("gpu_native_fxaa", saved.value_or("none"));
}

TEST_F(DeviceCreationTest, DepthCopyOnIntelIntegratedGraphics) {
  bool saved_copy = cfg::depth_copy, saved_intel = cfg::depth_copy_intel;
  using rex::render::DeviceType;
  cfg::depth_copy = true;
  cfg::depth_copy_intel = false;
  EXPECT_FALSE(ChooseDepthCopy({"HD", 0x8086, DeviceType::kIntegrated, 2ull << 30}));
  EXPECT_TRUE(ChooseDepthCopy({"Arc", 0x8086, DeviceType::kDiscrete, 1ull << 30}));
  EXPECT_FALSE(ChooseDepthCopy({"Arc", 0x8086, DeviceType::kDiscrete, (1ull << 30) - 1}));
  EXPECT_TRUE(ChooseDepthCopy({"Other", 0x1002, DeviceType::kIntegrated, 0}));
  cfg::depth_copy_intel = true;
  EXPECT_TRUE(ChooseDepthCopy({"HD", 0x8086, DeviceType::kIntegrated, 0}));
  cfg::depth_copy = false;
  EXPECT_FALSE(ChooseDepthCopy({"HD", 0x8086, DeviceType::kIntegrated, 0}));
  cfg::depth_copy = saved_copy;
  cfg::depth_copy_intel = saved_intel;
}

TEST_F(DeviceCreationTest, WantedAdapterMatchesByPartOfItsName) {
  std::vector<std::string> names{"llvmpipe (LLVM 15)", "AMD Radeon RX 6600"};
  EXPECT_EQ(MatchDeviceName("radeon", names), "AMD Radeon RX 6600");
  EXPECT_EQ(MatchDeviceName("geforce", names), "geforce");
  EXPECT_EQ(MatchDeviceName("", names), "");
}

TEST_F(DeviceCreationTest, OnVulkanAClearAndACopyReadBack) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  cfg::msaa = 1;
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  EXPECT_EQ(s.targets->scene_colour->desc().sample_count, 1u);
  BeginFrame(s);
  s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
  // The scene copied into an off-screen target, as a colour-only surface that
  // shares the scene's memory gets it.
  rex::render::TextureDesc d;
  d.width = s.targets->scene_width;
  d.height = s.targets->scene_height;
  d.format = Format::kB8G8R8A8Unorm;
  d.usage = rex::render::texture_usage::kRenderTarget;
  auto copy = s.device->CreateTexture(d);
  CopySceneColour(s, copy.get());
  s.frame.command_list->End();
  rex::render::CommandList* lists[] = {s.frame.command_list};
  s.queue->Execute(lists, {}, {}, s.frame.fence);
  s.queue->WaitForFence(s.frame.fence);
  auto scene = tb::test::ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
  auto copied = tb::test::ReadBackTexture(*s.device, *s.queue, *copy);
  EXPECT_EQ(scene[0], 0xFF0000FFu);  // BGRA bytes: blue first
  EXPECT_EQ(copied[1280 * 720 - 1], 0xFF0000FFu);
  copy.reset();
  state().Reset();
  ExpectNoVulkanMessages();
}

}  // namespace
