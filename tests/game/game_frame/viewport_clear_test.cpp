/*
 * Checks that ClearPlayerViewports turns the players' view rectangles into pixel rectangles and
 * hands them to one D3DDevice_Clear call. The fixture supplies view records and scale constants in
 * guest memory, and screen size and player count through doubles; the Clear double copies out what
 * the routine built. Pixels per unit are the screen size times a constant, so small screen sizes
 * give scales that are easy to check by hand.
 */
#include <array>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "render_device/render_device.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace {

using rex::PPCContext;

using Rect = std::array<int32_t, 4>;

class ViewportClearTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kState = tb::kViewRangeState;  // through the real accessor
  static constexpr uint32_t kDevice = 0x82E01000;
  static constexpr uint32_t kPlayer0 = 0x82E10000;

  struct Viewport {
    int16_t left, top, width, height;
  };

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(tb::kRenderDeviceWord, kDevice);
    Double(tb::slots::GetScreenSize, [this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, c.r3.u32, screen_w_);
      rex::Store32(b, c.r4.u32, screen_h_);
    });
    Double(tb::slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    clear_ = &Double(tb::slots::D3DDevice_Clear, [this](PPCContext& c, uint8_t* b) {
      // The rectangles are read during the call, while the guest memory that holds them is sure to
      // be filled; rects_ keeps those of the last call only. Rectangle i starts at r5 + 16 * i.
      rects_.clear();
      for (uint32_t i = 0; i < c.r4.u32; ++i) {
        Rect r;
        for (uint32_t k = 0; k < 4; ++k) r[k] = static_cast<int32_t>(rex::Load32(b, c.r5.u32 + 16 * i + 4 * k));
        rects_.push_back(r);
      }
    });
  }

  // Screen size times these gives the pixels per unit the test wants.
  void SetScale(uint32_t w, uint32_t h, float kx, float ky) {
    screen_w_ = w;
    screen_h_ = h;
    WriteF32(tb::kImagePixelsPerUnitX, kx);
    WriteF32(tb::kConst2EE8, ky);
  }

  void SetPlayer(uint32_t slot, uint32_t record, Viewport v) {
    // Filling a slot does not change players_, so a test can make the count and the filled slots
    // disagree.
    WriteU32(tb::kPlayerRecords + 4 * slot, record);
    WriteU16(record + tb::kPlayerViewWidth, static_cast<uint16_t>(v.width));
    WriteU16(record + tb::kPlayerViewHeight, static_cast<uint16_t>(v.height));
    WriteU16(record + tb::kPlayerViewLeft, static_cast<uint16_t>(v.left));
    WriteU16(record + tb::kPlayerViewTop, static_cast<uint16_t>(v.top));
  }

  uint32_t screen_w_ = 8, screen_h_ = 6, players_ = 0;
  tb::test::CallRecorder* clear_ = nullptr;
  std::vector<Rect> rects_;
};

TEST_F(ViewportClearTest, ClearsScaledPlayerRectanglesWithStateColour) {
  SetScale(8, 6, 0.5f, 0.5f);  // 4 and 3 pixels per unit
  WriteU8(kState + 8, 0x10);
  WriteU8(kState + 9, 0x20);
  WriteU8(kState + 10, 0x30);
  WriteU8(kState + 11, 0xFF);
  SetPlayer(0, kPlayer0, {0, 0, 320, 240});
  players_ = 1;

  ASSERT_FALSE(Call(tb::slots::ClearPlayerViewports).stopped);
  ASSERT_EQ(clear_->count(), 1u);
  const auto& call = clear_->last();
  EXPECT_EQ(call.r[0], kDevice);
  EXPECT_EQ(call.r[1], 1u);
  EXPECT_EQ(call.r[3], 0x11u);
  // Bytes 8 to 10 form the colour, the first one highest; the 0xFF in byte 11 does not appear in
  // it.
  EXPECT_EQ(call.r[4], 0x00102030u);
  EXPECT_EQ(call.f[0], 1.0);
  EXPECT_EQ(call.r[6], 0u);
  EXPECT_EQ(call.r[7], 0u);
  ASSERT_EQ(rects_.size(), 1u);
  EXPECT_EQ(rects_[0], (Rect{0, 0, 1280, 720}));
}

TEST_F(ViewportClearTest, TruncatesTowardZeroWithoutClamping) {
  SetScale(10, 4, 0.25f, 0.5f);  // 2.5 and 2.0 pixels per unit
  SetPlayer(0, kPlayer0, {0, 0, 3, 5});
  SetPlayer(1, kPlayer0 + 0x4000, {-10, -3, 1, 2});
  players_ = 2;

  Call(tb::slots::ClearPlayerViewports);
  ASSERT_EQ(rects_.size(), 2u);
  // Far edges are scaled after adding: (-10 + 1) * 2.5 = -22.5 gives -22, whereas scaling left
  // edge and width apart would give -25 + 2 = -23.
  EXPECT_EQ(rects_[0], (Rect{0, 0, 7, 10}));
  EXPECT_EQ(rects_[1], (Rect{-25, -6, -22, -2}));  // -22.5 truncates to -22

  SetScale(10, 5, 0.25f, 0.5f);  // 2.5 pixels per unit down too
  Call(tb::slots::ClearPlayerViewports);
  ASSERT_EQ(rects_.size(), 2u);
  EXPECT_EQ(rects_[0], (Rect{0, 0, 7, 12}));
  EXPECT_EQ(rects_[1], (Rect{-25, -7, -22, -2}));
}

TEST_F(ViewportClearTest, NoPlayersClearsNothingAndEmptySlotsAreSkipped) {
  Call(tb::slots::ClearPlayerViewports);
  ASSERT_EQ(clear_->count(), 1u);
  // The clear call is still made with no players, with a rectangle count of 0.
  EXPECT_EQ(clear_->last().r[1], 0u);

  SetScale(8, 6, 0.5f, 0.5f);
  SetPlayer(1, kPlayer0, {1, 1, 1, 1});  // slot 0 empty
  players_ = 2;
  Call(tb::slots::ClearPlayerViewports);
  EXPECT_EQ(clear_->last().r[1], 1u);
  ASSERT_EQ(rects_.size(), 1u);
  // At 4 and 3 pixels per unit the right edge is (1 + 1) * 4 = 8 and the bottom edge (1 + 1) * 3 =
  // 6.
  EXPECT_EQ(rects_[0], (Rect{4, 3, 8, 6}));

  // A count beyond the four slots never builds more than four rectangles.
  players_ = 9;
  for (uint32_t s = 0; s < 4; ++s) SetPlayer(s, kPlayer0 + 0x1000 * s, {0, 0, 1, 1});
  Call(tb::slots::ClearPlayerViewports);
  EXPECT_EQ(clear_->last().r[1], 4u);
}

}  // namespace
