#include <cmath>

#include "view_bench.h"

namespace {

// Sx = Sy = 1/256, so 1/Sx = 256; half extent 160 x 120, origin (8, 4).
class ScreenMappingTest : public tb::test::ViewBench {
 protected:
  static constexpr float kOx = 8, kOy = 4, kHw = 160, kHh = 120;
  static constexpr uint32_t kIn = 0x82E30000;
  static constexpr uint32_t kOut = 0x82E30020;

  void SetUp() override {
    ViewBench::SetUp();
    SetViewScales(kOx, kOy, kHw, kHh, 1.0f / 256, 1.0f / 256);
    WriteF32(tb::kImageZeroDepthFactor, 0.125f);
  }

  std::pair<float, float> ToScreen(const rex::GuestFunctionSlot& slot, F3 p) {
    WriteVec3(kIn, p);
    Call(slot, {kIn, kOut});
    return {ReadF32(kOut), ReadF32(kOut + 4)};
  }
};

TEST_F(ScreenMappingTest, ViewPointsOnTheScreen) {
  // 1/Sx stays 256; y goes by its own axis's scale.
  const struct {
    F3 p;
    float inverse_sy, x, y;
  } cases[] = {
      {{0, 0, -5}, 256, kOx + kHw, kOy + kHh},            // on the axis: the view's centre
      {{1, 1, -4}, 256, kOx + kHw + 64, kOy + kHh - 64},  // right and up of the axis
      {{-2, 0.5f, -8}, 256, kOx + kHw - 64, kOy + kHh - 16},
      {{1, 1, -4}, 128, kOx + kHw + 64, kOy + kHh - 32},
      {{-2, 0.5f, -8}, 512, kOx + kHw - 64, kOy + kHh - 32},
  };
  for (const auto& c : cases)
    for (const auto* slot : {&tb::slots::ViewPointToScreen, &tb::slots::ViewPointToScreenSafe}) {
      SetViewScales(kOx, kOy, kHw, kHh, 1.0f / 256, 1.0f / c.inverse_sy);
      const auto [x, y] = ToScreen(*slot, c.p);
      EXPECT_EQ(x, c.x) << slot->name() << " " << c.p.x << " 1/Sy " << c.inverse_sy;
      EXPECT_EQ(y, c.y) << slot->name() << " " << c.p.y << " 1/Sy " << c.inverse_sy;
    }
}

TEST_F(ScreenMappingTest, ZeroDepth) {
  for (float z : {0.0f, -0.0f}) {
    const auto [x, y] = ToScreen(tb::slots::ViewPointToScreen, {1, 1, z});
    EXPECT_TRUE(std::isinf(x) && std::isinf(y)) << z;
    // The safe mapping takes its fixed factor in place of 1/z.
    const auto [sx, sy] = ToScreen(tb::slots::ViewPointToScreenSafe, {1, 1, z});
    EXPECT_EQ(sx, kOx + kHw - 32) << z;
    EXPECT_EQ(sy, kOy + kHh + 32) << z;
  }
}

TEST_F(ScreenMappingTest, ViewVectorThroughAScreenPoint) {
  WriteF32(kIn, kOx + kHw);
  WriteF32(kIn + 4, kOy + kHh);
  Call(tb::slots::ScreenPointToViewVector, {kIn, kOut}, {3.0});
  EXPECT_EQ(ReadF32(kOut), 0.0f);
  EXPECT_EQ(ReadF32(kOut + 4), 0.0f);
  EXPECT_EQ(ReadF32(kOut + 8), -3.0f);

  // Any screen point: the vector has the length asked for and maps back to
  // the point, also where each axis has its own scale.
  const float points[][2] = {{0, 0}, {300, 17}, {kOx + kHw + 64, kOy + kHh - 64}, {-50, 400}};
  for (const float sy : {1.0f / 256, 1.0f / 64}) {
    SetViewScales(kOx, kOy, kHw, kHh, 1.0f / 256, sy);
    for (const auto& pt : points) {
      WriteF32(kIn, pt[0]);
      WriteF32(kIn + 4, pt[1]);
      Call(tb::slots::ScreenPointToViewVector, {kIn, kIn + 0x10}, {5.0});
      const F3 v = ReadVec3(kIn + 0x10);
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f, 1e-5f);
      EXPECT_LT(v.z, 0.0f);
      const auto [x, y] = ToScreen(tb::slots::ViewPointToScreen, v);
      EXPECT_NEAR(x, pt[0], 1e-3f) << "Sy " << sy;
      EXPECT_NEAR(y, pt[1], 1e-3f) << "Sy " << sy;
    }
  }
}

TEST_F(ScreenMappingTest, SizesAtADepth) {
  WriteF32(kIn, 2);
  WriteF32(kIn + 4, 3);
  // The output is the third argument; the second is not read.
  Call(tb::slots::ViewSizeToScreen, {kIn, kIn, kOut}, {4.0});
  EXPECT_EQ(ReadF32(kOut), 128.0f);
  EXPECT_EQ(ReadF32(kOut + 4), 192.0f);
  EXPECT_EQ(ReadF32(kIn), 2.0f);
  // Each extent by its own axis's scale: 1/Sy = 128 here.
  SetViewScales(kOx, kOy, kHw, kHh, 1.0f / 256, 1.0f / 128);
  Call(tb::slots::ViewSizeToScreen, {kIn, kIn, kOut}, {4.0});
  EXPECT_EQ(ReadF32(kOut), 128.0f);
  EXPECT_EQ(ReadF32(kOut + 4), 96.0f);
}

}  // namespace
