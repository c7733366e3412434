// The environment layers drawn through their quad and vertex routines, with
// the blend presets on the Direct3D stand-in.
#include <gtest/gtest.h>

#include <vector>

#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "support/d3d_fixture.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/view_range.h"
#include "game_state.h"

namespace {

using namespace tb;
using rex::PPCContext;

// Guest addresses in a range of their own, spaced so the record, the matrix and the camera cannot
// overlap.
constexpr uint32_t kRecord = 0x30000000;
constexpr uint32_t kPlayerMatrix = 0x30001000;
constexpr uint32_t kCamera = 0x30002000;

// One vertex as the vertex double reads it: position at offsets 0, 4 and 8, texture coordinates at
// 16 and 20, colour bytes at 24 to 27. The word at offset 12 is skipped.
struct Vertex {
  float x, y, z, u, v;
  uint8_t rgba[4];
};

class EnvironmentLayersTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    CreateDevice(1280, 720, kRenderDeviceWord);
    WriteF32(0x820187F4, 10.0f);  // period
    WriteF32(0x820187E0, 100.0f);  // position scale
    WriteF32(0x820187F8, 0.5f);    // scroll scale
    WriteF32(0x820187E4, 2.0f);    // first tiling
    WriteF32(0x820187EC, 3.0f);    // second tiling
    WriteF32(0x82ED6578, 4.0f);    // matrix scale
    // These two bytes end up as the fourth colour byte of the layers: 0x40 in the first layer,
    // 0x50 in the second.
    WriteU8(0x82ED6574, 0x40);
    WriteU8(0x82ED6575, 0x50);
    WriteF32(0x820019C4, 1.0f);
    WriteF32(0x820019B4, -1.0f);  // corner a
    WriteF32(0x82000AD8, 1.0f);   // corner b
    WriteF32(draw::kEnvironmentScrollPhase, 2.0f);
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity, and a scaled copy shows
    // the scale itself in its first float.
    for (uint32_t k = 0; k < 16; ++k) WriteF32(kPlayerMatrix + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    WriteU8(kRecord + 8, 10), WriteU8(kRecord + 9, 20), WriteU8(kRecord + 10, 30);
    WriteF32(kRecord + 32, 7.0f);
    // Texture entries are 16 bytes apart: index 3 gives list + 48, and the -1 below gives list -
    // 16, which holds only if the halfword is read as signed.
    WriteU16(kRecord + 36, 3);
    WriteU16(kRecord + 60, 0xFFFF);  // -1: the entry before the list
    WriteF32(kRecord + 40, 300.0f), WriteF32(kRecord + 44, 1.0f), WriteF32(kRecord + 48, 2.0f);
    WriteF32(kRecord + 56, 9.0f);
    WriteF32(kRecord + 64, 5.0f), WriteF32(kRecord + 68, 6.0f), WriteF32(kRecord + 72, 7.0f);
    DoubleReturning(slots::GetViewRangeState, kRecord);
    DoubleReturning(slots::CurrentPlayerWord4484, kPlayerMatrix);
    DoubleReturning(slots::CurrentPlayerWord4496, kCamera);
    // Answers its argument plus one, so a batch begun with address + 1 proves the texture went
    // through the pick first.
    pick_ = &Double(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 1; });
    // Each begin opens a new vertex list. The vertex double appends to the last one, so a vertex
    // before any begin would index an empty vector.
    begin_ = &Double(slots::ImmediateBatchBeginTextured, [this](PPCContext& c, uint8_t* b) {
      matrix_scale_ = LoadF32(b, c.r4.u32);
      layers_.emplace_back();
    });
    Double(slots::ImmediateBatchVertex, [this](PPCContext& c, uint8_t* b) {
      const uint32_t a = c.r3.u32;
      // The values are copied during the call, so a later write to the same guest address cannot
      // change what was recorded.
      layers_.back().push_back({LoadF32(b, a), LoadF32(b, a + 4), LoadF32(b, a + 8), LoadF32(b, a + 16),
                                LoadF32(b, a + 20), {Load8(b, a + 24), Load8(b, a + 25), Load8(b, a + 26), Load8(b, a + 27)}});
    });
    Double(slots::ImmediateBatchFinish);
  }
  std::vector<std::string> BlendCalls() const {
    std::vector<std::string> out;
    for (const auto& n : CallNames())
      if (n.find("Blend") != std::string::npos) out.push_back(n);
    return out;
  }
  tb::test::CallRecorder *pick_ = nullptr, *begin_ = nullptr;
  std::vector<std::vector<Vertex>> layers_;
  float matrix_scale_ = 0;
};

TEST_F(EnvironmentLayersTest, BothLayersOffDrawNothingButPickAndScale) {
  ASSERT_FALSE(Call(slots::DrawEnvironmentLayers).stopped);
  // The flags at record + 28 and + 52 are not set here, yet the three picks still happen: they
  // come before the flags matter.
  ASSERT_EQ(pick_->count(), 3u);
  EXPECT_EQ(pick_->calls[0].r[0], draw::kFrontEndTextures + 48);
  EXPECT_EQ(pick_->calls[1].r[0], draw::kFrontEndTextures - 16);
  EXPECT_EQ(pick_->calls[2].r[0], draw::kEnvironmentBaseTexture);
  EXPECT_EQ(begin_->count(), 0u);
  EXPECT_TRUE(BlendCalls().empty());
}

TEST_F(EnvironmentLayersTest, SecondThenBaseAndFirstWithTheirBlendsAndVertices) {
  WriteU8(kRecord + 28, 1);
  WriteU8(kRecord + 52, 1);
  ASSERT_FALSE(Call(slots::DrawEnvironmentLayers).stopped);
  // Two flags give three batches, because the base is drawn between the second layer and the
  // first.
  ASSERT_EQ(begin_->count(), 3u);
  EXPECT_EQ(begin_->calls[0].r[0], draw::kFrontEndTextures - 16 + 1);  // second layer
  EXPECT_EQ(begin_->calls[1].r[0], draw::kEnvironmentBaseTexture + 1);
  EXPECT_EQ(begin_->calls[2].r[0], draw::kFrontEndTextures + 48 + 1);
  EXPECT_EQ(begin_->last().r[2], kCamera);
  // The end of the range is exclusive: this compares r[3] to r[6], four arguments.
  EXPECT_EQ(std::vector<uint64_t>(begin_->last().r + 3, begin_->last().r + 7),
            (std::vector<uint64_t>{2, 1, 0, 0}));
  EXPECT_EQ(matrix_scale_, 4.0f);
  // Four source and destination pairs for three batches, so one pair more than the layers
  // themselves account for.
  EXPECT_EQ(BlendCalls(), (std::vector<std::string>{
                              "D3DDevice_SetRenderState_SrcBlend", "D3DDevice_SetRenderState_DestBlend",
                              "D3DDevice_SetRenderState_SrcBlend", "D3DDevice_SetRenderState_DestBlend",
                              "D3DDevice_SetRenderState_SrcBlend", "D3DDevice_SetRenderState_DestBlend",
                              "D3DDevice_SetRenderState_SrcBlend", "D3DDevice_SetRenderState_DestBlend"}));
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_DestBlend")[0].r[1], 1u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_DestBlend")[1].r[1], 7u);

  // Corners (a, a) (b, a) (a, b) (b, b) drawn 0 1 2, 1 3 2.
  const auto& second = layers_[0];
  ASSERT_EQ(second.size(), 6u);
  // Corner -1 times the position scale 100. The quad lies in x and z, and its height y comes from
  // the record.
  EXPECT_EQ(second[0].x, -100.0f);
  EXPECT_EQ(second[0].z, -100.0f);
  // Index 4 of the order 0 1 2, 1 3 2 is corner 3, that is (b, b), so both coordinates are +100.
  EXPECT_EQ(second[4].x, 100.0f);
  EXPECT_EQ(second[4].z, 100.0f);
  EXPECT_EQ(second[0].y, 9.0f);
  EXPECT_EQ(second[0].u, -3.0f);
  // The scroll moves v only: -1 * 3 + 0.5 * 2 = -2, while u stays at -3.
  EXPECT_EQ(second[0].v, -3.0f + 0.5f * 2.0f);
  EXPECT_EQ((std::vector<uint8_t>(second[0].rgba, second[0].rgba + 4)), (std::vector<uint8_t>{5, 6, 7, 0x50}));
  const auto& base_quad = layers_[1];
  // The base takes its colour from the record's bytes 8 to 10 and is fully opaque.
  EXPECT_EQ((std::vector<uint8_t>(base_quad[0].rgba, base_quad[0].rgba + 4)),
            (std::vector<uint8_t>{10, 20, 30, 255}));
  EXPECT_EQ(base_quad[0].y, 7.0f);
  // 300 wraps to 44 in its byte.
  EXPECT_EQ(layers_[2][0].rgba[0], 44);
  EXPECT_EQ(layers_[2][0].rgba[3], 0x40);
}

TEST_F(EnvironmentLayersTest, ScrollWrapsOnlyPastThePeriod) {
  struct Case {
    float phase, step, after;
  } cases[] = {{2.0f, 1.0f, 3.0f}, {9.0f, 1.0f, 10.0f}, {10.0f, 1.0f, 1.0f}, {9.5f, 2.0f, 1.5f}};
  for (const Case& c : cases) {
    WriteF32(draw::kEnvironmentScrollPhase, c.phase);
    WriteF32(tb::kFrameStepFloat, c.step);
    Call(slots::AdvanceEnvironmentScroll);
    EXPECT_EQ(ReadF32(draw::kEnvironmentScrollPhase), c.after) << c.phase;
  }
}

}  // namespace
