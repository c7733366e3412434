// Teardown: every worker (texture worker, watchdog) is joined before the objects and the guest memory
// it reads are released, and every object the device made goes before the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "native_fixture.h"
#include "src/tb_native_gpu/forwarding_device.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_route.h"
#include "tb_native_gpu/textures/texture_render_device.h"
#include "tb_native_gpu/textures/texture_worker.h"
#include "texture_fixture.h"

namespace {

using namespace tb::native;
using namespace tb::native_gpu;

class TeardownTest : public tb::test::NativeFixture {};

// Big linear RGBA8 textures in a heap block of their own, so the sanitizer
// sees any read after the block is freed.
std::vector<std::shared_ptr<TextureJob>> queue_big_textures(const uint8_t* memory, uint32_t count) {
  std::vector<std::shared_ptr<TextureJob>> jobs;
  for (uint32_t i = 0; i < count; ++i) {
    auto job = MakeTextureJob();
    job->fetch = test::MakeFetch({.format = 6, .width = 1024, .height = 1024, .pitch_texels = 1024});
    job->data_address = 0x1000;
    job->texture_object = 0x40001000 + i * 0x100;
    job->base = memory;
    jobs.push_back(job);
    ProcessTextureWorker().Queue(job);
  }
  return jobs;
}

TEST_F(TeardownTest, TeardownJoinsARunningTextureWorkerBeforeGuestMemoryGoes) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  ASSERT_TRUE(EnsureDevice(state()));
  ASSERT_NE(state().watchdog, nullptr);
  PresentFrame(state());
  auto memory = std::make_unique<uint8_t[]>(0x1000 + 1024 * 1024 * 4);
  auto jobs = queue_big_textures(memory.get(), 6);
  state().Reset();
  EXPECT_FALSE(ProcessTextureWorker().started());
  for (const auto& job : jobs) EXPECT_TRUE(job->Done());
  memory.reset();
  EXPECT_EQ(state().device, nullptr);
  EXPECT_EQ(state().watchdog, nullptr);
}

TEST_F(TeardownTest, AStoppedWorkerStartsAgainForTheNextJob) {
  ProcessTextureWorker().Stop();
  auto memory = std::make_unique<uint8_t[]>(0x1000 + 1024 * 1024 * 4);
  auto jobs = queue_big_textures(memory.get(), 1);
  EXPECT_TRUE(ProcessTextureWorker().started());
  ProcessTextureWorker().WaitUntilIdle();
  EXPECT_TRUE(jobs[0]->Done());
  EXPECT_TRUE(jobs[0]->prepared.ready);
  EXPECT_EQ(jobs[0]->prepared.width, 1024u);
  ProcessTextureWorker().Stop();
}

// A device over the null one that looks, when it waits for idle and when it
// goes, at what the renderer still holds: the null back end's objects outlive
// their device harmlessly, a driver's do not.
class WatchedDevice final : public tb::test::ForwardingDevice {
 public:
  WatchedDevice(std::unique_ptr<rex::render::Device> inner, std::function<void()> on_idle, std::function<void()> on_gone)
      : ForwardingDevice(*inner), inner_(std::move(inner)), on_idle_(std::move(on_idle)), on_gone_(std::move(on_gone)) {}
  ~WatchedDevice() override { on_gone_(); }
  void WaitIdle() override {
    on_idle_();
    inner_->WaitIdle();
  }

 private:
  std::unique_ptr<rex::render::Device> inner_;
  std::function<void()> on_idle_, on_gone_;
};

class WatchedInterface final : public rex::render::RenderInterface {
 public:
  WatchedInterface(std::unique_ptr<rex::render::RenderInterface> inner, std::function<void()> on_idle,
                   std::function<void()> on_gone)
      : inner_(std::move(inner)), on_idle_(std::move(on_idle)), on_gone_(std::move(on_gone)) {}
  std::vector<std::string> DeviceNames() const override { return inner_->DeviceNames(); }
  std::unique_ptr<rex::render::Device> CreateDevice(const std::string& name) override {
    auto device = inner_->CreateDevice(name);
    if (!device) return nullptr;
    return std::make_unique<WatchedDevice>(std::move(device), on_idle_, on_gone_);
  }

 private:
  std::unique_ptr<rex::render::RenderInterface> inner_;
  std::function<void()> on_idle_, on_gone_;
};

// The renderer's parts that still hold a worker or an object of the device.
std::vector<std::string> held_by(const NativeRendererState& s) {
  std::vector<std::string> held;
  auto note = [&held](bool holds, const char* what) {
    if (holds) held.emplace_back(what);
  };
  auto any = [](const auto& slots) {
    return std::any_of(std::begin(slots), std::end(slots), [](const auto& x) { return x != nullptr; });
  };
  note(s.watchdog != nullptr, "watchdog");
  note(s.output->vk_output != nullptr, "vk_output");
  note(!s.targets->offscreen_targets.empty(), "offscreen_targets");
  note(s.texture_cache != nullptr, "texture_cache");
  note(s.texture_device != nullptr, "texture_device");
  note(!s.shaders->records.empty(), "shader records");
  for (const auto* pool : {&s.upload->vertex_pool, &s.upload->index_pool}) note(!pool->chunks.empty(), "pool chunks");
  note(any(s.upload->constant_sets), "constant_sets");
  note(any(s.upload->constant_buffers), "constant_buffers");
  note(any(s.upload->copy_lists), "copy_lists");
  note(s.upload->ring != nullptr, "ring");
  note(s.upload->constant_staging != nullptr, "constant_staging");
  note(s.timing_queries != nullptr, "timing_queries");
  note(s.profile_queries != nullptr, "profile_queries");
  note(s.white_texture != nullptr, "white_texture");
  note(s.default_sampler != nullptr, "default_sampler");
  note(s.draw_layout != nullptr, "draw_layout");
  note(s.texture_set != nullptr, "texture_set");
  note(s.targets->scene_framebuffer != nullptr, "scene_framebuffer");
  note(s.targets->scene_colour != nullptr, "scene_colour");
  note(s.targets->scene_depth != nullptr, "scene_depth");
  note(s.output->window != nullptr, "window");
  note(s.output->picture != nullptr, "picture");
  note(any(s.output->swap_framebuffers), "swap_framebuffers");
  note(s.output->swap_chain != nullptr, "swap_chain");
  note(s.frame.command_semaphore != nullptr, "command_semaphore");
  note(any(s.frame.acquire_semaphores), "acquire_semaphores");
  note(any(s.frame.present_semaphores), "present_semaphores");
  note(any(s.frame.command_lists), "command_lists");
  for (const auto& lists : s.frame.split_lists) note(any(lists), "split_lists");
  note(any(s.frame.fences), "fences");
  note(s.queue != nullptr, "queue");
  return held;
}

// The device's idle wait comes once its workers are joined and before any of
// its objects goes; the device goes last.
TEST_F(TeardownTest, EveryWorkerAndObjectGoesBeforeTheDeviceAndAfterItsIdleWait) {
  struct Watch {
    bool on = false;
    std::vector<std::vector<std::string>> at_idle;
    std::optional<std::vector<std::string>> at_gone;
  };
  auto watch = std::make_shared<Watch>();
  Host().create_vulkan = [this, watch]() -> std::unique_ptr<rex::render::RenderInterface> {
    return std::make_unique<WatchedInterface>(
        rex::render::CreateNullInterface(recorder_, null_options_),
        [watch] {
          if (watch->on) watch->at_idle.push_back(held_by(State()));
        },
        [watch] {
          if (watch->on) watch->at_gone = held_by(State());
        });
  };
  native_window_ = reinterpret_cast<void*>(0x1000);
  render_scale_ = 2.0;  // a scene larger than the window is shown through a picture of its own
  auto& s = state();
  ASSERT_TRUE(EnsureDevice(s));
  // An offscreen target and a texture of the texture device's own, besides
  // what the device's start made.
  BeginFrame(s);
  s.targets->colour_surface = 0x50030000;
  s.targets->depth_surface = 0;
  BindRenderTarget(s);
  ASSERT_EQ(s.targets->offscreen_targets.size(), 1u);
  ASSERT_NE(s.texture_device->CreateTexture2D(4, 4, TextureFormat::kRgba8Unorm, 1), 0u);
  PresentFrame(s);
  const std::vector<std::string> made = held_by(s);
  for (const char* part : {"watchdog", "offscreen_targets", "texture_device", "timing_queries", "scene_framebuffer",
                           "window", "picture", "swap_framebuffers", "swap_chain", "queue"})
    EXPECT_NE(std::find(made.begin(), made.end(), part), made.end()) << part << " was not made";
  watch->on = true;
  s.Reset();
  watch->on = false;
  ASSERT_TRUE(watch->at_gone.has_value());
  EXPECT_EQ(*watch->at_gone, std::vector<std::string>{});
  // The teardown's one idle wait: the watchdog joined, every object still there.
  std::vector<std::string> objects = made;
  std::erase(objects, std::string("watchdog"));
  ASSERT_EQ(watch->at_idle.size(), 1u);
  EXPECT_EQ(watch->at_idle[0], objects);
}

}  // namespace
