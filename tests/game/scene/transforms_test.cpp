// Transform constants of model drawing: the start of a draw, node, joint
// and skinned transforms, pops; the draw entry, callback binding, scene
// parameter constants and part groups.
#include <cmath>

#include "game/scene/model_draw_bench.h"
#include "image_constants.h"

namespace {

using rex::PPCContext;
using tb::test::DrawListImage;
using tb::test::Words;
namespace slots = tb::slots;
namespace scene = tb::scene;

std::vector<float> Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
std::vector<float> Scaling(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }

class TransformsTest : public tb::test::ModelDrawBench {
 protected:
  void SetUp() override {
    ModelDrawBench::SetUp();
    WriteMatrix(kContext + scene::kCtxModelMatrix, Translation(10, 20, 30));
    WriteMatrix(kContext + scene::kCtxViewProjection, Scaling(2));
  }
  std::vector<float> Registers(uint32_t first, uint32_t count) const {
    return ReadFloats(kDevice + scene::kDeviceVertexConstants + 16 * first, 4 * count);
  }
  // The uploads of the last draw: (first register, count, floats).
  std::vector<tb::test::DeviceCallRecord> Uploads() const { return Calls("SetVertexShaderConstantFN"); }
};

TEST_F(TransformsTest, InitialisedContextAndTheStartOfADraw) {
  EXPECT_EQ(ReadU32(kContext + scene::kCtxViewProjectionRegister), 3u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxWorldRegister), 0u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxDrawVariant), 100u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxWord96), 1u);
  EXPECT_EQ(ReadFloats(kContext + scene::kCtxPreMatrix, 16), Identity());
  WriteU32(kContext + scene::kCtxWorldRegister, scene::kNoRegister);  // still written at the start
  WriteU32(kContext + scene::kCtxWvpRegister, 8);
  Call(slots::BeginModelTransforms, {kContext});
  EXPECT_TRUE(Uploads().empty());  // straight into the device's shadow
  EXPECT_EQ(Registers(0, 3), (std::vector<float>{1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30}));
  EXPECT_EQ(Registers(3, 4), Scaling(2));  // register 3 ends with the view-projection
  EXPECT_EQ(Registers(8, 4), (std::vector<float>{2, 0, 0, 20, 0, 2, 0, 40, 0, 0, 2, 60, 0, 0, 0, 1}));
  EXPECT_EQ(ReadU64(kDevice + scene::kDeviceVertexPending), 0xE000000000000000ull);
}

TEST_F(TransformsTest, NodeTransformsAccumulateOrNot) {
  WriteU32(kContext + scene::kCtxWvpRegister, 8);
  Call(slots::BeginModelTransforms, {kContext});
  DrawListImage l(kCommands);
  std::vector<uint8_t> node = Words({0x100, 0, 0});
  const auto inline_matrix = Translation(1, 0, 0);
  for (uint32_t i = 0; i < 16; ++i) tb::test::PutF32(node, 12 + 4 * i, inline_matrix[i]);
  l.Add(33, node);
  l.Add(29);
  Draw(l);
  auto up = Uploads();
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(up[0].r[1], 3u);
  EXPECT_EQ(up[0].data, Scaling(2));
  EXPECT_EQ(up[1].r[1], 0u);
  EXPECT_EQ(up[1].r[3], 3u);
  EXPECT_EQ(up[1].r[4], 0x8000000000000000ull);
  EXPECT_EQ(up[1].data, (std::vector<float>{1, 0, 0, 11, 0, 1, 0, 20, 0, 0, 1, 30}));
  EXPECT_EQ(up[2].r[1], 8u);
  EXPECT_EQ(up[2].data, (std::vector<float>{2, 0, 0, 22, 0, 2, 0, 40, 0, 0, 2, 60, 0, 0, 0, 1}));
  // Accumulated twice: the node matrix handed down grows; a record in the
  // block with its flag set is used in place of the inline matrix.
  const auto record = Translation(0, 5, 0);
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kBlock + 0x100 + 4 * i, record[i]);
  WriteU8(kBlock + 0x100 + 64, 1);
  DrawListImage acc(kCommands);
  node[8] = 1;  // the accumulate byte at +12
  acc.Add(33, node);
  acc.Add(33, node);
  acc.Add(29);
  ClearCalls();
  Draw(acc);
  up = Uploads();
  ASSERT_EQ(up.size(), 6u);
  EXPECT_EQ(up[4].data, (std::vector<float>{1, 0, 0, 10, 0, 1, 0, 30, 0, 0, 1, 30}));
}

TEST_F(TransformsTest, JointsAndTheSkinPalette) {
  // Joint 1 pivots at (1, 2, 3); bone 1 translates by (0, 0, 4).
  const uint32_t joints = 0x82E30000, bones = 0x82E31000;
  WriteMatrix(bones, Identity());
  WriteMatrix(bones + 64, Translation(0, 0, 4));
  WriteF32(joints + 52 + 12, 1), WriteF32(joints + 52 + 16, 2), WriteF32(joints + 52 + 20, 3);
  WriteU32(kContext + scene::kCtxJoints, joints);
  WriteU32(kContext + scene::kCtxBoneMatrices, bones);
  WriteU32(kContext + scene::kCtxPaletteRegister, 20);
  DrawListImage l(kCommands);
  l.AddWords(52, {1});
  l.Add(18, [] { auto o = Words({0x82E32000, 0}); tb::test::PutU16(o, 4, 2); return o; }());
  l.Add(19, [] { auto o = Words({0x82E32100, 0}); tb::test::PutU16(o, 4, 1), o[6] = 1; return o; }());
  l.Add(19, [] { auto o = Words({0x82E32100, 0}); tb::test::PutU16(o, 4, 1), o[6] = 1; return o; }());
  l.Add(29);
  WriteU16(0x82E32000, 0), WriteU16(0x82E32008, 1);  // skin list: bones 0 and 1
  WriteU8(0x82E32100, 1);                            // palette map: matrix 1 only
  Draw(l);
  // The joint: M2 = the bone moved to the pivot, M1 = M2 then the model.
  const uint32_t entry = kContext + scene::kCtxTransformStack;
  EXPECT_EQ(ReadFloats(entry + 64 + 48, 4), (std::vector<float>{1, 2, 7, 1}));
  EXPECT_EQ(ReadFloats(entry + 48, 4), (std::vector<float>{11, 22, 37, 1}));
  // Palette k = transpose of (M2 x bone x M1); matrix 1 went to register 20,
  // once only.
  const auto up = Uploads();
  ASSERT_EQ(up.size(), 3u + 1u);
  EXPECT_EQ(up[3].r[1], 20u);
  EXPECT_EQ(up[3].r[3], 3u);
  EXPECT_EQ(up[3].data, (std::vector<float>{1, 0, 0, 12, 0, 1, 0, 24, 0, 0, 1, 48}));
  EXPECT_EQ(ReadU32(entry + 128), kPalette);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSkinCount), 2u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxPaletteUploaded), 1u);
}

// A skinned node transform skins again with the list and count the skin
// command gave, after the node's own matrix: no more matrices than the count.
TEST_F(TransformsTest, ASkinnedNodeTransformSkinsTheListTheSkinCommandGave) {
  const uint32_t bones = 0x82E31000;
  WriteMatrix(bones, Identity());
  WriteMatrix(bones + 64, Translation(0, 0, 4));
  WriteU32(kContext + scene::kCtxBoneMatrices, bones);
  WriteU32(kContext + scene::kCtxPaletteRegister, 20);
  DrawListImage l(kCommands);
  l.Add(18, [] { auto o = Words({0x82E32000, 0}); tb::test::PutU16(o, 4, 2); return o; }());
  l.Add(19, [] { auto o = Words({0x82E32100, 0}); tb::test::PutU16(o, 4, 1); return o; }());
  std::vector<uint8_t> node = Words({0x100, 1, 0});  // skinned
  const auto inline_matrix = Translation(1, 0, 0);
  for (uint32_t i = 0; i < 16; ++i) tb::test::PutF32(node, 12 + 4 * i, inline_matrix[i]);
  l.Add(33, node);
  l.Add(29);
  WriteU16(0x82E32000, 0), WriteU16(0x82E32008, 1);  // skin list: bones 0 and 1
  WriteU8(0x82E32100, 1);                            // palette map: matrix 1 only
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kPalette + 128 + 4 * i, 99.0f);
  Draw(l);
  // Bone 1 (0, 0, 4) after the node's (1, 0, 0) and the model's (10, 20, 30).
  EXPECT_EQ(ReadFloats(kPalette + 64, 16), (std::vector<float>{1, 0, 0, 11, 0, 1, 0, 20, 0, 0, 1, 34, 0, 0, 0, 1}));
  EXPECT_EQ(ReadFloats(kPalette + 128, 16), std::vector<float>(16, 99.0f)) << "past the skin count";
}

// Joint 16 takes its own bone, 16 matrices into the bones, and its own pivot.
TEST_F(TransformsTest, AJointPastTheFirstSixteenTakesItsOwnBone) {
  const uint32_t joints = 0x82E30000, bones = 0x82E31000;
  for (uint32_t g = 0; g < 18; ++g) WriteMatrix(bones + 64 * g, Translation(0, 0, static_cast<float>(g)));
  WriteF32(joints + 52 * 16 + 12, 1), WriteF32(joints + 52 * 16 + 16, 2), WriteF32(joints + 52 * 16 + 20, 3);
  WriteU32(kContext + scene::kCtxJoints, joints);
  WriteU32(kContext + scene::kCtxBoneMatrices, bones);
  DrawListImage l(kCommands);
  l.AddWords(52, {16});
  l.Add(29);
  Draw(l);
  const uint32_t entry = kContext + scene::kCtxTransformStack;
  EXPECT_EQ(ReadFloats(entry + 64, 16), Translation(1, 2, 19));
  EXPECT_EQ(ReadFloats(entry + 48, 4), (std::vector<float>{11, 22, 49, 1}));
}

TEST_F(TransformsTest, PopsUploadTheEntryBelow) {
  DrawListImage l(kCommands);
  l.Add(35);
  std::vector<uint8_t> node = Words({0x100, 0, 0});
  const auto m = Translation(0, 0, 1);
  for (uint32_t i = 0; i < 16; ++i) tb::test::PutF32(node, 12 + 4 * i, m[i]);
  l.Add(33, node);
  l.Add(38);
  l.Add(29);
  WriteU32(kContext + scene::kCtxWvpRegister, scene::kNoRegister);
  Call(slots::BeginModelTransforms, {kContext});
  Draw(l);
  const auto up = Uploads();
  ASSERT_EQ(up.size(), 4u);
  EXPECT_EQ(up[1].data[11], 31.0f);
  EXPECT_EQ(up[3].data, (std::vector<float>{1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30}));
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(TransformsTest, DrawEntryPreparesTheContextAndBindsNames) {
  // The per-draw entry named like the draw-word callback binds without a
  // resolver; another name stays unbound and is skipped.
  WriteString(scene::kImageDrawWordCallbackName, "drawword");
  WriteString(0x82E33000, "drawword");
  WriteString(0x82E33010, "unknown");
  WriteU32(kCallbacksAt, 0x82E33000), WriteU16(kCallbacksAt + 16, 8);
  WriteU32(kCallbacksAt + 20, 0x82E33010);
  WriteU16(kList + 34, 2);
  // An opcode-32 command naming entry 0 of the name table, one naming
  // entry 5 (out of range, kept).
  const uint32_t names = 0x82E34000;
  WriteU32(names, 1), WriteU32(names + 4, names + 16), WriteU32(names + 16, 0x82E33000);
  WriteU32(kList + 8, names);
  WriteU32(scene::kCommandResolver, slots::TestSceneResolver.guest_address());
  Double(slots::TestSceneResolver, [](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r4.u32, 0x0000E300); });
  DrawListImage l(kCommands);
  const uint32_t bound = l.AddWords(32, {0, 0, 0});
  const uint32_t kept = l.AddWords(32, {5, 0x1234, 0});
  l.Add(29);
  Put(kCommands, l.Bytes());
  WriteU32(kList, kCommands);
  Call(slots::BindDrawListDefault, {kList});
  EXPECT_EQ(ReadU32(l.CommandAddress(bound) + 4), 0x0000E300u);
  EXPECT_EQ(ReadU32(l.CommandAddress(kept) + 4), 5u);
  EXPECT_EQ(ReadU32(l.CommandAddress(kept) + 8), 0x1234u);
  EXPECT_EQ(ReadU32(kCallbacksAt + 4), slots::WriteDrawWord96.guest_address());
  EXPECT_EQ(ReadU32(kCallbacksAt + 24), 0u);
  // Drawing through the game's entry: both callbacks run, the per-draw one
  // writes the context's word +96 into the instance data at its offset.
  auto& command = Double(slots::TestSceneCallbackA);
  WriteU32(l.CommandAddress(kept) + 4, 0);  // an unbound command would be called as it is
  WriteU32(l.CommandAddress(kept) + 8, 0);
  WriteU32(kBlock, 0);  // no texture table: the previous one stays
  WriteU32(kContext + scene::kCtxTextureRecords, 0x82E35000);
  WriteU32(kHeader + scene::kHeaderWvpRegister, 12);
  WriteU32(kContext + scene::kCtxWord96, 0x96);
  WriteU32(kBlock + 36, 0x82E36000);
  WriteU32(kHeader + scene::kHeaderJointSet, 0x82E37000);
  WriteU16(0x82E37000 + 26, 4), WriteU32(0x82E37000 + 52, 0x82E38000);
  auto& pre = Double(slots::TestSceneCallbackB);
  WriteU32(scene::kPreDrawCallbackAlt, slots::TestSceneCallbackB.guest_address());
  EXPECT_FALSE(Call(slots::ModelDrawCallback, {kContext, kHeader, 0, kBlock}).stopped);
  EXPECT_EQ(command.count(), 1u);
  EXPECT_EQ(ReadU32(kInstance + 8), 0x96u);
  EXPECT_EQ(pre.count(), 1u);  // the alternative, with the context's word +8
  EXPECT_EQ(ReadU32(kContext + scene::kCtxTextureRecords), 0x82E35000u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxWvpRegister), 12u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxJointCount), 4u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxJoints), 0x82E38000u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxBoneMatrices), 0x82E36000u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxModelBlock), kBlock);
  EXPECT_EQ(CallNames()[0], "ZEnable");
  EXPECT_EQ(CallNames()[1], "AlphaTestEnable");
  // The variant callback writes 2, 6 or 0 by the draw variant.
  for (const auto& [variant, code] : std::vector<std::pair<uint32_t, uint32_t>>{{100, 2}, {101, 6}, {7, 0}}) {
    WriteU32(kContext + scene::kCtxDrawVariant, variant);
    Call(slots::WriteDrawVariantCode, {kContext, kInstance, 0x20});
    EXPECT_EQ(ReadU32(kInstance + 0x20), code) << variant;
  }
}

class SceneParamConstantsTest : public tb::test::SceneBench {
 protected:
  static constexpr uint32_t kParams = 0x82E40000, kRecord = 0x82E41000;
  void SetUp() override {
    SceneBench::SetUp();
    WriteF32(tb::kImageMinusOne, 1.0f);
    WriteF32(tb::kImageTwo, 4.0f);
    WriteF32(scene::kImageSceneKE2, 0.5f);
    WriteF32(tb::kImageByteToUnit, 1.0f / 255.0f);
    WriteU32(kRecord + scene::kHeaderFactorRegister, 4);
    WriteU32(kRecord + scene::kHeaderColourRegister, 9);
  }
  std::vector<float> PixelRegister(uint32_t r) const {
    return ReadFloats(kDevice + scene::kDevicePixelConstants + 16 * r, 4);
  }
};

TEST_F(SceneParamConstantsTest, FactorColourAndThirdVector) {
  const float kc = 1.0f / 255.0f;
  const struct {
    uint32_t flags, mode;
    float density;
    std::vector<float> factor;
  } cases[] = {
      {0x00000000, 0, 0, {0, 1, 0, 1}},
      {0x80000000, 0, 0, {1.0f / 40.0f, -(1.0f / 40.0f * 50.0f), 7, 8}},
      {0x80000000, 2, 0.25f, {0.25f, 0, 7, 8}},
      {0xC0000000, 1, 0, {0.5f * (4.0f / 50.0f), -(0.5f * (4.0f / 50.0f) * 10.0f), 7, 8}},
      {0xC0000000, 3, 0, {0.5f * (1.0f / 50.0f), -(0.5f * (1.0f / 50.0f) * 10.0f), 7, 8}},
  };
  for (const auto& c : cases) {
    WriteU32(kParams, c.flags), WriteU32(kParams + 4, c.mode);
    WriteU8(kParams + 8, 255), WriteU8(kParams + 9, 51), WriteU8(kParams + 10, 0), WriteU8(kParams + 11, 102);
    WriteF32(kParams + 12, 10), WriteF32(kParams + 16, 50), WriteF32(kParams + 20, c.density);
    WriteF32(kParams + 24, 7), WriteF32(kParams + 28, 8);
    Call(slots::UploadSceneParamConstants, {kParams, kRecord});
    EXPECT_EQ(PixelRegister(4), c.factor) << c.flags << " " << c.mode;
    if (c.flags == 0) {
      EXPECT_EQ(PixelRegister(9), (std::vector<float>{0, 0, 0, 0}));
      EXPECT_EQ(ReadFloats(kDevice + scene::kDeviceSceneVector, 4), (std::vector<float>{0, 0, 0, 0}));
      continue;
    }
    EXPECT_EQ(PixelRegister(9), (std::vector<float>{255 * kc, 51 * kc, 0, 102 * kc}));
    const float a = 102 * kc, m = std::fmaf(-a, 10.0f, 50.0f) / 40.0f;
    EXPECT_EQ(ReadFloats(kDevice + scene::kDeviceSceneVector, 4), (std::vector<float>{(m - 1) / 10.0f, m, 1, a}));
  }
  EXPECT_EQ(ReadU64(kDevice + scene::kDevicePixelPending), (uint64_t{1} << 62) | (uint64_t{1} << 61));
  EXPECT_EQ(ReadU64(kDevice + scene::kDeviceVertexPending), uint64_t{1} << 40);
}

TEST_F(SceneParamConstantsTest, OpaqueColourAndMissingRegistersLeaveTheDeviceAlone) {
  WriteU32(kParams, 0);
  WriteU8(kParams + 11, 255);
  WriteU32(kRecord + scene::kHeaderFactorRegister, 0xFFFF);
  WriteU32(kRecord + scene::kHeaderColourRegister, 0xFFFF);
  WriteF32(kDevice + scene::kDeviceSceneVector, 42);
  Call(slots::UploadSceneParamConstants, {kParams, kRecord});
  EXPECT_EQ(ReadF32(kDevice + scene::kDeviceSceneVector), 42.0f);
  EXPECT_EQ(ReadU64(kDevice), 0u);
  EXPECT_EQ(ReadU64(kDevice + scene::kDevicePixelPending), 0u);
  WriteU32(scene::kColourWriteMaskWord, 0xF);
  Call(slots::DepthOffPassState);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"ZEnable", "ZWriteEnable", "ColorWriteEnable"}));
  EXPECT_EQ(Calls("ColorWriteEnable")[0].r[1], 0xFu);
  EXPECT_EQ(Calls("ZEnable")[0].r[1], 0u);
  EXPECT_EQ(Calls("ZWriteEnable")[0].r[1], 0u);
}

class PartGroupsTest : public tb::test::SceneBench {};

TEST_F(PartGroupsTest, GroupsDisallowAllButTheirLastList) {
  // Parts of bits 0..5; group 0 has three lists ({0}, {1, 2}, {3}), group 1
  // one list ({4}), group 2 none.
  const uint32_t r = 0x82E50000, block = 0x82E51000, sets = 0x82E52000, parts = 0x82E53000;
  WriteU32(r + scene::kResourcePartSetBytes, 1);
  WriteU32(r + scene::kResourceGroupCount, 3);
  WriteU32(r + scene::kResourceGroups, 0x82E54000);
  for (uint32_t i = 0; i < 6; ++i) WriteU32(parts + 80 * i + 8, i);
  const auto list = [&](uint32_t at, std::vector<uint32_t> members) {
    WriteU32(at + 4, static_cast<uint32_t>(members.size())), WriteU32(at + 8, at + 0x40);
    for (uint32_t k = 0; k < members.size(); ++k) WriteU32(at + 0x40 + 4 * k, parts + 80 * members[k]);
  };
  WriteU32(0x82E54000, 3), WriteU32(0x82E54004, 0x82E55000);
  list(0x82E55000, {0}), list(0x82E5500C, {1, 2}), list(0x82E55018, {3});
  WriteU32(0x82E54014, 1), WriteU32(0x82E54018, 0x82E56000);
  list(0x82E56000, {4});
  WriteU32(0x82E54028, 0);
  for (uint32_t s = 0; s < 4; ++s) WriteU32(block + 8 + 4 * s, sets + 8 * s);
  WriteU32(block + 60, 0x82E57000);
  WriteU8(sets, 0xFF), WriteU8(sets + 16, 0xFF);
  Call(slots::ApplyPartGroups, {r, block});
  EXPECT_EQ(ReadU8(sets + 16), 0x1F);  // bits 0, 1 and 2 disallowed
  EXPECT_EQ(ReadU8(sets + 8), 0x1F);
  EXPECT_EQ(ReadU32(0x82E57000), 2u);
  EXPECT_EQ(ReadU32(0x82E57004), 0u);
  // Enabling a disallowed part sets only its enabled bit.
  Call(slots::SetPartEnabled, {parts + 80, 0, block});
  EXPECT_EQ(ReadU8(sets), 0xBF);
  Call(slots::SetPartEnabled, {parts + 80, 1, block});
  EXPECT_EQ(ReadU8(sets), 0xFF);
  EXPECT_EQ(ReadU8(sets + 8), 0x1F);
  // Joints of a header without a joint set.
  EXPECT_EQ(Call(slots::GetJointCount, {0x82E58000}).u32(), 0u);
  WriteU32(0x82E59000, 0xDEAD);
  Call(slots::GetFirstJoint, {0x82E58000, 0x82E59000});
  EXPECT_EQ(ReadU32(0x82E59000), 0u);
  WriteString(0x82E5A000, "x");
  WriteU32(0x82E5B000, 0);
  Call(slots::FindPartByName, {0x82E5B000, 0x82E5A000, 0x82E59000});
  EXPECT_EQ(ReadU32(0x82E59000), 0xFFFFFFFFu);
  // A part without a name is never found, not even for an empty name.
  WriteU32(0x82E5B000, 1), WriteU32(0x82E5B004, 0x82E5C000);
  WriteU32(0x82E5C000 + offsetof(scene::PartRecord, name), 0);
  WriteString(0x82E5A000, "");
  Call(slots::FindPartByName, {0x82E5B000, 0x82E5A000, 0x82E59000});
  EXPECT_EQ(ReadU32(0x82E59000), 0xFFFFFFFFu);
}

}  // namespace
