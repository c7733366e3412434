/*
 * Checks the arithmetic that moves a hand's raise, cycle and bob values, down to how it rounds.
 * SetUp fills in the constants and the two item caps that the routines read from memory; a test
 * then sets a starting value and the frame step where they matter, calls one routine and compares
 * the stored float for equality. The two fusing tests swap in constants for which a fused
 * multiply-add and separate rounding give different floats.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "consolelib/crt.h"
#include "game_items/items.h"
#include "held_items_fixture.h"

namespace {

using namespace tb::test::held_items;
namespace slots = tb::slots;

constexpr uint32_t kConstA80 = 0x82000A80;
constexpr uint32_t kRaiseCapShort = 0x82003694;
constexpr uint32_t kRaiseCap = 0x82003698;
constexpr uint32_t kRaiseDown = 0x8200369C;
constexpr uint32_t kRaiseUp = 0x820036A0;
constexpr uint32_t kCycleRise = 0x82003264;
constexpr uint32_t kCycleFall = 0x820036A4;
constexpr uint32_t kBobScale = 0x82000ADC;

class HandMotionTest : public HeldItemsBench {
 protected:
  void SetUp() override {
    HeldItemsBench::SetUp();
    // A floor of 0.25 tells a clamped result from memory that was never written. The other
    // constants are powers of two, so multiplying by them adds no rounding of its own.
    WriteF32(kConstA80, 0.25f);  // the image's zero, made visible
    WriteF32(kRaiseCapShort, 1.0f);
    WriteF32(kRaiseCap, 2.0f);
    WriteF32(kRaiseDown, 0.5f);
    WriteF32(kRaiseUp, 0.25f);
    WriteF32(kCycleRise, 0.5f);
    WriteF32(kCycleFall, 0.25f);
    SetItem(11, Record(1));
    SetItem(12, Record(2));
    // The float at +80 of an item's record is the cap its cycle rises to, and it scales the speed
    // as well: 4 for item 11, 8 for item 12.
    WriteF32(Record(1) + 80, 4.0f);
    WriteF32(Record(2) + 80, 8.0f);
  }
};

TEST_F(HandMotionTest, RaiseMovesTowardsItsBound) {
  // Mode 0 lowers; modes 1 and 7 raise. From 0.8, a step of 2 adds 2 x 0.25 and gives 1.3: item 30
  // cuts that to the short cap of 1.0, while item 11 keeps it, being under 2.0.
  const struct {
    uint32_t mode;
    int32_t current, pending;
    float step, from, to;
  } cases[] = {
      {0, 11, -1, 2, 3.0f, 2.0f},    // down by step x 0.5
      {0, 11, -1, 2, 0.5f, 0.25f},   // never below the zero
      {0, 11, -1, 2, 0.0f, 0.25f},   // raised to the zero
      {0, 11, -1, 0, 3.0f, 3.0f},    // paused
      {1, 23, -1, 2, 0.2f, 0.7f},    // up by step x 0.25
      {1, 23, -1, 2, 0.8f, 1.0f},    // items 23 and 30 stop at the short cap
      {1, 30, -1, 2, 0.8f, 1.0f},
      {1, 11, -1, 2, 1.8f, 2.0f},
      {1, 11, -1, 2, 3.0f, 2.0f},    // lowered to the cap
      {7, 11, 23, 2, 0.8f, 1.3f},    // the current item counts, not the pending one
      {1, 11, -1, 0, 0.2f, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.current << " " << c.from);
    for (uint32_t h : {0u, 1u}) {
      SetHandItems(h, c.current, c.pending);
      SetFrameStep(c.step);
      WriteF32(HandField(h, kRaise), c.from);
      // -9 lies below the floor, so even a mere clamp of the other hand would show.
      WriteF32(HandField(1 - h, kRaise), -9.0f);
      Call(slots::StepHandRaise, {h, c.mode});
      EXPECT_EQ(ReadF32(HandField(h, kRaise)), c.to);
      EXPECT_EQ(ReadF32(HandField(1 - h, kRaise)), -9.0f);
    }
  }
}

TEST_F(HandMotionTest, RaiseStepsAreFused) {
  // The usual floor of 0.25 would swallow the result, about 0.003, and hide the rounding.
  WriteF32(kConstA80, 0.0f);
  const float step = 0.1f, down = 0.1f, from = 0.013f;
  WriteF32(kRaiseDown, down);
  SetFrameStep(step);
  const float fused = std::fmaf(-step, down, from);
  ASSERT_NE(fused, from - step * down) << "pick values where fusing shows";
  WriteF32(HandField(0, kRaise), from);
  Call(slots::StepHandRaise, {0, 0});
  EXPECT_EQ(ReadF32(HandField(0, kRaise)), fused);
}

TEST_F(HandMotionTest, CycleRisesToTheItemCapAndFallsWhileLoaded) {
  // The flag picks the direction. Set, the value rises by 1 x 4 x 0.5 = 2 even with no rounds;
  // clear, it falls by 1 x 4 x 0.25 = 1, but only with rounds above zero.
  const struct {
    uint32_t flag;
    int32_t rounds;
    int32_t current, pending;
    float step, from, to;
    uint32_t flag_after;
  } cases[] = {
      {1, 0, 11, -1, 1, 0.0f, 2.0f, 1},   // up by step x cap x 0.5
      {1, 0, 11, -1, 1, 3.0f, 4.0f, 0},   // reaches the cap exactly, flag cleared
      {1, 0, 11, -1, 1, 4.0f, 4.0f, 0},
      {1, 0, 11, -1, 1, 6.0f, 4.0f, 0},   // above the cap: pulled down to it
      {1, 0, 11, 12, 1, 3.0f, 7.0f, 1},   // the pending item's cap (8)
      {1, 0, 11, -1, 0, 1.0f, 1.0f, 1},   // paused
      {0, 2, 11, -1, 1, 3.0f, 2.0f, 0},   // down by step x cap x 0.25
      {0, 2, 11, -1, 1, 0.5f, 0.25f, 0},  // never below the zero
      {0, 2, 11, -1, 1, 0.0f, 0.25f, 0},
      {0, 1, 11, -1, 1, 1.5f, 0.5f, 0},   // one round falls too; kept just above the zero
      {0, 0, 11, -1, 1, 3.0f, 3.0f, 0},   // nothing loaded: left alone
      {0, -1, 11, -1, 1, 0.0f, 0.0f, 0},  // not even clamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.rounds << " " << c.from);
    const uint32_t h = 1;
    SetHandItems(h, c.current, c.pending);
    SetFrameStep(c.step);
    WriteU32(HandField(h, kDrawNotice), c.flag);
    WriteU32(HandField(h, kRounds), uint32_t(c.rounds));
    WriteF32(HandField(h, kCycle), c.from);
    Call(slots::StepHandCycle, {h});
    EXPECT_EQ(ReadF32(HandField(h, kCycle)), c.to);
    EXPECT_EQ(ReadU32(HandField(h, kDrawNotice)), c.flag_after);
    EXPECT_EQ(ReadF32(HandField(0, kCycle)), 0.0f);
  }
}

TEST_F(HandMotionTest, CycleRoundsTheRateThenFuses) {
  WriteF32(kConstA80, 0.0f);
  const float step = 0.7f, cap = 3.3f, rise = 0.3f, from = 0.1f;
  WriteF32(Record(1) + 80, cap);
  WriteF32(kCycleRise, rise);
  SetFrameStep(step);
  SetHandItems(0, 11);
  // Step times cap is rounded to a float on its own; only the second product is fused with the
  // addition. The result, about 0.79, lies between the floor of 0 and the cap of 3.3, so neither
  // bound hides it.
  const float rate = step * cap;
  const float fused = std::fmaf(rate, rise, from);
  ASSERT_NE(fused, from + rate * rise) << "pick values where fusing shows";
  WriteU32(HandField(0, kDrawNotice), 1);
  WriteF32(HandField(0, kCycle), from);
  Call(slots::StepHandCycle, {0});
  EXPECT_EQ(ReadF32(HandField(0, kCycle)), fused);
}

TEST_F(HandMotionTest, BobOfBothHandsFromOneCosinePerHand) {
  WriteF32(kBobScale, 0.5f);
  auto& cosine = Double(slots::CrtCos, [](tb::PPCContext& c, uint8_t*) { c.f1.f64 = tb::crt::Cos(c.f1.f64); });
  const float angle = 1.0f;
  Call(slots::SetHandBob, {}, {angle});
  // The subtraction runs in double and is rounded to float before the scaling: for angle 1, about
  // 0.4597 x 0.5 = 0.2298.
  const float expected = float(1.0 - tb::crt::Cos(angle)) * 0.5f;
  EXPECT_EQ(ReadF32(HandField(0, kBob)), expected);
  EXPECT_EQ(ReadF32(HandField(1, kBob)), expected);
  ASSERT_EQ(cosine.count(), 2u);
  EXPECT_EQ(cosine.calls[0].f[0], double(angle));
  EXPECT_EQ(cosine.calls[1].f[0], double(angle));
}

}  // namespace
