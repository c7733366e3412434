#include <cmath>

#include "core_view/view.h"
#include "players/option_bits.h"
#include "player_control/player_frame.h"
#include "player_control/pad_response.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "game_menus/menu_input.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;

class PadResponseTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    Double(slots::ViewportFloat8, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
    WriteF32(0x820019B0, 0.5f);   // rate = 1 per tick
    WriteF32(0x82003B18, 1.0f);   // T = 2x for x > 0
    WriteF32(0x82003B14, -0.5f);  // T = x for x < 0
    WriteF32(0x82003724, 1.0f);   // release
    WriteF32(0x820038A0, 3.0f);   // reversal
    WriteF32(tb::kFrameStepFloat, 1.0f);
    WriteF32(0x82000A84, 2.0f);
  }
  RecordWords words() { return {base(), kRecord}; }
  float Curve(const rex::GuestFunctionSlot& slot, uint32_t offset, float s, float x, float step) {
    words().f(offset, s);
    WriteF32(tb::kFrameStepFloat, step);
    EXPECT_FALSE(Call(slot, {}, {x, 1.0}).stopped);
    return words().f(offset);
  }
};

// The speed steps toward the input side at the release rate (the reversal
// rate from the other side) and never past the target; at rest it returns to
// zero without crossing it.
TEST_F(PadResponseTest, LookSpeedRampTable) {
  struct Case {
    float s, x, step, after;
  };
  for (const Case& c : {Case{5, 1, 1, 4}, Case{5, 1, 0, 5}, Case{2.5f, 1, 1, 2}, Case{-1, 1, 1, 2},
                        Case{-5, -2, 1, -4}, Case{1, -2, 1, -2}, Case{0, -2, 100, -2}, Case{0.5f, 0, 1, 0},
                        Case{3, 0, 1, 2}, Case{-0.5f, 0, 3, 0}, Case{-3, 0, 1, -2}, Case{5, 1, 1000, 2}}) {
    EXPECT_FLOAT_EQ(Curve(slots::PadResponseCurveA, 620, c.s, c.x, c.step), c.after) << c.s << " " << c.x;
  }
  words().f(620, 7.0f);
  Curve(slots::PadResponseCurveB, 8512, 5, 1, 1);
  EXPECT_EQ(words().f(620), 7.0f);  // B leaves A's speed alone
  EXPECT_FLOAT_EQ(words().f(8512), 4.0f);
  // D's rate carries the extra factor: 5 - 1 x 0.5.
  words().f(8516, 5.0f);
  WriteF32(tb::kFrameStepFloat, 1.0f);
  ASSERT_FALSE(Call(slots::PadResponseCurveD, {}, {1.0, 0.5}).stopped);
  EXPECT_FLOAT_EQ(words().f(8516), 4.5f);
  EXPECT_FLOAT_EQ(Call(slots::PadResponseCurveC, {}, {-3.0}).f32(), -3.0f);
}

TEST_F(PadResponseTest, ZoomRampStartsOnlyForANewTarget) {
  words().f(4716, 1.0f);
  ASSERT_FALSE(Call(slots::StartZoomRamp, {}, {1.0}).stopped);
  EXPECT_EQ(words().f(4712), 0.0f);  // idle and already there
  ASSERT_FALSE(Call(slots::StartZoomRamp, {}, {4.0}).stopped);
  EXPECT_FLOAT_EQ(words().f(4712), 6.0f);
  EXPECT_FLOAT_EQ(words().f(4720), 1.0f);
  EXPECT_FLOAT_EQ(words().f(4724), 4.0f);
  words().f(4708, 2.0f);
  ASSERT_FALSE(Call(slots::StartZoomRamp, {}, {4.0}).stopped);
  EXPECT_FLOAT_EQ(words().f(4708), 2.0f);  // running toward it: unchanged
  ASSERT_FALSE(Call(slots::StartZoomRamp, {}, {1.0}).stopped);
  EXPECT_FLOAT_EQ(words().f(4708), 0.0f);  // the current value, not the target: restart
  EXPECT_FLOAT_EQ(words().f(4712), 0.0f);

  Double(slots::MenuPageFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 3.0; });
  WriteF32(0x82003718, 4.0f);
  WriteF32(0x82003688, 5.0f);
  ASSERT_FALSE(Call(slots::PlayerActionHelperC).stopped);
  EXPECT_FLOAT_EQ(words().f(4712), 4.0f);  // |4 (3 - 1) / (3 - 5)|
  EXPECT_FLOAT_EQ(words().f(4724), 3.0f);
}

}  // namespace
}  // namespace tb::test
