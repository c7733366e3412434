// Texture binding by record kind and the built-in pixel shaders, against the
// Direct3D stand-in.
#include <gtest/gtest.h>

#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;

// Checks how texture records are bound to samplers, how built-in pixel shaders are made and kept,
// and how scene parameters are stored and handed on. The binding fixture makes a device and two
// textures; its tests write records and table entries into guest memory, run the slot functions on
// them and read the outcome from the device or the logged calls. The scene parameter test makes no
// device: its setters fill one fixed block, whose address the apply call passes to the upload
// routine.
class TextureBindingTest : public tb::test::D3DBench {
 protected:
  static constexpr uint32_t kRecord = 0x82F97000, kList = 0x82F97100;
  void SetUp() override {
    D3DBench::SetUp();
    device = CreateDevice(1280, 720, kRenderDeviceWord);
    texture = Call(slots::D3DDevice_CreateTexture, {16, 16, 1, 1, 0, 0x18280186, 0, 3}).u32();
    other = Call(slots::D3DDevice_CreateTexture, {8, 8, 1, 1, 0, 0x18280186, 0, 3}).u32();
  }
  uint32_t Bound(uint32_t sampler) const { return ReadU32(device + d3d::kTextures + 4 * sampler); }
  uint32_t device = 0, texture = 0, other = 0;
};

TEST_F(TextureBindingTest, EachKindBindsItsTextureOrNone) {
  struct Case {
    uint32_t kind;
    bool list;
    bool binds;
  };
  const Case cases[] = {{0, false, true}, {2, false, true}, {3, false, true}, {5, false, true},
                        {4, true, true},  {1, false, false}, {6, false, false}};
  // Records lie in the resources that hold them, odd addresses too.
  for (const uint32_t record : {kRecord, kRecord + 0x201}) {
    for (const Case& c : cases) {
      // Puts `other` back before each case; without it, a kind that binds nothing would still show
      // the texture of the case before.
      Call(slots::D3DDevice_SetTexture, {device, 3, other, 0});
      WriteU32(record + 28, c.kind);
      WriteU32(kList, texture);
      // Kind 4 keeps the address of a list at +52 and binds the list's first texture, where the
      // other binding kinds keep the texture itself.
      WriteU32(record + 52, c.list ? kList : texture);
      Call(slots::BindTexture, {record, 3});
      EXPECT_EQ(Bound(3), c.binds ? texture : other) << "kind " << c.kind << " at " << record;
    }
    WriteU16(record + 36, 640);
    WriteU16(record + 38, 480);
    Call(slots::TextureRecordWidth, {record, kList + 8});
    Call(slots::TextureRecordHeight, {record, kList + 10});
    EXPECT_EQ(ReadU16(kList + 8), 640u) << record;
    EXPECT_EQ(ReadU16(kList + 10), 480u) << record;
  }
  // The loop left kRecord at kind 6, which binds nothing. Its word at +52 still holds `texture`,
  // so only the kind has to be put back.
  WriteU32(kRecord + 28, 0);
  Call(slots::BindTexture, {kRecord, 3});
  const auto calls = Calls("D3DDevice_SetTexture");
  EXPECT_EQ(static_cast<uint64_t>(calls.back().r[3]), 0x10000000u);  // sampler 3's bit
  EXPECT_EQ(ReadU64(device + d3d::kFetchPending) & 0x10000000u, 0x10000000u);
  // Fetch constants are 24 bytes a sampler; the word at +8 of sampler 3's has to match the
  // texture's own word at +36.
  EXPECT_EQ(ReadU32(device + d3d::kFetchConstants + 3 * 24 + 8), ReadU32(texture + 36));
  // Samplers 0 to 31 each have a bit in the low half of the pending mask
  // handed on; a sampler past them marks none.
  uint64_t handed = 1;
  Double(slots::D3DDevice_SetTexture, [&](PPCContext& c, uint8_t*) { handed = c.r6.u64; });
  // The mask is 0x80000000 shifted right by the sampler number. A shift count that wrapped at 32
  // would give sampler 32 the bit of sampler 0, where 0 is expected.
  const std::pair<uint32_t, uint64_t> pending[] = {{0, 0x80000000u}, {31, 1}, {32, 0}, {40, 0}};
  for (const auto& [sampler, mask] : pending) {
    Call(slots::BindTexture, {kRecord, sampler});
    EXPECT_EQ(handed, mask) << sampler;
  }
}

TEST_F(TextureBindingTest, BuiltinPixelShadersAreMadeOnceAndRetriedWhenRefused) {
  // Entries here are 8 bytes: the function, then the shader made from it at +4.
  WriteU32(kBuiltinPixelShaders + 8 * 3, 0x82F98000);
  Call(slots::UseBuiltinPixelShader, {3});
  Call(slots::UseBuiltinPixelShader, {3});
  EXPECT_EQ(Calls("D3DDevice_CreatePixelShader").size(), 1u);
  const uint32_t shader = ReadU32(kBuiltinPixelShaders + 8 * 3 + 4);
  ASSERT_NE(shader, 0u);
  EXPECT_EQ(ReadU32(device + d3d::kPixelShader), shader);
  // Entry 4 has no function: the device refuses it each time and 0 is set.
  Call(slots::UseBuiltinPixelShader, {4});
  Call(slots::UseBuiltinPixelShader, {4});
  // One creation for entry 3 and two for entry 4: a refusal leaves the entry's shader word at 0,
  // which reads as not made yet, so the next use tries again.
  EXPECT_EQ(Calls("D3DDevice_CreatePixelShader").size(), 3u);
  EXPECT_EQ(ReadU32(device + d3d::kPixelShader), 0u);
}

}  // namespace

namespace {

// The scene parameter setters down to the scene layer's record setters.
class SceneParamsTest : public tb::test::GuestBench {};

TEST_F(SceneParamsTest, SettersWriteTheBlockAndTheTextMatrixIsOneAddress) {
  constexpr uint32_t kBlock = 0x824202EC;
  Call(tb::slots::SceneParamsSetColour, {0x1FF, 2, 3, 4});
  // Each component is cut to its low byte, so 0x1FF becomes 0xFF, and the first one lands in the
  // top byte.
  EXPECT_EQ(ReadU32(kBlock + 8), 0xFF020304u);
  Call(tb::slots::SceneParamsSetA, {}, {1.5, -2.0});
  EXPECT_EQ(ReadF32(kBlock + 12), 1.5f);
  EXPECT_EQ(ReadF32(kBlock + 16), -2.0f);
  Call(tb::slots::SceneParamsSetC, {77});
  EXPECT_EQ(ReadU32(kBlock + 4), 77u);
  auto& apply = DoubleReturning(tb::slots::UploadSceneParamConstants, 9);
  EXPECT_EQ(Call(tb::slots::SceneParamsApply, {5}).u32(), 9u);
  // Apply puts the block's address in front and moves its own argument to second place; the
  // double's 9 comes back as its result.
  EXPECT_EQ(apply.last().r[0], kBlock);
  EXPECT_EQ(apply.last().r[1], 5u);

  for (uint32_t i = 0; i < 16; ++i) WriteF32(0x82FB1000 + 4 * i, float(i));
  Call(tb::slots::StoreTextMatrix, {0x82FB1000});
  const uint32_t matrix = Call(tb::slots::TextMatrixAddress).u32();
  EXPECT_EQ(matrix, 0x82F0E7A0u);
  // Each float holds its own index, so 15 at +60 shows that the last of the sixteen was copied
  // too.
  EXPECT_EQ(ReadF32(matrix + 60), 15.0f);
  WriteU32(0x82F0E790, 0xABCD);
  Call(tb::slots::CopyRenderWord, {0x82FB2000});
  EXPECT_EQ(ReadU32(0x82FB2000), 0xABCDu);
}

}  // namespace
