/*
 * Checks that the text placement helper turns integer pixel coordinates into float arguments for
 * the position step, passes both handle addresses through, and returns its first argument.
 */
#include <gtest/gtest.h>

#include "game_overlay/game_overlay.h"
#include "render_text/render_text.h"
#include "support/guest_bench.h"

namespace {

class TextPlaceTest : public tb::test::GuestBench {};

TEST_F(TextPlaceTest, WholePixelsBecomeTheFloatPositionOfTheChainStep) {
  struct Case {
    int32_t x, y;
    float fx, fy;
  } cases[] = {
      {0, 0, 0.0f, 0.0f},
      {640, 360, 640.0f, 360.0f},
      {-15, -200, -15.0f, -200.0f},
      // Past 2^24 a float rounds to the nearest even.
      {16777217, -16777219, 16777216.0f, -16777220.0f},
  };
  // The step answers something else: the helper still answers its first
  // argument.
  auto& position = Double(tb::slots::TextSetPosition,
                          [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x1234; });
  for (const Case& c : cases) {
    // The casts keep the bit pattern of negative coordinates, so -15 travels as 0xFFFFFFF1 and the
    // helper must read it as signed.
    auto result = Call(tb::slots::TextPlaceHelper,
                       {0x82F40010, 0x82F40000, static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y)});
    EXPECT_EQ(result.u32(), 0x82F40010u);
    const auto& call = position.last();
    EXPECT_EQ(call.r[0], 0x82F40010u);
    EXPECT_EQ(call.r[1], 0x82F40000u);
    EXPECT_EQ(call.f[0], c.fx) << c.x;
    EXPECT_EQ(call.f[1], c.fy) << c.y;
  }
  // One position call per case, with no extra ones.
  EXPECT_EQ(position.count(), 4u);
}

}  // namespace
