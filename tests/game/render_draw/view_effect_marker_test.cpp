// The view effect's marker: rings on screen, the border arrow off screen,
// reached from the per-frame update of the view effect.
#include <gtest/gtest.h>

#include <vector>

#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kPlayer = 0x30000000;
constexpr uint32_t kObject = 0x30001000;
constexpr uint32_t kMatrixA = 0x30002000;

class ViewEffectMarkerTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x824203B0, 1.0f);     // world radius of a followed object
    WriteF32(0x82420388, 50.0f);    // largest ring
    WriteF32(0x8242038C, 10.0f);    // smallest ring
    WriteF32(0x82420390, 2.0f);     // slope
    WriteF32(0x82420394, 20.0f);    // threshold
    WriteF32(0x82420398, 3.0f), WriteU32(0x8242039C, 0xB);
    WriteF32(0x824203A0, 5.0f), WriteU32(0x824203A4, 0xA);
    WriteF32(0x824203A8, 4.0f);     // arrow size
    WriteF32(0x82000C28, 0.0f), WriteF32(0x820030A8, 640.0f), WriteF32(0x82000B94, 480.0f);
    WriteF32(0x820030AC, 320.0f), WriteF32(0x820030B0, 240.0f);
    WriteF32(0x820030A4, 300.0f), WriteF32(0x820030A0, 200.0f);
    WriteU32(tb::kCurrentPlayerWord, kPlayer);
    WriteU32(draw::kViewEffectObject, kObject);
    DoubleReturning(slots::CurrentPlayerWord4484, kMatrixA);
    DoubleReturning(slots::CurrentPlayerWord4496, 0x30003000);
    // Projection: the target at (sx, sy, 0.5) with w; its two offset points
    // `spread` pixels away in x.
    Double(slots::ProjectPointToScreen, [this](PPCContext& c, uint8_t* b) {
      projected_x_.push_back(LoadF32(b, c.r5.u32));
      const float off = LoadF32(b, c.r5.u32) - LoadF32(b, kObject + 12);
      StoreF32(b, c.r6.u32, screen_[0] + (off > 0 ? spread_ : off < 0 ? -2 * spread_ : 0));
      StoreF32(b, c.r6.u32 + 4, screen_[1]);
      StoreF32(b, c.r6.u32 + 8, 0.5f);
      c.f1.f64 = w_;
    });
    Double(slots::ApplyFlatDrawStatesNoUv);
    rings_ = &Double(slots::DrawRing);
    lines_ = &Double(slots::DrawThickLineEntry);
    Double(slots::Matrix4TransformPoint, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r5.u32, 1.0f), StoreF32(b, c.r5.u32 + 4, 0.0f), StoreF32(b, c.r5.u32 + 8, 0.0f);
    });
  }
  float screen_[2] = {100, 100};
  float spread_ = 5;
  double w_ = 1;
  std::vector<float> projected_x_;
  tb::test::CallRecorder *rings_ = nullptr, *lines_ = nullptr;
};

TEST_F(ViewEffectMarkerTest, RingRadiusRemapsAndClamps) {
  struct Case {
    float spread, radius;
  } cases[] = {{5, 10}, {15, 10}, {18, 16}, {30, 30}, {80, 50}};
  for (const Case& c : cases) {
    spread_ = c.spread;
    Call(slots::UpdateViewEffect);
    ASSERT_EQ(rings_->count() % 2, 0u);
    EXPECT_EQ(rings_->last().f[2], c.radius) << c.spread;
  }
  EXPECT_EQ(rings_->calls[0].r[0], 0xAu);
  EXPECT_EQ(rings_->calls[0].f[3], 5.0);
  EXPECT_EQ(rings_->calls[1].r[0], 0xBu);
  EXPECT_EQ(rings_->last().f[0], 100.0);
  EXPECT_EQ(lines_->count(), 0u);
}

TEST_F(ViewEffectMarkerTest, OnTheBoundOrBehindTheCameraDrawsTheBorderArrow) {
  screen_[0] = 0;  // exactly on the left bound
  Call(slots::UpdateViewEffect);
  screen_[0] = 100;
  w_ = 0;  // behind the camera
  Call(slots::UpdateViewEffect);
  EXPECT_EQ(rings_->count(), 0u);
  ASSERT_EQ(lines_->count(), 8u);
  // V = (1, 0, 0): k = 1, the tip at the ellipse's right end (620, 240).
  for (const auto& l : lines_->calls) {
    EXPECT_EQ(l.f[0], 620.0);
    EXPECT_EQ(l.f[1], 240.0);
  }
  EXPECT_EQ(lines_->calls[0].r[0], 0xAu);
  EXPECT_EQ(lines_->calls[2].r[0], 0xBu);
  EXPECT_LT(lines_->calls[0].f[2], 620.0);  // the arrow's back points inward
}

// A followed object's radius is the strength the port's hook reads from its
// record: the offset points lie that far from the target.
TEST_F(ViewEffectMarkerTest, AFollowedObjectsRadiusIsTheStrengthTheHookReads) {
  WriteF32(0x824203B0, 3.5f);
  WriteF32(kObject + 12, 7.0f);
  Call(slots::UpdateViewEffect);
  ASSERT_EQ(projected_x_.size(), 3u);
  EXPECT_EQ(projected_x_[0], 7.0f);
  EXPECT_EQ(projected_x_[1], 10.5f);
  EXPECT_EQ(projected_x_[2], 3.5f);
}

}  // namespace
