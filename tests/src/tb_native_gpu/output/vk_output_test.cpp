// Frames handed from the renderer's Vulkan device to a presenter's device
// through shared pictures, on the installed driver (mesa's software one in
// the test machine): two devices of one driver, the output pass on the
// presenter's, its picture read back.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <mutex>

#include "rex/render/null.h"
#include "rex/render/vulkan.h"
#include "src/tb_native_gpu/refusing_device.h"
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

using test::CountingQueue;
using test::RefusingDevice;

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

// A picture the renderer cannot take in ends the set-up: no output, and the
// presenter's descriptor for it is closed.
TEST_F(VulkanOutputLavapipe, APictureTheRendererCannotTakeInLeavesTheOwnSwapChain) {
  RefusingDevice renderer(*renderer_);
  renderer.refused_import = 2;
  test::LogCapture log;
  EXPECT_EQ(Output::Setup(renderer, presenter_.get(), kWidth, kHeight, "/nonexistent"), nullptr);
  EXPECT_TRUE(log.Contains(
      "TBNATIVE Vulkan: sharing frame images with the presenter failed; using a swap chain of our own"));
  EXPECT_EQ(renderer.imports, 2) << "the set-up stops at the first refusal";
  ASSERT_GE(renderer.refused_fd, 0);
  EXPECT_EQ(::fcntl(renderer.refused_fd, F_GETFD), -1) << "the refused descriptor was left open";
  // A program started without standard input may get descriptor 0 for a
  // picture; that one is closed too.
  const int input = ::dup(0);
  ASSERT_GE(input, 0);
  RefusingDevice exporting(*presenter_device_);
  exporting.export_on_zero = true;
  TestPresenter presenter(&exporting, kWidth, kHeight);
  RefusingDevice first(*renderer_);
  first.refused_import = 1;
  EXPECT_EQ(Output::Setup(first, &presenter, kWidth, kHeight, "/nonexistent"), nullptr);
  const bool zero_open = ::fcntl(0, F_GETFD) != -1;
  ::dup2(input, 0);
  ::close(input);
  EXPECT_EQ(first.refused_fd, 0);
  EXPECT_FALSE(zero_open) << "descriptor 0 was left open";
}

// A presenter's device that cannot make the pass, or a list or a fence for
// it, leaves the renderer's own swap chain too.
TEST_F(VulkanOutputLavapipe, APresenterDeviceWithoutThePassLeavesTheOwnSwapChain) {
  struct Case {
    const char* what;
    bool shaders, lists, fences;
  };
  for (const Case& c : {Case{"shaders", true, false, false}, Case{"lists", false, true, false},
                        Case{"fences", false, false, true}}) {
    SCOPED_TRACE(c.what);
    RefusingDevice device(*presenter_device_);
    TestPresenter presenter(&device, kWidth, kHeight);
    device.refuse_shaders = c.shaders;
    device.refuse_lists = c.lists;
    device.refuse_fences = c.fences;
    test::LogCapture log;
    EXPECT_EQ(Output::Setup(*renderer_, &presenter, kWidth, kHeight, "/nonexistent"), nullptr);
    EXPECT_TRUE(
        log.Contains("TBNATIVE Vulkan: the output pass could not be set up; using a swap chain of our own"));
    EXPECT_EQ(presenter.refreshes, 0);
  }
}

// A picture comes back to the renderer only once the presenter's read of it
// is done: the acquire waits for the refresh that read it.
TEST_F(VulkanOutputLavapipe, APictureIsHandedBackOnlyOnceThePresentersReadOfItIsDone) {
  RefusingDevice device(*presenter_device_);
  presenter_ = std::make_unique<TestPresenter>(&device, kWidth, kHeight);
  auto* queue = static_cast<CountingQueue*>(presenter_->queue());
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  uint32_t image = 0;
  for (uint32_t n = 0; n < 3; ++n) output_->WaitOutputJob(Frame(n, {0, 0, 255}, &image));
  const int before = queue->waits();
  EXPECT_EQ(output_->AcquireSharedImage(), 0u);
  EXPECT_EQ(queue->waits(), before + 1) << "picture 0, read through slot 0";
  EXPECT_EQ(output_->AcquireSharedImage(), 1u);
  EXPECT_EQ(queue->waits(), before + 2);
  output_.reset();
  presenter_.reset();
}

// A refresh takes the shared picture over from the renderer, and leaves the
// presenter's picture ready for sampling and the shared one released to the
// renderer again.
TEST_F(VulkanOutputLavapipe, ARefreshLeavesThePresentersPictureReadyForSampling) {
  RefusingDevice device(*presenter_device_);
  presenter_ = std::make_unique<TestPresenter>(&device, kWidth, kHeight);
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  std::vector<TextureBarrier> setup;
  {
    std::lock_guard lock(device.barriers_mutex);
    setup = device.barriers;
    device.barriers.clear();
  }
  ASSERT_EQ(setup.size(), kSharedImages) << "each shared picture to the general layout";
  uint32_t image = 0;
  output_->WaitOutputJob(Frame(0, {0, 0, 255}, &image));
  std::vector<TextureBarrier> refresh;
  {
    std::lock_guard lock(device.barriers_mutex);
    refresh = device.barriers;
  }
  ASSERT_GE(refresh.size(), 4u);
  const TextureBarrier& first = refresh.front();
  EXPECT_EQ(first.texture, setup[0].texture);
  EXPECT_EQ(first.layout, TextureLayout::kShaderRead);
  EXPECT_EQ(first.external, ExternalTransfer::kAcquire);
  const TextureBarrier& released = refresh[refresh.size() - 2];
  EXPECT_EQ(released.texture, setup[0].texture);
  EXPECT_EQ(released.layout, TextureLayout::kGeneral);
  EXPECT_EQ(released.external, ExternalTransfer::kRelease);
  const TextureBarrier& shown = refresh.back();
  EXPECT_EQ(shown.texture, presenter_->destination.get());
  EXPECT_EQ(shown.layout, TextureLayout::kShaderRead);
  EXPECT_EQ(shown.external, ExternalTransfer::kNone);
  output_.reset();
  presenter_.reset();
}

// The copy into a shared picture (recorded here on a null list) leaves the
// frame readable by shaders again and the picture in the general layout.
TEST_F(VulkanOutputLavapipe, TheCopyIntoASharedPictureLeavesTheFrameReadable) {
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  NullRecorder recorder;
  auto null = CreateNullInterface(recorder);
  auto device = null->CreateDevice("");
  ASSERT_NE(device, nullptr);
  auto queue = device->CreateCommandQueue();
  auto list = device->CreateCommandList(queue.get());
  TextureDesc d;
  d.width = kWidth;
  d.height = kHeight;
  d.format = Format::kB8G8R8A8Unorm;
  auto frame = device->CreateTexture(d);
  recorder.Clear();
  output_->CopyToSharedImage(*list, *frame, 0);
  const std::string f = NullName(frame.get()), l = NullName(list.get());
  EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{
                                  "Barrier " + f + " copy-source " + l, "Barrier ? copy-dest " + l,
                                  "CopyTexture ? " + f + " " + l, "Barrier ? general " + l,
                                  "Barrier " + f + " shader-read " + l}));
}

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

// A job naming none of the three pictures asks for no refresh; it is still
// done, and what follows it runs.
TEST_F(VulkanOutputLavapipe, AJobWithoutOneOfThePicturesIsDoneWithoutARefresh) {
  output_ = Output::Setup(*renderer_, presenter_.get(), kWidth, kHeight, "/nonexistent");
  ASSERT_NE(output_, nullptr);
  int afters = 0;
  for (int32_t image : {-1, 3, 4}) {
    OutputJob job;
    job.image = image;
    job.constants.width = kWidth;
    job.constants.height = kHeight;
    job.after = [&afters] { ++afters; };
    output_->WaitOutputJob(output_->QueueOutputJob(std::move(job)));
  }
  EXPECT_EQ(presenter_->refreshes, 0);
  EXPECT_EQ(afters, 3);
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
