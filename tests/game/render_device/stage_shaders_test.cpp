// The synthetic image's built-in shaders: every number the immediate draws
// use makes its shader and declaration on the console device on first use,
// and the rest of the tables stays empty.
#include <gtest/gtest.h>

#include "render_device/render_device.h"
#include "support/d3d_fixture.h"
#include "support/stage_drawing.h"

namespace tb::test {
namespace {

class StageShadersTest : public D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    CreateDevice(1280, 720, kRenderDeviceWord);
    ASSERT_TRUE(WriteStageDrawing(base()));
  }
};

TEST_F(StageShadersTest, EveryBuiltinNumberTheDrawsUseIsMadeOnFirstUse) {
  LogCapture log;
  for (uint32_t n : {0u, 2u, 4u, 6u}) {
    const uint32_t entry = kBuiltinVertexShaders + 16 * n;
    ASSERT_GE(ReadU32(entry), kStageDrawingArea) << "vertex shader " << n;
    ASSERT_LT(ReadU32(entry + 4), kStageDrawingAreaEnd) << "vertex shader " << n;
    ASSERT_FALSE(Call(slots::UseBuiltinVertexShader, {n}).stopped);
    EXPECT_NE(ReadU32(entry + 8), 0u) << "vertex shader " << n;
    EXPECT_NE(ReadU32(entry + 12), 0u) << "declaration " << n;
  }
  for (uint32_t n : {0u, 1u, 3u}) {
    ASSERT_FALSE(Call(slots::UseBuiltinPixelShader, {n}).stopped);
    EXPECT_NE(ReadU32(kBuiltinPixelShaders + 8 * n + 4), 0u) << "pixel shader " << n;
  }
  EXPECT_FALSE(log.Contains("not created"));
  EXPECT_FALSE(log.Contains("not a compiled container"));
  // The numbers no draw uses are left as the image has them: empty.
  for (uint32_t n : {1u, 3u, 5u, 7u}) EXPECT_EQ(ReadU32(kBuiltinVertexShaders + 16 * n), 0u) << n;
  EXPECT_EQ(ReadU32(kBuiltinPixelShaders + 8 * 2), 0u);
}

}  // namespace
}  // namespace tb::test
