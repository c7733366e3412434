// The state record's address, the flat triangle batch, the blend and
// stencil set-ups, and the colour conversions every primitive shares.
#include "render_immediate/immediate_internal.h"
#include "immediate_bench.h"

namespace tb::test {
namespace {

class ImmediateSetupTest : public ImmediateBench {};

TEST_F(ImmediateSetupTest, StateAddressIsFixed) {
  EXPECT_EQ(Call(slots::ImmediateDrawStateAddress).u32(), kState);
  // A leftover value in r3 must not affect the address returned in that same register.
  ctx().r3.u64 = 7;
  EXPECT_EQ(Call(slots::ImmediateDrawStateAddress).u32(), kState);
}

TEST_F(ImmediateSetupTest, FlatBatchStoresExpectedVerticesAndOpensTriangles) {
  for (uint32_t n : {0u, 5u}) {
    // The seed makes the store visible even for n = 0, where the expected count is 0 and an
    // untouched field would still read 0xFFFFFFFF.
    WriteU32(kState + kImmediateVerticesExpected, 0xFFFFFFFF);
    ASSERT_FALSE(Call(slots::ImmediateBatchBeginFlat, {0x1000, 0x2000, n, 3}).stopped);
    const auto flat = log.Calls("ApplyFlatDrawStates").back();
    EXPECT_EQ(flat.r[0], 0x1000u);
    EXPECT_EQ(flat.r[1], 0x2000u);
    // The fourth argument becomes the third one of the state call; the triangle count in between
    // goes to the batch.
    EXPECT_EQ(flat.r[2], 3u);
    // This field counts vertices while the batch takes triangles: n = 5 stores 15 here and opens
    // with 5.
    EXPECT_EQ(ReadU32(kState + kImmediateVerticesExpected), 3 * n);
    EXPECT_EQ(batches.batches().back().kind, kPrimitiveTriangleList);
    EXPECT_EQ(batches.batches().back().count, n);
  }
}

TEST_F(ImmediateSetupTest, BlendFactorsAndStencilReplace) {
  Call(slots::SetAlphaBlendFactors);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"D3DDevice_SetRenderState_SrcBlend",
                                                   "D3DDevice_SetRenderState_DestBlend"}));
  EXPECT_EQ(Values("D3DDevice_SetRenderState_SrcBlend"), std::vector<uint32_t>{6});
  EXPECT_EQ(Values("D3DDevice_SetRenderState_DestBlend"), std::vector<uint32_t>{7});
  log.Clear();
  Call(slots::EnableStencilReplace);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"D3DDevice_SetRenderState_StencilEnable",
                                                   "D3DDevice_SetRenderState_StencilPass"}));
  EXPECT_EQ(Values("D3DDevice_SetRenderState_StencilEnable"), std::vector<uint32_t>{1});
  EXPECT_EQ(Values("D3DDevice_SetRenderState_StencilPass"), std::vector<uint32_t>{2});
}

TEST_F(ImmediateSetupTest, ColourWordSurvivesChannelsAndBack) {
  using namespace immediate_detail;
  const Channels black = ChannelsFromColourWord(base(), 0x000000FF);
  EXPECT_EQ(black.r, 0.0f);
  EXPECT_EQ(black.a, 1.0f);
  EXPECT_EQ(VertexColour(base(), black), 0xFF000000u);
  for (uint32_t v = 0; v < 256; ++v) {
    // The input word has red in the top byte and alpha in the lowest; the vertex colour has alpha
    // on top. For v = 1, 0x01FE015B becomes 0x5B01FE01. Over the loop every channel passes through
    // all 256 values.
    const uint32_t word = v << 24 | (255 - v) << 16 | v << 8 | (v ^ 0x5A);
    const uint32_t colour = (v ^ 0x5A) << 24 | v << 16 | (255 - v) << 8 | v;
    ASSERT_EQ(VertexColour(base(), ChannelsFromColourWord(base(), word)), colour) << v;
  }
}

TEST_F(ImmediateSetupTest, ChannelConversionWrapsAndSaturatesLikeTheGuest) {
  using namespace immediate_detail;
  struct Case {
    float channel;
    uint32_t byte;
  };
  // The scaled channel is truncated to an integer and its low byte kept. 1.004 * 255 is just over
  // 256, which leaves 0x00, and -1 leaves 0xFF. Huge values stop at the 32-bit limits 0x7FFFFFFF
  // and 0x80000000, whose low bytes are 0xFF and 0x00.
  const Case cases[] = {{1.004f, 0x00}, {1.0f, 0xFF}, {-1.0f / 255.0f, 0xFF},
                        {std::nanf(""), 0x00}, {1e12f, 0xFF}, {-1e12f, 0x00}};
  for (const Case& c : cases) {
    // Red sits in bits 16 to 23, and the other channels are zero, so nothing else may be set.
    EXPECT_EQ(VertexColour(base(), {c.channel, 0, 0, 0}), c.byte << 16) << c.channel;
  }
}

}  // namespace
}  // namespace tb::test
