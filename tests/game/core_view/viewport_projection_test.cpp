/*
 * Tests how the viewport's 16-bit rectangle becomes an aspect-corrected width and left edge, a
 * device viewport in pixels and a projection matrix. Each fixture writes the constants the
 * routines read into guest memory and doubles the calls they make. A test then fills the viewport
 * record, runs one routine and compares what reached the device double, the perspective recorder
 * or the player's view. The cases share one guest memory, so each sets the fields it depends on
 * before its call.
 */
#include "core_matrix4/matrix4.h"
#include "game_hooks/game_hooks.h"
#include "players/option_bits.h"
#include "players/player_options.h"
#include "render_device/render_device.h"
#include "view_bench.h"
#include "image_constants.h"

namespace {

class ViewportAspectTest : public tb::test::ViewBench {
 protected:
  void SetUp() override {
    ViewBench::SetUp();
    // The double captures the fixture and reads factor_ when it is called, so a case changes the
    // answer by assigning the member, without installing the double again.
    Double(tb::slots::DisplayAspectFactor, [this](tb::PPCContext& c, uint8_t*) { c.f1.f64 = factor_; });
  }
  float factor_ = 1.0f;
};

TEST_F(ViewportAspectTest, WidthAndCentredLeft) {
  struct Case {
    float factor, constant;
    int16_t width, x;
    uint32_t scaled;
    int32_t left;
  };
  // First row: 320 x 1.5 x 0.5 = 240 wide, and the left edge is 0 + (320 - 240) / 2 = 40. Second
  // row: 300 x 0.75 = 225, and 10 + 75 / 2 gives 10 + 37 = 47.
  const Case cases[] = {
      {1.5f, 0.5f, 320, 0, 240, 40},
      {0.75f, 1.0f, 300, 10, 225, 47},  // an odd difference rounds toward zero
      {0.5f, 1.0f, 333, 4, 166, 87},    // widened past the width: moves right
      {1.0f, 1.0f, 200, -30, 200, -30},
  };
  for (const Case& c : cases) {
    factor_ = c.factor;
    WriteF32(tb::kConst3258, c.constant);
    viewport().extent_width = c.width;
    viewport().origin_x = c.x;
    EXPECT_EQ(Call(tb::slots::ViewportAspectWidth).u32(), c.scaled) << c.width;
    // Compared as a signed 64-bit value, so a left edge of -30 must come back sign-extended
    // through the whole register.
    EXPECT_EQ(static_cast<int64_t>(Call(tb::slots::ViewportAspectLeft).r3), c.left) << c.width;
  }
}

class ApplyViewportTest : public tb::test::ViewBench {
 protected:
  static constexpr uint32_t kDevice = 0x82E40000;

  void SetUp() override {
    ViewBench::SetUp();
    // With the default 1280 x 720 screen these two constants give 1280 / 320 = 4 pixels a unit
    // across and 720 / 240 = 3 down.
    WriteF32(tb::kImagePixelsPerUnitX, 1.0f / 320.0f);
    WriteF32(tb::kConst2EE8, 1.0f / 240.0f);
    WriteU32(tb::kRenderDeviceWord, kDevice);
    WriteF32(tb::kStageNearDistance, 8.0f);
    WriteU32(tb::kStageFarDistance, 30000);
    Double(tb::slots::GetScreenSize, [this](tb::PPCContext& c, uint8_t* b) {
      tb::Store32(b, c.r3.u32, screen_width_);
      tb::Store32(b, c.r4.u32, screen_height_);
    });
    Double(tb::slots::D3DDevice_GetViewport, [](tb::PPCContext& c, uint8_t* b) {
      auto& rect = tb::View<tb::DeviceViewport>(b, c.r4.u32);
      // Junk in the rectangle shows that all four fields are replaced before the viewport is set
      // again, while the depth range of 0.25 to 0.75 has to survive the round trip.
      rect.x = rect.y = rect.width = rect.height = 0xDEADBEEF;
      rect.min_z = 0.25f;
      rect.max_z = 0.75f;
    });
    Double(tb::slots::D3DDevice_SetViewport, [this](tb::PPCContext& c, uint8_t* b) {
      const auto& rect = tb::View<tb::DeviceViewport>(b, c.r4.u32);
      set_ = {rect.x, rect.y, rect.width, rect.height, rect.min_z, rect.max_z};
      set_device_ = c.r3.u32;
    });
    // Leaves a mark the copy must carry over.
    perspective_ = &Double(tb::slots::Matrix4Perspective, [](tb::PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 16; ++i) tb::StoreF32(b, c.r3.u32 + 4 * i, static_cast<float>(i) + 0.5f);
    });
    viewport().field_of_view = 60.0f;
    viewport().aspect_ratio = 1.75f;
  }

  void SetView(int16_t x, int16_t y, int16_t w, int16_t h) {
    viewport().origin_x = x;
    viewport().origin_y = y;
    viewport().extent_width = w;
    viewport().extent_height = h;
  }

  struct Rect {
    uint32_t x, y, width, height;
    float min_z, max_z;
  };
  Rect set_{};
  uint32_t set_device_ = 0;
  uint32_t screen_width_ = 1280, screen_height_ = 720;
  tb::test::CallRecorder* perspective_ = nullptr;
};

TEST_F(ApplyViewportTest, ViewRectangleInPixels) {
  struct Case {
    int16_t x, y, w, h;
    uint32_t px, py, pw, ph;
  };
  // At 4 by 3 pixels a unit, (160, 120) lands on (640, 360). The origin of -10 gives -40, which
  // the device record holds as the unsigned word of the same bits.
  const Case cases[] = {
      {0, 0, 320, 240, 0, 0, 1280, 720},         // the full screen
      {160, 120, 160, 120, 640, 360, 640, 360},  // the lower right quarter
      {0, 120, 320, 120, 0, 360, 1280, 360},     // the lower half
      {-10, 0, 330, 240, static_cast<uint32_t>(-40), 0, 1320, 720},
  };
  for (const Case& c : cases) {
    SetView(c.x, c.y, c.w, c.h);
    ASSERT_FALSE(Call(tb::slots::ApplyViewportAndProjection).stopped);
    EXPECT_EQ(set_device_, kDevice);
    EXPECT_EQ(set_.x, c.px) << c.x;
    EXPECT_EQ(set_.y, c.py) << c.y;
    EXPECT_EQ(set_.width, c.pw) << c.w;
    EXPECT_EQ(set_.height, c.ph) << c.h;
    EXPECT_EQ(set_.min_z, 0.25f);
    EXPECT_EQ(set_.max_z, 0.75f);
  }
}

TEST_F(ApplyViewportTest, PixelsTruncateTowardZero) {
  screen_width_ = 1366;  // 4.26875 pixels per unit
  screen_height_ = 768;  // 3.2
  struct Case {
    int16_t x, y, w, h;
    uint32_t px, py, pw, ph;
  };
  // In the second row 5 x 4.26875 = 21.34 gives 21 and 5 x 3.2 gives 16; scaling by the whole
  // parts 4 and 3 would give 20 and 15.
  const Case cases[] = {
      {3, 1, 7, 5, 12, 3, 29, 16},  // 12.80..., 3.2, 29.88..., 16
      {5, 5, 2, 1, 21, 16, 8, 3},   // an origin whose pixels the whole part of the scale would not give
  };
  for (const Case& c : cases) {
    SetView(c.x, c.y, c.w, c.h);
    Call(tb::slots::ApplyViewportAndProjection);
    EXPECT_EQ(set_.x, c.px) << c.x;
    EXPECT_EQ(set_.y, c.py) << c.y;
    EXPECT_EQ(set_.width, c.pw) << c.w;
    EXPECT_EQ(set_.height, c.ph) << c.h;
  }
}

TEST_F(ApplyViewportTest, ProjectionFromTheLensAndTheHooksNearDistance) {
  SetView(0, 0, 320, 240);
  Call(tb::slots::ApplyViewportAndProjection);
  ASSERT_EQ(perspective_->count(), 1u);
  const auto& p = perspective_->last();
  EXPECT_EQ(p.r[0], tb::kProjectionMatrix);
  EXPECT_EQ(p.f[0], 60.0);
  EXPECT_EQ(p.f[1], 1.75);
  EXPECT_EQ(p.f[2], 2.0);  // the port's hook puts 2.0 in place of the stage's 8.0
  EXPECT_EQ(p.f[3], 30000.0);

  // The matrix is built in one place, its address is kept in a word, and its sixteen elements are
  // copied to a second place. The player's view receives both addresses.
  EXPECT_EQ(ReadU32(tb::kProjectionMatrixWord), tb::kProjectionMatrix);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(ReadF32(tb::kProjectionMatrixCopy + 4 * i), static_cast<float>(i) + 0.5f) << i;
  EXPECT_EQ(view().projection.get(), tb::kProjectionMatrix);
  EXPECT_EQ(view().projection_copy.get(), tb::kProjectionMatrixCopy);
}

TEST_F(ApplyViewportTest, NegativeFarDistanceIsSigned) {
  // The stored word is 0xFFFFFF9C; converted as unsigned it would put the far distance above four
  // thousand million.
  WriteU32(tb::kStageFarDistance, static_cast<uint32_t>(-100));
  Call(tb::slots::ApplyViewportAndProjection);
  EXPECT_EQ(perspective_->last().f[3], -100.0);
}

}  // namespace
