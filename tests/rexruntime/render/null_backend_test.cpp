// The null back end's record of a texture names each of its fields, which
// the renderer's tests read: the samples apart from the mip levels and the
// layers, and no line for a texture it is told to refuse.
#include "rex/render/null.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rex::render {
namespace {

TEST(NullBackend, ATextureIsRecordedFieldByField) {
  NullRecorder recorder;
  NullOptions options;
  options.fail_texture = [](const TextureDesc& d) { return d.width == 7; };
  auto interface = CreateNullInterface(recorder, options);
  auto device = interface->CreateDevice("");
  ASSERT_NE(device, nullptr);
  TextureDesc d;
  d.width = 64, d.height = 32, d.depth = 3, d.mip_levels = 5, d.array_size = 6, d.sample_count = 4;
  d.format = Format::kR8G8B8A8Unorm;
  d.usage = texture_usage::kRenderTarget | texture_usage::kSampled;
  ASSERT_NE(device->CreateTexture(d), nullptr);
  const auto lines = recorder.CallsStartingWith("CreateTexture");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CreateTexture texture1 64x32 samples 4 format 2 usage 3");
  d.width = 7;
  EXPECT_EQ(device->CreateTexture(d), nullptr);
  EXPECT_EQ(recorder.Count("CreateTexture"), 1u);
}

// Each refusal is its own: a refused device is no device, and refused shaders
// leave the device and its other objects alone.
TEST(NullBackend, ARefusedDeviceAndRefusedShadersAreApart) {
  NullRecorder recorder;
  NullOptions options;
  options.fail_device = true;
  EXPECT_EQ(CreateNullInterface(recorder, options)->CreateDevice("gpu"), nullptr);
  EXPECT_EQ(recorder.Count("CreateDevice"), 1u) << "the refusal is still recorded";
  options.fail_device = false;
  options.fail_shaders = true;
  auto device = CreateNullInterface(recorder, options)->CreateDevice("gpu");
  ASSERT_NE(device, nullptr);
  EXPECT_NE(device->CreateQueryPool(2), nullptr);
}

// Timestamps are read only within the pool: up to its last one, not past it.
TEST(NullBackend, TimestampsAreReadUpToThePoolsEnd) {
  NullRecorder recorder;
  auto interface = CreateNullInterface(recorder);
  auto device = interface->CreateDevice("");
  ASSERT_NE(device, nullptr);
  auto pool = device->CreateQueryPool(4);
  ASSERT_NE(pool, nullptr);
  uint64_t out[4] = {};
  struct Case {
    uint32_t first;
    size_t count;
    bool read;
  };
  for (const Case& c : {Case{0, 4, true}, Case{1, 4, false}, Case{3, 1, true}, Case{4, 1, false}}) {
    EXPECT_EQ(pool->GetTimestamps(c.first, std::span<uint64_t>(out, c.count)), c.read) << c.first << " " << c.count;
  }
}

// A command list writes each call as its name and every argument in order,
// the list's name last: the renderer's tests read those lines, so the twin
// calls (graphics and compute) and neighbouring arguments must stay apart.
TEST(NullBackend, EachCommandIsRecordedWithEveryArgumentInOrder) {
  NullRecorder recorder;
  auto interface = CreateNullInterface(recorder);
  auto device = interface->CreateDevice("");
  ASSERT_NE(device, nullptr);
  auto list = device->CreateCommandList(nullptr);
  auto buffer = device->CreateBuffer({64, buffer_usage::kVertex, HeapType::kUpload});
  auto pool = device->CreateQueryPool(4);
  const std::string l = NullName(list.get()), b = NullName(buffer.get()), q = NullName(pool.get());
  const uint8_t bytes[12] = {};
  const Viewport viewports[2] = {{1, 2, 30, 40}, {}};
  const Rect scissors[1] = {{3, 4, 50, 60}};
  recorder.Clear();
  list->Begin();
  EXPECT_TRUE(list->IsOpen());
  list->SetGraphicsPushConstants(4, bytes);
  list->SetComputePushConstants(8, std::span(bytes, 4));
  list->SetVertexBuffer(1, buffer.get(), 16);
  list->SetIndexBuffer(buffer.get(), 8, true);
  list->SetIndexBuffer(buffer.get(), 2, false);
  list->SetViewports(viewports);
  list->SetViewports({});
  list->SetScissors(scissors);
  list->SetScissors({});
  list->Draw(3, 2, 5, 7);
  list->DrawIndexed(6, 2, 1, -4, 9);
  list->Dispatch(2, 3, 4);
  list->WriteTimestamp(pool.get(), 3);
  list->ResetQueries(pool.get(), 1, 2);
  list->CopyBuffer(buffer.get(), 8, buffer.get(), 16, 4);
  list->End();
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{
                                  "Begin " + l,
                                  "SetGraphicsPushConstants 4 12 " + l,
                                  "SetComputePushConstants 8 4 " + l,
                                  "SetVertexBuffer 1 " + b + "+16 " + l,
                                  "SetIndexBuffer " + b + "+8 32 " + l,
                                  "SetIndexBuffer " + b + "+2 16 " + l,
                                  "SetViewports 2 1,2 30x40 " + l,
                                  "SetViewports 0 " + l,
                                  "SetScissors 1 3,4 50,60 " + l,
                                  "SetScissors 0 " + l,
                                  "Draw 3 2 5 7 " + l,
                                  "DrawIndexed 6 2 1 -4 9 " + l,
                                  "Dispatch 2 3 4 " + l,
                                  "WriteTimestamp " + q + " 3 " + l,
                                  "ResetQueries " + q + " 1 2 " + l,
                                  "CopyBuffer " + b + "+8 " + b + "+16 4 " + l,
                                  "End " + l,
                              }));
  // With the lines off each call is counted and nothing written.
  recorder.Clear();
  recorder.KeepCommandLines(false);
  list->SetGraphicsPushConstants(0, bytes);
  list->Dispatch(1, 1, 1);
  list->SetViewports(viewports);
  list->SetViewports({});
  list->SetScissors(scissors);
  list->SetScissors({});
  EXPECT_TRUE(recorder.Calls().empty());
  EXPECT_EQ(recorder.SkippedCommandLines(), 6u);
}

// Each layout a barrier names has its own word in the record.
TEST(NullBackend, EachBarriersLayoutIsNamed) {
  NullRecorder recorder;
  auto device = CreateNullInterface(recorder)->CreateDevice("");
  ASSERT_NE(device, nullptr);
  auto list = device->CreateCommandList(nullptr);
  const std::pair<TextureLayout, const char*> layouts[] = {
      {TextureLayout::kUndefined, "undefined"},         {TextureLayout::kGeneral, "general"},
      {TextureLayout::kColorWrite, "colour-write"},     {TextureLayout::kDepthWrite, "depth-write"},
      {TextureLayout::kShaderRead, "shader-read"},      {TextureLayout::kCopySource, "copy-source"},
      {TextureLayout::kCopyDest, "copy-dest"},          {TextureLayout::kResolveSource, "resolve-source"},
      {TextureLayout::kResolveDest, "resolve-dest"},    {TextureLayout::kPresent, "present"},
  };
  for (const auto& [layout, name] : layouts) {
    recorder.Clear();
    list->Barrier(nullptr, layout);
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_EQ(recorder.Calls()[0], std::string("Barrier none ") + name + " " + NullName(list.get()));
  }
}

// A framebuffer's size is its first colour target's, or its depth target's
// when it has no colour; the texel sizes of the formats a copy steps by.
TEST(NullBackend, AFramebufferIsTheSizeOfItsFirstTarget) {
  NullRecorder recorder;
  auto device = CreateNullInterface(recorder)->CreateDevice("");
  ASSERT_NE(device, nullptr);
  TextureDesc colour_desc;
  colour_desc.width = 64, colour_desc.height = 32;
  TextureDesc depth_desc;
  depth_desc.width = 16, depth_desc.height = 8, depth_desc.format = Format::kD32Float;
  auto colour = device->CreateTexture(colour_desc);
  auto depth = device->CreateTexture(depth_desc);
  const auto both = device->CreateFramebuffer({{colour.get()}, depth.get()});
  EXPECT_EQ(both->width(), 64u);
  EXPECT_EQ(both->height(), 32u);
  const auto depth_only = device->CreateFramebuffer({{}, depth.get()});
  EXPECT_EQ(depth_only->width(), 16u);
  EXPECT_EQ(depth_only->height(), 8u);
  const auto none = device->CreateFramebuffer({{nullptr}, nullptr});
  EXPECT_EQ(none->width(), 0u);
  EXPECT_EQ(none->height(), 0u);
  for (Format f : {Format::kB8G8R8A8Unorm, Format::kR8G8B8A8Unorm, Format::kD32Float, Format::kR32Typeless,
                   Format::kR32Float, Format::kR10G10B10A2Unorm})
    EXPECT_EQ(FormatBytesPerTexel(f), 4u) << int(f);
  EXPECT_EQ(FormatBytesPerTexel(Format::kBC1Unorm), 0u);
}

// A copy between upload buffers moves the bytes when both ranges end within
// their buffers, up to the last byte, and moves nothing when either runs one
// byte past.
TEST(NullBackend, ABufferCopyMovesBytesOnlyWithinBothBuffers) {
  NullRecorder recorder;
  auto interface = CreateNullInterface(recorder);
  auto device = interface->CreateDevice("");
  ASSERT_NE(device, nullptr);
  auto list = device->CreateCommandList(nullptr);
  auto small = device->CreateBuffer({8, 0, HeapType::kUpload});
  auto large = device->CreateBuffer({16, 0, HeapType::kUpload});
  struct Case {
    bool into_small;
    uint64_t dst_offset, src_offset, size;
    bool moved;
  };
  for (const Case& c : {Case{true, 4, 12, 4, true}, Case{true, 5, 0, 4, false}, Case{false, 0, 4, 4, true},
                        Case{false, 0, 5, 4, false}}) {
    Buffer* dst = c.into_small ? small.get() : large.get();
    Buffer* src = c.into_small ? large.get() : small.get();
    std::memset(small->Map(), 0x11, 8);
    std::memset(large->Map(), 0x22, 16);
    const uint8_t fill = c.into_small ? 0x22 : 0x11;
    list->CopyBuffer(dst, c.dst_offset, src, c.src_offset, c.size);
    const auto* d = static_cast<const uint8_t*>(dst->Map());
    EXPECT_EQ(d[c.dst_offset] == fill, c.moved) << c.into_small << " " << c.dst_offset << " " << c.src_offset;
  }
}

}  // namespace
}  // namespace rex::render
