// The null back end's record of a texture names each of its fields, which
// the renderer's tests read: the samples apart from the mip levels and the
// layers, and no line for a texture it is told to refuse.
#include "rex/render/null.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rex::render
