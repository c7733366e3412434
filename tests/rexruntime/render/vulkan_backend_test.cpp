// The Vulkan back end on the installed driver, with validation on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "rex/render/vulkan.h"
#include "support/vulkan_bench.h"

namespace {

using namespace rex::render;

class VulkanBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!validation_.vulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
    device_ = validation_.vulkan()->CreateDevice("");
    ASSERT_NE(device_, nullptr);
    queue_ = device_->CreateCommandQueue();
    list_ = device_->CreateCommandList(queue_.get());
    fence_ = device_->CreateFence();
  }
  void TearDown() override {
    if (device_) device_->WaitIdle();
    list_.reset();
    fence_.reset();
    queue_.reset();
    device_.reset();
    validation_.Reset();
    validation_.ExpectNoMessages();
  }
  void Submit() {
    CommandList* lists[] = {list_.get()};
    queue_->Execute(lists, {}, {}, fence_.get());
    queue_->WaitForFence(fence_.get());
  }
  std::unique_ptr<Texture> Target(uint32_t w, uint32_t h, uint32_t samples = 1,
                                  Format format = Format::kR8G8B8A8Unorm) {
    TextureDesc d;
    d.width = w;
    d.height = h;
    d.sample_count = samples;
    d.format = format;
    d.usage = IsDepthFormat(format) ? texture_usage::kDepthTarget : texture_usage::kRenderTarget;
    return device_->CreateTexture(d);
  }

  tb::test::VulkanValidation validation_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<CommandQueue> queue_;
  std::unique_ptr<CommandList> list_;
  std::unique_ptr<Fence> fence_;
};

TEST_F(VulkanBackendTest, ClearOfTheBoundTargetReadsBack) {
  auto colour = Target(16, 8);
  auto depth = Target(16, 8, 1, Format::kD32Float);
  auto fb = device_->CreateFramebuffer({{colour.get()}, depth.get()});
  list_->Begin();
  list_->Barriers(std::array{TextureBarrier{colour.get(), TextureLayout::kColorWrite},
                             TextureBarrier{depth.get(), TextureLayout::kDepthWrite}});
  list_->SetFramebuffer(fb.get());
  list_->ClearColor(0, {1.0f, 0.0f, 0.0f, 1.0f});
  list_->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f}, std::array{Rect{0, 0, 4, 2}});
  list_->ClearDepthStencil(true, true, 0.5f, 3);
  list_->End();
  Submit();
  auto texels = tb::test::ReadBackTexture(*device_, *queue_, *colour);
  EXPECT_EQ(texels[0], 0xFFFF0000u);            // blue in the rectangle (ABGR in memory)
  EXPECT_EQ(texels[8 * 16 - 1], 0xFF0000FFu);   // red elsewhere
  auto depth_texels = tb::test::ReadBackTexture(*device_, *queue_, *depth);
  float d;
  std::memcpy(&d, &depth_texels[5], 4);
  EXPECT_EQ(d, 0.5f);
}

// Whole-target clears wait for rendering to begin: leaving the framebuffer
// must still clear it, and of two clears the later one wins.
TEST_F(VulkanBackendTest, WholeTargetClearsSurviveAChangeOfFramebuffer) {
  auto first = Target(8, 8);
  auto second = Target(8, 8);
  auto fb_first = device_->CreateFramebuffer({{first.get()}, nullptr});
  auto fb_second = device_->CreateFramebuffer({{second.get()}, nullptr});
  list_->Begin();
  list_->SetFramebuffer(fb_first.get());
  list_->ClearColor(0, {1.0f, 0.0f, 0.0f, 1.0f}, std::array{Rect{-4, -4, 20, 20}});
  list_->SetFramebuffer(fb_second.get());
  list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
  list_->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *first)[63], 0xFF0000FFu);   // red
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *second)[63], 0xFFFF0000u);  // blue
}

TEST_F(VulkanBackendTest, UploadCopyAndResolveKeepThePixels) {
  auto upload = device_->CreateBuffer({256 * 4, 0, HeapType::kUpload});
  ASSERT_NE(upload->Map(), nullptr);
  auto* words = static_cast<uint32_t*>(upload->Map());
  for (uint32_t i = 0; i < 64; ++i) words[i] = 0xFF000000u | i;
  TextureDesc d;
  d.width = 8;
  d.height = 8;
  d.format = Format::kR8G8B8A8Unorm;
  auto a = device_->CreateTexture(d);
  auto b = device_->CreateTexture(d);
  auto msaa = Target(8, 8, 4);
  auto single = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{msaa.get()}, nullptr});
  list_->Begin();
  list_->Barrier(a.get(), TextureLayout::kCopyDest);
  list_->CopyBufferToTexture(a.get(), {}, upload.get(), {0, 8, 8, 1, 8});
  list_->Barrier(a.get(), TextureLayout::kCopySource);
  list_->Barrier(b.get(), TextureLayout::kCopyDest);
  list_->CopyTexture(b.get(), a.get());
  list_->SetFramebuffer(fb.get());
  list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
  list_->Barrier(msaa.get(), TextureLayout::kResolveSource);
  list_->Barrier(single.get(), TextureLayout::kResolveDest);
  list_->ResolveTexture(single.get(), msaa.get());
  list_->End();
  Submit();
  auto copied = tb::test::ReadBackTexture(*device_, *queue_, *b);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(copied[i], 0xFF000000u | i) << i;
  auto resolved = tb::test::ReadBackTexture(*device_, *queue_, *single);
  EXPECT_EQ(resolved[27], 0xFF00FF00u);
}

TEST_F(VulkanBackendTest, DescriptorsLayoutsSamplersAndTimestamps) {
  DescriptorRange textures{DescriptorType::kTexture, 1024};
  DescriptorRange samplers{DescriptorType::kSampler, 64};
  auto texture_set = device_->CreateDescriptorSet({&textures, 1});
  auto sampler_set = device_->CreateDescriptorSet({&samplers, 1});
  ASSERT_NE(texture_set, nullptr);
  ASSERT_NE(sampler_set, nullptr);
  DescriptorSetDesc sets[] = {{&textures, 1}, {&textures, 1}, {&textures, 1}, {&samplers, 1}};
  PushConstantRange push{0, 24, shader_stage::kVertex | shader_stage::kPixel};
  PipelineLayoutDesc layout_desc;
  layout_desc.sets = sets;
  layout_desc.set_count = 4;
  layout_desc.push_constant_ranges = &push;
  layout_desc.push_constant_count = 1;
  auto layout = device_->CreatePipelineLayout(layout_desc);
  ASSERT_NE(layout, nullptr);
  auto sampler = device_->CreateSampler({});
  ASSERT_NE(sampler, nullptr);
  for (uint32_t i = 0; i < 16; ++i) sampler_set->SetSampler(i, sampler.get());
  TextureDesc d;
  d.format = Format::kR8G8B8A8Unorm;
  auto white = device_->CreateTexture(d);
  auto queries = device_->CreateQueryPool(9);
  for (uint32_t i = 0; i < 1024; ++i) texture_set->SetTexture(i, white.get(), TextureLayout::kShaderRead);
  list_->Begin();
  list_->Barrier(white.get(), TextureLayout::kShaderRead);
  list_->WriteTimestamp(queries.get(), 0);
  list_->SetGraphicsPipelineLayout(layout.get());
  for (uint32_t i = 0; i < 3; ++i) list_->SetGraphicsDescriptorSet(i, texture_set.get());
  list_->SetGraphicsDescriptorSet(3, sampler_set.get());
  list_->WriteTimestamp(queries.get(), 1);
  list_->End();
  Submit();
  uint64_t ticks[2];
  EXPECT_TRUE(queries->GetTimestamps(0, ticks));
  EXPECT_GE(ticks[1], ticks[0]);
  EXPECT_GT(queries->TicksPerMicrosecond(), 0.0);
}

TEST_F(VulkanBackendTest, BuffersShareBlocksAndBigOnesStandAlone) {
  // Many small buffers and one larger than half a block, freed in any order.
  std::vector<std::unique_ptr<Buffer>> small;
  for (int i = 0; i < 64; ++i) small.push_back(device_->CreateBuffer({4096, buffer_usage::kVertex, HeapType::kDefault}));
  auto big = device_->CreateBuffer({48ull << 20, buffer_usage::kIndex, HeapType::kDefault});
  auto addressed = device_->CreateBuffer({1 << 20, buffer_usage::kConstant | buffer_usage::kDeviceAddress});
  ASSERT_NE(big, nullptr);
  EXPECT_NE(addressed->DeviceAddress(), 0u);
  for (size_t i = 0; i < small.size(); i += 2) small[i].reset();
  auto again = device_->CreateBuffer({8192, buffer_usage::kVertex, HeapType::kDefault});
  EXPECT_NE(again, nullptr);
}

TEST_F(VulkanBackendTest, ReportsDeviceAndSampleCounts) {
  EXPECT_FALSE(validation_.vulkan()->DeviceNames().empty());
  EXPECT_FALSE(device_->Description().name.empty());
  EXPECT_TRUE(device_->SampleCountsSupported(Format::kB8G8R8A8Unorm) & 4);
  EXPECT_TRUE(device_->SampleCountsSupported(Format::kD32Float) & 1);
  // Mesa's software driver samples the BC formats; nothing samples Unknown.
  EXPECT_TRUE(device_->SupportsSampledFormat(Format::kR8G8B8A8Unorm));
  for (Format bc : {Format::kBC1Unorm, Format::kBC2Unorm, Format::kBC3Unorm})
    EXPECT_TRUE(device_->SupportsSampledFormat(bc)) << int(bc);
  EXPECT_FALSE(device_->SupportsSampledFormat(Format::kUnknown));
}

TEST_F(VulkanBackendTest, RefusesBadShaderCode) {
  uint8_t odd[3] = {1, 2, 3};
  EXPECT_EQ(device_->CreateShader(odd, "main", ShaderFormat::kSpirv), nullptr);
  uint8_t dxil[4] = {'D', 'X', 'B', 'C'};
  EXPECT_EQ(device_->CreateShader(dxil, "main", ShaderFormat::kDxil), nullptr);
}

}  // namespace

namespace {

// With the layer also turned on from the environment the loader says so
// through the same messenger; that notice is not a validation finding.
TEST(VulkanValidationMessagesTest, TheLoadersNoticeAboutEnvironmentLayersIsNotCounted) {
  const char* before = std::getenv("VK_INSTANCE_LAYERS");
  const std::string saved = before ? before : "";
  setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
  {
    tb::test::VulkanValidation validation;
    if (!validation.vulkan()) {
      before ? setenv("VK_INSTANCE_LAYERS", saved.c_str(), 1) : unsetenv("VK_INSTANCE_LAYERS");
      GTEST_SKIP() << "no Vulkan driver with the validation layer";
    }
    auto device = validation.vulkan()->CreateDevice("");
    EXPECT_NE(device, nullptr);
    device.reset();
    validation.Reset();
    EXPECT_EQ(validation.Messages(), std::vector<std::string>{});
  }
  before ? setenv("VK_INSTANCE_LAYERS", saved.c_str(), 1) : unsetenv("VK_INSTANCE_LAYERS");
}

}  // namespace
