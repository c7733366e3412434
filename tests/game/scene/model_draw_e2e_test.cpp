// A synthetic model from its resource image to the device: loaded, drawn
// through the game's draw entry, restored after a device reset (its draw
// list bound again), released and unloaded, in both layouts.
#include "game/scene/model_draw_bench.h"
#include "image_constants.h"

namespace {

using rex::PPCContext;
using tb::test::DrawListImage;
using tb::test::SyntheticModel;
using tb::test::Words;
namespace slots = tb::slots;
namespace scene = tb::scene;

class SceneModelTest : public tb::test::ModelDrawBench, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr uint32_t kImage = 0x84000000, kBlockWord = 0x82E0F000;
  static constexpr uint32_t kMaterial = 0x83600000, kTexture = 0x83500100;
};

TEST_P(SceneModelTest, LoadDrawRestoreRelease) {
  WriteString(tb::kConst918, tb::test::kMainSectionName);
  WriteString(scene::kImageSecondSectionName, tb::test::kSecondSectionName);
  WriteString(scene::kImageThirdSectionName, tb::test::kThirdSectionName);
  WriteString(scene::kImageModelTypeName, "ModelRecord");
  WriteString(scene::kImageDrawWordCallbackName, "drawword");
  Double(slots::InstanceAreaSize, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  SyntheticModel m(kImage, GetParam());
  Put(kImage, m.bytes);
  ASSERT_EQ(Call(slots::LoadSceneResource, {kImage, kBlockWord, kCallbacks}).u32(), 1u);
  const uint32_t block = ReadU32(kBlockWord);
  // The game's records around the block: a material whose pass blends
  // (mode 1), one pixel constant and one stage on texture record 1, and
  // the texture record; one ready query.
  const uint32_t pass = kMaterial + 0x100, shader = kMaterial + 0x200, stage = kMaterial + 0x300;
  WriteU32(kMaterial + 36, pass);
  WriteU32(pass, shader), WriteU32(pass + 4, stage), WriteU32(pass + 12, 0x5EE5);
  WriteU32(shader, 1), WriteU32(shader + 12, 0x9150);
  WriteU32(stage, kMaterial + 0x400), WriteU32(stage + 4, kMaterial + 0x500);
  WriteU16(stage + 8, 1), WriteU16(stage + 10, 1);
  for (int i = 0; i < 4; ++i) WriteF32(kMaterial + 0x400 + 4 * i, 0.25f * float(i + 1));
  WriteU32(kMaterial + 0x410, 2);
  WriteU32(kMaterial + 0x500, 1);
  WriteU32(kTexture + 28, 0), WriteU32(kTexture + 52, 0x7E11);
  const uint32_t queries = 0x82E60000;
  WriteU32(queries, 0x5150), WriteU32(queries + 4, 1);
  WriteU32(block + 56, queries);

  // The header and draw list: a per-draw callback bound by name, then a
  // node transform, the material, the stream object, the index object, a
  // query around them, the end.
  WriteString(scene::kImageModelTypeName, "ModelRecord");
  WriteString(kHeader + scene::kHeaderTypeName, "ModelRecord");
  WriteU32(kHeader + scene::kHeaderDeviceObjects, block + SyntheticModel::kDeviceList);
  WriteU32(kHeader + scene::kHeaderWvpRegister, 8);
  WriteString(0x82E61000, "drawword");
  WriteU32(kCallbacksAt, 0x82E61000), WriteU16(kCallbacksAt + 16, 4);
  WriteU16(kList + 34, 1);
  DrawListImage l(kCommands);
  std::vector<uint8_t> node = Words({0x3F0, 0, 0});
  const std::vector<float> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) tb::test::PutF32(node, 12 + 4 * i, local[i]);
  std::vector<uint8_t> begin = Words({0, 0, 0, 0});
  tb::test::PutF32(begin, 4, 1), tb::test::PutF32(begin, 8, 2), tb::test::PutF32(begin, 12, 5);
  l.Add(59, begin);
  l.Add(33, node);
  l.AddWords(50, {0});
  l.Add(54, [] { auto o = Words({0x82E62000, 0}); tb::test::PutU16(o, 4, 1); return o; }());
  l.AddWords(56, {0, 0, 0});
  l.AddWords(60, {0});
  l.Add(29);
  WriteU32(0x82E62000, 0);
  Put(kCommands, l.Bytes());
  WriteU32(kList, kCommands);
  WriteMatrix(kContext + scene::kCtxModelMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  WriteMatrix(kContext + scene::kCtxViewProjection, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});

  // A device reset: the restore handler rebuilds the objects and binds the
  // draw list's names.
  WriteU32(kHeader + scene::kHeaderDrawList, kList);
  ClearCalls();
  ASSERT_EQ(Call(slots::ModelDeviceRestoreHandler, {0, kHeader}).u32(), 0u);
  EXPECT_EQ(ReadU32(kCallbacksAt + 4), slots::WriteDrawWord96.guest_address());

  ClearCalls();
  ASSERT_FALSE(Call(slots::ModelDrawCallback, {kContext, kHeader, 0x8000, block}).stopped);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{
                             "ZEnable", "AlphaTestEnable",                                          // prepare
                             "QueryIssue",                                                          // 59
                             "SetVertexShaderConstantFN", "SetVertexShaderConstantFN", "SetVertexShaderConstantFN",  // 33
                             "BlendOp", "SrcBlend", "DestBlend", "AlphaTestEnable", "SetPixelShader", "SetTexture",
                             "MaxMipLevel", "MinFilter", "MagFilter", "MipMapLodBias", "MaxAnisotropy",
                             "SetVertexShader",                                                     // 50
                             "SetStreamSource",                                                     // 54
                             "SetIndices", "DrawIndexedVertices",                                   // 56
                             "QueryIssue"}));                                                       // 60
  // Worked by hand: model T(10, 20, 30), node T(1, 0, 0), view-projection S(2).
  const auto up = Calls("SetVertexShaderConstantFN");
  EXPECT_EQ(up[1].data, (std::vector<float>{1, 0, 0, 11, 0, 1, 0, 20, 0, 0, 1, 30}));
  EXPECT_EQ(up[2].r[1], 8u);
  EXPECT_EQ(up[2].data, (std::vector<float>{2, 0, 0, 22, 0, 2, 0, 40, 0, 0, 2, 60, 0, 0, 0, 1}));
  // The start of the draw wrote registers 0..6 and 8..11 into the device.
  EXPECT_EQ(ReadFloats(kDevice + scene::kDeviceVertexConstants, 4), (std::vector<float>{1, 0, 0, 10}));
  EXPECT_EQ(ReadFloats(kDevice + scene::kDeviceVertexConstants + 16 * 3, 4), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_EQ(ReadFloats(kDevice + scene::kDeviceVertexConstants + 16 * 8, 4), (std::vector<float>{2, 0, 0, 20}));
  EXPECT_EQ(ReadFloats(kDevice + scene::kDevicePixelConstants + 16 * 2, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(ReadU64(kDevice + scene::kDevicePixelPending), uint64_t{1} << 63);
  EXPECT_EQ(Calls("SetTexture")[0].r[2], 0x7E11u);
  const auto stream = Calls("SetStreamSource")[0];
  EXPECT_EQ(stream.r[2], block + SyntheticModel::kVertexHeader);
  EXPECT_EQ(stream.r[4], 12u);
  EXPECT_EQ(Calls("SetIndices")[0].r[1], block + SyntheticModel::kIndexHeader);
  const auto draw = Calls("DrawIndexedVertices")[0];
  EXPECT_EQ(std::vector<uint64_t>(draw.r, draw.r + 5), (std::vector<uint64_t>{kDevice, 4, 0, 0, 6}));
  EXPECT_EQ(ReadU32(queries + 4), 3u);
  EXPECT_EQ(ReadF32(queries + 16), 5.0f);
  EXPECT_EQ(ReadU32(kInstance + 4), 1u);  // the bound per-draw callback wrote the context's word +96

  ClearCalls();
  Call(slots::ModelDeviceReleaseHandler, {kHeader});
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Release"}));
  Call(slots::UnloadModelData, {kImage, block, kCallbacks});
  EXPECT_EQ(freed.back(), block);
}

INSTANTIATE_TEST_SUITE_P(PlainAndRelocated, SceneModelTest, ::testing::Bool());

}  // namespace
