#include <cmath>
#include <memory>

#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "player_control/player_frame.h"
#include "player_control/held_item_setup.h"
#include "player_control/view_motion.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kTable = 0x82423E0C;
constexpr uint32_t kHand0T = 2336 + 420, kHand1T = 2336 + 936 + 420;

class ViewMotionTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    WriteU32(tb::kFrameStep, 1);
    WriteF32(tb::kFrameStepFloat, 1.0f);
    log_ = std::make_unique<CallLog>();
    log_->Watch(*this, {&slots::HandRandomSlotRefill, &slots::AnimStart, &slots::AnimSetLoop, &slots::AnimSetEndFrame,
                        &slots::AnimSetEndCallback, &slots::AnimRampSpeed});
  }
  RecordWords words() { return {base(), kRecord}; }
  void K(uint32_t low, float v) { WriteF32(0x82000000u | low, v); }
  // The hand sway's constants: its speed bounds and band, one tick's input
  // with no memory, and the gains of the turn (2) and the look (3).
  void SwayConstants() {
    K(0x3720, 2.0f);  // upper speed bound
    K(0x368C, 0.5f);  // lower speed bound, also the band's upper edge
    K(0x36C0, 0.0f);
    K(0x0A84, 1.0f);
    K(0x37C8, 0.0f);  // no memory: one tick's input
    K(0x37C4, 1.0f);
    K(0x19B0, 0.0f);
    K(0x3688, 1000.0f);
    K(0x19B8, -1.0f);
    K(0x36DC, -0.5f);
    K(0x37BC, 2.0f);
    K(0x37B8, 3.0f);
  }
  std::unique_ptr<CallLog> log_;
};

TEST_F(ViewMotionTest, SmoothingFilterRestartsAndKeepsItsOutputAcrossAFactorChange) {
  constexpr uint32_t kIn = 0x40150000;
  for (uint32_t i = 0; i < 6; ++i) WriteF32(kIn + 4 * i, static_cast<float>(i + 1));
  words().f(1556, 0.5f);
  words().u(1544, 1);
  for (uint32_t ticks : {0u, 1u, 3u}) {
    WriteU32(tb::kFrameStep, ticks);
    words().u(1544, 1);
    ASSERT_FALSE(Call(slots::SmoothViewVectors, {kIn, kIn + 12}).stopped);
    // Restarted at the input: a constant input stays put whatever the ticks.
    EXPECT_FLOAT_EQ(words().f(1584), 1.0f) << ticks;
    EXPECT_FLOAT_EQ(words().f(1604), 6.0f) << ticks;
    EXPECT_EQ(words().u(1544), 0u);
  }
  WriteF32(kIn, 3.0f);
  WriteU32(tb::kFrameStep, 2);
  ASSERT_FALSE(Call(slots::SmoothViewVectors, {kIn, kIn + 12}).stopped);
  EXPECT_FLOAT_EQ(words().f(1584), ((2.0f * 0.5f + 3) * 0.5f + 3) * 0.5f);
  const float before = words().f(1584);
  ASSERT_FALSE(Call(slots::SetViewSmoothing, {}, {0.75}).stopped);
  EXPECT_FLOAT_EQ(words().f(1556), 0.75f);
  EXPECT_FLOAT_EQ(words().f(1620) * 0.25f, before);  // no jump in the output
}

// The turn and the look each take their own gain, the same for both hands.
TEST_F(ViewMotionTest, HandSwayGivesTheTurnAndTheLookTheirOwnGains) {
  SwayConstants();
  ASSERT_FALSE(Call(slots::HandSwayStep, {}, {0.0, 0.0, 0.5, 0.25}).stopped);
  for (uint32_t hand : {2336u, 2336u + 936u}) {
    EXPECT_FLOAT_EQ(words().f(hand + 436), 0.5f) << "turn 0.25 by 2, hand at " << hand;
    EXPECT_FLOAT_EQ(words().f(hand + 440), 1.5f) << "look 0.5 by 3, hand at " << hand;
  }
}

TEST_F(ViewMotionTest, HandSwayStepsBothHandsAndCountsControlPoints) {
  SwayConstants();
  words().f(kHand0T, 0.5f);
  words().f(4388, 0.75f);
  ASSERT_FALSE(Call(slots::HandSwayStep, {}, {2.25, 5.0, 0.0, 0.5}).stopped);
  // d0 = 2.25: t0 = 2.75 -> two points for hand 0, then 0.75.
  EXPECT_FLOAT_EQ(words().f(kHand0T), 0.75f);
  EXPECT_FLOAT_EQ(words().f(4216), 1.0f);  // above the upper bound
  // w = 2 + 0.75 + 0.75 = 3.5 -> three points for hand 1, count back to -1.
  EXPECT_FLOAT_EQ(words().f(kHand1T), 0.5f);
  EXPECT_EQ(words().s(4400), -1);
  EXPECT_EQ(log_->Only({"HandRandomSlotRefill"}).size(), 5u);
  EXPECT_EQ(log_->Calls("HandRandomSlotRefill")[0].r[0], 0u);
  EXPECT_EQ(log_->Calls("HandRandomSlotRefill")[2].r[0], 1u);
  EXPECT_FLOAT_EQ(words().f(2336 + 436), 1.0f);
  EXPECT_FLOAT_EQ(words().f(2336 + 936 + 436), 1.0f);
  // An offset inside the band jumps to the edge of its sign.
  for (float u : {0.25f, -0.25f}) {
    words().f(4388, u);
    words().s(4400, 0);
    words().f(kHand0T, 0.0f);
    ASSERT_FALSE(Call(slots::HandSwayStep, {}, {0.0, 0.0, 0.0, 0.0}).stopped);
    EXPECT_FLOAT_EQ(words().f(4388), u > 0 ? -0.5f : 0.5f) << u;
  }
}

// Past its period the drift timer draws a new phase drift from two random
// words, (bit 0 of the first + twice the second) x 0.125 less a half, times
// 0.25; hand 1's phase takes the drift while the drift and this step's
// advance add up above zero.
TEST_F(ViewMotionTest, HandOnesPhaseDriftIsDrawnEachPeriodAndTakenWhileAhead) {
  K(0x3720, 2.0f);
  K(0x368C, 0.0625f);  // also the band's upper edge
  K(0x36C0, 0.0f);
  K(0x0A84, 0.5f);
  K(0x37C8, 0.0f);
  K(0x37C4, 1.0f);
  K(0x19B0, 0.0f);
  K(0x3688, 2.0f);  // the drift period
  K(0x36CC, 0.125f);
  K(0x37C0, 0.25f);
  K(0x19B8, -1.0f);
  K(0x36DC, -0.5f);
  uint32_t words_drawn[2] = {0, 0};
  int draws = 0;
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = words_drawn[draws++ % 2]; });
  struct Case {
    const char* what;
    float timer;
    uint32_t first, second;
    float rate;
    int draws;
    float timer_after, drift, phase;
  };
  const Case cases[] = {
      {"period passed", 2.0f, 1, 3, 0, 2, 0, 0.09375f, 0.34375f},
      {"odd first word only", 2.0f, 3, 0, 0, 2, 0, -0.09375f, 0.25f},
      {"on the period: no draw", 1.0f, 1, 3, 0, 0, 2.0f, 0.0625f, 0.3125f},
      {"behind: not taken", 2.0f, 0, 0, 0, 2, 0, -0.125f, 0.25f},
      {"behind by just the step's advance", 2.0f, 0, 0, 0.125f, 2, 0, -0.125f, 0.25f},
      {"behind but the step's advance is more", 2.0f, 0, 0, 0.5f, 2, 0, -0.125f, 0.125f},
  };
  for (const Case& c : cases) {
    PlayerRecord& p = View<PlayerRecord>(base(), kRecord);
    p.drift_timer = c.timer;
    p.phase_drift = 0.0625f;
    p.hand1_phase = 0.25f;
    p.word4400 = 0;
    p.rate_accumulator = 0.0f;
    words().f(kHand0T, 0.0f);
    words_drawn[0] = c.first;
    words_drawn[1] = c.second;
    draws = 0;
    ASSERT_FALSE(Call(slots::HandSwayStep, {}, {c.rate, 0.0, 0.0, 0.0}).stopped);
    EXPECT_EQ(draws, c.draws) << c.what;
    EXPECT_FLOAT_EQ(p.drift_timer, c.timer_after) << c.what;
    EXPECT_FLOAT_EQ(p.phase_drift, c.drift) << c.what;
    EXPECT_FLOAT_EQ(p.hand1_phase, c.phase) << c.what;
    EXPECT_FLOAT_EQ(words().f(kHand1T), c.phase + c.rate) << c.what;  // hand 1 runs at the phase past hand 0
  }
}

TEST_F(ViewMotionTest, MotionCycleKeepsThePhaseAndRateFollowsTheCycle) {
  // Slow cycle frames 0..10, divisor 1, limit 2; fast frames 20..40, divisor 2, limit 10.
  const float slow[6] = {0, 0, 10, 1, 0, 2}, fast[6] = {0, 20, 40, 2, 0, 10};
  for (uint32_t i = 1; i < 6; ++i) {
    WriteF32(kTable + 4 * i, slow[i]);
    WriteF32(kTable + 24 + 4 * i, fast[i]);
  }
  WriteU32(kTable, 0x111);
  WriteU32(kTable + 24, 0x222);
  K(0x0A84, 1.0f);
  words().s(1552, -1);
  ASSERT_FALSE(Call(slots::CycleAnimSelect, {}, {0.5}).stopped);  // q = 1: slow
  EXPECT_EQ(words().s(1552), 0);
  EXPECT_EQ(log_->Calls("AnimStart").back().r[1], 0x111u);
  EXPECT_EQ(log_->Calls("AnimStart").back().f[0], 0.0);
  EXPECT_EQ(log_->Calls("AnimSetEndCallback").back().r[1], 0x820AE540u);
  words().f(1768, 5.0f);  // halfway through the slow cycle
  ASSERT_FALSE(Call(slots::CycleAnimSelect, {}, {3.0}).stopped);  // q = 6: fast
  EXPECT_EQ(words().s(1552), 1);
  EXPECT_FLOAT_EQ(static_cast<float>(log_->Calls("AnimStart").back().f[0]), 30.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(log_->Calls("AnimRampSpeed").back().f[0]), 3.0f);
  const size_t starts = log_->Count("AnimStart");
  ASSERT_FALSE(Call(slots::CycleAnimSelect, {}, {100.0}).stopped);  // too fast for both
  EXPECT_EQ(log_->Count("AnimStart"), starts);
  EXPECT_EQ(words().s(1552), 1);

  K(0x38A0, 0.5f);
  K(0x2EE8, 0.25f);
  words().f(700, 1.0f);
  Double(slots::AnimSpeedMagnitude, [](PPCContext& c, uint8_t*) { c.f1.f64 = 30.0; });
  EXPECT_FLOAT_EQ(Call(slots::PlayerControlModelStep).f32(), 1.5f);  // 30 / (40 - 20)
  words().s(1552, -1);
  EXPECT_EQ(Call(slots::PlayerControlModelStep).f32(), 0.0f);
}

}  // namespace
}  // namespace tb::test
