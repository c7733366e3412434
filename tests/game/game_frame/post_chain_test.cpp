/*
 * Runs whole frames through RenderFrame and checks which full-screen passes the scene chain makes,
 * in what order, with which shaders and constant vectors. The active modifiers pick the chain:
 * with neither 78 nor 79 there is one composite pass, 79 gives the step chain, and 78 gives the
 * tint chain even when 79 is set too. Chain() runs a frame and returns the calls between the
 * half-pixel-offset switches; Shaders() and Registers() then read what that same frame recorded,
 * so they belong after it. The vectors a chain fills persist in guest memory from one frame to the
 * next, which the repeated frames rely on.
 */
#include <gtest/gtest.h>

#include "game_hooks/game_hooks.h"
#include "render_bench.h"
#include "image_constants.h"

namespace {

using tb::test::NameList;

// The scene chain runs between the two half-pixel-offset switches of the
// frame; the front end keeps the frame free of player views.
class PostChainTest : public tb::test::RenderBench {
 protected:
  void SetUp() override {
    RenderBench::SetUp();
    stage_ = 90;
    WriteF32(tb::kStepVectorA2, 7.0f);  // first words that nothing writes
    WriteF32(tb::kStepVectorB2, 9.0f);
    // The four vectors get the runs 1 to 4, 5 to 8, 9 to 12 and 13 to 16, so an expected value
    // such as {13, 14, 15, 16} shows by itself which vector was loaded.
    for (uint32_t i = 0; i < 4; ++i) {
      WriteF32(tb::kImageTintVector + 4 * i, 1.0f + float(i));
      WriteF32(tb::kImageTintSecondVector + 4 * i, 5.0f + float(i));
      WriteF32(tb::kImageTintCompositeVector + 4 * i, 9.0f + float(i));
      WriteF32(tb::kImagePlainCompositeVector + 4 * i, 13.0f + float(i));
    }
  }
  // Both records are cleared first, so constants_[0] is the first constant of this frame. The
  // modifier queries are dropped from the result, which leaves a list of drawing calls only.
  NameList Chain() {
    events_.clear();
    constants_.clear();
    EXPECT_FALSE(Call(tb::slots::RenderFrame).stopped);
    NameList names;
    for (const auto& n : Between("D3DDevice_SetRenderState_HalfPixelOffset",
                                 "D3DDevice_SetRenderState_HalfPixelOffset"))
      if (n != "IsModifierActive") names.push_back(n);
    return names;
  }
  // Reads the shader from r3 of each full-screen draw and checks on the way that the draw samples
  // the scene copy. It covers the whole recorded frame, not only the chain, so the overlay's
  // passes turn up here as well.
  std::vector<uint32_t> Shaders() {
    std::vector<uint32_t> v;
    for (const auto& e : Calls("DrawTextureFullScreen")) {
      EXPECT_EQ(e.u(4), kSceneCopy);
      EXPECT_EQ(e.u(5), 0u);
      v.push_back(e.u(3));
    }
    return v;
  }
  std::vector<uint32_t> Registers() {
    std::vector<uint32_t> v;
    for (const auto& c : constants_) v.push_back(c.reg);
    return v;
  }
  using V = std::array<float, 4>;
};

TEST_F(PostChainTest, PlainChainIsOneCompositePass) {
  // No resolve appears in this list: with a single pass there is no later pass that needs the
  // result copied back.
  EXPECT_EQ(Chain(), (NameList{"D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen"}));
  EXPECT_EQ(Shaders(), std::vector<uint32_t>{kShaders[3]});
  ASSERT_EQ(constants_.size(), 1u);
  EXPECT_EQ(constants_[0].reg, 0u);
  EXPECT_EQ(constants_[0].v, (V{13, 14, 15, 16}));
  EXPECT_EQ(Calls("D3DDevice_SetPixelShaderConstantF")[0].u(3), kDevice);
}

// The port's hook point answers that it drew nothing, so the game's chain
// runs; an answer that it did leaves the chain out.
TEST_F(PostChainTest, ThePortsHookPointLeavesTheChainToTheGame) {
  EXPECT_EQ(Call(tb::slots::PostFxHookPoint, {7}).u32(), 0u);
  DoubleReturning(tb::slots::PostFxHookPoint, 1);
  EXPECT_EQ(Chain(), NameList{});
}

TEST_F(PostChainTest, TintChainWinsOverTheStepChainAndFillsItsVectorsOnce) {
  modifiers_ = {78, 79};
  FillStack();
  std::vector<uint64_t> trailing;  // each copy's stencil and parameters words
  // FillStack() has left 0xABABABAB where the stack arguments will lie, so a zero read here was
  // stored by the caller as a full 64-bit word. Three copies with two words each give the six
  // zeros expected below.
  Stub(tb::slots::D3DDevice_Resolve, [&](tb::PPCContext& c, uint8_t* b) {
    trailing.push_back(tb::Load64(b, tb::StackArgumentSlot(c.r1.u32, 10)));
    trailing.push_back(tb::Load64(b, tb::StackArgumentSlot(c.r1.u32, 11)));
  });
  const NameList chain = Chain();
  EXPECT_EQ(trailing, std::vector<uint64_t>(6, 0));
  EXPECT_EQ(chain,
            (NameList{"GetScreenSize", "D3DDevice_SetPixelShaderConstantF", "PickAlternateOrDefault",
                      "BindTexture", "D3DDevice_SetSamplerState_AddressU",
                      "D3DDevice_SetSamplerState_AddressV", "DrawTextureFullScreen",
                      "D3DDevice_Resolve", "D3DDevice_SetPixelShaderConstantF",
                      "D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen",
                      "D3DDevice_Resolve", "D3DDevice_SetPixelShaderConstantF",
                      "DrawTextureFullScreen", "D3DDevice_Resolve",
                      "D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen"}));
  // Four passes with a copy between neighbours: tint, step shader A twice, then composite.
  // kShaders[2], which the step chain uses, is absent although modifier 79 is set.
  EXPECT_EQ(Shaders(), (std::vector<uint32_t>{kShaders[0], kShaders[1], kShaders[1], kShaders[3]}));
  EXPECT_EQ(Registers(), (std::vector<uint32_t>{0, 4, 3, 3, 0}));
  // The reciprocals are taken in double and rounded once to float. The vectors are compared for
  // exact equality, so the expected values have to be rounded the same way.
  const float w = static_cast<float>(1.0 / 1280), h = static_cast<float>(1.0 / 720);
  EXPECT_EQ(constants_[0].v, (V{1, 2, 3, 4}));
  EXPECT_EQ(constants_[1].v, (V{5, 6, 7, 8}));
  EXPECT_EQ(constants_[2].v, (V{w, 0, 0, 0}));
  EXPECT_EQ(constants_[3].v, (V{7, h, 2, 1}));
  EXPECT_EQ(constants_[4].v, (V{9, 10, 11, 12}));
  // The first frame leaves 3 here, and the second frame below, run at 640 by 480, still loads
  // 1/1280 and 1/720.
  EXPECT_EQ(ReadU32(tb::kPostVectorFlags), 3u);

  const auto bind = Calls("BindTexture")[0];
  EXPECT_EQ(bind.u(3), kOverlayTexture);
  EXPECT_EQ(bind.u(4), 1u);
  EXPECT_EQ(Calls("PickAlternateOrDefault")[0].u(3), tb::kPostOverlayTextures);
  for (const char* s : {"D3DDevice_SetSamplerState_AddressU", "D3DDevice_SetSamplerState_AddressV"}) {
    EXPECT_EQ(Calls(s)[0].u(4), 1u);
    EXPECT_EQ(Calls(s)[0].u(5), 0u);  // wrap
  }
  for (const auto& copy : Calls("D3DDevice_Resolve")) {
    EXPECT_EQ(copy.u(4), 0u);  // copy only, clear nothing
    EXPECT_EQ(copy.u(5), 0u);
    EXPECT_EQ(copy.u(6), kSceneCopy);
    EXPECT_EQ(copy.u(10), 0u);
    EXPECT_EQ(copy.f[0], 0.0);
  }

  // A later screen size does not refresh the filled vectors.
  screen_ = {640, 480};
  // The list is unchanged, GetScreenSize included: the size is asked for again but no longer
  // reaches the vectors.
  EXPECT_EQ(Chain(), chain);
  EXPECT_EQ(constants_[2].v, (V{w, 0, 0, 0}));
  EXPECT_EQ(constants_[3].v, (V{7, h, 2, 1}));
}

TEST_F(PostChainTest, StepChainIsTwoPassesAndOneCopy) {
  modifiers_ = {79};
  EXPECT_EQ(Chain(), (NameList{"GetScreenSize", "D3DDevice_SetPixelShaderConstantF",
                               "DrawTextureFullScreen", "D3DDevice_Resolve",
                               "D3DDevice_SetPixelShaderConstantF", "DrawTextureFullScreen"}));
  // Both passes use step shader B and load register 3; only the vector changes, from a step in the
  // first component to one in the second.
  EXPECT_EQ(Shaders(), (std::vector<uint32_t>{kShaders[2], kShaders[2]}));
  EXPECT_EQ(Registers(), (std::vector<uint32_t>{3, 3}));
  const float w = static_cast<float>(1.0 / 1280), h = static_cast<float>(1.0 / 720);
  EXPECT_EQ(constants_[0].v, (V{w, 0, 2, 1}));
  EXPECT_EQ(constants_[1].v, (V{9, h, 2, 1}));
  EXPECT_EQ(ReadU32(tb::kPostVectorFlags), 12u);

  // Switching to the tint chain fills its own pair; the step pair stays.
  modifiers_ = {78};
  Chain();
  // 12 | 3 = 15: filling the tint pair adds its own bits and leaves those of the step pair
  // standing.
  EXPECT_EQ(ReadU32(tb::kPostVectorFlags), 15u);
  modifiers_ = {79};
  // A refill at this size would put 0.01 in the first component; 1/1280 shows that the earlier
  // fill was kept.
  screen_ = {100, 100};
  Chain();
  EXPECT_EQ(constants_[0].v, (V{w, 0, 2, 1}));
}

TEST_F(PostChainTest, OverlayChainFollowsTheLevel) {
  WriteF32(tb::kConst3838, 0.3f);
  WriteF32(tb::kImageOverlayColourScale, 0.7f);
  WriteF32(tb::kImageOverlayAlphaScale, 0.9f);
  // The colour's doubles run downwards in memory: the first component is at the named address, the
  // second 8 bytes below it and the third 16 below.
  WriteF64(tb::kImageOverlayColour, 0.1);
  WriteF64(tb::kImageOverlayColour - 8, 0.2);
  WriteF64(tb::kImageOverlayColour - 16, 0.3);
  overlay_level_ = 0.6f;
  events_.clear();
  ASSERT_FALSE(Call(tb::slots::RenderFrame).stopped);
  const auto offsets = Calls("D3DDevice_SetRenderState_HalfPixelOffset");
  // The scene chain and the overlay each switch the offset on and off again, so entries 2 and 3
  // belong to the overlay.
  ASSERT_EQ(offsets.size(), 4u);
  EXPECT_EQ(offsets[2].u(4), 1u);
  EXPECT_EQ(offsets[3].u(4), 0u);
  ASSERT_EQ(constants_.size(), 4u);  // the plain chain's, then the overlay's three
  const float l = 0.6f;
  // With level 0.6 and scale 0.3 the product is about 0.18. It sits in the third component for the
  // first pass and in the fourth for the second.
  EXPECT_EQ(constants_[1].v, (V{0.5f, 0.5f, l * 0.3f, 0}));
  EXPECT_EQ(constants_[2].v, (V{0.5f, 0.5f, 0, l * 0.3f}));
  // The colour is multiplied in double and then rounded to float, giving about 0.07, 0.14 and
  // 0.21, while the last component, about 0.54, is a plain float product.
  EXPECT_EQ(constants_[3].v, (V{float(0.1 * double(0.7f)), float(0.2 * double(0.7f)),
                                float(0.3 * double(0.7f)), 0.9f * l}));
  EXPECT_EQ(Shaders(), (std::vector<uint32_t>{kShaders[3], kShaders[0], kShaders[0], kShaders[3]}));
  EXPECT_EQ(Count("D3DDevice_Resolve"), 3u);
}

}  // namespace
