// The immediate presets on the Direct3D stand-in: what they leave in the
// device record.
#include <gtest/gtest.h>

#include "render_immediate/front_immediate.h"
#include "support/d3d_fixture.h"
#include "render_immediate/render_immediate.h"

namespace {

using namespace tb;
using namespace tb::d3d;

class PresetsOnDeviceTest : public tb::test::D3DBench {
 protected:
  static constexpr uint32_t kRecord = 0x82FE0000;
  // The device is created after the bench is set up, and its address is kept because Word reads
  // every field relative to it.
  void SetUp() override {
    D3DBench::SetUp();
    device = CreateDevice(1280, 720, kRenderDeviceWord);
    InstallFunctionTable();
  }
  uint32_t Word(uint32_t offset) const { return ReadU32(device + offset); }
  uint32_t device = 0;
};

TEST_F(PresetsOnDeviceTest, TheTexturedPresetLeavesStatesSamplerAndShadersOnTheDevice) {
  const uint32_t texture =
      Call(slots::D3DDevice_CreateTexture, {32, 32, 1, 1, 0, 0x18280186, 0, 3}).u32();
  WriteU32(kRecord + 28, 0);
  WriteU32(kRecord + 52, texture);
  // Table entries are 8 bytes: the function address goes in the first word, and the second holds
  // the shader that the test later finds on the device.
  WriteU32(0x82F04990 + 8 * 3, 0x82FE1000);  // built-in pixel shader 3's function
  Call(slots::ApplyTexturedDrawStates, {kRecord, 0, 0, 1, 3, 1});
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState + 4), 24u);
  EXPECT_EQ(Word(kModeControl) & 7, 2u);           // clockwise culled
  // One word holds both blend factors, the source in the low five bits and the destination from
  // bit 8.
  EXPECT_EQ(Word(kBlendControl) & 0x1F, 6u);
  EXPECT_EQ((Word(kBlendControl) >> 8) & 0x1F, 7u);
  EXPECT_EQ(Word(kBlendEnable) >> 31, 1u);
  EXPECT_EQ((Word(kColourControl) >> 3) & 1, 0u);
  EXPECT_EQ((Word(kDepthControl) >> 2) & 1, 0u);  // no depth writes
  const uint32_t fetch = kFetchConstants;
  EXPECT_EQ(Word(kTextures), texture);
  EXPECT_EQ(Word(fetch + 4), ReadU32(texture + 32));
  // Two neighbouring three-bit fields of the first fetch word must both hold 3; the filter fields
  // are checked in the word at +12.
  EXPECT_EQ((Word(fetch) >> 10) & 7, 3u);
  EXPECT_EQ((Word(fetch) >> 13) & 7, 3u);
  EXPECT_EQ((Word(fetch + 12) >> 19) & 3, 1u);
  EXPECT_EQ((Word(fetch + 12) >> 23) & 3, 1u);
  // Checked first because the comparison below would also hold if both words were zero.
  EXPECT_NE(Word(kPixelShader), 0u);
  EXPECT_EQ(Word(kPixelShader), ReadU32(0x82F04990 + 8 * 3 + 4));
  EXPECT_EQ(Word(kViewportControl) & 0x3F, 0x3Fu);
  EXPECT_EQ(ReadU64(device + kVertexPending) >> 63, 1u);

  // The model bracket: c7 from the image and its group pending, the bias set.
  WriteF32(0x82420254, 0.25f);
  WriteU32(0x82F0DD50, 0x3A000000);
  Call(slots::ApplyModelRenderStatesA, {0});
  // Constants are 16 bytes each, so c7 starts 112 bytes into the vertex constants.
  EXPECT_EQ(ReadF32(device + kVertexConstants + 16 * 7), 0.25f);
  EXPECT_EQ((ReadU64(device + kVertexPending) >> 62) & 1, 1u);
  EXPECT_EQ(Word(kDepthBias), 0x3A000000u);
  // The second call ends the bracket by putting the depth bias back to zero, so later draws are
  // not shifted by it.
  Call(slots::ApplyModelRenderStatesB);
  EXPECT_EQ(Word(kDepthBias), 0u);
}

}  // namespace
