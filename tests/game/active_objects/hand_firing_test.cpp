/*
 * Checks which action a firing hand takes for the item code it holds. The tests write the code and
 * the fired byte into a player record, run the step for one hand (HandFireStep) or for both
 * (HandFireSteps), and read the call recorders that stand in for six action routines. The
 * recorders keep their calls for the length of a test, so counts add up until they are cleared.
 */
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/hand_firing.h"
#include "players/record_words.h"
#include "players/item_tables.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "player_control/hand_launch.h"

namespace tb::test {
namespace {

constexpr uint32_t kFiringPlayer = 0x40100000;

class HandFiringTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kFiringPlayer).Slot(0).Current();
    trace_ = &Double(slots::TraceShot);
    bump_ = &Double(slots::BumpItemStatistic);
    melee_ = &Double(slots::HandMeleeStrike);
    action_ = &Double(slots::HandItemAction);
    effect_ = &Double(slots::HandFireEffectStep);
    detonate_ = &Double(slots::SetPlayerBitAndPlaySound);
  }
  // Hand blocks lie 936 bytes apart from offset 2336, with the code at +8 and the fired byte at
  // +20, so hand 1 has its code at 2336 + 936 + 8 = 3280.
  void Hold(uint32_t hand, int32_t code, uint8_t fired) {
    words().s(2336 + 936 * hand + 8, code);
    Store8(base(), kFiringPlayer + 2336 + 936 * hand + 20, fired);
  }
  // Sums all six recorders, so an unchanged total shows that none of the actions ran.
  size_t Calls() {
    return trace_->count() + bump_->count() + melee_->count() + action_->count() + effect_->count() +
           detonate_->count();
  }
  RecordWords words() { return {base(), kFiringPlayer}; }
  CallRecorder *trace_, *bump_, *melee_, *action_, *effect_, *detonate_;
};

TEST_F(HandFiringTest, ItemsChooseTheirAction) {
  struct Case {
    int32_t code;
    size_t traces, bumps, melee, action, effect, detonate;
  };
  // Codes 15 and 16 trace five times but bump the statistic once; the last three codes reach none
  // of the six actions.
  const Case cases[] = {
      {5, 1, 1, 0, 0, 0, 0},  {15, 5, 1, 0, 0, 0, 0}, {16, 5, 1, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 0},
      {2, 0, 0, 1, 0, 0, 0},  {40, 0, 0, 0, 1, 0, 0}, {32, 0, 0, 0, 0, 1, 0}, {30, 0, 0, 0, 0, 0, 1},
      {3, 0, 0, 0, 0, 0, 0},  {88, 0, 0, 0, 0, 0, 0}, {47, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    for (CallRecorder* r : {trace_, bump_, melee_, action_, effect_, detonate_}) r->calls.clear();
    Hold(1, c.code, 1);
    ASSERT_FALSE(Call(slots::HandFireStep, {1}).stopped);
    EXPECT_EQ(trace_->count(), c.traces);
    EXPECT_EQ(bump_->count(), c.bumps);
    EXPECT_EQ(melee_->count(), c.melee);
    EXPECT_EQ(action_->count(), c.action);
    EXPECT_EQ(effect_->count(), c.effect);
    EXPECT_EQ(detonate_->count(), c.detonate);
    for (const auto& call : trace_->calls) EXPECT_EQ(call.r[0], 1u);
    if (c.bumps) {
      EXPECT_EQ(bump_->last().r[0], uint32_t(c.code));
      EXPECT_EQ(bump_->last().r[1], 0u);
    }
    if (c.melee) {
      EXPECT_EQ(melee_->last().r[0], 1u);
      EXPECT_EQ(melee_->last().r[1], uint32_t(c.code));
    }
    if (c.effect) {
      EXPECT_EQ(effect_->last().r[0], 1u);
    }
  }
}

TEST_F(HandFiringTest, OnlyFiringHandsActAndItemSixtyClearsItsWord) {
  Hold(0, 15, 0);
  Hold(1, 5, 1);
  ASSERT_FALSE(Call(slots::HandFireSteps, {}).stopped);
  EXPECT_EQ(trace_->count(), 1u);  // hand 0 holds the pellet item but did not fire
  EXPECT_EQ(trace_->last().r[0], 1u);
  Hold(1, 15, 0);
  ASSERT_FALSE(Call(slots::HandFireSteps, {}).stopped);
  EXPECT_EQ(Calls(), 2u);  // nothing new
  // Starts from 77, so a 0 afterwards shows that the step wrote the word.
  words().s(4888, 77);
  Hold(0, 60, 1);
  ASSERT_FALSE(Call(slots::HandFireSteps, {}).stopped);
  EXPECT_EQ(words().s(4888), 0);
  EXPECT_EQ(Calls(), 2u);
}

}  // namespace
}  // namespace tb::test
