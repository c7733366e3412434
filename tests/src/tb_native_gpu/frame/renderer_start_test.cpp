// The renderer's bring-up on the null back end: it waits for the game window,
// makes everything once, and a device that cannot be made leaves the picture out.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "rex/render/null.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "src/tb_native_gpu/test_presenter.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_route.h"

namespace {

using namespace tb::native;
using rex::render::Format;

class RendererStartTest : public tb::test::NativeFixture {};

TEST_F(RendererStartTest, WaitsForTheWindowThenMakesEverythingOnce) {
  window_exists_ = false;
  EXPECT_FALSE(EnsureDevice(state()));
  EXPECT_FALSE(state().creation_failed);
  EXPECT_TRUE(recorder_.Calls().empty());

  window_exists_ = true;
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  EXPECT_EQ(recorder_.Count("CreateCommandList"), 6u);  // three frame lists, three constant copy lists
  EXPECT_EQ(recorder_.Count("CreateFence"), 3u);
  EXPECT_EQ(s.frame.command_list, s.frame.command_lists[0].get());
  EXPECT_EQ(s.frame.fence, s.frame.fences[0].get());
  EXPECT_EQ(recorder_.Count("CreateQueryPool queries"), 2u);
  EXPECT_EQ(s.timing_queries->count(), 9u);
  EXPECT_EQ(s.profile_queries->count(), 4096u);
  EXPECT_EQ(s.upload->ring->desc().size, 0x12000000u);
  EXPECT_EQ(s.upload->constant_staging->desc().size, 0x1800000u);
  for (auto& b : s.upload->constant_buffers) EXPECT_EQ(b->desc().size, 0x800000u);
  EXPECT_EQ(s.upload->vertex_pool.usage, 1u);
  EXPECT_EQ(s.upload->vertex_pool.chunk_size, 0x2000000u);
  EXPECT_EQ(s.upload->index_pool.usage, 2u);
  EXPECT_EQ(s.upload->index_pool.chunk_size, 0x400000u);
  EXPECT_EQ(recorder_.Count("CreatePipelineLayout layout"), 1u);
  EXPECT_EQ(recorder_.CallsStartingWith("CreatePipelineLayout")[0].substr(recorder_.CallsStartingWith("CreatePipelineLayout")[0].find("sets")),
            "sets 4 push 1 root 0");
  // Each frame slot's constant buffer is the shaders' storage buffer.
  EXPECT_EQ(recorder_.Count("SetBuffer"), 3u);
  EXPECT_EQ(recorder_.Count("SetTexture"), 1024u);
  EXPECT_EQ(s.targets->scene_colour->desc().width, 1280u);
  EXPECT_EQ(s.targets->scene_colour->desc().sample_count, 4u);
  EXPECT_EQ(s.targets->scene_depth->desc().format, Format::kD32Float);
  EXPECT_EQ(s.upload->ring_cursor, 0u);  // the white texel's reservation is given back
  // Headless here (no SDL window): no swap chain, and still only one device.
  EXPECT_EQ(s.output->swap_chain, nullptr);
  EXPECT_TRUE(EnsureDevice(state()));
  EXPECT_EQ(recorder_.Count("CreateDevice"), 1u);
}

TEST_F(RendererStartTest, APresentersOwnDeviceNamesTheAdapterAndOneThatCannotShareKeepsTheOwnSwapChain) {
  rex::render::NullRecorder other;
  rex::render::NullOptions other_options;
  other_options.description.name = "Other GPU";
  auto other_device = rex::render::CreateNullInterface(other, other_options)->CreateDevice("");
  tb::test::TestPresenter presenter(other_device.get(), 1280, 720);
  null_options_.device_names = {"Null Device", "Other GPU (ICD 2)"};
  bool saved = cfg::presenter;
  cfg::presenter = true;
  Host().vulkan_presenter = [&presenter] { return &presenter; };
  native_window_ = reinterpret_cast<void*>(0x1000);
  tb::test::LogCapture log;
  ASSERT_TRUE(EnsureDevice(state()));
  EXPECT_EQ(recorder_.CallsStartingWith("CreateDevice"), std::vector<std::string>{"CreateDevice Other GPU (ICD 2)"});
  EXPECT_TRUE(log.Contains("the presenter's device cannot share images; using a swap chain of our own"));
  EXPECT_EQ(state().output->vk_output, nullptr);
  EXPECT_NE(state().output->swap_chain, nullptr);
  // The adapter setting wins over the presenter's device.
  state().Reset();
  recorder_.Clear();
  cfg::adapter.Set("null");
  ASSERT_TRUE(EnsureDevice(state()));
  EXPECT_EQ(recorder_.CallsStartingWith("CreateDevice"), std::vector<std::string>{"CreateDevice Null Device"});
  cfg::adapter.Set("");
  state().Reset();
  Host().vulkan_presenter = {};
  cfg::presenter = saved;
}

TEST_F(RendererStartTest, APresenterWithoutAVulkanDeviceTakesThePlaceOfTheSwapChain) {
  bool saved = cfg::presenter;
  cfg::presenter = true;
  auto* presenter = reinterpret_cast<rex::ui::Presenter*>(0x2000);  // kept, not called while starting
  Host().presenter = [presenter] { return presenter; };
  native_window_ = reinterpret_cast<void*>(0x1000);
  tb::test::LogCapture log;
  ASSERT_TRUE(EnsureDevice(state()));
  EXPECT_EQ(state().output->presenter, presenter);
  EXPECT_EQ(state().output->swap_chain, nullptr);
  EXPECT_TRUE(log.Contains("TBNATIVE Vulkan device up, frames go to the SDK presenter"));
  state().Reset();
  cfg::presenter = saved;
}

TEST_F(RendererStartTest, AWindowGetsASwapChainOfItsOwn) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  ASSERT_TRUE(EnsureDevice(state()));
  ASSERT_NE(state().output->swap_chain, nullptr);
  EXPECT_EQ(recorder_.CallsStartingWith("CreateSwapChain")[0].substr(recorder_.CallsStartingWith("CreateSwapChain")[0].find(' ', 16)),
            " 3 latency 2");
  EXPECT_EQ(state().output->swap_framebuffers.size(), 3u);
}

// There is no other renderer: the run goes on without a picture, says why,
// and neither saves nor restarts (a restart would fail the same way).
TEST_F(RendererStartTest, ANoDeviceLeavesThePictureOutOnceWithoutARestart) {
  tb::test::LogCapture log;
  null_options_.fail_device = true;
  EXPECT_FALSE(EnsureDevice(state()));
  EXPECT_TRUE(state().creation_failed);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(log.Contains("could not create a Vulkan device: the game runs without a picture"));
  EXPECT_FALSE(EnsureDevice(state()));
  EXPECT_EQ(recorder_.Count("CreateDevice"), 1u);
}

TEST_F(RendererStartTest, AnApiOtherThanVulkanOrAutoCannotBeMade) {
  tb::test::LogCapture log;
  std::string saved = cfg::api.Get();
  cfg::api.Set("Vulkan");  // letter case counts: not one of the API texts
  EXPECT_FALSE(EnsureDevice(state()));
  EXPECT_TRUE(state().creation_failed);
  EXPECT_EQ(recorder_.Count("CreateDevice"), 0u);
  EXPECT_TRUE(log.Contains("gpu_native_api \"Vulkan\" is not a graphics API of this build"));
  cfg::api.Set(saved);
}

}  // namespace
