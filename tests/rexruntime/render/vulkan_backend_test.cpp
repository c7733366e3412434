// The Vulkan back end on the installed driver, with validation on (and the
// null back end's swap chain, which stands in for it without a display).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "rex/render/null.h"
#include "rex/render/vulkan.h"
#include "support/environment_override.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/vulkan_bench.h"

namespace {

using namespace rex::render;

// Whole-target triangles in one colour each: a vertex is four signed bytes
// (x and y of 0 or 127 place it, z picks red at 127 or blue at 0, w is alpha):
//   gl_Position = vec4(p.x * 4 - 1, p.y * 4 - 1, 0, 1);
//   flat c = vec4(p.z, 0, 1 - p.z, p.w);   // and the pixel shader writes c
constexpr uint32_t kTriangleVertexCode[] = {
    0x07230203, 0x00010000, 0x0008000b, 0x0000002d, 0x00000000, 0x00020011, 0x00000001, 0x0006000b,
    0x00000001, 0x4c534c47, 0x6474732e, 0x3035342e, 0x00000000, 0x0003000e, 0x00000000, 0x00000001,
    0x0008000f, 0x00000000, 0x00000004, 0x6e69616d, 0x00000000, 0x0000000d, 0x00000011, 0x00000022,
    0x00030003, 0x00000002, 0x000001c2, 0x00040005, 0x00000004, 0x6e69616d, 0x00000000, 0x00060005,
    0x0000000b, 0x505f6c67, 0x65567265, 0x78657472, 0x00000000, 0x00060006, 0x0000000b, 0x00000000,
    0x505f6c67, 0x7469736f, 0x006e6f69, 0x00070006, 0x0000000b, 0x00000001, 0x505f6c67, 0x746e696f,
    0x657a6953, 0x00000000, 0x00070006, 0x0000000b, 0x00000002, 0x435f6c67, 0x4470696c, 0x61747369,
    0x0065636e, 0x00070006, 0x0000000b, 0x00000003, 0x435f6c67, 0x446c6c75, 0x61747369, 0x0065636e,
    0x00030005, 0x0000000d, 0x00000000, 0x00030005, 0x00000011, 0x00000070, 0x00030005, 0x00000022,
    0x00000063, 0x00050048, 0x0000000b, 0x00000000, 0x0000000b, 0x00000000, 0x00050048, 0x0000000b,
    0x00000001, 0x0000000b, 0x00000001, 0x00050048, 0x0000000b, 0x00000002, 0x0000000b, 0x00000003,
    0x00050048, 0x0000000b, 0x00000003, 0x0000000b, 0x00000004, 0x00030047, 0x0000000b, 0x00000002,
    0x00040047, 0x00000011, 0x0000001e, 0x00000000, 0x00030047, 0x00000022, 0x0000000e, 0x00040047,
    0x00000022, 0x0000001e, 0x00000000, 0x00020013, 0x00000002, 0x00030021, 0x00000003, 0x00000002,
    0x00030016, 0x00000006, 0x00000020, 0x00040017, 0x00000007, 0x00000006, 0x00000004, 0x00040015,
    0x00000008, 0x00000020, 0x00000000, 0x0004002b, 0x00000008, 0x00000009, 0x00000001, 0x0004001c,
    0x0000000a, 0x00000006, 0x00000009, 0x0006001e, 0x0000000b, 0x00000007, 0x00000006, 0x0000000a,
    0x0000000a, 0x00040020, 0x0000000c, 0x00000003, 0x0000000b, 0x0004003b, 0x0000000c, 0x0000000d,
    0x00000003, 0x00040015, 0x0000000e, 0x00000020, 0x00000001, 0x0004002b, 0x0000000e, 0x0000000f,
    0x00000000, 0x00040020, 0x00000010, 0x00000001, 0x00000007, 0x0004003b, 0x00000010, 0x00000011,
    0x00000001, 0x0004002b, 0x00000008, 0x00000012, 0x00000000, 0x00040020, 0x00000013, 0x00000001,
    0x00000006, 0x0004002b, 0x00000006, 0x00000016, 0x40800000, 0x0004002b, 0x00000006, 0x00000018,
    0x3f800000, 0x0004002b, 0x00000006, 0x0000001e, 0x00000000, 0x00040020, 0x00000020, 0x00000003,
    0x00000007, 0x0004003b, 0x00000020, 0x00000022, 0x00000003, 0x0004002b, 0x00000008, 0x00000023,
    0x00000002, 0x0004002b, 0x00000008, 0x00000029, 0x00000003, 0x00050036, 0x00000002, 0x00000004,
    0x00000000, 0x00000003, 0x000200f8, 0x00000005, 0x00050041, 0x00000013, 0x00000014, 0x00000011,
    0x00000012, 0x0004003d, 0x00000006, 0x00000015, 0x00000014, 0x00050085, 0x00000006, 0x00000017,
    0x00000015, 0x00000016, 0x00050083, 0x00000006, 0x00000019, 0x00000017, 0x00000018, 0x00050041,
    0x00000013, 0x0000001a, 0x00000011, 0x00000009, 0x0004003d, 0x00000006, 0x0000001b, 0x0000001a,
    0x00050085, 0x00000006, 0x0000001c, 0x0000001b, 0x00000016, 0x00050083, 0x00000006, 0x0000001d,
    0x0000001c, 0x00000018, 0x00070050, 0x00000007, 0x0000001f, 0x00000019, 0x0000001d, 0x0000001e,
    0x00000018, 0x00050041, 0x00000020, 0x00000021, 0x0000000d, 0x0000000f, 0x0003003e, 0x00000021,
    0x0000001f, 0x00050041, 0x00000013, 0x00000024, 0x00000011, 0x00000023, 0x0004003d, 0x00000006,
    0x00000025, 0x00000024, 0x00050041, 0x00000013, 0x00000026, 0x00000011, 0x00000023, 0x0004003d,
    0x00000006, 0x00000027, 0x00000026, 0x00050083, 0x00000006, 0x00000028, 0x00000018, 0x00000027,
    0x00050041, 0x00000013, 0x0000002a, 0x00000011, 0x00000029, 0x0004003d, 0x00000006, 0x0000002b,
    0x0000002a, 0x00070050, 0x00000007, 0x0000002c, 0x00000025, 0x0000001e, 0x00000028, 0x0000002b,
    0x0003003e, 0x00000022, 0x0000002c, 0x000100fd, 0x00010038,
};
constexpr uint32_t kTrianglePixelCode[] = {
    0x07230203, 0x00010000, 0x0008000b, 0x0000000d, 0x00000000, 0x00020011, 0x00000001, 0x0006000b,
    0x00000001, 0x4c534c47, 0x6474732e, 0x3035342e, 0x00000000, 0x0003000e, 0x00000000, 0x00000001,
    0x0007000f, 0x00000004, 0x00000004, 0x6e69616d, 0x00000000, 0x00000009, 0x0000000b, 0x00030010,
    0x00000004, 0x00000007, 0x00030003, 0x00000002, 0x000001c2, 0x00040005, 0x00000004, 0x6e69616d,
    0x00000000, 0x00030005, 0x00000009, 0x0000006f, 0x00030005, 0x0000000b, 0x00000063, 0x00040047,
    0x00000009, 0x0000001e, 0x00000000, 0x00030047, 0x0000000b, 0x0000000e, 0x00040047, 0x0000000b,
    0x0000001e, 0x00000000, 0x00020013, 0x00000002, 0x00030021, 0x00000003, 0x00000002, 0x00030016,
    0x00000006, 0x00000020, 0x00040017, 0x00000007, 0x00000006, 0x00000004, 0x00040020, 0x00000008,
    0x00000003, 0x00000007, 0x0004003b, 0x00000008, 0x00000009, 0x00000003, 0x00040020, 0x0000000a,
    0x00000001, 0x00000007, 0x0004003b, 0x0000000a, 0x0000000b, 0x00000001, 0x00050036, 0x00000002,
    0x00000004, 0x00000000, 0x00000003, 0x000200f8, 0x00000005, 0x0004003d, 0x00000007, 0x0000000c,
    0x0000000b, 0x0003003e, 0x00000009, 0x0000000c, 0x000100fd, 0x00010038,
};

// Red and green from the specialisation constants 7 and 9 (0 to 255):
//   layout(constant_id = 7) const uint kRed = 0;
//   layout(constant_id = 9) const uint kGreen = 0;
//   colour = vec4(float(kRed) / 255.0, float(kGreen) / 255.0, 0.0, 1.0);
constexpr uint32_t kSpecialisedPixelCode[] = {
    0x07230203, 0x00010000, 0x0008000b, 0x00000015, 0x00000000, 0x00020011, 0x00000001, 0x0006000b,
    0x00000001, 0x4c534c47, 0x6474732e, 0x3035342e, 0x00000000, 0x0003000e, 0x00000000, 0x00000001,
    0x0006000f, 0x00000004, 0x00000004, 0x6e69616d, 0x00000000, 0x00000009, 0x00030010, 0x00000004,
    0x00000007, 0x00030003, 0x00000002, 0x000001c2, 0x00040005, 0x00000004, 0x6e69616d, 0x00000000,
    0x00040005, 0x00000009, 0x6f6c6f63, 0x00007275, 0x00040005, 0x0000000b, 0x6465526b, 0x00000000,
    0x00040005, 0x0000000f, 0x6572476b, 0x00006e65, 0x00040047, 0x00000009, 0x0000001e, 0x00000000,
    0x00040047, 0x0000000b, 0x00000001, 0x00000007, 0x00040047, 0x0000000f, 0x00000001, 0x00000009,
    0x00020013, 0x00000002, 0x00030021, 0x00000003, 0x00000002, 0x00030016, 0x00000006, 0x00000020,
    0x00040017, 0x00000007, 0x00000006, 0x00000004, 0x00040020, 0x00000008, 0x00000003, 0x00000007,
    0x0004003b, 0x00000008, 0x00000009, 0x00000003, 0x00040015, 0x0000000a, 0x00000020, 0x00000000,
    0x00040032, 0x0000000a, 0x0000000b, 0x00000000, 0x0004002b, 0x00000006, 0x0000000d, 0x437f0000,
    0x00040032, 0x0000000a, 0x0000000f, 0x00000000, 0x0004002b, 0x00000006, 0x00000012, 0x00000000,
    0x0004002b, 0x00000006, 0x00000013, 0x3f800000, 0x00050036, 0x00000002, 0x00000004, 0x00000000,
    0x00000003, 0x000200f8, 0x00000005, 0x00040070, 0x00000006, 0x0000000c, 0x0000000b, 0x00050088,
    0x00000006, 0x0000000e, 0x0000000c, 0x0000000d, 0x00040070, 0x00000006, 0x00000010, 0x0000000f,
    0x00050088, 0x00000006, 0x00000011, 0x00000010, 0x0000000d, 0x00070050, 0x00000007, 0x00000014,
    0x0000000e, 0x00000011, 0x00000012, 0x00000013, 0x0003003e, 0x00000009, 0x00000014, 0x000100fd,
    0x00010038,
};

// An empty compute shader of one invocation:
//   layout(local_size_x = 1) in; void main() {}
constexpr uint32_t kEmptyComputeCode[] = {
    0x07230203, 0x00010000, 0x0008000b, 0x0000000a, 0x00000000, 0x00020011, 0x00000001, 0x0006000b,
    0x00000001, 0x4c534c47, 0x6474732e, 0x3035342e, 0x00000000, 0x0003000e, 0x00000000, 0x00000001,
    0x0005000f, 0x00000005, 0x00000004, 0x6e69616d, 0x00000000, 0x00060010, 0x00000004, 0x00000011,
    0x00000001, 0x00000001, 0x00000001, 0x00030003, 0x00000002, 0x000001c2, 0x00040005, 0x00000004,
    0x6e69616d, 0x00000000, 0x00040047, 0x00000009, 0x0000000b, 0x00000019, 0x00020013, 0x00000002,
    0x00030021, 0x00000003, 0x00000002, 0x00040015, 0x00000006, 0x00000020, 0x00000000, 0x00040017,
    0x00000007, 0x00000006, 0x00000003, 0x0004002b, 0x00000006, 0x00000008, 0x00000001, 0x0006002c,
    0x00000007, 0x00000009, 0x00000008, 0x00000008, 0x00000008, 0x00050036, 0x00000002, 0x00000004,
    0x00000000, 0x00000003, 0x000200f8, 0x00000005, 0x000100fd, 0x00010038,
};

// The texel at (0, 0) of element 2 of a four-texture array (set 0, binding
// 0), from:
//   layout(set = 0, binding = 0) uniform texture2D textures[4];
//   colour = texelFetch(textures[2], ivec2(0), 0);
constexpr uint32_t kFetchElementTwoCode[] = {
    0x07230203, 0x00010000, 0x0008000b, 0x00000019, 0x00000000, 0x00020011, 0x00000001, 0x0006000b,
    0x00000001, 0x4c534c47, 0x6474732e, 0x3035342e, 0x00000000, 0x0003000e, 0x00000000, 0x00000001,
    0x0006000f, 0x00000004, 0x00000004, 0x6e69616d, 0x00000000, 0x00000009, 0x00030010, 0x00000004,
    0x00000007, 0x00040047, 0x00000009, 0x0000001e, 0x00000000, 0x00040047, 0x0000000f, 0x00000022,
    0x00000000, 0x00040047, 0x0000000f, 0x00000021, 0x00000000, 0x00020013, 0x00000002, 0x00030021,
    0x00000003, 0x00000002, 0x00030016, 0x00000006, 0x00000020, 0x00040017, 0x00000007, 0x00000006,
    0x00000004, 0x00040020, 0x00000008, 0x00000003, 0x00000007, 0x0004003b, 0x00000008, 0x00000009,
    0x00000003, 0x00090019, 0x0000000a, 0x00000006, 0x00000001, 0x00000000, 0x00000000, 0x00000000,
    0x00000001, 0x00000000, 0x00040015, 0x0000000b, 0x00000020, 0x00000000, 0x0004002b, 0x0000000b,
    0x0000000c, 0x00000004, 0x0004001c, 0x0000000d, 0x0000000a, 0x0000000c, 0x00040020, 0x0000000e,
    0x00000000, 0x0000000d, 0x0004003b, 0x0000000e, 0x0000000f, 0x00000000, 0x00040015, 0x00000010,
    0x00000020, 0x00000001, 0x0004002b, 0x00000010, 0x00000011, 0x00000002, 0x00040020, 0x00000012,
    0x00000000, 0x0000000a, 0x00040017, 0x00000015, 0x00000010, 0x00000002, 0x0004002b, 0x00000010,
    0x00000016, 0x00000000, 0x0005002c, 0x00000015, 0x00000017, 0x00000016, 0x00000016, 0x00050036,
    0x00000002, 0x00000004, 0x00000000, 0x00000003, 0x000200f8, 0x00000005, 0x00050041, 0x00000012,
    0x00000013, 0x0000000f, 0x00000011, 0x0004003d, 0x0000000a, 0x00000014, 0x00000013, 0x0007005f,
    0x00000007, 0x00000018, 0x00000014, 0x00000017, 0x00000002, 0x00000016, 0x0003003e, 0x00000009,
    0x00000018, 0x000100fd, 0x00010038,
};

// A triangle over the whole target from a vertex's x, y, colour and alpha.
struct TriangleVertex {
  int8_t x, y, red, alpha;
};
constexpr TriangleVertex kWhole[3] = {{0, 0, 0, 0}, {127, 0, 0, 0}, {0, 127, 0, 0}};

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
    triangle_vertex_.reset();
    triangle_pixel_.reset();
    triangle_layout_.reset();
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

  // The triangle pipeline for vertices `stride` bytes apart (with another
  // layout or pixel shader where given).
  std::unique_ptr<Pipeline> Triangles(uint32_t stride, BlendState blend = {}, const PipelineLayout* layout = nullptr,
                                      const Shader* pixel = nullptr) {
    if (!triangle_layout_) {
      triangle_layout_ = device_->CreatePipelineLayout({});
      triangle_vertex_ = device_->CreateShader(
          {reinterpret_cast<const uint8_t*>(kTriangleVertexCode), sizeof kTriangleVertexCode}, "main",
          ShaderFormat::kSpirv);
      triangle_pixel_ = device_->CreateShader(
          {reinterpret_cast<const uint8_t*>(kTrianglePixelCode), sizeof kTrianglePixelCode}, "main",
          ShaderFormat::kSpirv);
    }
    GraphicsPipelineDesc d;
    d.layout = layout ? layout : triangle_layout_.get();
    d.vertex = triangle_vertex_.get();
    d.pixel = pixel ? pixel : triangle_pixel_.get();
    d.bindings = {{0, stride}};
    d.attributes = {{0, 0, 0, Format::kR8G8B8A8Snorm}};
    d.blend = blend;
    d.colour_formats = {Format::kR8G8B8A8Unorm};
    return device_->CreateGraphicsPipeline(d);
  }
  // The whole-target triangle's three vertices, red at `red_at` and blue at
  // `blue_at`, each `stride` bytes apart (an offset past the bytes: none).
  static std::vector<uint8_t> RedAndBlue(size_t size, size_t red_at, size_t blue_at, size_t stride) {
    std::vector<uint8_t> bytes(size, 0);
    for (size_t i = 0; i < 3; ++i) {
      TriangleVertex red = kWhole[i];
      red.red = 127;
      red.alpha = 127;
      TriangleVertex blue = kWhole[i];
      blue.alpha = 127;
      if (red_at < size) std::memcpy(&bytes[red_at + 4 * i], &red, 4);
      if (blue_at < size) std::memcpy(&bytes[blue_at + stride * i], &blue, 4);
    }
    return bytes;
  }
  // An upload buffer holding `bytes`.
  std::unique_ptr<Buffer> Vertices(std::span<const uint8_t> bytes) {
    auto b = device_->CreateBuffer({bytes.size(), buffer_usage::kVertex, HeapType::kUpload});
    std::memcpy(b->Map(), bytes.data(), bytes.size());
    return b;
  }
  // A 16-bit index buffer naming the first three vertices.
  std::unique_ptr<Buffer> FirstTriangleIndices() {
    const uint16_t index_values[3] = {0, 1, 2};
    auto b = device_->CreateBuffer({sizeof index_values, buffer_usage::kIndex, HeapType::kUpload});
    std::memcpy(b->Map(), index_values, sizeof index_values);
    return b;
  }
  void SetTarget(const Framebuffer* fb, uint32_t w, uint32_t h) {
    list_->SetFramebuffer(fb);
    list_->SetViewports(std::array{Viewport{0, 0, float(w), float(h)}});
    list_->SetScissors(std::array{Rect{0, 0, int32_t(w), int32_t(h)}});
  }

  tb::test::VulkanValidation validation_;
  std::unique_ptr<PipelineLayout> triangle_layout_;
  std::unique_ptr<Shader> triangle_vertex_, triangle_pixel_;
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

// A depth clear of the whole target before anything is drawn is the
// target's first load; without one the depth is kept.
TEST_F(VulkanBackendTest, AWholeDepthClearBeforeDrawingIsLoadedAsTheClear) {
  auto colour = Target(8, 8);
  auto depth = Target(8, 8, 1, Format::kD32Float);
  auto fb = device_->CreateFramebuffer({{colour.get()}, depth.get()});
  list_->Begin();
  list_->SetFramebuffer(fb.get());
  list_->ClearDepthStencil(true, false, 0.25f, 0);
  list_->End();
  Submit();
  auto depth_texels = tb::test::ReadBackTexture(*device_, *queue_, *depth);
  float d;
  std::memcpy(&d, &depth_texels[63], 4);
  EXPECT_EQ(d, 0.25f);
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

// A move of the bound vertex buffer by whole vertices, kept while the
// pipeline stays, becomes a bind at the bytes moved when a pipeline of
// another stride comes: the red triangle sits at 0 four bytes apart, the
// blue one at 12 eight bytes apart.
TEST_F(VulkanBackendTest, AVertexMoveKeptAcrossAPipelineOfAnotherStrideStartsAtTheBytesMoved) {
  const std::vector<uint8_t> bytes = RedAndBlue(12 + 24, 0, 12, 8);
  auto vertices = Vertices(bytes);
  auto narrow = Triangles(4);
  auto wide = Triangles(8);
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(wide, nullptr);
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->SetPipeline(narrow.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->SetVertexBuffer(0, vertices.get(), 12);  // three narrow vertices on
  list_->SetPipeline(wide.get());
  list_->Draw(3, 1, 0, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0xFFFF0000u);  // blue
}

// A move by part of a vertex cannot be a draw offset: the blue triangle is
// read from byte 9, where a whole-vertex offset of one would read byte 8.
TEST_F(VulkanBackendTest, AVertexMoveByPartOfAVertexIsReadFromThatByte) {
  std::vector<uint8_t> bytes(9 + 24, 0);
  for (int i = 0; i < 3; ++i) {
    TriangleVertex blue = kWhole[i];
    blue.alpha = 127;
    std::memcpy(&bytes[9 + 8 * i], &blue, 4);
  }
  auto vertices = Vertices(bytes);
  auto wide = Triangles(8);
  ASSERT_NE(wide, nullptr);
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
  list_->SetPipeline(wide.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->SetVertexBuffer(0, vertices.get(), 9);
  list_->Draw(3, 1, 0, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0xFFFF0000u);  // blue
}

// Colour and alpha blend by their own factors: a source alpha of nothing
// over a destination alpha kept whole leaves the cleared alpha (128).
TEST_F(VulkanBackendTest, AlphaBlendsByItsOwnDestinationFactor) {
  const std::vector<uint8_t> bytes = RedAndBlue(12, 0, 12, 4);
  auto vertices = Vertices(bytes);
  BlendState blend;
  blend.enable = true;
  blend.src_colour = BlendFactor::kOne;
  blend.dst_colour = BlendFactor::kZero;
  blend.src_alpha = BlendFactor::kZero;
  blend.dst_alpha = BlendFactor::kOne;
  auto pipeline = Triangles(4, blend);
  ASSERT_NE(pipeline, nullptr);
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 128.0f / 255.0f});
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->Draw(3, 1, 0, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0x800000FFu);  // red, alpha 128
}

// Each blend factor and operation reaches the device as itself: a triangle
// of colour S = (0.504, 0, 0.496), alpha 0.504, over a target cleared to D =
// (0.2, 0.4, 0.6), alpha 0.8, gives D * factor for the destination factors
// (with the source's at zero) and S op D for the operations (both at one).
// The blend constants are zero.
TEST_F(VulkanBackendTest, EachBlendFactorAndOperationGivesItsColour) {
  const float s[3] = {64.0f / 127.0f, 0.0f, 1.0f - 64.0f / 127.0f}, sa = 64.0f / 127.0f;
  const float d[3] = {0.2f, 0.4f, 0.6f}, da = 0.8f;
  std::vector<uint8_t> bytes(12);
  for (size_t i = 0; i < 3; ++i) {
    TriangleVertex v = kWhole[i];
    v.red = 64;
    v.alpha = 64;
    std::memcpy(&bytes[4 * i], &v, 4);
  }
  auto vertices = Vertices(bytes);
  auto target = Target(4, 4);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  using F = BlendFactor;
  using Colour = std::array<float, 3>;
  auto each = [](auto f) { return Colour{f(0), f(1), f(2)}; };
  auto dest = [&](F factor, Colour times) {
    BlendState b;
    b.enable = true;
    b.src_colour = F::kZero;
    b.dst_colour = factor;
    b.src_alpha = F::kZero;
    b.dst_alpha = F::kOne;
    return std::pair{b, each([&](int c) { return d[c] * times[c]; })};
  };
  auto op = [&](BlendOp o, Colour expected) {
    BlendState b;
    b.enable = true;
    b.src_colour = b.dst_colour = b.src_alpha = b.dst_alpha = F::kOne;
    b.colour_op = o;
    return std::pair{b, expected};
  };
  const std::pair<const char*, std::pair<BlendState, Colour>> cases[] = {
      {"zero", dest(F::kZero, {0, 0, 0})},
      {"one", dest(F::kOne, {1, 1, 1})},
      {"source colour", dest(F::kSrcColour, {s[0], s[1], s[2]})},
      {"one less the source colour", dest(F::kInvSrcColour, {1 - s[0], 1 - s[1], 1 - s[2]})},
      {"source alpha", dest(F::kSrcAlpha, {sa, sa, sa})},
      {"one less the source alpha", dest(F::kInvSrcAlpha, {1 - sa, 1 - sa, 1 - sa})},
      {"destination colour", dest(F::kDestColour, {d[0], d[1], d[2]})},
      {"one less the destination colour", dest(F::kInvDestColour, {1 - d[0], 1 - d[1], 1 - d[2]})},
      {"destination alpha", dest(F::kDestAlpha, {da, da, da})},
      {"one less the destination alpha", dest(F::kInvDestAlpha, {1 - da, 1 - da, 1 - da})},
      {"constant", dest(F::kConstant, {0, 0, 0})},
      {"one less the constant", dest(F::kInvConstant, {1, 1, 1})},
      {"source alpha saturated", dest(F::kSrcAlphaSaturate, {std::min(sa, 1 - da), std::min(sa, 1 - da),
                                                             std::min(sa, 1 - da)})},
      {"add", op(BlendOp::kAdd, each([&](int c) { return std::min(1.0f, s[c] + d[c]); }))},
      {"subtract", op(BlendOp::kSubtract, each([&](int c) { return std::max(0.0f, s[c] - d[c]); }))},
      {"reverse subtract", op(BlendOp::kReverseSubtract, each([&](int c) { return std::max(0.0f, d[c] - s[c]); }))},
      {"min", op(BlendOp::kMin, each([&](int c) { return std::min(s[c], d[c]); }))},
      {"max", op(BlendOp::kMax, each([&](int c) { return std::max(s[c], d[c]); }))},
  };
  for (const auto& [what, c] : cases) {
    SCOPED_TRACE(what);
    auto pipeline = Triangles(4, c.first);
    ASSERT_NE(pipeline, nullptr);
    list_->Begin();
    SetTarget(fb.get(), 4, 4);
    list_->ClearColor(0, {d[0], d[1], d[2], da});
    list_->SetPipeline(pipeline.get());
    list_->SetVertexBuffer(0, vertices.get(), 0);
    list_->Draw(3, 1, 0, 0);
    list_->End();
    Submit();
    const uint32_t pixel = tb::test::ReadBackTexture(*device_, *queue_, *target)[0];
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_NEAR(double((pixel >> (8 * channel)) & 0xFF), c.second[channel] * 255.0, 1.5) << "channel " << channel;
  }
}

// A layout's specialisation constants reach its pipelines' shaders by their
// ids, whatever their order; an id no shader declares is left unused.
TEST_F(VulkanBackendTest, ALayoutsSpecialisationConstantsReachItsShadersByTheirIds) {
  const SpecialisationConstant constants[] = {{9, 128}, {3, 77}, {7, 255}};
  PipelineLayoutDesc layout_desc;
  layout_desc.specialisation = constants;
  layout_desc.specialisation_count = 3;
  auto layout = device_->CreatePipelineLayout(layout_desc);
  auto pixel = device_->CreateShader(
      {reinterpret_cast<const uint8_t*>(kSpecialisedPixelCode), sizeof kSpecialisedPixelCode}, "main",
      ShaderFormat::kSpirv);
  auto pipeline = Triangles(4, {}, layout.get(), pixel.get());
  ASSERT_NE(pipeline, nullptr);
  const std::vector<uint8_t> bytes = RedAndBlue(12, 0, 12, 4);
  auto vertices = Vertices(bytes);
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->Draw(3, 1, 0, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0xFF0080FFu);  // red 255, green 128
}

// Indexed draws wait to go out together; a plain draw after them still comes
// after them: the blue triangle drawn last covers the red one.
TEST_F(VulkanBackendTest, APlainDrawAfterIndexedDrawsComesAfterThem) {
  const std::vector<uint8_t> bytes = RedAndBlue(24, 0, 12, 4);
  auto vertices = Vertices(bytes);
  auto indices = FirstTriangleIndices();
  auto pipeline = Triangles(4);
  ASSERT_NE(pipeline, nullptr);
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->SetIndexBuffer(indices.get(), 0, false);
  list_->DrawIndexed(3, 1, 0, 0, 0);
  list_->DrawIndexed(3, 1, 0, 0, 0);
  list_->Draw(3, 1, 3, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0xFFFF0000u);  // blue
}

// A vertex buffer at a binding past the ones the list keeps track of is bound
// each time and touches nothing else the list keeps: the index buffer bound
// after it is bound, and the triangle its indices name (blue) is drawn.
TEST_F(VulkanBackendTest, AVertexBufferAtAHighBindingLeavesTheIndexBufferBound) {
  const std::vector<uint8_t> bytes = RedAndBlue(24, 0, 12, 4);
  auto vertices = Vertices(bytes);
  auto red_indices = FirstTriangleIndices();
  const uint16_t blue_values[3] = {3, 4, 5};
  auto blue_indices =
      device_->CreateBuffer({sizeof blue_values, buffer_usage::kVertex | buffer_usage::kIndex, HeapType::kUpload});
  std::memcpy(blue_indices->Map(), blue_values, sizeof blue_values);
  auto pipeline = Triangles(4);
  ASSERT_NE(pipeline, nullptr);
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->SetIndexBuffer(red_indices.get(), 0, false);
  list_->SetVertexBuffer(16, blue_indices.get(), 0);
  list_->SetIndexBuffer(blue_indices.get(), 0, false);
  list_->DrawIndexed(3, 1, 0, 0, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0xFFFF0000u);  // blue
}

// A list begun again without End starts empty: the indexed draw waiting in
// the recording it drops does not go out in the new one.
TEST_F(VulkanBackendTest, BeginningAgainDropsTheWaitingIndexedDraws) {
  const std::vector<uint8_t> bytes = RedAndBlue(24, 0, 12, 4);
  auto vertices = Vertices(bytes);
  auto indices = FirstTriangleIndices();
  auto pipeline = Triangles(4);
  ASSERT_NE(pipeline, nullptr);
  // The dropped recording draws to a target of its own: the layouts it
  // would have moved its target to are not the new recording's.
  auto dropped = Target(8, 8);
  auto dropped_fb = device_->CreateFramebuffer({{dropped.get()}, nullptr});
  auto target = Target(8, 8);
  auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
  list_->Begin();
  SetTarget(dropped_fb.get(), 8, 8);
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->SetIndexBuffer(indices.get(), 0, false);
  list_->DrawIndexed(3, 1, 0, 0, 0);  // red, waiting
  list_->Begin();
  SetTarget(fb.get(), 8, 8);
  list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 12);
  list_->Draw(3, 1, 0, 0);  // blue
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[27], 0xFFFF0000u);  // blue
}

// Indexed draws waiting to go out in one call go out with the viewport and
// scissor they were drawn in: a change of either sends them first. A dispatch
// sends them too and ends the rendering, which it may not run inside.
TEST_F(VulkanBackendTest, WaitingIndexedDrawsGoOutBeforeAViewportScissorOrDispatch) {
  const std::vector<uint8_t> bytes = RedAndBlue(12, 0, 12, 4);
  auto vertices = Vertices(bytes);
  auto indices = FirstTriangleIndices();
  auto pipeline = Triangles(4);
  ASSERT_NE(pipeline, nullptr);
  auto compute_layout = device_->CreatePipelineLayout({});
  auto compute_shader = device_->CreateShader(
      {reinterpret_cast<const uint8_t*>(kEmptyComputeCode), sizeof kEmptyComputeCode}, "main", ShaderFormat::kSpirv);
  ASSERT_NE(compute_shader, nullptr);
  auto compute = device_->CreateComputePipeline({compute_layout.get(), compute_shader.get()});
  ASSERT_NE(compute, nullptr);
  enum Change { kViewport, kScissor, kDispatch };
  for (Change change : {kViewport, kScissor, kDispatch}) {
    auto target = Target(8, 8);
    auto fb = device_->CreateFramebuffer({{target.get()}, nullptr});
    list_->Begin();
    SetTarget(fb.get(), 8, 8);
    list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
    list_->SetPipeline(pipeline.get());
    list_->SetVertexBuffer(0, vertices.get(), 0);
    list_->SetIndexBuffer(indices.get(), 0, false);
    list_->DrawIndexed(3, 1, 0, 0, 0);
    if (change == kViewport) list_->SetViewports(std::array{Viewport{0, 0, 4, 8}});
    if (change == kScissor) list_->SetScissors(std::array{Rect{0, 0, 4, 8}});
    if (change == kDispatch) {
      list_->SetPipeline(compute.get());
      list_->Dispatch(1, 1, 1);
    }
    list_->End();
    Submit();
    EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *target)[7], 0xFF0000FFu) << change;  // red
  }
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
  // A set bound before any layout, or no set, binds nothing.
  list_->SetGraphicsDescriptorSet(0, texture_set.get());
  list_->SetComputeDescriptorSet(0, texture_set.get());
  list_->SetGraphicsPipelineLayout(layout.get());
  list_->SetGraphicsDescriptorSet(0, nullptr);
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

// Pushed descriptors reach the elements past a binding's first, and a push
// equal to the last one goes out again once another layout's set took set
// 0's place; a changed one goes out too.
TEST_F(VulkanBackendTest, PushedTexturesReachTheirElementsAndOutliveNoOtherLayoutsBind) {
  DescriptorRange textures{DescriptorType::kTexture, 4};
  DescriptorSetDesc pushed{&textures, 1, true};
  PipelineLayoutDesc layout_desc;
  layout_desc.sets = &pushed;
  layout_desc.set_count = 1;
  auto layout = device_->CreatePipelineLayout(layout_desc);
  DescriptorSetDesc bound{&textures, 1};
  layout_desc.sets = &bound;
  auto other_layout = device_->CreatePipelineLayout(layout_desc);
  auto other_set = device_->CreateDescriptorSet(bound);
  auto vertex = device_->CreateShader(
      {reinterpret_cast<const uint8_t*>(kTriangleVertexCode), sizeof kTriangleVertexCode}, "main", ShaderFormat::kSpirv);
  auto pixel = device_->CreateShader(
      {reinterpret_cast<const uint8_t*>(kFetchElementTwoCode), sizeof kFetchElementTwoCode}, "main",
      ShaderFormat::kSpirv);
  ASSERT_TRUE(layout && other_layout && other_set && vertex && pixel);
  GraphicsPipelineDesc d;
  d.layout = layout.get();
  d.vertex = vertex.get();
  d.pixel = pixel.get();
  d.bindings = {{0, 4}};
  d.attributes = {{0, 0, 0, Format::kR8G8B8A8Snorm}};
  d.colour_formats = {Format::kR8G8B8A8Unorm};
  auto pipeline = device_->CreateGraphicsPipeline(d);
  ASSERT_NE(pipeline, nullptr);
  std::vector<uint8_t> bytes(12);
  std::memcpy(bytes.data(), kWhole, sizeof kWhole);
  auto vertices = Vertices(bytes);
  auto red = Target(1, 1), green = Target(1, 1);
  auto red_fb = device_->CreateFramebuffer({{red.get()}, nullptr});
  auto green_fb = device_->CreateFramebuffer({{green.get()}, nullptr});
  for (uint32_t i = 0; i < 4; ++i) other_set->SetTexture(i, green.get(), TextureLayout::kShaderRead);
  std::unique_ptr<Texture> targets[3] = {Target(8, 8), Target(8, 8), Target(8, 8)};
  std::unique_ptr<Framebuffer> fbs[3];
  for (int i = 0; i < 3; ++i) fbs[i] = device_->CreateFramebuffer({{targets[i].get()}, nullptr});

  list_->Begin();
  SetTarget(red_fb.get(), 1, 1);
  list_->ClearColor(0, {1.0f, 0.0f, 0.0f, 1.0f});
  SetTarget(green_fb.get(), 1, 1);
  list_->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
  list_->Barrier(red.get(), TextureLayout::kShaderRead);
  list_->Barrier(green.get(), TextureLayout::kShaderRead);
  const DescriptorWrite red_at_two[] = {{0, green.get()}, {1, green.get()}, {2, red.get()}, {3, green.get()}};
  const DescriptorWrite green_at_two[] = {{0, red.get()}, {1, red.get()}, {2, green.get()}, {3, red.get()}};
  list_->SetGraphicsPipelineLayout(layout.get());
  list_->PushGraphicsDescriptors(0, red_at_two);
  SetTarget(fbs[0].get(), 8, 8);
  list_->SetPipeline(pipeline.get());
  list_->SetVertexBuffer(0, vertices.get(), 0);
  list_->Draw(3, 1, 0, 0);
  list_->SetGraphicsPipelineLayout(other_layout.get());
  list_->SetGraphicsDescriptorSet(0, other_set.get());
  list_->SetGraphicsPipelineLayout(layout.get());
  list_->PushGraphicsDescriptors(0, red_at_two);
  SetTarget(fbs[1].get(), 8, 8);
  list_->Draw(3, 1, 0, 0);
  list_->PushGraphicsDescriptors(0, green_at_two);
  SetTarget(fbs[2].get(), 8, 8);
  list_->Draw(3, 1, 0, 0);
  list_->End();
  Submit();
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *targets[0])[27], 0xFF0000FFu);
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *targets[1])[27], 0xFF0000FFu);
  EXPECT_EQ(tb::test::ReadBackTexture(*device_, *queue_, *targets[2])[27], 0xFF00FF00u);
}

// Only texture tables are bound after use: a constant buffer beside one
// takes the plain binding the device was made with.
TEST_F(VulkanBackendTest, ASetMixingConstantsAndTexturesIsValid) {
  DescriptorRange ranges[] = {{DescriptorType::kConstantBuffer, 2},
                              {DescriptorType::kTexture, 256},
                              {DescriptorType::kStorageBuffer, 1}};
  auto set = device_->CreateDescriptorSet({ranges, 3});
  ASSERT_NE(set, nullptr);
  DescriptorSetDesc sets[] = {{ranges, 3}};
  PipelineLayoutDesc layout_desc;
  layout_desc.sets = sets;
  layout_desc.set_count = 1;
  EXPECT_NE(device_->CreatePipelineLayout(layout_desc), nullptr);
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

// Small buffers are carved first fit out of one block: two upload buffers
// made one after the other lie side by side in the same mapping.
TEST_F(VulkanBackendTest, SmallBuffersMadeInTurnLieSideBySide) {
  auto first = device_->CreateBuffer({4096, buffer_usage::kVertex, HeapType::kUpload});
  auto second = device_->CreateBuffer({4096, buffer_usage::kVertex, HeapType::kUpload});
  ASSERT_NE(first->Map(), nullptr);
  ASSERT_NE(second->Map(), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(second->Map()) - static_cast<uint8_t*>(first->Map()), 4096);
}

// A texture exported by one device is taken in by another over its memory,
// which must be at least as large as the texture needs: one byte short is
// refused and leaves the descriptor with the caller.
TEST_F(VulkanBackendTest, AnExportedTextureIsImportedByAnotherDeviceOverEnoughMemory) {
  if (!device_->CanShareTextures()) GTEST_SKIP() << "the driver cannot share memory between devices";
  auto other = validation_.vulkan()->CreateDevice("");
  ASSERT_NE(other, nullptr);
  TextureDesc d;
  d.width = 64;
  d.height = 32;
  d.format = Format::kB8G8R8A8Unorm;
  d.usage = texture_usage::kSampled;
  int fd = -1;
  uint64_t size = 0;
  auto exported = device_->CreateExportedTexture(d, &fd, &size);
  ASSERT_NE(exported, nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_GE(size, uint64_t{64} * 32 * 4);
  const int spare = ::dup(fd);
  ASSERT_GE(spare, 0);
  EXPECT_EQ(other->ImportTexture(d, spare, size - 1), nullptr);
  EXPECT_NE(::fcntl(spare, F_GETFD), -1) << "a refused import closed the descriptor";
  ::close(spare);
  auto imported = other->ImportTexture(d, fd, size);
  EXPECT_NE(imported, nullptr);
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
  // Every other format has its Vulkan twin, which the software driver samples.
  for (uint32_t f = uint32_t(Format::kB8G8R8A8Unorm); f <= uint32_t(Format::kR10G10B10A2Unorm); ++f)
    EXPECT_TRUE(device_->SupportsSampledFormat(Format(f))) << f;
}

TEST_F(VulkanBackendTest, HandsOutItsHandlesAndNoneForAnotherBackEnd) {
  const VulkanHandles h = GetVulkanHandles(device_.get(), queue_.get());
  EXPECT_NE(h.instance, nullptr);
  EXPECT_NE(h.physical_device, nullptr);
  EXPECT_NE(h.device, nullptr);
  EXPECT_NE(h.queue, nullptr);
  NullRecorder recorder;
  auto null = CreateNullInterface(recorder);
  auto other = null->CreateDevice("");
  ASSERT_NE(other, nullptr);
  const VulkanHandles none = GetVulkanHandles(other.get(), nullptr);
  EXPECT_EQ(none.instance, nullptr);
  EXPECT_EQ(none.device, nullptr);
}

TEST_F(VulkanBackendTest, RefusesBadShaderCode) {
  uint8_t odd[3] = {1, 2, 3};
  EXPECT_EQ(device_->CreateShader(odd, "main", ShaderFormat::kSpirv), nullptr);
  uint8_t dxil[4] = {'D', 'X', 'B', 'C'};
  EXPECT_EQ(device_->CreateShader(dxil, "main", ShaderFormat::kDxil), nullptr);
}

// Without a window there is no swap chain, and nothing to warn about.
TEST_F(VulkanBackendTest, ASwapChainWithoutAWindowIsRefusedQuietly) {
  tb::test::LogCapture log;
  EXPECT_EQ(device_->CreateSwapChain(queue_.get(), {}, 3, Format::kB8G8R8A8Unorm, 2), nullptr);
  EXPECT_FALSE(log.Contains("swap chain")) << "refused before the window is asked";
}

// A graphics pipeline needs its layout and its vertex shader; the pixel
// shader may be left out.
TEST_F(VulkanBackendTest, AGraphicsPipelineWithoutLayoutOrVertexShaderIsRefused) {
  ASSERT_NE(Triangles(4), nullptr);  // makes the layout and shaders
  GraphicsPipelineDesc d;
  d.layout = triangle_layout_.get();
  d.vertex = triangle_vertex_.get();
  d.bindings = {{0, 4}};
  d.attributes = {{0, 0, 0, Format::kR8G8B8A8Snorm}};
  d.colour_formats = {Format::kR8G8B8A8Unorm};
  EXPECT_NE(device_->CreateGraphicsPipeline(d), nullptr) << "no pixel shader";
  GraphicsPipelineDesc no_layout = d, no_vertex = d;
  no_layout.layout = nullptr;
  no_vertex.vertex = nullptr;
  no_vertex.pixel = triangle_pixel_.get();
  EXPECT_EQ(device_->CreateGraphicsPipeline(no_layout), nullptr);
  EXPECT_EQ(device_->CreateGraphicsPipeline(no_vertex), nullptr);
}

}  // namespace

namespace {

using namespace rex::render;

// The choices a driver with several memory types, or with update-after-bind,
// would see; the software driver has one type and no update-after-bind.
TEST(VulkanChoicesTest, MemoryTypePrefersTheLowestAllowedTypeWithEveryFlag) {
  constexpr uint32_t kLocal = 1, kVisible = 2, kCoherent = 4;
  const uint32_t types[] = {kVisible | kCoherent, kLocal, kLocal | kVisible, kVisible};
  struct Case {
    uint32_t allowed, required, preferred;
    int type;
  };
  for (auto c : {Case{0xF, 0, kLocal, 1}, Case{0xD, 0, kLocal, 2}, Case{0x9, 0, kLocal, 0},
                 Case{0xF, kVisible, kLocal, 2}, Case{0xB, kVisible, kLocal, 0}, Case{0x8, kVisible, kCoherent, 3},
                 Case{0x2, kVisible, 0, -1}, Case{0x0, 0, 0, -1}, Case{0x10, 0, 0, -1}}) {
    EXPECT_EQ(PickVulkanMemoryType(types, c.allowed, c.required, c.preferred), c.type)
        << c.allowed << " " << c.required << " " << c.preferred;
  }
  // A driver names at most 32 types, a bit each; a longer list ends there.
  std::vector<uint32_t> long_list(33, kVisible);
  long_list[32] = kLocal;
  EXPECT_EQ(PickVulkanMemoryType(long_list, ~0u, kLocal, 0), -1);
}

TEST(VulkanChoicesTest, OnlyTextureAndSamplerTablesWithoutFixedSamplersUpdateAfterBind) {
  const Sampler* fixed[1] = {nullptr};
  const Sampler* const* none = nullptr;
  struct Case {
    DescriptorType type;
    const Sampler* const* immutable;
    bool after_bind;
  };
  for (auto c : {Case{DescriptorType::kTexture, none, true}, Case{DescriptorType::kSampler, none, true},
                 Case{DescriptorType::kSampler, fixed, false}, Case{DescriptorType::kTexture, fixed, false},
                 Case{DescriptorType::kConstantBuffer, none, false}, Case{DescriptorType::kStorageBuffer, none, false},
                 Case{DescriptorType::kStorageTexture, none, false}}) {
    DescriptorRange range;
    range.type = c.type;
    range.count = 1;
    range.immutable_samplers = c.immutable;
    EXPECT_EQ(VulkanRangeUpdatesAfterBind(range), c.after_bind) << uint32_t(c.type);
  }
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

namespace {

using namespace rex::render;

TEST(NullSwapChainTest, HasTheTexturesAskedForEachTheWindowsSize) {
  NullRecorder recorder;
  NullOptions options;
  options.surface_size = [] { return std::pair<uint32_t, uint32_t>{640, 360}; };
  auto null = CreateNullInterface(recorder, options);
  auto device = null->CreateDevice("");
  auto queue = device->CreateCommandQueue();
  int window = 0;  // the null back end only asks that there is one
  auto swap = device->CreateSwapChain(queue.get(), {&window}, 3, Format::kB8G8R8A8Unorm, 2);
  ASSERT_NE(swap, nullptr);
  // Objects are named by kind, then number, in the lines that record them.
  EXPECT_TRUE(std::regex_match(NullName(queue.get()), std::regex("queue[0-9]+"))) << NullName(queue.get());
  EXPECT_TRUE(std::regex_match(NullName(swap.get()), std::regex("swapchain[0-9]+"))) << NullName(swap.get());
  EXPECT_EQ(recorder.Count("CreateSwapChain " + NullName(swap.get()) + " 3 "), 1u);
  // Each object's creation is a line under its own name.
  auto list = device->CreateCommandList(queue.get());
  auto fence = device->CreateFence();
  auto semaphore = device->CreateSemaphore();
  for (auto [kind, object] : {std::pair<std::string, const void*>{"CreateCommandQueue ", queue.get()},
                              {"CreateCommandList ", list.get()},
                              {"CreateFence ", fence.get()},
                              {"CreateSemaphore ", semaphore.get()}})
    EXPECT_EQ(recorder.Count(kind + NullName(object)), 1u) << kind;
  ASSERT_EQ(swap->TextureCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(swap->GetTexture(i), nullptr) << i;
    EXPECT_EQ(swap->GetTexture(i)->desc().width, 640u) << i;
    EXPECT_EQ(swap->GetTexture(i)->desc().height, 360u) << i;
  }
  EXPECT_EQ(swap->GetTexture(3), nullptr);  // past the count none, as the Vulkan swap chain answers
  for (uint32_t expected : {0u, 1u, 2u, 0u}) {
    uint32_t index = 99;
    ASSERT_TRUE(swap->AcquireTexture(nullptr, &index));
    EXPECT_EQ(index, expected);
  }
}

}  // namespace

namespace {

// The tests' own driver lists cards that offer only Vulkan 1.0, so each is
// tried and refused: the warnings show the order they were tried in.
TEST(VulkanDeviceChoiceTest, ThePreferredCardIsTriedFirstThenTheRestInOrder) {
  tb::test::ScratchFolder scratch;
  const auto manifest = scratch.Write(
      "fake_driver.json", std::string(R"({"file_format_version": "1.0.0", "ICD": {"library_path": ")") +
                              TB_FAKE_VULKAN_DRIVER + R"(", "api_version": "1.0.0"}})");
  tb::test::EnvironmentOverride drivers("VK_DRIVER_FILES", manifest.string());
  tb::test::EnvironmentOverride old_drivers("VK_ICD_FILENAMES", std::nullopt);
  tb::test::EnvironmentOverride no_select("NODEVICE_SELECT", "1");
  tb::test::EnvironmentOverride devices("TB_FAKE_VULKAN_DEVICES", "cpu:1,discrete:10de,integrated:8086");
  struct Case {
    const char* preferred;
    std::vector<std::string> tried;
  } cases[] = {
      {"", {"1", "10de", "8086"}},
      {"test device 8086", {"8086", "1", "10de"}},
      {"test device 10de", {"10de", "1", "8086"}},
      {"test device 1", {"1", "10de", "8086"}},  // tried once, not again
      {"test device 2", {"1", "10de", "8086"}},  // no such card
  };
  for (const Case& c : cases) {
    auto vulkan = rex::render::CreateVulkanInterface();
    ASSERT_NE(vulkan, nullptr);
    tb::test::LogCapture log;
    EXPECT_EQ(vulkan->CreateDevice(c.preferred), nullptr);
    std::vector<std::string> tried;
    const std::regex refused("Vulkan: test device ([0-9a-f]+) offers only Vulkan 1\\.0");
    for (const std::string& line : log.lines()) {
      std::smatch m;
      if (std::regex_search(line, m, refused)) tried.push_back(m[1]);
    }
    EXPECT_EQ(tried, c.tried) << c.preferred;
    EXPECT_TRUE(log.Contains("no usable device among 3")) << c.preferred;
  }
}

}  // namespace
