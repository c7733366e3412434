// A small frame through the draw path on the installed Vulkan driver with
// validation on: one quadrant of the scene per primitive kind (indexed
// triangle list, strip, fan, quad list), a blended fan over one of them,
// then a colour resolve into a texture, both read back; and quads that show
// a guest texture through the texture cache, one with a sampler first made
// after the frame bound the sampler table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/tb_native_gpu/draw_test_shaders.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_common_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace {

using namespace tb::native;
using tb::test::AssembleSpirv;

// The texel at (0, 0) of the draw's texture at fetch slot 0 (set 0, binding
// 0, which the draw pushes); the colour input is declared but not used.
constexpr const char* kTexturedPixelShader = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %in_col %out %textures
OpExecutionMode %main OriginUpperLeft
OpDecorate %in_col Location 0
OpDecorate %out Location 0
OpDecorate %textures DescriptorSet 0
OpDecorate %textures Binding 0
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%int = OpTypeInt 32 1
%uint = OpTypeInt 32 0
%v4 = OpTypeVector %float 4
%v2i = OpTypeVector %int 2
%image = OpTypeImage %float 2D 0 0 0 1 Unknown
%n = OpConstant %uint 16
%arr = OpTypeArray %image %n
%ptr_arr = OpTypePointer UniformConstant %arr
%ptr_img = OpTypePointer UniformConstant %image
%in_v4 = OpTypePointer Input %v4
%out_v4 = OpTypePointer Output %v4
%in_col = OpVariable %in_v4 Input
%textures = OpVariable %ptr_arr UniformConstant
%out = OpVariable %out_v4 Output
%i0 = OpConstant %int 0
%origin = OpConstantComposite %v2i %i0 %i0
%main = OpFunction %void None %fn
%entry = OpLabel
%p = OpAccessChain %ptr_img %textures %i0
%img = OpLoad %image %p
%texel = OpImageFetch %v4 %img %origin Lod %i0
OpStore %out %texel
OpReturn
OpFunctionEnd
)";

constexpr uint32_t kDevice = 0x40000000, kVs = 0x40010000, kPs = 0x40011000, kDecl = 0x40012000;
constexpr uint32_t kBuffer = 0x40013000, kVertices = 0x40100000, kIndices = 0x40200000, kDest = 0x45000000;
constexpr uint32_t kStride = 16;
constexpr uint32_t kTexture = 0x40014000, kTexels = 0x00500000;  // texture object, physical texels

class DrawLavapipeTest : public tb::test::NativeFixture {
 protected:
  void TearDown() override {
    cfg::msaa = saved_msaa_;
    NativeFixture::TearDown();
  }
  void WriteQuadrant(uint32_t q, const float (&corners)[4][2], uint32_t rgba) {
    for (uint32_t v = 0; v < 4; ++v) {
      const uint32_t at = kVertices + (4 * q + v) * kStride;
      WriteF32(at, corners[v][0]);
      WriteF32(at + 4, corners[v][1]);
      WriteF32(at + 8, 0.5f);
      WriteU32(at + 12, rgba);  // read as one big-endian word: red in its low byte
    }
  }
  // Shaders, device words, a position + colour declaration and stream 0.
  void SetUpDraws(const char* pixel_shader) {
    auto& s = state();
    s.base = base();
    const auto vs_code = AssembleSpirv(tb::test::kDrawVertexShader), ps_code = AssembleSpirv(pixel_shader);
    ASSERT_FALSE(vs_code.empty());
    ASSERT_FALSE(ps_code.empty());
    s.shaders->records[kVs].shader = s.device->CreateShader(vs_code, "main", rex::render::ShaderFormat::kSpirv);
    s.shaders->records[kPs].shader = s.device->CreateShader(ps_code, "main", rex::render::ShaderFormat::kSpirv);
    ASSERT_TRUE(s.shaders->records[kVs].shader && s.shaders->records[kPs].shader);
    WriteU32(kDevice + tb::d3d::kVertexShader, kVs);
    WriteU32(kDevice + tb::d3d::kPixelShader, kPs);
    WriteU32(kDevice + tb::d3d::kVertexDeclaration, kDecl);
    WriteU32(kDevice + 11852, 0xF);  // colour writes on
    WriteU32(kDecl + 24, 2);
    WriteU16(kDecl + 52, 0);
    WriteU16(kDecl + 54, 0);
    WriteU32(kDecl + 56, 57);  // three floats
    WriteU8(kDecl + 61, 0);
    WriteU16(kDecl + 64, 0);
    WriteU16(kDecl + 66, 12);
    WriteU32(kDecl + 68, 6);  // four bytes
    WriteU8(kDecl + 73, 10);
    WriteU32(kBuffer + 24, kVertices);
    WriteU32(kBuffer + 28, 2);
    s.device_state->streams[0] = {kBuffer, 0, kStride};
  }
  // An 8x8 linear RGBA8 texture header at `object` over physical texels,
  // every byte `value`; its fetch words.
  static constexpr uint32_t kTextureFetch[6] = {0, 6u, 7u | (7u << 13), 0x688u << 1, 0, 1u << 9};
  void PutTexture(uint32_t object, uint32_t texels, uint8_t value) {
    for (uint32_t i = 0; i < 6; ++i) WriteU32(object + 28 + 4 * i, kTextureFetch[i] | (i == 1 ? texels : 0));
    for (uint32_t i = 0; i < 256; ++i) WriteU8(0xA0000000u + texels + i, value);
  }
  // Ends and runs the frame's list, then reads the scene back.
  std::vector<uint32_t> EndFrameAndReadScene() {
    auto& s = state();
    s.frame.command_list->End();
    rex::render::CommandList* lists[] = {s.frame.command_list};
    s.queue->Execute(lists, {}, {}, s.frame.fence);
    s.queue->WaitForFence(s.frame.fence);
    return tb::test::ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
  }
  int32_t saved_msaa_ = cfg::msaa;
};

TEST_F(DrawLavapipeTest, EveryPrimitiveKindAndAResolveReadBack) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  cfg::msaa = 1;
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  SetUpDraws(tb::test::kDrawPixelShader);

  constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF;
  // Zig-zag corners for list and strip, around the edge for fan and quads.
  WriteQuadrant(0, {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}}, kRed);
  WriteQuadrant(1, {{0, -1}, {1, -1}, {0, 0}, {1, 0}}, kGreen);
  WriteQuadrant(2, {{-1, 0}, {0, 0}, {0, 1}, {-1, 1}}, kBlue);
  WriteQuadrant(3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, kWhite);
  const uint16_t list[] = {0, 1, 2, 1, 3, 2};
  for (uint32_t i = 0; i < 6; ++i) WriteU16(kIndices + 2 * i, list[i]);

  BeginFrame(s);
  BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
  SubmitDraw(s, {kDevice, 4, 6, 0, 0, 0, 0, true, kIndices, false});
  SubmitDraw(s, {kDevice, 6, 4, 0, 4, 0, 0, true, 0, false});
  SubmitDraw(s, {kDevice, 5, 4, 0, 8, 0, 0, true, 0, false});
  SubmitDraw(s, {kDevice, 13, 4, 0, 12, 0, 0, true, 0, false});
  // Half-transparent black blended over the white quadrant.
  WriteQuadrant(4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0x80000000);
  WriteU32(kDevice + 11840, 6u | (7u << 8));  // source alpha, one minus source alpha, add
  WriteU32(kDevice + 11844, 0x80000000u);     // blend on
  SubmitDraw(s, {kDevice, 5, 4, 0, 16, 0, 0, true, 0, false});
  EXPECT_EQ(s.counters.draws, 5u);
  EXPECT_EQ(s.counters.skipped, 0u);
  NativeResolve(s, 0, kDest);
  auto* resolved = ResolvedImageEntry(s, kDest).texture.get();
  ASSERT_NE(resolved, nullptr);

  const auto scene = EndFrameAndReadScene();
  const auto copy = tb::test::ReadBackTexture(*s.device, *s.queue, *resolved);
  auto at = [&](const std::vector<uint32_t>& texels, uint32_t x, uint32_t y) { return texels[y * 1280 + x]; };
  // BGRA bytes in a little-endian word: red is 0x00FF0000.
  for (const auto* texels : {&scene, &copy}) {
    EXPECT_EQ(at(*texels, 320, 180), 0xFFFF0000u);
    EXPECT_EQ(at(*texels, 960, 180), 0xFF00FF00u);
    EXPECT_EQ(at(*texels, 320, 540), 0xFF0000FFu);
    const uint32_t blended = at(*texels, 960, 540);
    for (uint32_t shift : {0u, 8u, 16u}) EXPECT_NEAR(double((blended >> shift) & 0xFF), 127.0, 1.5) << shift;
  }
  s.Reset();
  ExpectNoVulkanMessages();
}

TEST_F(DrawLavapipeTest, ATexturedQuadShowsTheTextureTheCacheUploaded) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  cfg::msaa = 1;
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  SetUpDraws(kTexturedPixelShader);
  WriteU32(0x82423E00, 90);  // front end: the texture is prepared inline
  PutTexture(kTexture, kTexels, 0x40);
  s.device_state->textures[0] = kTexture;
  WriteQuadrant(0, {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}}, 0xFF0000FF);

  BeginFrame(s);
  BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
  SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
  EXPECT_EQ(s.counters.draws, 1u);
  EXPECT_EQ(DrawBlock(s, base(), kDevice)[0], 1u);

  const auto scene = EndFrameAndReadScene();
  EXPECT_EQ(scene[180 * 1280 + 320], 0x40404040u);  // the texel, not the vertex colour
  EXPECT_EQ(scene[540 * 1280 + 960], 0xFF000000u);  // outside the quad: the clear
  s.Reset();
  ExpectNoVulkanMessages();
}

TEST_F(DrawLavapipeTest, ASamplerMadeAfterADrawOfTheFrameReachesTheNextDraw) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  cfg::msaa = 1;
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  SetUpDraws(kTexturedPixelShader);
  WriteU32(0x82423E00, 90);  // front end: the texture is prepared inline
  // Point filtering first, then linear: the second draw needs a sampler the
  // first did not make, written while the frame has the table bound.
  const uint32_t fetch[6] = {0, 6u | kTexels, 7u | (7u << 13), 0x688u << 1, 0, 1u << 9};
  for (uint32_t i = 0; i < 6; ++i) {
    WriteU32(kTexture + 28 + 4 * i, fetch[i]);
    WriteU32(kDevice + tb::d3d::kFetchConstants + 4 * i, fetch[i]);
  }
  for (uint32_t i = 0; i < 256; ++i) WriteU8(0xA0000000u + kTexels + i, 0x40);
  s.device_state->textures[0] = kTexture;
  WriteQuadrant(0, {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}}, 0xFF0000FF);
  WriteQuadrant(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0xFF0000FF);

  BeginFrame(s);
  BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
  SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
  const uint32_t point = DrawBlock(s, base(), kDevice)[48];
  // Samplers come from the device's fetch constant 0.
  WriteU32(kDevice + tb::d3d::kFetchConstants + 12, fetch[3] | 1u << 19 | 1u << 21);
  SubmitDraw(s, {kDevice, 13, 4, 0, 4, 0, 0, true, 0, false});
  const uint32_t linear = DrawBlock(s, base(), kDevice)[48];
  EXPECT_EQ(s.counters.draws, 2u);
  EXPECT_NE(point, linear);

  const auto scene = EndFrameAndReadScene();
  EXPECT_EQ(scene[180 * 1280 + 320], 0x40404040u);
  EXPECT_EQ(scene[540 * 1280 + 960], 0x40404040u);
  s.Reset();
  ExpectNoVulkanMessages();
}

// Draws that keep their textures keep the pushed set; a draw whose texture
// changes, by another slot or by a write to its own slot of the table,
// samples the new one.
TEST_F(DrawLavapipeTest, ADrawWhoseTextureChangesSamplesTheNewOne) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  cfg::msaa = 1;
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  SetUpDraws(kTexturedPixelShader);
  WriteU32(0x82423E00, 90);  // front end: the textures are prepared inline
  constexpr uint32_t kOther = kTexture + 0x100;
  PutTexture(kTexture, kTexels, 0x40);
  PutTexture(kOther, kTexels + 0x1000, 0x80);
  WriteQuadrant(0, {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}}, 0xFF0000FF);
  WriteQuadrant(1, {{0, -1}, {1, -1}, {1, 0}, {0, 0}}, 0xFF0000FF);
  WriteQuadrant(2, {{-1, 0}, {0, 0}, {0, 1}, {-1, 1}}, 0xFF0000FF);
  WriteQuadrant(3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0xFF0000FF);

  BeginFrame(s);
  BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
  s.device_state->textures[0] = kOther;
  SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
  const uint32_t other_slot = DrawBlock(s, base(), kDevice)[0];
  s.device_state->textures[0] = kTexture;
  SubmitDraw(s, {kDevice, 13, 4, 0, 4, 0, 0, true, 0, false});
  const uint32_t slot = DrawBlock(s, base(), kDevice)[0];
  ASSERT_NE(slot, other_slot);
  ASSERT_NE(slot, 0u);
  // The same words as the draw before, over a slot that now holds the other
  // texture; then the same again.
  const auto* own = s.texture_set->Held(slot).texture;
  s.texture_set->SetTexture(slot, s.texture_set->Held(other_slot).texture, rex::render::TextureLayout::kShaderRead);
  SubmitDraw(s, {kDevice, 13, 4, 0, 8, 0, 0, true, 0, false});
  SubmitDraw(s, {kDevice, 13, 4, 0, 12, 0, 0, true, 0, false});
  EXPECT_EQ(s.counters.draws, 4u);

  const auto scene = EndFrameAndReadScene();
  EXPECT_EQ(scene[180 * 1280 + 320], 0x80808080u);
  EXPECT_EQ(scene[180 * 1280 + 960], 0x40404040u);
  EXPECT_EQ(scene[540 * 1280 + 320], 0x80808080u);
  EXPECT_EQ(scene[540 * 1280 + 960], 0x80808080u);
  s.texture_set->SetTexture(slot, own, rex::render::TextureLayout::kShaderRead);
  s.Reset();
  ExpectNoVulkanMessages();
}

}  // namespace
