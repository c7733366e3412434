/*
 * Tests the step that starts timed explosions around the player's body, and the routine that ends
 * a mission and leads back to the front end. For the explosions, the test sets the game time, the
 * control words and the random draws, then reads what the StartExplosion double captured. Draws
 * must be queued in the order the step uses them: side, height, then the gap to the next
 * explosion. The mission test compares the logged calls in order, together with the stage and
 * completion words left behind.
 */
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/explosions.h"
#include "active_objects/active_objects.h"
#include "core_random/core_random.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_frame/game_frame.h"
#include "stage_words/stage_words.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/session_control.h"
#include "player_control/player_control.h"
#include "player_control/timed_explosions.h"
#include "player_control/end_mission.h"
#include "player_control/hud_messages.h"
#include "player_support/player_support.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"
#include "game_state.h"
#include "stage_objects/objectives.h"

namespace tb::test {
namespace {

constexpr uint32_t kBlastRecord = 0x4E700000;
constexpr uint32_t kBlastBody = 0x4E710000;
// kStepCount goes up on every step, even while nothing may explode. An explosion needs kOn set,
// kHold clear and a game time beyond kNext.
constexpr uint32_t kStepCount = 0x82F1F190, kOn = 0x82F1F8D0, kNext = 0x82F1F45C, kHold = 0x82F1F938;

// Puts the body at 100, 50, 200 and uses small round factors, so that explosion points can be
// worked out by hand.
class TimedExplosionsBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kBlastRecord).Slot(0).Current().Body(kBlastBody);
    WriteF32(kBlastBody + 12, 100.0f);
    WriteF32(kBlastBody + 16, 50.0f);
    WriteF32(kBlastBody + 20, 200.0f);
    WriteU32(kBlastBody + 24, 0x7A7A);
    WriteF32(0x820036CC, 0.5f);  // U: a draw of w gives w / 2
    WriteF32(0x82000BD8, 2.0f);  // S
    WriteF32(0x82003B24, 1.0f);  // O
    WriteF32(0x82000B7C, 4.0f);  // V
    WriteF32(0x82000B80, 3.0f);  // D
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws_); });
    blast_ = &Double(slots::StartExplosion, [this](PPCContext& c, uint8_t* b) {
      // The point is passed by address, so its three floats are copied during the call; the
      // recorder keeps just the registers.
      const uint32_t p = c.r4.u32;
      points_.push_back({LoadF32(b, p), LoadF32(b, p + 4), LoadF32(b, p + 8)});
      stack_.push_back({StackArgument(b, c, 9), StackArgument(b, c, 10)});
    });
  }
  void Step(int32_t time) {
    WriteU32(kGameTime, static_cast<uint32_t>(time));
    Call(slots::PlayerExplosionStep);
  }
  // A random word w from two draws: low bit first, then w >> 1.
  void QueueWord(uint32_t w) {
    // The word 45, for example, is queued as 1 and then 22. Swapping the two would build a
    // different word.
    draws_.push_back(w & 1);
    draws_.push_back(w >> 1);
  }

  std::deque<uint32_t> draws_;
  CallRecorder* blast_;
  std::vector<std::vector<float>> points_;
  std::vector<std::vector<uint32_t>> stack_;
};

TEST_F(TimedExplosionsBench, ExplodesOnlyOnceTheTimeHasPassed) {
  Step(5);  // off: only the count moves
  EXPECT_EQ(ReadU32(kStepCount), 1u);
  WriteU32(kOn, 1);
  WriteU32(kNext, 100);
  WriteU32(kHold, 1);
  // 200 is beyond kNext, so kHold alone stops this step.
  Step(200);  // held back
  WriteU32(kHold, 0);
  Step(100);  // not yet: the time must be passed
  EXPECT_EQ(blast_->count(), 0u);
  // The three quiet steps still count, which makes the next one number 4 and decides its side.
  EXPECT_EQ(ReadU32(kStepCount), 3u);
  QueueWord(4);   // side draw
  QueueWord(2);   // height draw
  QueueWord(44);  // 44 mod 15 = 14: the next one 29 ticks on
  Step(101);      // count 4: side +x
  ASSERT_EQ(blast_->count(), 1u);
  const RecordedCall& c = blast_->last();
  // r[1] is left out because it is the point's address; the point itself is compared through
  // points_.
  EXPECT_EQ((std::vector<uint64_t>{c.r[0], c.r[2], c.r[3], c.r[4], c.r[5], c.r[6], c.r[7]}),
            (std::vector<uint64_t>{0, 0x7A7A, 18, 0, 0, kBlastBody + 48, 0}));
  EXPECT_EQ(stack_[0], (std::vector<uint32_t>{0xFFFFFFFFu, 0u}));
  // Draw 4 becomes 2.0 and moves x by 2 x 2 + 1 = 5, to 105. Draw 2 becomes 1.0 and moves y by 1 x
  // 4 - 3 = 1, to 51.
  EXPECT_EQ(points_[0], (std::vector<float>{100.0f + 2.0f * 2.0f + 1.0f, 50.0f + 1.0f * 4.0f - 3.0f, 200.0f}));
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kNext)), 101 + 29);
  EXPECT_EQ(ReadF32(kBlastBody + 12), 100.0f);  // the body stays where it is
}

TEST_F(TimedExplosionsBench, SideFollowsTheCallCountAndGapsStayWithin15To29) {
  WriteU32(kOn, 1);
  // Indexed by the count modulo 4: +x, -x, +z, -z, each 5 away from the body.
  const float side_x[4] = {105.0f, 95.0f, 100.0f, 100.0f}, side_z[4] = {200.0f, 200.0f, 205.0f, 195.0f};
  int32_t time = 0;
  for (uint32_t count = 1; count <= 8; ++count) {
    // The step raises the count before it picks a side, so one less is stored here.
    WriteU32(kStepCount, count - 1);
    // In the first pass this stores -1 while the time is 0, so the step has to compare times as
    // signed; as unsigned, 0xFFFFFFFF would not have been passed.
    WriteU32(kNext, static_cast<uint32_t>(time - 1));
    QueueWord(4);
    QueueWord(0);
    QueueWord(count * 7);
    Step(time);
    const uint32_t k = count % 4;
    EXPECT_EQ(points_.back()[0], side_x[k]) << count;
    EXPECT_EQ(points_.back()[2], side_z[k]) << count;
    const int32_t gap = static_cast<int32_t>(ReadU32(kNext)) - time;
    EXPECT_GE(gap, 15);
    EXPECT_LE(gap, 29);
    // Count 3 queues 21, and 21 mod 15 = 6 gives a gap of 21 ticks.
    EXPECT_EQ(gap, 15 + static_cast<int32_t>(count * 7 % 15));
    time += 50;
  }
  EXPECT_EQ(blast_->count(), 8u);
}

// The script's arming routine and the player's step meet at the same words.
TEST_F(TimedExplosionsBench, AnArmedSequenceReachesTheStep) {
  WriteU32(kGameTime, 500);
  WriteU32(kStepCount, 7);
  // The test writes neither kOn nor kNext itself, so the explosion at 501 shows that the arming
  // call set up what the step reads.
  Call(slots::StartTimedPlayerEffect, {0});
  Step(500);  // the tick has not moved on yet
  EXPECT_EQ(blast_->count(), 0u);
  for (uint32_t w : {0u, 0u, 0u}) QueueWord(w);
  Step(501);
  EXPECT_EQ(blast_->count(), 1u);
}

TEST_F(TimedExplosionsBench, APlayerWithoutABodyStartsNone) {
  WriteU32(kOn, 1);
  // Clears the record's pointer to its body. The step must then leave kNext alone as well, though
  // it still counts.
  WriteU32(kBlastRecord + 428, 0);
  Step(10);
  EXPECT_EQ(blast_->count(), 0u);
  EXPECT_EQ(ReadU32(kNext), 0u);
  EXPECT_EQ(ReadU32(kStepCount), 1u);
}

class EndMissionBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    log_.Watch(*this, {&slots::ObjectiveStatusText, &slots::SetObjectivesChanged, &slots::RecordMissionResult,
                       &slots::MatchResultCollect});
    // The lambda reads complete_ at call time, so a case can change the answer after SetUp.
    log_.Watch(*this, slots::AllObjectivesComplete, [this](PPCContext& c, uint8_t*) { c.r3.u64 = complete_; });
    // The address returned here must turn up again as MatchResultCollect's first argument.
    log_.Watch(*this, slots::SessionControlGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x4E720000; });
  }
  CallLog log_;
  uint32_t complete_ = 1;
};

TEST_F(EndMissionBench, RecordsAWonMissionAndAlwaysReturnsToTheFrontEnd) {
  struct Case {
    int32_t stage;
    uint32_t complete;
    bool recorded;
  };
  for (const Case& k : {Case{3, 1, true}, Case{54, 1, false}, Case{3, 0, false}}) {
    log_.Clear();
    complete_ = k.complete;
    WriteU32(game_main::kCurrentStage, static_cast<uint32_t>(k.stage));
    // Both result words are reset for each case, so a value left by the case before cannot pass
    // for a new one.
    WriteU32(game_main::kNextStage, 0xFFFFFFFF);
    WriteU8(game_main::kMissionComplete, 0);
    Call(slots::EndMissionToFrontEnd);
    EXPECT_EQ(ReadU32(game_main::kNextStage), 90u);
    EXPECT_EQ(ReadU8(game_main::kMissionComplete), k.recorded ? 1u : 0u) << k.stage;
    std::vector<std::string> want = {"ObjectiveStatusText", "SetObjectivesChanged"};
    // On stage 54 the objectives are not even asked about, so nothing is recorded although
    // complete_ is 1.
    if (k.stage != 54) want.push_back("AllObjectivesComplete");
    if (k.recorded) want.insert(want.end(), {"RecordMissionResult", "SessionControlGet", "MatchResultCollect"});
    EXPECT_EQ(log_.names(), want) << k.stage << " " << k.complete;
    if (k.recorded) {
      EXPECT_EQ(log_.Calls("MatchResultCollect")[0].r[0], 0x4E720000u);
    }
  }
}

}  // namespace
}  // namespace tb::test
