// Frames handed from the renderer's Vulkan device to a presenter's device
// through shared pictures, on the installed driver (mesa's software one in
// the test machine): two devices of one driver, the output pass on the
// presenter's, its picture read back.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "rex/render/null.h"
#include "rex/render/vulkan.h"
#include "src/tb_native_gpu/test_presenter.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/solid_png.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/output/vk_output.h"

namespace tb::native_vk {
namespace {

using namespace rex::render;

constexpr uint32_t kWidth = 64, kHeight = 32;
using TestPresenter = test::TestPresenter;

TEST(VulkanOutputTest, APresenterThatCannotSharePicturesKeepsTheOwnSwapChain) {
  NullRecorder recorder;
  auto null = CreateNullInterface(recorder);
  auto device = null->CreateDevice("");
  TestPresenter presenter(device.get(), kWidth, kHeight);
  test::LogCapture log;
  EXPECT_EQ(Output::Setup(*device, &presenter, kWidth, kHeight, "/nonexistent"), nullptr);
  EXPECT_EQ(Output::Setup(*device, nullptr, kWidth, kHeight, "/nonexistent"), nullptr);
  EXPECT_TRUE(log.Contains("TBNATIVE Vulkan: the presenter's device cannot share images; using a swap chain of our own"));
}

class VulkanOutputLavapipe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!validation_.vulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
    renderer_ = validation_.vulkan()->CreateDevice("");
    presenter_device_ = validation_.vulkan()->CreateDevice("");
    ASSERT_TRUE(renderer_ && presenter_device_);
    if (!renderer_->CanShareTextures()) GTEST_SKIP() << "the driver cannot share memory between devices";
    queue_ = renderer_->CreateCommandQueue();
    for (auto& l : lists_) l = renderer_->CreateCommandList(queue_.get());
    for (auto& f : fences_) f = renderer_->CreateFence();
    TextureDesc d;
    d.width = kWidth;
    d.height = kHeight;
    d.format = Format::kB8G8R8A8Unorm;
    frame_ = renderer_->CreateTexture(d);
    staging_ = renderer_->CreateBuffer({uint64_t(kWidth) * kHeight * 4 * 3, 0, HeapType::kUpload});
    presenter_ = std::make_unique<TestPresenter>(presenter_device_.get(), kWidth, kHeight);
  }
  void TearDown() override {
    output_.reset();
    if (renderer_) renderer_->WaitIdle();
    if (presenter_device_) presenter_device_->WaitIdle();
    presenter_.reset();
    staging_.reset();
    frame_.reset();
    for (auto& f : fences_) f.reset();
    for (auto& l : lists_) l.reset();
    queue_.reset();
    presenter_device_.reset();
    renderer_.reset();
    validation_.ExpectNoMessages();
    validation_.Reset();
  }
  // One renderer frame of one colour (B, G, R bytes) handed over as job `n`.
  uint64_t Frame(uint32_t n, std::array<uint8_t, 3> bgr, uint32_t* image) {
    uint32_t slot = n % 3;
    // As the renderer does: a slot's job is done before its fence is used again.
    if (jobs_[slot]) output_->WaitOutputJob(jobs_[slot]);
    queue_->WaitForFence(fences_[slot].get());
    auto* texels = static_cast<uint8_t*>(staging_->Map()) + size_t(slot) * kWidth * kHeight * 4;
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
      std::memcpy(texels + i * 4, bgr.data(), 3);
      texels[i * 4 + 3] = 255;
    }
    *image = output_->AcquireSharedImage();
    auto& list = *lists_[slot];
    list.Begin();
    list.CopyBufferToTexture(frame_.get(), {}, staging_.get(),
                             {uint64_t(slot) * kWidth * kHeight * 4, kWidth, kHeight, 1, 0});
    output_->CopyToSharedImage(list, *frame_, *image);
    list.End();
    CommandList* lists[] = {&list};
    queue_->Execute(lists, {}, {}, fences_[slot].get());
    OutputJob job;
    job.image = int32_t(*image);
    job.constants.width = kWidth;
    job.constants.height = kHeight;
    Fence* fence = fences_[slot].get();
    job.wait = [this, fence] { queue_->WaitForFence(fence); };
    return jobs_[slot] = output_->QueueOutputJob(std::move(job));
  }

  test::VulkanValidation validation_;
  std::unique_ptr<Device> renderer_, presenter_device_;
  std::unique_ptr<CommandQueue> queue_;
  std::array<std::unique_ptr<CommandList>, 3> lists_;
  std::array<std::unique_ptr<Fence>, 3> fences_;
  std::unique_ptr<Texture> frame_;
  std::unique_ptr<Buffer> staging_;
  std::unique_ptr<TestPresenter> presenter_;
  std::unique_ptr<Output> output_;
  std::array<uint64_t, 3> jobs_{};
};

TEST_F(VulkanOutputLavapipe, EachFrameReachesThePresentersPictureThroughThePassAndPicturesCycle) {
  test::LogCapture log;
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  EXPECT_TRUE(log.Contains("TBNATIVE Vulkan frames go to the SDK presenter (64x32)"));
  const std::array<uint8_t, 3> colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  const uint32_t expected[] = {1023u << 20, 1023u << 10, 1023u, 0x3FFFFFFFu, 0u};
  for (uint32_t n = 0; n < std::size(colours); ++n) {
    uint32_t image = 0;
    uint64_t job = Frame(n, colours[n], &image);
    EXPECT_EQ(job, n + 1);
    EXPECT_EQ(image, n % 3) << "pictures cycle 0, 1, 2, 0, ...";
    output_->WaitOutputJob(job);
    auto picture = test::ReadBackTexture(*presenter_device_, *presenter_->queue(), *presenter_->destination);
    EXPECT_EQ(picture[0], expected[n] | 0xC0000000u) << n;
    EXPECT_EQ(picture[kWidth * kHeight - 1], expected[n] | 0xC0000000u) << n;
  }
  EXPECT_EQ(presenter_->refreshes, 5);
}

// A refresh without a picture to draw into draws nothing and still ends
// its job; the next one with a picture gets the frame.
TEST_F(VulkanOutputLavapipe, ARefreshWithoutAPictureEndsItsJobAndTheNextDraws) {
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  uint32_t image = 0;
  presenter_->without_destination = true;
  output_->WaitOutputJob(Frame(0, {255, 0, 0}, &image));
  EXPECT_EQ(presenter_->refreshes, 1);
  presenter_->without_destination = false;
  output_->WaitOutputJob(Frame(1, {0, 0, 255}, &image));
  EXPECT_EQ(presenter_->refreshes, 2);
  auto picture = test::ReadBackTexture(*presenter_device_, *presenter_->queue(), *presenter_->destination);
  EXPECT_EQ(picture[0], 1023u | 0xC0000000u);
}

TEST_F(VulkanOutputLavapipe, JobsQueuedBackToBackAreAllPresentedBeforeTheWorkerStops) {
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  uint64_t last = 0;
  uint32_t image = 0;
  // Three frames without waiting: the fourth acquire takes picture 0 again
  // after the presenter's read of it.
  for (uint32_t n = 0; n < 4; ++n) last = Frame(n, {uint8_t(n * 60), 0, 0}, &image);
  EXPECT_EQ(image, 0u);
  EXPECT_EQ(last, 4u);
  output_.reset();  // joins the worker after the queued jobs
  EXPECT_EQ(presenter_->refreshes, 4);
  auto picture = test::ReadBackTexture(*presenter_device_, *presenter_->queue(), *presenter_->destination);
  EXPECT_EQ((picture[5] >> 20) & 1023u, uint32_t(180 / 255.0 * 1023 + 0.5));
}

// The menu backdrop beside the program reaches the renderer through the
// output, at its picture's width and height; an index without a picture
// offers none.
TEST_F(VulkanOutputLavapipe, TheBackdropBesideTheProgramIsOfferedAtItsSize) {
  test::ScratchFolder program;
  program.Write("resources/menu-backdrop-169.png", test::SolidPng(16, 9, {200, 100, 40, 255}));
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, program.path());
  ASSERT_NE(output_, nullptr);
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(output_->Backdrop(0, width, height));
  EXPECT_EQ(width, 16u);
  EXPECT_EQ(height, 9u);
  EXPECT_FALSE(output_->Backdrop(1, width, height));
}

}  // namespace
}  // namespace tb::native_vk
