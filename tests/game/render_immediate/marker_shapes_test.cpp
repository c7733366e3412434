// Flat-colour states, the matrix choice, axis quads and the axis cross.
#include <array>

#include "immediate_bench.h"
#include "image_constants.h"
#include "scene/scene.h"

namespace tb::test {
namespace {

class MarkerShapesTest : public ImmediateBench {
 protected:
  // The order is part of the check: cull mode, blending, alpha test and depth writes are set
  // before the two built-in shaders.
  const std::vector<std::string> kOverlayOrder = {
      "D3DDevice_SetRenderState_CullMode",         "D3DDevice_SetRenderState_SrcBlend",
      "D3DDevice_SetRenderState_DestBlend",        "D3DDevice_SetRenderState_AlphaBlendEnable",
      "D3DDevice_SetRenderState_AlphaTestEnable",  "D3DDevice_SetRenderState_ZWriteEnable",
      "UseBuiltinVertexShader",                    "UseBuiltinPixelShader"};

  void ExpectOverlayStates() {
    const auto names = log.names();
    std::vector<std::string> states;
    // The log also holds matrix calls and the stride store. Filtering by prefix keeps the state
    // order independent of where those fall.
    for (const auto& n : names)
      if (n.rfind("D3DDevice_", 0) == 0 || n.rfind("UseBuiltin", 0) == 0) states.push_back(n);
    EXPECT_EQ(states, kOverlayOrder);
    EXPECT_EQ(Values("D3DDevice_SetRenderState_CullMode"), std::vector<uint32_t>{0});
    EXPECT_EQ(Values("D3DDevice_SetRenderState_SrcBlend"), std::vector<uint32_t>{6});
    EXPECT_EQ(Values("D3DDevice_SetRenderState_DestBlend"), std::vector<uint32_t>{7});
    EXPECT_EQ(Values("D3DDevice_SetRenderState_AlphaBlendEnable"), std::vector<uint32_t>{1});
    EXPECT_EQ(Values("D3DDevice_SetRenderState_AlphaTestEnable"), std::vector<uint32_t>{0});
    EXPECT_EQ(Values("D3DDevice_SetRenderState_ZWriteEnable"), std::vector<uint32_t>{0});
    EXPECT_EQ(FirstArguments("UseBuiltinVertexShader"), std::vector<uint32_t>{0});
    EXPECT_EQ(FirstArguments("UseBuiltinPixelShader"), std::vector<uint32_t>{1});
  }

  // Offset 6016 is 0x1780, the start of shader constant c0; its four floats follow one another in
  // r, g, b, a order.
  void ExpectConstant0(float r, float g, float b, float a) {
    EXPECT_EQ(ReadF32(kDevice + 6016), r);
    EXPECT_EQ(ReadF32(kDevice + 6020), g);
    EXPECT_EQ(ReadF32(kDevice + 6024), b);
    EXPECT_EQ(ReadF32(kDevice + 6028), a);
  }

  std::vector<std::string> MatrixOrder() const {
    return log.Only({"SetImmediateWorldMatrix", "SetImmediateViewMatrix",
                     "SetImmediateProjectionMatrix"});
  }
};

TEST_F(MarkerShapesTest, FlatColourStatesSetShadingColourAndStride) {
  // The 64-bit mask is seeded in both halves. Guest memory is big-endian, so bit 63 is the top bit
  // of the word at +8, which goes from 0x00000001 to 0x80000001 while the word at +12 keeps its
  // value.
  WriteU32(kDevice + 8, 0x00000001);
  WriteU32(kDevice + 12, 0x80000000);
  ASSERT_FALSE(Call(slots::ApplyFlatColourStates, {}, {0.25, 0.5, 0.75, 1.0}).stopped);
  ExpectOverlayStates();
  ExpectConstant0(0.25f, 0.5f, 0.75f, 1.0f);
  // Bit 63 of the pending mask joins the bits already pending.
  EXPECT_EQ(ReadU32(kDevice + 8), 0x80000001u);
  EXPECT_EQ(ReadU32(kDevice + 12), 0x80000000u);
  EXPECT_EQ(ReadU32(kState + kImmediateStride), 12u);
  // The stride store is the last call logged, after all states and matrices.
  EXPECT_EQ(log.names().back(), "StoreWordAt4");
  EXPECT_TRUE(batches.batches().empty());
}

TEST_F(MarkerShapesTest, MatrixSelectionRule) {
  struct Case {
    uint32_t view, world;
    uint32_t want_world, want_view;
  };
  const uint32_t screen = kState + kImmediateScreenMatrix;
  // World and view are chosen separately. A given world matrix wins; otherwise the view decides
  // between the screen matrix and kPlayerProjection. A missing view becomes kConst62EB0, which is
  // also the projection in every case.
  const Case cases[] = {
      {0, 0, screen, kConst62EB0},
      {0x1000, 0, kPlayerProjection, 0x1000},
      {0x1000, 0x2000, 0x2000, 0x1000},
      {0, 0x2000, 0x2000, kConst62EB0},
  };
  for (const Case& c : cases) {
    log.Clear();
    // The four colour floats take the first four argument positions, so view and world follow as
    // the fifth and sixth.
    ASSERT_FALSE(Call(slots::ApplyFlatColourStates, {0, 0, 0, 0, c.view, c.world}, {1, 1, 1, 1})
                     .stopped);
    EXPECT_EQ(MatrixOrder(),
              (std::vector<std::string>{"SetImmediateWorldMatrix", "SetImmediateViewMatrix",
                                        "SetImmediateProjectionMatrix"}));
    EXPECT_EQ(FirstArguments("SetImmediateWorldMatrix"), std::vector<uint32_t>{c.want_world});
    EXPECT_EQ(FirstArguments("SetImmediateViewMatrix"), std::vector<uint32_t>{c.want_view});
    EXPECT_EQ(FirstArguments("SetImmediateProjectionMatrix"),
              std::vector<uint32_t>{kConst62EB0});
  }
}

TEST_F(MarkerShapesTest, AxisQuadWritesTwoTrianglesAcrossXAndYz) {
  WriteU32(kState, 0x83200000);
  Call(slots::EmitAxisQuad, {}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(ReadU32(kState), 0x83200000u + 72);
  // The arguments are two corners, (1,2,3) and (4,5,6). Y and z change together, so the quad has
  // one edge along x and the other across y and z, as in (1,2,3) to (1,5,6).
  const float want[6][3] = {{1, 2, 3}, {1, 5, 6}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {4, 2, 3}};
  for (uint32_t i = 0; i < 6; ++i)
    for (uint32_t j = 0; j < 3; ++j)
      EXPECT_EQ(ReadF32(0x83200000 + 12 * i + 4 * j), want[i][j]) << i << " " << j;
  EXPECT_TRUE(batches.batches().empty());
}

TEST_F(MarkerShapesTest, AxisCrossDrawsThreeLinesOrFourWithTheOriginLine) {
  // 0x80 rather than 1 shows that any set bit tried in the flag byte counts, not just the lowest.
  for (uint64_t flag : {0x0ull, 0x80ull}) {
    log.Clear();
    // The recorder is renewed for each flag so that batch 0 is the cross just drawn.
    batches = {};
    batches.Install(*this, base());
    WriteStackWord(9, 0xFFFFFF00 | flag);  // only the low byte counts
    ASSERT_FALSE(
        Call(slots::DrawAxisCross, {}, {0.25, 0.5, 0.75, 1, 10, 20, 30, 2}).stopped);
    // The cross stores its stride before anything else, whereas ApplyFlatColourStates stores it
    // last.
    EXPECT_EQ(log.names().front(), "StoreWordAt4");
    EXPECT_EQ(ReadU32(kState + kImmediateStride), 12u);
    ExpectConstant0(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(FirstArguments("SetImmediateWorldMatrix"), std::vector<uint32_t>{kPlayerProjection});
    EXPECT_EQ(FirstArguments("SetImmediateViewMatrix"), std::vector<uint32_t>{kPlayerView});
    EXPECT_EQ(FirstArguments("SetImmediateProjectionMatrix"),
              std::vector<uint32_t>{kConst62EB0});
    ASSERT_EQ(batches.batches().size(), 1u);
    EXPECT_EQ(batches.batches()[0].kind, kPrimitiveLineList);
    EXPECT_EQ(batches.batches()[0].count, flag ? 4u : 3u);
    // Each axis line reaches the length argument to both sides of the centre: x = 10 with length 2
    // runs from 8 to 12 while y and z stay at the centre.
    std::vector<std::array<float, 3>> want = {{8, 20, 30},  {12, 20, 30}, {10, 18, 30},
                                              {10, 22, 30}, {10, 20, 28}, {10, 20, 32}};
    // The fourth line joins the centre to the origin, raising the batch from 6 to 8 vertices, or
    // from 72 to 96 bytes.
    if (flag) {
      want.push_back({10, 20, 30});
      want.push_back({0, 0, 0});
    }
    // Ended where the last vertex stops.
    EXPECT_EQ(batches.batches()[0].bytes(), 12u * want.size());
    const auto got = batches.Vertices(0, 12);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i][0]) << i;
      EXPECT_EQ(got[i].y, want[i][1]) << i;
      EXPECT_EQ(got[i].z, want[i][2]) << i;
    }
  }
}

TEST_F(MarkerShapesTest, AxisCrossOfZeroLengthStillIssuesThreeLines) {
  WriteStackWord(9, 0);
  ASSERT_FALSE(Call(slots::DrawAxisCross, {}, {1, 1, 1, 1, 5, 5, 5, 0}).stopped);
  ASSERT_EQ(batches.batches().size(), 1u);
  EXPECT_EQ(batches.batches()[0].count, 3u);
  EXPECT_EQ(batches.batches()[0].bytes(), 6u * 12u);
  // Both ends of every line fall on the centre (5,5,5), so each vertex sums to 15.
  for (const auto& v : batches.Vertices(0, 12)) EXPECT_EQ(v.x + v.y + v.z, 15.0f);
}

}  // namespace
}  // namespace tb::test
