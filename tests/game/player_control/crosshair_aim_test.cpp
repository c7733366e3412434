/*
 * Runs the aim helpers and the crosshair update in guest memory against one player record whose
 * hand 0 holds item 5. The helpers are tested with the update replaced by a recorder, since their
 * result is the pair of follow factors they pass on to it. The update itself is tested for real
 * through a derived fixture that leaves that recorder out. Screen size, screen offset and the view
 * ray come from doubles, so expected positions can be worked out by hand.
 */
#include <cmath>

#include "core_vector/scalar.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "player_control/player_frame.h"
#include "player_control/crosshair_aim.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kItemRecord = 0x40170000;

class CrosshairAimTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    // These four doubles act as width 320, height 240, left 100 and top 50 in the position sums
    // further down.
    Double(slots::CurrentPlayerFloat4424, [](PPCContext& c, uint8_t*) { c.f1.f64 = 320; });
    Double(slots::CurrentPlayerFloat4428, [](PPCContext& c, uint8_t*) { c.f1.f64 = 240; });
    Double(slots::CurrentPlayerFloat4432, [](PPCContext& c, uint8_t*) { c.f1.f64 = 100; });
    Double(slots::CurrentPlayerFloat4436, [](PPCContext& c, uint8_t*) { c.f1.f64 = 50; });
    Double(slots::ScreenPointToViewVector, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 1);
      StoreF32(b, c.r4.u32 + 4, 2);
      StoreF32(b, c.r4.u32 + 8, 3);
    });
    // The flag is read here, so a derived fixture has to clear it before calling this SetUp. When
    // it is cleared, update_ stays null and must not be used.
    if (double_update_) update_ = &Double(slots::CrosshairAimUpdate);
    WriteF32(0x82000A84, 0.5f);
    WriteF32(0x82000F44, 8.0f);
    WriteF32(0x820030B4, 8.0f);
    WriteU32(tb::kFrameStep, 1);
    // Hand 0 holds item 5 with its own record, factor 0.6.
    words().s(2344, 5);
    WriteU32(items::kItemTable + 56 * 5 + 8, 0);
    WriteU32(items::kItemTable + 56 * 5 + 12, kItemRecord);
    WriteF32(kItemRecord + 60, 0.6f);
  }
  RecordWords words() { return {base(), kRecord}; }
  bool double_update_ = true;
  CallRecorder* update_ = nullptr;
};

class CrosshairUpdateTest : public CrosshairAimTest {
 protected:
  void SetUp() override {
    double_update_ = false;
    CrosshairAimTest::SetUp();
  }
};

TEST_F(CrosshairAimTest, HelpersChooseTheFactors) {
  ASSERT_FALSE(Call(slots::PadAimHelperA, {}, {0.1, 0.2, 0.3}).stopped);
  EXPECT_FLOAT_EQ(static_cast<float>(update_->last().f[3]), 0.6f);
  // The larger of the passed factor and the item's 0.6 wins: 0.3 gives 0.6, while 0.9 stays 0.9.
  ASSERT_FALSE(Call(slots::PadAimHelperA, {}, {0.1, 0.2, 0.9}).stopped);
  EXPECT_FLOAT_EQ(static_cast<float>(update_->last().f[3]), 0.9f);  // never faster than the crosshair
  // B: the factor C^e with e from the distance: near G, far 1.
  WriteF32(0x82003724, 0.1f);
  WriteF32(0x82003264, 0.5f);
  WriteF32(0x82423DF0, 2.0f);
  WriteF32(0x82000ADC, 1.0f);
  WriteF32(0x82003720, 0.5f);
  // The power routine reads a table of image constants; a double stands in.
  Double(slots::FloatPower, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::pow(c.f1.f64, c.f2.f64); });
  ASSERT_FALSE(Call(slots::PadAimHelperB, {}, {0.0, 0.0}).stopped);
  // At distance 0 the exponent is 2, so 0.5^2 = 0.25; at 1.5 it has dropped to 1, giving 0.5.
  EXPECT_FLOAT_EQ(static_cast<float>(update_->last().f[2]), 0.25f);
  ASSERT_FALSE(Call(slots::PadAimHelperB, {}, {3.0, 0.0}).stopped);  // distance 1.5
  EXPECT_FLOAT_EQ(static_cast<float>(update_->last().f[2]), 0.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(update_->last().f[3]), 0.6f);
}


// The smoothed points follow once per tick; the crosshair is clamped to the
// margins, the hands' point is not; both hands aim through the second point.
TEST_F(CrosshairUpdateTest, PointsFollowPerTickAndTheHandsAimThroughTheSecond) {
  words().f(2336 + 460, 0.5f);
  for (uint32_t ticks : {0u, 1u, 3u}) {
    WriteU32(tb::kFrameStep, ticks);
    // The points persist in the record between calls, so they go back to zero before each tick
    // count.
    words().f(4264, 0.0f);
    words().f(4268, 0.0f);
    words().f(4284, 0.0f);
    words().f(4288, 0.0f);
    ASSERT_FALSE(Call(slots::CrosshairAimUpdate, {}, {1.0, -1.0, 0.5, 1.0}).stopped);
    // A factor of 0.5 halves the remaining gap per tick: 0 ticks leave 0, 1 gives 0.5, 3 give
    // 0.875.
    const float x = 1.0f - std::pow(0.5f, static_cast<float>(ticks));
    EXPECT_FLOAT_EQ(words().f(4264), x) << ticks;
    EXPECT_FLOAT_EQ(words().f(4268), -x) << ticks;
    // With 3 ticks, x is 0.5 x 1.875 x 320 + 100 = 400 and y is 0.5 x 0.125 x 240 + 50 = 65. The
    // limits are 8 from the edges, applied before the offset is added.
    EXPECT_FLOAT_EQ(words().f(4256), std::min(0.5f * (x + 1) * 320, 312.0f) + 100) << ticks;
    EXPECT_FLOAT_EQ(words().f(4260), std::max(0.5f * (1 - x) * 240, 8.0f) + 50) << ticks;
    EXPECT_EQ(words().f(4284), 0.0f);  // factor 1 keeps it still
    EXPECT_FLOAT_EQ(words().f(4276), 160.0f + 100);
  }
  EXPECT_FLOAT_EQ(words().f(2336 + 464), 1.5f);
  EXPECT_FLOAT_EQ(words().f(2336 + 936 + 472), 3.0f);
  EXPECT_FLOAT_EQ(words().f(4272), 0.5f);
}

}  // namespace
}  // namespace tb::test
