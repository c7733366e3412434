// The texture path on the installed Vulkan driver (mesa's software one in
// the test machine): a texture converted from guest memory, uploaded by the
// cache through the frame's upload buffer, then fetched by a draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rex/render/vulkan.h"
#include "src/tb_native_gpu/texture_fixture.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/textures/texture_cache.h"
#include "tb_native_gpu/textures/texture_render_device.h"

namespace tb::native_gpu {
namespace {

using namespace rex::render;
using test::FetchFields;
using test::MakeFetch;

// Vertex shader: one triangle over the whole target from the vertex index.
// Pixel shader: the texel under the pixel from texture slot 1 of a 16-slot
// table at set 0, binding 0 (a fetch, so no sampler). Assembled with
// spirv-as from:
//   vertex: x = (id & 1) * 4 - 1, y = ((id >> 1) & 1) * 4 - 1, Position = (x, y, 0, 1)
//   pixel:  out0 = OpImageFetch(textures[1], int2(FragCoord.xy), Lod 0)
constexpr uint32_t kFullScreenTriangle[] = {
    0x07230203, 0x00010000, 0x00070000, 0x0000001C, 0x00000000, 0x00020011, 0x00000001, 0x0003000E,
    0x00000000, 0x00000001, 0x0007000F, 0x00000000, 0x00000001, 0x6E69616D, 0x00000000, 0x00000002,
    0x00000003, 0x00040047, 0x00000002, 0x0000000B, 0x0000002A, 0x00040047, 0x00000003, 0x0000000B,
    0x00000000, 0x00020013, 0x00000004, 0x00030021, 0x00000005, 0x00000004, 0x00040015, 0x00000006,
    0x00000020, 0x00000001, 0x00030016, 0x00000007, 0x00000020, 0x00040017, 0x00000008, 0x00000007,
    0x00000004, 0x00040020, 0x00000009, 0x00000001, 0x00000006, 0x00040020, 0x0000000A, 0x00000003,
    0x00000008, 0x0004003B, 0x00000009, 0x00000002, 0x00000001, 0x0004003B, 0x0000000A, 0x00000003,
    0x00000003, 0x0004002B, 0x00000006, 0x0000000B, 0x00000001, 0x0004002B, 0x00000007, 0x0000000C,
    0x40800000, 0x0004002B, 0x00000007, 0x0000000D, 0x3F800000, 0x0004002B, 0x00000007, 0x0000000E,
    0x00000000, 0x0004002B, 0x00000007, 0x0000000F, 0xBF800000, 0x00050036, 0x00000004, 0x00000001,
    0x00000000, 0x00000005, 0x000200F8, 0x00000010, 0x0004003D, 0x00000006, 0x00000011, 0x00000002,
    0x000500C7, 0x00000006, 0x00000012, 0x00000011, 0x0000000B, 0x000500C3, 0x00000006, 0x00000013,
    0x00000011, 0x0000000B, 0x000500C7, 0x00000006, 0x00000014, 0x00000013, 0x0000000B, 0x0004006F,
    0x00000007, 0x00000015, 0x00000012, 0x0004006F, 0x00000007, 0x00000016, 0x00000014, 0x00050085,
    0x00000007, 0x00000017, 0x00000015, 0x0000000C, 0x00050085, 0x00000007, 0x00000018, 0x00000016,
    0x0000000C, 0x00050081, 0x00000007, 0x00000019, 0x00000017, 0x0000000F, 0x00050081, 0x00000007,
    0x0000001A, 0x00000018, 0x0000000F, 0x00070050, 0x00000008, 0x0000001B, 0x00000019, 0x0000001A,
    0x0000000E, 0x0000000D, 0x0003003E, 0x00000003, 0x0000001B, 0x000100FD, 0x00010038,
};
constexpr uint32_t kFetchSlotOne[] = {
    0x07230203, 0x00010000, 0x00070000, 0x0000001D, 0x00000000, 0x00020011, 0x00000001, 0x0003000E,
    0x00000000, 0x00000001, 0x0007000F, 0x00000004, 0x00000001, 0x6E69616D, 0x00000000, 0x00000002,
    0x00000003, 0x00030010, 0x00000001, 0x00000007, 0x00040047, 0x00000002, 0x0000000B, 0x0000000F,
    0x00040047, 0x00000003, 0x0000001E, 0x00000000, 0x00040047, 0x00000004, 0x00000022, 0x00000000,
    0x00040047, 0x00000004, 0x00000021, 0x00000000, 0x00020013, 0x00000005, 0x00030021, 0x00000006,
    0x00000005, 0x00030016, 0x00000007, 0x00000020, 0x00040015, 0x00000008, 0x00000020, 0x00000001,
    0x00040015, 0x00000009, 0x00000020, 0x00000000, 0x00040017, 0x0000000A, 0x00000007, 0x00000004,
    0x00040017, 0x0000000B, 0x00000007, 0x00000002, 0x00040017, 0x0000000C, 0x00000008, 0x00000002,
    0x00090019, 0x0000000D, 0x00000007, 0x00000001, 0x00000000, 0x00000000, 0x00000000, 0x00000001,
    0x00000000, 0x0004002B, 0x00000009, 0x0000000E, 0x00000010, 0x0004001C, 0x0000000F, 0x0000000D,
    0x0000000E, 0x00040020, 0x00000010, 0x00000000, 0x0000000F, 0x00040020, 0x00000011, 0x00000000,
    0x0000000D, 0x00040020, 0x00000012, 0x00000001, 0x0000000A, 0x00040020, 0x00000013, 0x00000003,
    0x0000000A, 0x0004003B, 0x00000010, 0x00000004, 0x00000000, 0x0004003B, 0x00000012, 0x00000002,
    0x00000001, 0x0004003B, 0x00000013, 0x00000003, 0x00000003, 0x0004002B, 0x00000008, 0x00000014,
    0x00000000, 0x0004002B, 0x00000008, 0x00000015, 0x00000001, 0x00050036, 0x00000005, 0x00000001,
    0x00000000, 0x00000006, 0x000200F8, 0x00000016, 0x0004003D, 0x0000000A, 0x00000017, 0x00000002,
    0x0007004F, 0x0000000B, 0x00000018, 0x00000017, 0x00000017, 0x00000000, 0x00000001, 0x0004006E,
    0x0000000C, 0x00000019, 0x00000018, 0x00050041, 0x00000011, 0x0000001A, 0x00000004, 0x00000015,
    0x0004003D, 0x0000000D, 0x0000001B, 0x0000001A, 0x0007005F, 0x0000000A, 0x0000001C, 0x0000001B,
    0x00000019, 0x00000002, 0x00000014, 0x0003003E, 0x00000003, 0x0000001C, 0x000100FD, 0x00010038,
};

// Has to equal the size of the table that the pixel shader declares.
constexpr uint32_t kTableSlots = 16;

// Each converted texture's format is the device's own of its kind: the
// three block formats apart, everything else as 8-bit colour.
TEST(RenderFormatTest, EachConvertedFormatIsTheDevicesOwnOfItsKind) {
  const std::pair<TextureFormat, Format> formats[] = {{TextureFormat::kRgba8Unorm, Format::kR8G8B8A8Unorm},
                                                      {TextureFormat::kBc1Unorm, Format::kBC1Unorm},
                                                      {TextureFormat::kBc2Unorm, Format::kBC2Unorm},
                                                      {TextureFormat::kBc3Unorm, Format::kBC3Unorm}};
  // The converter and the device number their formats in separate enumerations, so each pair is
  // spelled out; a wrong one would have the driver read the uploaded bytes in another layout.
  for (const auto& [converted, device] : formats) EXPECT_EQ(RenderFormat(converted), device) << int(converted);
}

// Stands in for one frame of a renderer: a device, one command list, an upload buffer and a table
// of texture slots, with the texture cache working on top of them. Without a driver its tests are
// skipped.
class TextureLavapipeTest : public test::TextureBench {
 protected:
  void SetUp() override {
    TextureBench::SetUp();
    WriteU32(native::Words().current_stage, native::Words().front_end_stage);  // every texture inline
    // Skipping here leaves the device objects null, and gtest runs TearDown all the same, which is
    // why TearDown tests device_ before it waits.
    if (!validation_.vulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
    device_ = validation_.vulkan()->CreateDevice("");
    ASSERT_NE(device_, nullptr);
    queue_ = device_->CreateCommandQueue();
    list_ = device_->CreateCommandList(queue_.get());
    fence_ = device_->CreateFence();
    upload_ = device_->CreateBuffer({kUploadRegionBytes, 0, HeapType::kUpload});
    ASSERT_NE(upload_, nullptr);
    range_ = {DescriptorType::kTexture, kTableSlots};
    set_ = device_->CreateDescriptorSet({&range_, 1});
    // This one texture goes into all the slots, so the table holds valid descriptors throughout
    // before the cache puts a real texture in one of them.
    TextureDesc white_desc;
    white_desc.format = Format::kR8G8B8A8Unorm;
    white_ = device_->CreateTexture(white_desc);
    for (uint32_t i = 0; i < kTableSlots; ++i) set_->SetTexture(i, white_.get(), TextureLayout::kShaderRead);
    textures_ = std::make_unique<RenderTextureDevice>(*device_);
    // The frame carries the list that uploads are recorded in, the mapped upload buffer and a
    // pointer to cursor_, so a test can rewind the buffer by setting that field.
    textures_->SetFrame({list_.get(), upload_.get(), static_cast<uint8_t*>(upload_->Map()), 0,
                         &cursor_, {}, set_.get()});
    TextureCache::Services services;
    services.device = textures_.get();
    // The cache is given a plain pointer to textures_, so textures_ has to outlive it.
    cache_ = std::make_unique<TextureCache>(services);
  }
  void TearDown() override {
    // The GPU must have finished before anything is destroyed. Objects then go ahead of those they
    // point to or were made from: the cache, the texture device, the resources, the queue and last
    // the device.
    if (device_) device_->WaitIdle();
    cache_.reset();
    textures_.reset();
    white_.reset();
    set_.reset();
    upload_.reset();
    list_.reset();
    fence_.reset();
    queue_.reset();
    device_.reset();
    validation_.Reset();
    // Checked after the reset, so that messages raised while the objects were being destroyed
    // count too.
    validation_.ExpectNoMessages();
    TextureBench::TearDown();
  }
  // Runs the recorded list and waits for its fence. On return the target can be read, and the list
  // and the upload buffer can be used again.
  void Submit() {
    CommandList* lists[] = {list_.get()};
    queue_->Execute(lists, {}, {}, fence_.get());
    queue_->WaitForFence(fence_.get());
  }
  std::unique_ptr<Shader> Code(std::span<const uint32_t> words) {
    // SPIR-V comes as 32-bit words but the shader is created from bytes, so the length is
    // size_bytes(), not size().
    return device_->CreateShader({reinterpret_cast<const uint8_t*>(words.data()), words.size_bytes()},
                                 "main", ShaderFormat::kSpirv);
  }

  tb::test::VulkanValidation validation_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<CommandQueue> queue_;
  std::unique_ptr<CommandList> list_;
  std::unique_ptr<Fence> fence_;
  std::unique_ptr<Buffer> upload_;
  // Used for both the descriptor set and the test's pipeline layout, which must agree for the set
  // to be bound. It is a member because both descriptions point at it.
  DescriptorRange range_;
  std::unique_ptr<DescriptorSet> set_;
  std::unique_ptr<Texture> white_;
  std::unique_ptr<RenderTextureDevice> textures_;
  std::unique_ptr<TextureCache> cache_;
  // Position in the upload buffer, shared with the texture device through the pointer given to
  // SetFrame.
  uint64_t cursor_ = 0;
};

// Each case fills guest memory, lets the cache upload the texture in the same list as the draw,
// and draws it texel for texel onto a target of the same size. The target is then compared with
// the RGBA decode made on the CPU.
TEST_F(TextureLavapipeTest, UploadedTexturesSampledInADrawReadBackAsConverted) {
  struct Case {
    const char* name;
    FetchFields spec;
    TextureFormat uploaded;
  };
  // A tiled, 32-bit-swapped RGBA8 texture with a row pitch wider than the
  // image, and a tiled DXT1 one kept as BC1 blocks.
  const Case cases[] = {
      {"rgba8", {.format = 6, .width = 40, .height = 20, .tiled = true, .pitch_texels = 64, .endian = 2},
       TextureFormat::kRgba8Unorm},
      {"bc1", {.format = 18, .width = 32, .height = 16, .tiled = true, .endian = 1},
       TextureFormat::kBc1Unorm},
  };
  uint32_t object = 0x40001000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t width = c.spec.width, height = c.spec.height;
    GuestTextureFetchConstant f = MakeFetch(c.spec);
    WriteFetch(object, f);
    // The bytes need not form a picture. As 7 is odd, the pattern goes through all 256 values
    // before it repeats.
    for (uint32_t i = 0; i < GuestLevelZeroBytes(f); ++i) {
      Store8(base(), 0xA0100000 + i, uint8_t(i * 7 + 3));
    }
    // With block textures off both cases give RGBA here, the form in which the draw writes its
    // target, so the BC1 case can be compared too.
    ConversionContext decode;
    decode.options.bc_textures = false;
    PreparedTexture expected = Prepare(f, decode);
    ASSERT_TRUE(expected.ready);

    TextureDesc target_desc;
    target_desc.width = width;
    target_desc.height = height;
    target_desc.format = Format::kR8G8B8A8Unorm;
    target_desc.usage = texture_usage::kRenderTarget;
    auto target = device_->CreateTexture(target_desc);
    auto framebuffer = device_->CreateFramebuffer({{target.get()}, nullptr});
    DescriptorSetDesc sets[] = {{&range_, 1}};
    PipelineLayoutDesc layout_desc;
    layout_desc.sets = sets;
    layout_desc.set_count = 1;
    auto layout = device_->CreatePipelineLayout(layout_desc);
    auto vertex = Code(kFullScreenTriangle);
    auto pixel = Code(kFetchSlotOne);
    ASSERT_TRUE(target && framebuffer && layout && vertex && pixel);
    GraphicsPipelineDesc pipeline_desc;
    pipeline_desc.layout = layout.get();
    pipeline_desc.vertex = vertex.get();
    pipeline_desc.pixel = pixel.get();
    pipeline_desc.colour_formats = {Format::kR8G8B8A8Unorm};
    auto pipeline = device_->CreateGraphicsPipeline(pipeline_desc);
    ASSERT_NE(pipeline, nullptr);

    // The pixel shader reads slot 1 whatever the case, so the texture of the case before must give
    // that slot up first.
    cache_->StageFlush();
    cache_->ReleaseRetired(3);  // slot 1 is free again
    // The previous submission has been waited for, so its upload bytes may be overwritten.
    cursor_ = 0;
    list_->Begin();
    // The other slots still point at the white texture, which must be in the layout that the table
    // was given for it.
    list_->Barrier(white_.get(), TextureLayout::kShaderRead);
    // Records the upload, so it has to come after Begin and before the draw that reads the
    // texture.
    ASSERT_EQ(cache_->TextureSlot(base(), object, true), 1u);
    list_->Barrier(target.get(), TextureLayout::kColorWrite);
    list_->SetFramebuffer(framebuffer.get());
    list_->SetViewports(std::array{Viewport{0, 0, float(width), float(height), 0, 1}});
    list_->SetScissors(std::array{Rect{0, 0, int32_t(width), int32_t(height)}});
    list_->SetGraphicsPipelineLayout(layout.get());
    list_->SetGraphicsDescriptorSet(0, set_.get());
    list_->SetPipeline(pipeline.get());
    // No vertex buffer is bound: vertex indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a
    // triangle that covers the whole -1..1 square.
    list_->Draw(3, 1, 0, 0);
    list_->End();
    Submit();

    const Texture* uploaded = nullptr;
    // The cache gives out a slot, not a handle, so the first few handles are tried in turn; one
    // that is not held gives null.
    for (TextureHandle h = 1; h < 8 && !uploaded; ++h) uploaded = textures_->Get(h);
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->desc().format, RenderFormat(c.uploaded));
    std::vector<const Texture*> read = {target.get()};
    // The BC1 texture is not read back itself, since its blocks are not one 32-bit word a texel;
    // the drawn image stands for it.
    if (c.uploaded == TextureFormat::kRgba8Unorm) read.push_back(uploaded);
    for (const Texture* texture : read) {
      std::vector<uint32_t> texels = tb::test::ReadBackTexture(*device_, *queue_, *texture);
      ASSERT_EQ(texels.size(), size_t(width) * height);
      int worst = 0;
      // Compared row by row, because the texels read back are packed tight while the prepared rows
      // are padded. `worst` keeps the largest difference in any channel.
      for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* got = reinterpret_cast<const uint8_t*>(&texels[y * width]);
        const uint8_t* want = test::Texel(expected, 0, 0, y);
        for (uint32_t i = 0; i < width * 4; ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
      }
      // The driver's own BC1 decoder rounds its in-between colours its way.
      EXPECT_LE(worst, c.uploaded == TextureFormat::kRgba8Unorm ? 0 : 1)
          << (texture == target.get() ? "drawn" : "uploaded");
    }
    // Moves to a new guest address, so that the cache meets a texture object it has not seen.
    object += 0x100;
  }
}

// A handle the device does not hold, never made or released before, is
// released as nothing: no texture is told gone and the others stay.
TEST_F(TextureLavapipeTest, ReleasingAHandleNotHeldTellsNothing) {
  // A device of the test's own, apart from the one the cache uses, so that the handles and the
  // calls counted are this test's alone.
  RenderTextureDevice device(*device_);
  std::vector<const Texture*> told;
  device.SetFrame({list_.get(), upload_.get(), static_cast<uint8_t*>(upload_->Map()), 0, &cursor_, {}, set_.get(),
                   [&](const Texture* t) { told.push_back(t); }});
  const TextureHandle first = device.CreateTexture2D(8, 8, TextureFormat::kRgba8Unorm, 1);
  const TextureHandle second = device.CreateTexture2D(8, 8, TextureFormat::kRgba8Unorm, 1);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Fetched before the release, after which Get gives null. The pointer is only compared later,
  // never followed.
  const Texture* first_texture = device.Get(first);
  device.ReleaseTexture(first);
  ASSERT_EQ(told, std::vector<const Texture*>{first_texture});
  // 0 is no texture, `first` has just been released, and second + 1 was never given out. The
  // single entry from the real release must stay the only one.
  for (const TextureHandle gone : {TextureHandle(0), first, TextureHandle(second + 1)}) {
    SCOPED_TRACE(gone);
    device.ReleaseTexture(gone);
    EXPECT_EQ(told.size(), 1u);
  }
  EXPECT_EQ(device.Get(first), nullptr);
  EXPECT_NE(device.Get(second), nullptr);
}

// Retiring tells the texture gone to the tables at once but keeps it held
// until it is released; a handle not held tells nothing.
TEST_F(TextureLavapipeTest, RetiringTellsTheTextureAndKeepsItHeld) {
  RenderTextureDevice device(*device_);
  std::vector<const Texture*> told;
  device.SetFrame({list_.get(), upload_.get(), static_cast<uint8_t*>(upload_->Map()), 0, &cursor_, {}, set_.get(),
                   [&](const Texture* t) { told.push_back(t); }});
  const TextureHandle held = device.CreateTexture2D(8, 8, TextureFormat::kRgba8Unorm, 1);
  ASSERT_NE(held, 0u);
  const Texture* texture = device.Get(held);
  device.RetireTexture(held);
  EXPECT_EQ(told, std::vector<const Texture*>{texture});
  EXPECT_EQ(device.Get(held), texture);
  device.RetireTexture(0);
  // One texture was made on this device, so held + 1 names nothing.
  device.RetireTexture(held + 1);
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace tb::native_gpu
