// The scene texture resolve and the post effect against the Direct3D
// stand-in: recorded calls and the device record they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;
using rex::PPCContext;

// Bench with a device and distinct addresses for the colour texture, the depth texture, the depth
// view and the pixel shader, so a recorded argument tells which of the words it was read from.
class SceneResolveTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device_ = CreateDevice(1280, 720, kRenderDeviceWord);
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteU32(tb::kSceneColourTexture, 0x30000000);
    WriteU32(tb::kSceneDepthTexture, 0x30001000);
    WriteU32(tb::kDepthColourView, 0x30002000);
    WriteU32(draw::kScenePixelShader1, 0x30003000);
  }
  uint32_t device_ = 0;
};

TEST_F(SceneResolveTest, ColourThenDepthWithTheirFlags) {
  std::vector<std::vector<uint32_t>> resolves;
  // Records the arguments the test cares about. Those past the eighth integer argument travel on
  // the stack, so they must be read while the call is running, before the frame is reused.
  Double(slots::D3DDevice_Resolve, [&](PPCContext& c, uint8_t* b) {
    resolves.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r10.u32, StackArgument(b, c, 10),
                        StackArgument(b, c, 11)});
    EXPECT_EQ(c.f1.f64, 0.0);
  });
  // A stack that held other words: both stack arguments are written.
  const uint32_t sp = ctx().r1.u32;
  // Fills the 4 KB below the stack pointer, where the callee's frame will lie. A zero read as a
  // stack argument then has to have been stored by the routine, not found there by luck.
  for (uint32_t a = sp - 0x1000; a < sp; a += 4) WriteU32(a, 0xEEEEEEEE);
  ASSERT_FALSE(Call(slots::ResolveSceneTextures).stopped);
  // The order matters to the check: colour with flags 0x10 comes first, then depth with 0x14.
  EXPECT_EQ(resolves, (std::vector<std::vector<uint32_t>>{{device_, 0x10, 0, 0x30000000, 0, 0, 0},
                                                          {device_, 0x14, 0, 0x30001000, 0, 0, 0}}));
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilEnable").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilPass")[0].r[1], 0u);
}

TEST_F(SceneResolveTest, PostEffectSamplesTheSceneAndLeavesNoTextures) {
  auto& quad = Double(slots::DrawImmediateQuad2D);
  Double(slots::UseBuiltinVertexShader);
  auto& world = Double(slots::SetImmediateWorldMatrix);
  DoubleReturning(slots::GetScreenUnitMatrix, 0x30004000);
  Double(slots::SetImmediateViewMatrix);
  Double(slots::SetImmediateProjectionMatrix);
  auto& textures = Double(slots::D3DDevice_SetTexture);
  ASSERT_FALSE(Call(slots::DrawScenePostEffect).stopped);

  // Depth tested but not written, blended source alpha over inverse source
  // alpha, no culling.
  const std::pair<const char*, uint64_t> states[] = {
      {"D3DDevice_SetRenderState_ZEnable", 1},          {"D3DDevice_SetRenderState_ZWriteEnable", 0},
      {"D3DDevice_SetRenderState_AlphaBlendEnable", 1}, {"D3DDevice_SetRenderState_SrcBlend", 6},
      {"D3DDevice_SetRenderState_DestBlend", 7},        {"D3DDevice_SetRenderState_CullMode", 0}};
  for (const auto& [name, value] : states) {
    const auto calls = Calls(name);
    ASSERT_FALSE(calls.empty()) << name;
    // The first call for a state is compared, so a later call that puts the state back does not
    // disturb the check. The assertion above keeps front() off an empty list.
    EXPECT_EQ(calls.front().r[1], value) << name;
  }
  // Samplers 0 to 2 are bound in calls 0 to 2 and cleared in calls 3 to 5, so no scene texture
  // stays bound after the effect.
  ASSERT_EQ(textures.count(), 6u);
  for (uint32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(textures.calls[n].r[1], n);
    EXPECT_EQ(textures.calls[n].r[3], 0x80000000u >> n);
    EXPECT_EQ(textures.calls[3 + n].r[2], 0u);
    // AddressU and AddressV clamp-like 2 in the shadow, the sampler pending.
    const uint32_t word = ReadU32(device_ + 0x480 + 24 * n);
    EXPECT_EQ((word >> 10) & 7, 2u) << n;
    EXPECT_EQ((word >> 13) & 7, 2u) << n;
    EXPECT_NE(ReadU64(device_ + 0x18) & (0x80000000u >> n), 0u);
  }
  EXPECT_EQ(textures.calls[2].r[2], 0x30002000u);
  const auto min = Calls("D3DDevice_SetSamplerState_MinFilter");
  ASSERT_EQ(min.size(), 3u);
  // Sampler 2, which carries the depth view, gets a different minification filter from sampler 0.
  EXPECT_EQ(min[2].r[2], 1u);
  EXPECT_EQ(min[0].r[2], 0u);
  const auto shaders = Calls("D3DDevice_SetPixelShader");
  // The scene's pixel shader is set for the quad and cleared again afterwards; the half-pixel
  // offset likewise ends at 0.
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_EQ(shaders[0].r[1], 0x30003000u);
  EXPECT_EQ(shaders[1].r[1], 0u);
  const auto half = Calls("D3DDevice_SetRenderState_HalfPixelOffset");
  ASSERT_EQ(half.size(), 2u);
  EXPECT_EQ(half[1].r[1], 0u);
  EXPECT_EQ(ReadU32(0x82F0CCA0 + 4), 20u);
  EXPECT_EQ(world.last().r[0], 0x30004000u);
  ASSERT_EQ(quad.count(), 1u);
  // The quad runs from (0, 0) to (1, 1) and relies on the unit matrix, set as world matrix, to
  // cover the screen.
  EXPECT_EQ(std::vector<double>(quad.last().f, quad.last().f + 4), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(SceneResolveTest, FullScreenTextureBindsSamplerZeroThenPasses) {
  auto& pass = Double(slots::DrawFullScreenPass);
  auto& textures = Double(slots::D3DDevice_SetTexture);
  // The second argument is the texture for sampler 0, whose mask is the top bit; the first and
  // third are handed on to the full-screen pass.
  Call(slots::DrawTextureFullScreen, {0x30005000, 0x30006000, 3});
  EXPECT_EQ(textures.last().r[2], 0x30006000u);
  EXPECT_EQ(textures.last().r[3], 0x80000000u);
  EXPECT_EQ(pass.last().r[0], 0x30005000u);
  EXPECT_EQ(pass.last().r[1], 3u);
}

}  // namespace
