// The view frame's 2D overlays: gauge strips under their fixed camera, the
// aim vignette's fade and shape, and the aim-point sprite.
#include <cmath>
#include <vector>

#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "players/player_options.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "image_constants.h"
#include "player_control/view_overlays.h"

namespace tb::test {
namespace {

// Addresses in the bench's own memory, not host pointers. They lie 0x100000 apart so that the
// player record and the viewport record have room without overlapping.
constexpr uint32_t kOverlayRecord = 0x40100000;
constexpr uint32_t kOverlayViewport = 0x40200000;

// Plants the constants and call doubles that the gauge, vignette and sprite code read, so that the
// expected numbers follow from values set here. The record sits in slot 0, yet the index double
// answers 2, which lets a test tell a passed-on index from a zero left in the register.
class ViewOverlaysTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kOverlayRecord).Slot(0).Current();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageTwo, 2.0f);
    // The widening factor for the view: a width of 200 becomes 250, which adds 25 on each side.
    WriteF32(0x82003258, 1.25f);
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    Double(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kOverlayRecord); }
};

// Build order and draw order differ. The armour mesh at record + 5000 is built first and the
// health mesh at record + 6288 second, but health is drawn first. The fills 0.75 and 0.25 are
// unequal so that a swap of the two would show.
TEST_F(ViewOverlaysTest, GaugeStripsAreBuiltThenDrawnUnderTheFixedCamera) {
  const float projection[6] = {10, -10, -20, 20, 1, 3};  // top, bottom, left, right, near, far
  const uint32_t at[6] = {0x82003B30, 0x82003B34, 0x82003B38, 0x82003B3C, 0x82003B40, 0x8200371C};
  for (unsigned n = 0; n < 6; ++n) WriteF32(at[n], projection[n]);
  WriteF32(0x820036E4, 5.0f);
  WriteF32(0x820019B4, -1.0f);
  player().shown_armour = 0.75f;
  player().shown_health = 0.25f;
  CallRecorder& builds = Double(slots::BuildMenuBarMesh);
  std::vector<double> look;
  CallRecorder& looks = Double(slots::MatrixLookAt, [&](PPCContext& c, uint8_t*) {
    for (unsigned n = 1; n <= 9; ++n) look.push_back(c.fpr(n).f64);
  });
  std::vector<float> drawn_projection;
  CallRecorder& strips = Double(slots::DrawSegmentedStrip, [&](PPCContext& c, uint8_t* b) {
    // Elements 0, 5, 10 and 14 of the 4 x 4 matrix, read while the call is running. With the
    // planted values they come to 2 / 40 = 0.05, 2 / 20 = 0.1, 1 / (1 - 3) = -0.5 and again 1 / (1
    // - 3) = -0.5. Each strip overwrites the vector, so the check at the end sees the second
    // strip's matrix.
    drawn_projection = {LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 20), LoadF32(b, c.r4.u32 + 40),
                        LoadF32(b, c.r4.u32 + 56)};
  });
  ASSERT_FALSE(Call(slots::DrawGaugeStrips).stopped);

  ASSERT_EQ(builds.count(), 2u);
  EXPECT_EQ(builds.calls[0].r[0], kOverlayRecord + 5000u);
  EXPECT_EQ(builds.calls[0].r[1], 46u);
  EXPECT_EQ(builds.calls[0].r[2], 1u);
  EXPECT_EQ(builds.calls[0].f[0], 0.75);
  EXPECT_EQ(builds.calls[1].r[0], kOverlayRecord + 6288u);
  EXPECT_EQ(static_cast<int32_t>(builds.calls[1].r[2]), -1);
  EXPECT_EQ(builds.calls[1].f[0], 0.25);
  // Eye (0, 5, 0), target the origin, up (0, 0, -1). The camera looks straight down the y axis, so
  // up must lie off that axis or the look-at would have no sideways direction.
  EXPECT_EQ(look, (std::vector<double>{0, 5, 0, 0, 0, 0, 0, 0, -1}));

  ASSERT_EQ(strips.count(), 2u);
  EXPECT_EQ(strips.calls[0].r[0], looks.last().r[0]);  // the look-at matrix is the view
  EXPECT_EQ(strips.calls[0].r[2], kOverlayRecord + 6288u);
  EXPECT_EQ(strips.calls[1].r[2], kOverlayRecord + 5000u);
  EXPECT_EQ(strips.calls[1].r[3], 46u);
  // The orthographic projection of the six image floats.
  EXPECT_EQ(drawn_projection, (std::vector<float>{0.05f, 0.1f, -0.5f, -0.5f}));
}

// Records the vignette's output for checking: the box rectangles, the six coordinates of each
// triangle, and one letter per emit or submit call so that their order can be tested.
class AimVignetteTest : public ViewOverlaysTest {
 protected:
  void SetUp() override {
    ViewOverlaysTest::SetUp();
    // A 200 x 100 view at (40, 20); opening half-axes 50 and 25; sides 125.
    player().view_width = 200;
    player().view_height = 100;
    player().view_left = 40;
    player().view_top = 20;
    WriteF32(0x8242419C, 1.0f);
    WriteF32(0x824241A0, 2.0f);
    WriteF32(0x82003B50, 0.5f);
    // A step of pi / 40 cuts a quarter turn into 20 parts, so four corners take 4 x 20 = 80
    // triangles.
    WriteF32(0x82003B44, static_cast<float>(M_PI / 40));
    WriteF64(0x82003B48, 1.0 / 255);
    // The low byte is zero and the level stops at 200, so adding the level fills that byte without
    // a carry into the other three.
    WriteU32(0x824243A8, 0x10203000);
    WriteU32(0x824243AC, 200);
    // The change in level per frame; the 200 above is the highest level.
    WriteU32(0x824243B0, 30);
    Double(slots::GetPlayerOptionBit9, [this](PPCContext& c, uint8_t*) {
      // The option has to be asked for the index that the current-player double returned.
      EXPECT_EQ(c.r3.u32, 2u);
      c.r3.u64 = option_;
    });
    boxes_ = &Double(slots::DrawBox, [this](PPCContext& c, uint8_t*) {
      // Left, top, right and bottom edges, not a position and a size.
      box_rects_.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64),
                            static_cast<float>(c.f3.f64), static_cast<float>(c.f4.f64)});
    });
    begins_ = &Double(slots::ImmediateBatchBeginSolidColour);
    Double(slots::EmitOverlayVertices, [this](PPCContext& c, uint8_t*) {
      std::vector<float> t;
      // Three vertices as x, y pairs: the outer corner, then two neighbouring points on the arc.
      for (unsigned n = 1; n <= 6; ++n) t.push_back(static_cast<float>(c.fpr(n).f64));
      triangles_.push_back(t);
      order_.push_back('e');
    });
    Double(slots::SubmitOverlayBatch, [this](PPCContext&, uint8_t*) { order_.push_back('s'); });
  }
  uint32_t option_ = 1;
  CallRecorder *boxes_, *begins_;
  std::vector<std::vector<float>> box_rects_, triangles_;
  std::string order_;
};

// With the option on, the level rises by 30 while aiming with the sprite flag clear, and falls by
// 30 in the other cases: 50 goes to 80 or to 20. Steps past an end stop there, so 190 gives 200
// and 10 gives 0. With the option off the level holds at 50 and nothing is drawn.
TEST_F(AimVignetteTest, LevelFadesByOneStepPerFrameWithinItsBounds) {
  struct Case {
    uint32_t option, aiming, sprite;
    int32_t before, after;
  };
  for (const Case& k : {Case{0, 1, 0, 50, 50}, Case{1, 1, 0, 50, 80}, Case{1, 1, 1, 50, 20}, Case{1, 0, 0, 10, 0},
                        Case{1, 0, 0, 0, 0}, Case{1, 1, 0, 190, 200}, Case{1, 1, 0, 200, 200}}) {
    option_ = k.option;
    player().aim_flag = k.aiming;
    player().flag_word_b = k.sprite;
    player().vignette_level = k.before;
    // The recorder keeps counting across the cases, so the option-off case is compared with the
    // count just before its own call.
    const size_t drawn = boxes_->count();
    Call(slots::DrawAimVignette);
    EXPECT_EQ(player().vignette_level, k.after) << k.before;
    if (k.option == 0) {
      EXPECT_EQ(boxes_->count(), drawn);
    } else {
      // The base colour word plus the level, even at level 0.
      EXPECT_EQ(boxes_->last().r[0], 0x10203000u + static_cast<uint32_t>(k.after));
    }
  }
}

// The view's centre is (140, 70), so the opening spans x 90 to 190 and y 45 to 95. The side boxes
// reach 125 from the centre, to 15 and 265, and run the full height. The top and bottom boxes fill
// only the gap between them.
TEST_F(AimVignetteTest, FourBoxesAndFourCornerFansFrameTheOpening) {
  player().vignette_level = 0x40;
  Call(slots::DrawAimVignette);  // not aiming: falls to 0x22
  EXPECT_EQ(box_rects_, (std::vector<std::vector<float>>{
                            {15, 20, 90, 120}, {190, 20, 265, 120}, {90, 20, 190, 45}, {90, 95, 190, 120}}));
  ASSERT_EQ(begins_->count(), 1u);
  const RecordedCall& begin = begins_->last();
  EXPECT_EQ(begin.r[0], 80u);
  // The colour's channels, scaled to 0..1, in f1..f4; the matrices none.
  EXPECT_FLOAT_EQ(static_cast<float>(begin.f[0]), static_cast<float>(0x10 / 255.0));
  EXPECT_FLOAT_EQ(static_cast<float>(begin.f[1]), static_cast<float>(0x20 / 255.0));
  EXPECT_FLOAT_EQ(static_cast<float>(begin.f[2]), static_cast<float>(0x30 / 255.0));
  EXPECT_FLOAT_EQ(static_cast<float>(begin.f[3]), static_cast<float>(0x22 / 255.0));
  EXPECT_EQ(begin.r[5], 0u);
  EXPECT_EQ(begin.r[6], 0u);
  ASSERT_EQ(triangles_.size(), 80u);
  EXPECT_EQ(order_.back(), 's');
  // Top-left corner first, from the arc's end on the x axis ...
  EXPECT_EQ(triangles_[0][0], 90.0f);
  EXPECT_EQ(triangles_[0][1], 45.0f);
  EXPECT_EQ(triangles_[0][2], 90.0f);
  EXPECT_EQ(triangles_[0][3], 70.0f);
  // The next arc point, one step on: about (90.15, 68.04), measured from the centre with half-axes
  // 50 and 25.
  EXPECT_NEAR(triangles_[0][4], 140 - 50 * std::cos(M_PI / 40), 1e-3);
  EXPECT_NEAR(triangles_[0][5], 70 - 25 * std::sin(M_PI / 40), 1e-3);
  // ... bottom-right corner last, reaching the y axis.
  const std::vector<float>& last = triangles_.back();
  EXPECT_EQ(last[0], 190.0f);
  EXPECT_EQ(last[1], 95.0f);
  EXPECT_NEAR(last[4], 140.0, 1e-3);
  EXPECT_NEAR(last[5], 95.0, 1e-3);
}

// The sprite needs its flag set, the pause word clear and a stage word other than 90. The drawn
// case comes last, and the checks after the loop read that one call.
TEST_F(ViewOverlaysTest, AimPointSpriteIsDrawnOnlyWhileSwitchedOn) {
  WriteU32(kCurrentViewportWord, kOverlayViewport);
  ViewportRecord& v = View<ViewportRecord>(base(), kOverlayViewport);
  v.origin_x = 40;
  v.extent_width = 200;  // widened to 250: the left edge moves to 15
  WriteF32(0x8200378C, 16.0f);
  player().aim_point[0] = 180.0f;
  player().aim_point[1] = 66.0f;
  std::vector<float> placed;
  std::vector<uint32_t> tail;
  CallRecorder& quads = Double(slots::DrawTextureRecordQuad, [&](PPCContext& c, uint8_t* b) {
    placed = {LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r5.u32), LoadF32(b, c.r5.u32 + 4)};
    tail.clear();
    // The first eight integer arguments travel in registers, so the ninth to the thirteenth have
    // to be read from the caller's stack.
    for (unsigned n = 9; n <= 13; ++n) tail.push_back(StackArgument(b, c, n));
  });
  struct Case {
    uint32_t sprite, pause, stage;
    bool drawn;
  };
  for (const Case& k : {Case{0, 0, 0, false}, Case{1, 1, 0, false}, Case{1, 0, 90, false}, Case{1, 0, 7, true}}) {
    player().flag_word_b = k.sprite;
    player().pause_word = k.pause;
    WriteU32(0x82F1E704, k.stage);
    const size_t before = quads.count();
    Call(slots::DrawAimPointSprite);
    EXPECT_EQ(quads.count(), before + (k.drawn ? 1 : 0)) << k.sprite << k.pause << k.stage;
  }
  EXPECT_EQ(quads.last().r[0], 0x83066D08u);
  EXPECT_EQ((std::vector<uint64_t>{quads.last().r[3], quads.last().r[4], quads.last().r[5], quads.last().r[6],
                                   quads.last().r[7]}),
            (std::vector<uint64_t>{32, 32, 0, 0, 0}));
  // The aim point's x of 180 is 140 from the view's left edge at 40, so it lands at 15 + 140 x
  // 1.25 = 190. The y of 66 is not scaled, and both half sizes are the planted 16.
  EXPECT_EQ(placed, (std::vector<float>{15 + 140 * 1.25f, 66, 16, 16}));
  EXPECT_EQ(tail, (std::vector<uint32_t>{255, 255, 255, 110, 2}));
}

}  // namespace
}  // namespace tb::test
