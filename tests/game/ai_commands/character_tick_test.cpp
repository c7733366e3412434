/*
 * Tests one character tick by calling it through its guest function slot and then checking the
 * character record and the recorded calls. The fixture replaces the AI command interpreter with a
 * recorder, so most tests see only whether and when the tick calls it. Each tick takes the frame
 * step off a signed delay; below zero, the command list runs and then the handler for the current
 * action. The last test removes the doubles to run the tick and the real interpreter together.
 */
#include "ai_bench.h"
#include "ai_commands/action_starters.h"
#include "ai_commands/character_tick.h"
#include "ai_commands/run_ai_commands.h"
#include "characters/character_creation.h"
#include "game_frame/game_frame.h"
#include "game_state.h"

namespace tb::test {
namespace {

class CharacterTickTest : public AiBench {
 protected:
  void SetUp() override {
    AiBench::SetUp();
    // With a step of 1, a delay of 0 becomes -1, so the list runs on that tick.
    WriteU32(kFrameStep, 1);
    run_ = &Double(slots::RunAiCommands);
  }
  void Tick(uint32_t i = 0) { Call(slots::CharacterTick, {Slot(i)}); }
  CallRecorder* run_ = nullptr;
};

TEST_F(CharacterTickTest, NoTimePassedChangesNothing) {
  CallRecorder& init = Double(slots::CharacterInitFirstAction);
  Chr().action = 0;
  // A delay already below zero would run the list on a tick with a positive step, so an untouched
  // -5 shows that the tick returned early.
  Chr().ai_delay = -5;
  for (int32_t step : {0, -3}) {
    WriteU32(kFrameStep, static_cast<uint32_t>(step));
    Tick();
  }
  EXPECT_EQ(init.count(), 0u);
  EXPECT_EQ(run_->count(), 0u);
  EXPECT_EQ(Chr().ai_delay, -5);
}

TEST_F(CharacterTickTest, TheFirstTickStartsTheFirstActionMarkedBeforehand) {
  uint32_t flags_seen = 0;
  CallRecorder& init = Double(slots::CharacterInitFirstAction, [&](PPCContext& c, uint8_t* b) {
    // Read inside the double because the flag must already be set when the first action starts; a
    // check after the tick could not show that order.
    flags_seen = View<CharacterRecord>(b, c.r3.u32).flags20.get();
    View<CharacterRecord>(b, c.r3.u32).action = 1;
    View<CharacterRecord>(b, c.r3.u32).ai_delay = 40;
  });
  WriteF32(kConstA80, 0.25f);
  Chr().action = 0;
  Tick();
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(flags_seen & kFirstActionStarted, kFirstActionStarted);
  EXPECT_DOUBLE_EQ(init.last().f[0], 0.25);
  EXPECT_EQ(run_->count(), 1u);  // the delay was cleared to 0, then counted below it
}

TEST_F(CharacterTickTest, TheSignedDelayDecidesWhenTheListAndHandlerRun) {
  // The handler is called only on ticks that run the list, so its count follows the list's.
  CallRecorder& stand = Double(slots::CharacterStandStep);
  Chr().ai_delay = 2;
  WriteU32(kFrameStep, 1);
  Tick();  // 1
  Tick();  // 0
  EXPECT_EQ(run_->count(), 0u);
  EXPECT_EQ(Chr().ai_delay, 0);
  Tick();  // -1: runs, delay back to 0
  EXPECT_EQ(run_->count(), 1u);
  EXPECT_EQ(stand.count(), 1u);
  EXPECT_EQ(Chr().ai_delay, 0);
  // The byte wraps: 100 - 200 leaves 0x9C, below zero as a signed byte.
  Chr().ai_delay = 100;
  WriteU32(kFrameStep, 200);
  Tick();
  EXPECT_EQ(run_->count(), 2u);
  // 0xF0 (-16) minus 1 stays below 0; 127 - 3 does not.
  Chr().ai_delay = 120;
  WriteU32(kFrameStep, 3);
  Tick();
  EXPECT_EQ(Chr().ai_delay, 117);
  EXPECT_EQ(run_->count(), 2u);
  // This flag runs the list whatever the delay: 117 - 3 = 114 is not below zero, yet the list runs
  // and the delay goes back to 0.
  Chr().flags20 = kAiEveryTick;
  Tick();
  EXPECT_EQ(run_->count(), 3u);
  EXPECT_EQ(Chr().ai_delay, 0);
  EXPECT_EQ(uint32_t(run_->last().r[1]), kAiOwnerCharacter);
}

TEST_F(CharacterTickTest, TimerCountsTheStepWhileItRuns) {
  // Large enough to stay positive through both ticks (100, 96, 92), so the timer is seen to count
  // even when the list does not run.
  Chr().ai_delay = 100;
  Chr().timer = 5;
  WriteU32(kFrameStep, 4);
  Tick();
  EXPECT_EQ(Chr().timer.get(), 5);
  Chr().flags18 = kTimerRuns;
  Tick();
  EXPECT_EQ(Chr().timer.get(), 9);
}

TEST_F(CharacterTickTest, HandlersByActionAfterTheListAndThePerTickClearing) {
  // Entry i belongs to action i + 1. A null entry (actions 2, 17, 21 and 24) means that no handler
  // is called.
  std::vector<rex::GuestFunctionSlot*> table = {
      &slots::CharacterStandStep,       nullptr,
      &slots::CharacterPlayAnimationStep, &slots::CharacterFallStep,
      &slots::CharacterDeathStep,       &slots::CharacterFlinchStep,
      &slots::CharacterDeferredHitStep, &slots::CharacterAttackStep,
      &slots::CharacterAttackInPlaceStep, &slots::CharacterAnimSequenceStep,
      &slots::CharacterAction11Step,    &slots::CharacterSidestepStep,
      &slots::CharacterMoveToPointStep, &slots::CharacterPatrolStep,
      &slots::CharacterGoToStep,        &slots::CharacterDisarmedPoseStep,
      nullptr,                          &slots::CharacterAction18Step,
      &slots::CharacterAction19Step,    &slots::CharacterThrowStep,
      nullptr,                          &slots::CharacterAction22Step,
      &slots::CharacterAction23Step,    nullptr};
  std::vector<int> called;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i]) Double(*table[i], [&called, i](PPCContext&, uint8_t*) { called.push_back(int(i) + 1); });
  }
  for (int action : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
    called.clear();
    // The list runs first and may change the action: the handler is the new action's.
    Double(slots::RunAiCommands, [action](PPCContext& c, uint8_t* b) {
      View<CharacterRecord>(b, c.r3.u32).action = static_cast<int8_t>(action);
      // A 9 that survives the tick shows that the delay is cleared before the list runs, not after
      // it; action 2 is the exception and ends at 0.
      View<CharacterRecord>(b, c.r3.u32).ai_delay = 9;
    });
    Chr().action = 1;
    Chr().ai_delay = 0;
    Chr().noticed[0] = 4;
    Chr().noticed[1] = 5;
    Chr().flags20 = kPerTickFlag20 | 0x10;
    Chr().flags18 = 0x0202 | 0x0001;
    Tick();
    // Actions 25 and 26 lie past the table, so the range test must come before the lookup.
    const bool has = action <= 24 && table[action - 1] != nullptr;
    EXPECT_EQ(called, has ? std::vector<int>{action} : std::vector<int>{}) << action;
    EXPECT_EQ(Chr().ai_delay, action == 2 ? 0 : 9) << action;
    EXPECT_EQ(Chr().noticed[0].get(), -1);
    EXPECT_EQ(Chr().noticed[1].get(), -1);
    // Only the per-tick bits go: 0x10 stays here, and 0x0001 stays in flags18 while 0x0202 is
    // cleared.
    EXPECT_EQ(Chr().flags20.get(), 0x10u);
    EXPECT_EQ(Chr().flags18.get(), 0x0001u);
  }
}

// The tick and the interpreter together: a list that plays an animation with
// a wait and yields runs again only once the wait has counted down.
TEST_F(CharacterTickTest, AWaitingAnimationHoldsTheListUntilTheDelayRunsOut) {
  // Drops the fixture's interpreter double so that the real one reads the list below.
  rex::ClearAllDoubles();
  Double(slots::CharacterSlotCount, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kChrSlotCountWord); });
  Double(slots::CharacterStartPlayAnimation, [](PPCContext& c, uint8_t* b) {
    auto& rec = View<CharacterRecord>(b, c.r3.u32);
    rec.action = 3;
    // Bit 0x10 of r7 asks for a wait and r8 gives its length, which the list below sets to 3.
    rec.ai_delay = (c.r7.u32 & 0x10) != 0 ? static_cast<int8_t>(c.r8.u32) : 0;
  });
  CallRecorder& play = Double(slots::CharacterPlayAnimationStep);
  AiList l;
  // Each run adds one to counter_a, starts the animation and yields; the next run resumes at the
  // jump back to label 1, so the counter equals the number of runs.
  l.Label(1).Cmd(0x82, {B(1)}).Animation(2, 0, 0xFFFF, 0x10, 3).Yield().GotoFirst(1).End();
  Give(0, l);
  for (int i = 0; i < 9; ++i) Tick();
  // Runs at ticks 1, 5 and 9: the delay of 3 lets three ticks pass each time.
  EXPECT_EQ(Chr().counter_a, 3);
  // The delay goes 3, 2, 1, 0 and then -1 on the fourth tick after a run; the handler is skipped
  // while it counts down.
  EXPECT_EQ(play.count(), 3u);
}

}  // namespace
}  // namespace tb::test
