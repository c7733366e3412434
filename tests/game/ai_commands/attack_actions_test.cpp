// The attack actions (8, 9 and 10), their aiming and line of fire, on one
// character with recording animation doubles; the starter and the table turn
// rates with their callees.
#include <cmath>
#include <deque>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/aim_and_line_of_fire.h"
#include "ai_commands/character_tick.h"
#include "ai_commands/firing_start.h"
#include "ai_commands/run_ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_frame/game_frame.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "support/scripted_draws.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x3A000000, kPos = 0x3A001000, kModel = 0x3A002000, kHeader = 0x3A002200;
constexpr uint32_t kRootNode = 0x3A002300, kRootState = 0x3A002400;
constexpr uint32_t kObject0 = 0x3A003000, kObject1 = 0x3A003100;
constexpr uint32_t kBody = 0x3A004000, kPlayer = 0x3A004400;
constexpr uint32_t kEntry = 0x3A005000, kAnim = 0x3A006000, kTarget = 0x3A007000;
constexpr uint32_t kFullTurnConst = 0x820019BC, kHalfTurnConst = 0x820036D0;
constexpr float kTwoPi = 6.2831855f;

struct Start {
  uint32_t anim, mirror;
  float start, speed, blend;
};

class AttackActionsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteU32(kPos + 8, kChr);
    WriteU32(kChr + 44, kEntry);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader, kRootNode);
    WriteU32(kModel + 32, kAnim);
    WriteU16(kAnim + 4, 40);
    WriteF32(kModel + 164, 1.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82000A84, 1.0f);
    WriteF32(kFullTurnConst, kTwoPi);
    WriteF32(kHalfTurnConst, 3.1415927f);
    WriteU32(tb::kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 428, kBody);
    WriteU32(kFrameStep, 1);
    WriteU32(kGameTime, 1000);
    Double(slots::AnimStart, [this](PPCContext& c, uint8_t* b) {
      starts_.push_back({c.r4.u32, c.r5.u32, float(c.f1.f64), float(c.f2.f64), float(c.f3.f64)});
      Store32(b, c.r3.u32 + 32, c.r4.u32);
    });
    Double(slots::AnimSetEndFrame, [this](PPCContext& c, uint8_t*) { ends_.push_back(float(c.f1.f64)); });
    ramps_ = &Double(slots::AnimRampSpeed);
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++draws_;
      c.r3.u64 = NextScriptedDraw(random_);
    });
    // Skill blends answer their first bound.
    Double(slots::BlendByCharacterRating, [](PPCContext&, uint8_t*) {});
    Double(slots::AnimCurrentFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = current_; });
    Double(slots::AnimEndFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = end_; });
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = kRootState; });
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    kind_checks_ = &Double(slots::ObjectModelKindCheck);
    stands_ = &Double(slots::CharacterReturnToStand);
  }
  void Hold(uint32_t h0, uint32_t h1) {
    WriteU32(kChr + 352, h0);
    WriteU32(kChr + 356, h1);
  }
  // An attack entry: fire window [24, 28), single shots from 32 to the loop
  // frame 36, aiming between 40 and 44, yaw limits 56 / 60.
  void Entry(float e4, float e12, float e20, float e24, float e28, float e32, float e36) {
    const float v[] = {e4, 0, e12, 0, e20, e24, e28, e32, e36, 2, 30};
    for (uint32_t i = 0; i < 11; ++i) WriteF32(kEntry + 4 + 4 * i, v[i]);
    WriteF32(kEntry + 56, 1.0f);
    WriteF32(kEntry + 60, -1.0f);
  }
  uint16_t Flags18() const { return ReadU16(kChr + 18); }

  std::vector<Start> starts_;
  std::vector<float> ends_;
  std::deque<uint32_t> random_;
  int draws_ = 0;
  float current_ = 0, end_ = 100;
  CallRecorder* ramps_ = nullptr;
  CallRecorder* kind_checks_ = nullptr;
  CallRecorder* stands_ = nullptr;
};

// --- action 8: the firing sequence ---

class AttackFireTest : public AttackActionsTest {
 protected:
  void SetUp() override {
    AttackActionsTest::SetUp();
    WriteU8(kChr + 7, 8);
    Entry(5, 0, -1, 10, 20, 12, 18);
    WriteU32(kChr + 76, 0x40);  // aimed in: no turning
    WriteU8(kChr + 52, 3);
    aims_ = &Double(slots::CharacterAimAtTarget, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    turns_ = &Double(slots::CharacterTurnTowardTarget, [this](PPCContext& c, uint8_t*) { c.r3.u64 = turn_; });
    restarts_ = &Double(slots::CharacterAttackRestartBurst);
    switches_ = &Double(slots::CharacterAttackSwitchBurstEntry, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = switch_;
    });
    notes_ = &Double(slots::CharacterNotePlayerPosition);
  }
  void Step() { Call(slots::CharacterAttackFireStep, {kChr}); }
  CallRecorder *aims_ = nullptr, *turns_ = nullptr, *restarts_ = nullptr, *switches_ = nullptr, *notes_ = nullptr;
  uint32_t turn_ = 1, switch_ = 0;
};

TEST_F(AttackFireTest, HandsFireByTheirWindowsAndTakeTurnsWithSingleShots) {
  Hold(kObject0, kObject1);
  const struct {
    uint8_t part0, part1, single0, single1, next;
    float frame;
    uint16_t bits;
    uint8_t latch, next_after, shots;
  } cases[] = {
      {1, 0, 0, 0, 0, 10.0f, 0x0008, 0, 0, 0},  // window opens at +24
      {1, 0, 0, 0, 0, 20.0f, 0x0000, 0, 0, 0},  // and is half-open at +28
      {0, 1, 0, 0, 0, 15.0f, 0x0004, 0, 0, 0},  // hand 1 alone
      {1, 0, 1, 0, 0, 18.0f, 0x0008, 1, 1, 1},  // a single shot at the loop frame fires
      {1, 0, 1, 0, 0, 11.0f, 0x0000, 0, 0, 0},  // before the single-shot window
      {1, 1, 1, 1, 1, 15.0f, 0x0004, 1, 0, 1},  // hand 1's turn: hand 0 waits
      {1, 1, 1, 1, 0, 15.0f, 0x0008, 1, 1, 1},  // hand 0's turn; the latch stops hand 1
      {1, 1, 1, 0, 1, 15.0f, 0x000C, 1, 0, 1},  // single hand 0 and window hand 1 both fire
  };
  for (const auto& c : cases) {
    WriteU16(kChr + 18, 0x000C);
    WriteU8(kChr + 56, c.part0);
    WriteU8(kChr + 57, c.part1);
    WriteU8(kChr + 58, c.single0);
    WriteU8(kChr + 59, c.single1);
    WriteU8(kChr + 49, 0);
    WriteU8(kChr + 50, c.next);
    WriteU8(kChr + 51, 0);
    WriteU32(kChr + 68, 0);
    current_ = c.frame;
    const size_t checks = kind_checks_->count();
    Step();
    EXPECT_EQ(Flags18(), c.bits) << c.frame << " " << int(c.part1) << int(c.next);
    EXPECT_EQ(ReadU8(kChr + 49), c.latch) << c.frame;
    EXPECT_EQ(ReadU8(kChr + 50), c.next_after) << c.frame;
    EXPECT_EQ(ReadU8(kChr + 51), c.shots) << c.frame;
    EXPECT_EQ(ReadU32(kChr + 68), c.bits != 0 ? 1000u : 0u) << c.frame;
    // Every hand that holds fire drops the firing display of its object.
    const size_t holding = (c.bits & 0x8 ? 0 : 1) + (c.bits & 0x4 ? 0 : 1);
    EXPECT_EQ(kind_checks_->count() - checks, holding) << c.frame;
  }
  // An entry without a loop frame ends the single-shot window with the fire window.
  WriteU8(kChr + 57, 0);
  WriteU8(kChr + 49, 0);
  WriteU8(kChr + 50, 0);
  WriteF32(kEntry + 36, 0.0f);
  current_ = 19.0f;
  Step();
  EXPECT_EQ(Flags18(), 0x0008);
  WriteU8(kChr + 49, 0);
  current_ = 20.5f;
  Step();
  EXPECT_EQ(Flags18(), 0x0000);
}

TEST_F(AttackFireTest, AimsInsideTheEntrysWindowAndRestsTheAimOutside) {
  WriteF32(kChr + 336, 5.0f);
  WriteU8(kChr + 56, 0xFF);  // signed selectors
  WriteU8(kChr + 57, 1);
  current_ = 2.0f;  // the aim window is (2, 30): not yet
  Step();
  EXPECT_EQ(aims_->count(), 0u);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 336), 0.0f);
  EXPECT_EQ(ReadU8(kChr + 14), 10);
  current_ = 3.0f;
  Step();
  ASSERT_EQ(aims_->count(), 1u);
  EXPECT_EQ(aims_->last().r[1], kEntry);
  EXPECT_EQ(uint32_t(aims_->last().r[2]), 1u);
  EXPECT_EQ(int32_t(aims_->last().r[3]), -1);
  EXPECT_DOUBLE_EQ(aims_->last().f[0], 1.0);
}

TEST_F(AttackFireTest, TurnsUntilAimedInWithTheMirroredOffsetAndTheAnimationsEnd) {
  WriteU32(kChr + 76, 0x20);
  WriteF32(kEntry + 4, 50.0f);  // past the animation's end: lowered to it
  WriteF32(kEntry + 12, 1.0f);
  WriteU8(kModel + 36, 1);
  WriteU8(kChr + 48, 1);
  end_ = 30.0f;
  turn_ = 3;
  Step();
  ASSERT_EQ(turns_->count(), 1u);
  EXPECT_EQ(uint32_t(turns_->last().r[1]), 1u);
  EXPECT_DOUBLE_EQ(turns_->last().f[0], 30.0);
  EXPECT_DOUBLE_EQ(turns_->last().f[1], 1.0);  // the skill blend's answer, its first bound here
  EXPECT_FLOAT_EQ(float(turns_->last().f[2]), kTwoPi - 1.0f);
  EXPECT_EQ(ReadU8(kChr + 48), 3);
  // Without the aim-first flag the entry's turning frame stands.
  WriteU32(kChr + 76, 0);
  WriteU8(kModel + 36, 0);
  Step();
  EXPECT_DOUBLE_EQ(turns_->last().f[0], 50.0);
  EXPECT_FLOAT_EQ(float(turns_->last().f[2]), 1.0f);
}

TEST_F(AttackFireTest, ABurstOfZeroShotsClosesOnceThenTheCharacterStands) {
  WriteU8(kChr + 52, 0);
  WriteU32(kChr + 76, 0x41);  // the player is the target
  current_ = end_ = 30.0f;    // a completed cycle
  Step();
  EXPECT_EQ(ReadU8(kChr + 51), 1);
  EXPECT_EQ(restarts_->count(), 1u);
  EXPECT_EQ(stands_->count(), 0u);
  Step();  // the burst is over and nothing switches: stand
  EXPECT_EQ(switches_->count(), 1u);
  EXPECT_EQ(notes_->count(), 1u);
  EXPECT_EQ(stands_->count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 64), 1u);
  // A switched closing animation keeps the action going.
  switch_ = 1;
  Step();
  EXPECT_EQ(stands_->count(), 1u);
}

TEST_F(AttackFireTest, ALatchedCycleReplaysItsWindowAtASpeedByItsLength) {
  WriteU8(kChr + 49, 1);
  WriteF32(0x8200389C, 4.0f);   // short below 4
  WriteF32(0x8200378C, 10.0f);  // long above 10
  WriteF32(0x8200709C, 0.5f);
  WriteF32(0x82007098, 0.25f);
  WriteF32(0x82000BF4, 2.0f);
  WriteF32(0x82002FF0, 7.0f);
  const struct {
    uint8_t closing, both;
    float e32, e36, start, end, speed;
  } cases[] = {
      {0, 0, 12, 18, 10, 12, 1.0f},   // d = 2 is short: 2 x 0.5
      {0, 0, 16, 18, 10, 16, 1.0f},   // d = 6: the unit speed
      {0, 1, 16, 18, 10, 16, 2.0f},   // both hands single-shot: doubled
      {1, 0, 12, 0, 12, 20, 1.0f},    // closing: +32 to +28 (no loop frame), d = 8
      {0, 0, -1, 18, 10, 20, 1.0f},   // no single-shot window: the fire window's end
      {1, 0, 0, 30, 10, 30, 5.0f},    // closing without +32: from +24 to the loop frame, d = 20
  };
  for (const auto& c : cases) {
    Entry(5, 0, -1, 10, 20, c.e32, c.e36);
    WriteU8(kChr + 54, c.closing);
    WriteU8(kChr + 58, c.both);
    WriteU8(kChr + 59, c.both);
    WriteU8(kChr + 49, 1);
    WriteU8(kChr + 51, 0);
    current_ = end_ = 40.0f;
    starts_.clear();
    ends_.clear();
    Step();
    ASSERT_EQ(starts_.size(), 1u) << c.e32;
    EXPECT_FLOAT_EQ(starts_[0].start, c.start) << c.e32;
    EXPECT_FLOAT_EQ(starts_[0].speed, c.speed) << c.e32;
    EXPECT_FLOAT_EQ(starts_[0].blend, 7.0f);
    EXPECT_EQ(starts_[0].anim, kAnim);
    ASSERT_EQ(ends_.size(), 1u);
    EXPECT_FLOAT_EQ(ends_[0], c.end) << c.e32;
    EXPECT_EQ(ReadU8(kChr + 49), 0);
  }
  // Short cycles scale by their length.
  Entry(5, 0, -1, 10, 20, 12, 18);
  WriteU8(kChr + 54, 0);
  WriteU8(kChr + 58, 0);
  WriteU8(kChr + 49, 1);
  WriteF32(kEntry + 32, 11.0f);
  starts_.clear();
  Step();
  EXPECT_FLOAT_EQ(starts_[0].speed, 0.5f);
}

TEST_F(AttackFireTest, ALongPauseInTheWindowCutsTheBurst) {
  WriteF32(0x82000B88, 1.0f);
  WriteU32(kChr + 68, 100);
  WriteU32(kChr + 72, 69);  // more than 30 ticks behind the last shot
  current_ = 15.0f;
  Step();
  EXPECT_EQ(switches_->count(), 1u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_FLOAT_EQ(starts_[0].start, 20.0f);  // the end of the fire window
  EXPECT_EQ(ReadU8(kChr + 51), 4);           // +52 + 1: over
  // Exactly 30 behind, or a cross-fade running, does not cut.
  WriteU32(kChr + 72, 70);
  Step();
  WriteU32(kChr + 72, 0);
  WriteU32(kModel + 84, 1);
  Step();
  EXPECT_EQ(switches_->count(), 1u);
  // A closing burst restarts instead.
  WriteU32(kModel + 84, 0);
  WriteU8(kChr + 54, 1);
  Step();
  EXPECT_EQ(restarts_->count(), 1u);
}

TEST_F(AttackFireTest, TheSequenceActionRampsShortWindowsUntilItsTimerRunsOut) {
  WriteU8(kChr + 7, 10);
  WriteU8(kChr + 56, 1);
  WriteF32(0x82000C28, 12.0f);
  WriteF32(0x8200368C, 3.0f);
  WriteU32(kFrameStep, 15);
  current_ = 12.0f;
  // A window of 10 frames: the ramp lasts while +64 is below 60 - 20.
  Step();
  EXPECT_DOUBLE_EQ(ramps_->last().f[0], 3.0);
  EXPECT_EQ(ReadU32(kChr + 64), 15u);
  WriteU32(kChr + 64, 40);
  Step();
  EXPECT_DOUBLE_EQ(ramps_->last().f[0], 1.0);
  EXPECT_EQ(ReadU32(kChr + 64), 40u);
  // Action 8 never ramps.
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 64, 0);
  Step();
  EXPECT_DOUBLE_EQ(ramps_->last().f[0], 1.0);
}

// --- action 8: the handler ---

class AttackStepTest : public AttackFireTest {
 protected:
  void SetUp() override {
    AttackFireTest::SetUp();
    fires_ = &Double(slots::CharacterAttackFireStep);
    start_a_ = &Double(slots::CharacterStartAttackA);
    start_b_ = &Double(slots::CharacterStartAttackB);
  }
  void Run() { Call(slots::CharacterAttackStep, {kChr}); }
  CallRecorder *fires_ = nullptr, *start_a_ = nullptr, *start_b_ = nullptr;
};

TEST_F(AttackStepTest, ReAimRestartsAtTheLoopFrameAndWaitsForTheEndToStartAgain) {
  WriteF32(0x8200378C, 6.0f);
  WriteU32(kChr + 88, 1);
  WriteF32(kEntry + 20, 25.0f);
  WriteF32(kChr + 348, 2.0f);
  Run();
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_FLOAT_EQ(starts_[0].start, 18.0f);
  EXPECT_FLOAT_EQ(starts_[0].blend, 6.0f);
  EXPECT_EQ(ends_, std::vector<float>{25.0f});
  EXPECT_FLOAT_EQ(ReadF32(kChr + 348), 0.0f);
  EXPECT_EQ(ReadU32(kChr + 88), 2u);
  EXPECT_EQ(ReadU8(kChr + 14), 10);
  // No loop frame: from the end of the fire window.
  WriteU32(kChr + 88, 1);
  WriteF32(kEntry + 36, -1.0f);
  Run();
  EXPECT_FLOAT_EQ(starts_[1].start, 20.0f);
  // Waiting: nothing until the animation has ended, then the same starter
  // again with the target, its aimed-in flag cleared.
  WriteU32(kChr + 76, 0x61);
  WriteU32(kChr + 80, 9);
  current_ = 50.0f;
  Run();
  EXPECT_EQ(start_b_->count() + start_a_->count(), 0u);
  current_ = 100.0f;
  Run();
  ASSERT_EQ(start_b_->count(), 1u);
  EXPECT_EQ(uint32_t(start_b_->last().r[1]), 0x21u);
  EXPECT_EQ(uint32_t(start_b_->last().r[2]), 9u);
  WriteU32(kChr + 84, 1);
  Run();
  EXPECT_EQ(start_a_->count(), 1u);
  EXPECT_EQ(fires_->count(), 0u);
}

TEST_F(AttackStepTest, AimsInThenAimsEachStepAndReAimsWhenTheLimitHolds) {
  WriteU32(kChr + 76, 0x20);
  current_ = 10.0f;
  Run();  // aim-in still playing: the firing step turns
  EXPECT_EQ(fires_->count(), 1u);
  current_ = 100.0f;
  Run();  // the aim-in ended
  EXPECT_EQ(ReadU32(kChr + 76), 0x60u);
  EXPECT_EQ(ReadU8(kChr + 48), 2);
  EXPECT_EQ(fires_->count(), 1u);
  WriteF32(0x8200325C, 0.75f);
  Run();
  ASSERT_EQ(aims_->count(), 1u);
  EXPECT_DOUBLE_EQ(aims_->last().f[0], 0.75);
  EXPECT_EQ(ReadU32(kChr + 88), 0u);
  Double(slots::CharacterAimAtTarget, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Run();
  EXPECT_EQ(ReadU32(kChr + 88), 1u);
  EXPECT_EQ(fires_->count(), 1u);
}

TEST_F(AttackStepTest, AnEndedCycleLoopsFromItsLoopFrameUnlessClosingOrWithoutOne) {
  WriteF32(kEntry + 20, 25.0f);
  current_ = 18.0f;
  end_ = 18.0f;
  Run();
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_FLOAT_EQ(starts_[0].start, 18.0f);
  EXPECT_EQ(ends_, std::vector<float>{20.0f});
  WriteU8(kChr + 55, 1);  // one cycle only: to the entry's end frame
  Run();
  EXPECT_FLOAT_EQ(ends_.back(), 25.0f);
  // A loop frame of 0, or a frame past it, or a closing burst: no loop.
  const size_t loops = starts_.size();
  WriteF32(kEntry + 36, 0.0f);
  current_ = end_ = 0.0f;
  Run();
  WriteF32(kEntry + 36, 18.0f);
  current_ = end_ = 19.0f;
  Run();
  WriteU8(kChr + 54, 1);
  current_ = end_ = 18.0f;
  Run();
  EXPECT_EQ(starts_.size(), loops);
  EXPECT_EQ(fires_->count(), 5u);
}

// --- the attack starter and the table turn rates ---

TEST_F(AttackActionsTest, TheStarterPicksATableAndHandsByWhatIsHeld) {
  const uint32_t kOwner0 = 0x3A003200, kOwner1 = 0x3A003300;
  WriteU32(kObject0 + 8, kOwner0);
  WriteU32(kObject1 + 8, kOwner1);
  WriteU8(kOwner0 + 128, 5);
  WriteU8(kOwner1 + 128, 6);
  uint32_t use0 = 0, use1 = 0, no_one_hand_kind = 0;
  Double(slots::CharacterHeldItemUse, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 0 ? use0 : use1; });
  Double(slots::ItemHasFlag, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == no_one_hand_kind ? 1 : 0; });
  uint32_t words[2] = {};
  CallRecorder& starts = Double(slots::StartAttackAction, [&](PPCContext& c, uint8_t* b) {
    words[0] = Load32(b, c.r6.u32);
    words[1] = Load32(b, c.r6.u32 + 4);
  });
  const struct {
    uint32_t h0, h1, use0, use1, kind;
    std::initializer_list<uint32_t> draws;
    uint32_t table, hand, w0, w1;
  } cases[] = {
      {0, 0, 0, 0, 0, {}, 0x82C898C0, 0, 1, 0},
      {kObject0, 0, 0, 0, 0, {}, 0x82C898C0, 0, 1, 0},
      {kObject0, 0, 0, 0, 5, {}, 0x82C89C28, 0, 1, 0},   // a two-handed kind
      {0, kObject1, 0, 0, 0, {}, 0x82C898C0, 1, 0, 1},
      {kObject0, kObject1, 1, 0, 0, {}, 0x82C89C28, 0, 1, 0},
      {kObject0, kObject1, 0, 1, 0, {}, 0x82C89C28, 1, 0, 1},
      {kObject0, kObject1, 0, 0, 0, {}, 0x82C89C28, 1, 0, 1},
      // Both usable: hand = second draw's bit; (2 d + (c & 1)) mod 3 != 0 fires both.
      {kObject0, kObject1, 1, 1, 0, {0, 1, 1, 0}, 0x82C89F48, 1, 1, 1},
      {kObject0, kObject1, 1, 1, 0, {0, 1, 1, 1}, 0x82C89C28, 1, 0, 1},
      {kObject0, kObject1, 1, 1, 0, {0, 0, 0, 0}, 0x82C89C28, 0, 1, 0},
  };
  for (const auto& c : cases) {
    Hold(c.h0, c.h1);
    use0 = c.use0;
    use1 = c.use1;
    no_one_hand_kind = c.kind;
    random_.assign(c.draws.begin(), c.draws.end());
    Call(slots::CharacterStartAttackB, {kChr, 0x21, 77});
    const RecordedCall& r = starts.last();
    EXPECT_EQ(uint32_t(r.r[1]), c.table) << c.h0 << c.h1 << c.use0 << c.use1;
    EXPECT_EQ(uint32_t(r.r[2]), c.hand);
    EXPECT_EQ(words[0], c.w0);
    EXPECT_EQ(words[1], c.w1);
    EXPECT_EQ(uint32_t(r.r[4]), 0x21u);
    EXPECT_EQ(uint32_t(r.r[5]), 77u);
    EXPECT_EQ(uint32_t(r.r[6]), 0u);
  }
}

TEST_F(AttackActionsTest, TurnRatesSpreadTheRootTurnOverTheTurningFrames) {
  WriteF32(0x8200414C, 0.5f);
  WriteF32(kEntry + 4, 4.0f);
  WriteF32(kEntry + 72 + 4, 8.0f);
  WriteF32(kEntry + 144 + 4, 0.0f);
  for (uint32_t i = 0; i < 3; ++i) WriteU32(kEntry + 72 * i, kAnim + i);
  WriteU32(kEntry + 216, 0);
  const uint32_t sums[] = {0x100, 0x18000, 0x40};  // only the low 16 bits count
  CallRecorder& summed = Double(slots::AnimRootSum16, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = sums[c.r3.u32 - kAnim];
  });
  EXPECT_EQ(Call(slots::AttackAnimTableTurnRates, {kEntry}).u32(), 3u);
  ASSERT_EQ(summed.count(), 3u);
  EXPECT_EQ(uint32_t(summed.calls[1].r[1]), 0u);
  EXPECT_EQ(uint32_t(summed.calls[1].r[2]), 8u);  // frames 0..n-1 of the turning frame
  EXPECT_FLOAT_EQ(ReadF32(kEntry + 8), 256.0f / 4.0f * 0.5f);
  // Half a turn or more turns the other way.
  EXPECT_FLOAT_EQ(ReadF32(kEntry + 72 + 8), (32768.0f * 0.5f - kTwoPi) / 8.0f);
  EXPECT_FLOAT_EQ(ReadF32(kEntry + 144 + 8), 0.0f);
  EXPECT_EQ(Call(slots::AttackAnimTableTurnRates, {kEntry + 216}).u32(), 0u);
}

// With the real summing routine: the root channel's value added over frames 0..n-1.
TEST_F(AttackActionsTest, TurnRatesSumTheRootChannelThroughTheSummingRoutine) {
  WriteF32(0x8200414C, 0.5f);
  WriteF32(kEntry + 4, 4.0f);
  WriteU32(kEntry, kAnim);
  WriteU32(kEntry + 72, 0);
  CallRecorder& frames = Double(slots::AnimChannelValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40; });
  EXPECT_EQ(Call(slots::AttackAnimTableTurnRates, {kEntry}).u32(), 1u);
  ASSERT_EQ(frames.count(), 4u);
  for (uint32_t f = 0; f < 4; ++f) {
    EXPECT_EQ(uint32_t(frames.calls[f].r[3]), kAnim);
    EXPECT_EQ(uint32_t(frames.calls[f].r[4]), f);
  }
  EXPECT_FLOAT_EQ(ReadF32(kEntry + 8), 4.0f * 0x40 / 4.0f * 0.5f);
}

// --- aiming ---

class AimTest : public AttackActionsTest {
 protected:
  void SetUp() override {
    AttackActionsTest::SetUp();
    Entry(5, 0, -1, 10, 20, 12, 18);
    WriteU8(kChr + 7, 3);  // the player is the target
    WriteF32(kPos + 12, 0);
    WriteF32(kPos + 16, 0);
    WriteF32(kPos + 20, 0);
    WriteF32(kBody + 12, 3.0f);
    WriteF32(kBody + 16, 1.0f);
    WriteF32(kBody + 20, 4.0f);
    WriteF32(0x82003F0C, 100.0f);  // near below 100 (d2 = 26)
    WriteF32(0x8200456C, 100.0f);
    WriteF32(0x82003724, 0.5f);
    WriteF32(0x82006FF8, 0.25f);
    WriteF32(0x8200383C, 0.125f);
    WriteF32(0x8200368C, 1.0f);
    WriteF32(0x82003844, 0.75f);
    WriteF32(0x82000B8C, 3.0f);
    WriteF32(0x82000BF4, 2.0f);
    Double(slots::PlayerEyeLevel, [this](PPCContext& c, uint8_t*) { c.f1.f64 = eye_; });
    Double(slots::CharacterCanSeePlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = seen_; });
    Double(slots::CharacterFacingYaw, [this](PPCContext& c, uint8_t*) { c.f1.f64 = facing_; });
    Double(slots::AimConeHalfAngle, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    angles_ = &Double(slots::AngleOfVector2, [this](PPCContext& c, uint8_t*) {
      c.f1.f64 = angles_->count() == 1 ? pitch_ : yaw_;
    });
    if (!real_apply_) applied_ = &Double(slots::CharacterApplyAimAngle);
  }
  uint32_t Aim(float spread = 1.0f) { return Call(slots::CharacterAimAtTarget, {kChr, kEntry, 1, 0}, {spread}).u32(); }
  float eye_ = 2.0f, facing_ = 0.0f, pitch_ = 0.25f, yaw_ = 0.5f;
  uint32_t seen_ = 1;
  bool real_apply_ = false;
  CallRecorder *angles_ = nullptr, *applied_ = nullptr;
};

TEST_F(AimTest, TheVerticalAimFollowsTheRowOfDistanceAndHeight) {
  // Random fractions of 0: v is the row's constant part. dy = 1, e = 2.
  const struct {
    uint32_t second_rules;
    float cy, body_y, near;
    std::initializer_list<uint32_t> draws;
    float v;
  } cases[] = {
      {0, 0, 1, 10, {0, 0}, 1 + 2 * 0.5f},          // far, x mod 3 = 0: above
      {0, 0, 1, 10, {1, 0}, 1 - 2 * 0.5f},          // far, otherwise: below
      {0, 0, 3, 100, {}, 3 - 2 * 0.25f},            // the eye is above the character
      {0, -1, 1, 100, {}, -2 * 0.5f},               // not above the eye: e x (- c3724)
      {0, 0, 1, 100, {}, 1 - 2 * 0.125f},           // otherwise
      {0x20, 0, 1, 10, {}, 1 + 2 * 0.75f},          // second rules, far
      {0x20, 0, 5, 100, {}, 5 - 2 * 0.25f},         // body above eye x 2
      {0x20, -1, 1, 100, {}, 3.0f * 1.0f},          // c0b8c x (0 + 1)
      {0x20, 0, 1, 100, {}, 1 - 2 * 0.125f},
  };
  for (const auto& c : cases) {
    WriteU32(kChr + 20, c.second_rules);
    WriteF32(kPos + 16, c.cy);
    WriteF32(kBody + 16, c.body_y);
    WriteF32(0x82003F0C, c.near);
    WriteF32(0x8200456C, c.near);
    random_.assign(c.draws.begin(), c.draws.end());
    const size_t before = angles_->count();
    Aim();
    EXPECT_FLOAT_EQ(float(angles_->calls[before].f[0]), c.v) << c.second_rules << " " << c.cy << " " << c.body_y;
    EXPECT_FLOAT_EQ(float(angles_->calls[before].f[1]), 5.0f);
    angles_->calls.clear();
  }
}

TEST_F(AimTest, SpreadScalesTheRandomFraction) {
  WriteF32(0x820036CC, 0.5f);
  WriteF32(kBody + 16, 3.0f);  // the eye above: dy - e x (R x s x c368c + c6ff8)
  random_ = {1, 1};            // 2 x 1 + 1 = 3: R = 1.5
  Aim(2.0f);
  EXPECT_FLOAT_EQ(float(angles_->calls[0].f[0]), 3.0f - 2.0f * (1.5f * 2.0f + 0.25f));
}

TEST_F(AimTest, NoTargetAimsStraightAndAHiddenPlayerOnlyGetsThePitch) {
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 76, 0x02);
  WriteF32(kChr + 348, 3.0f);
  WriteF32(kEntry + 56, -5.0f);  // limits that would bite
  EXPECT_EQ(Aim(), 1u);
  EXPECT_EQ(angles_->count(), 0u);
  EXPECT_DOUBLE_EQ(applied_->last().f[0], 0.0);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 348), 0.0f);
  EXPECT_EQ(ReadU8(kChr + 14), 10);
  // A player behind a wall: the pitch still comes, the yaw stays zero.
  WriteU8(kChr + 7, 3);
  seen_ = 0;
  WriteF32(kChr + 348, 3.0f);
  EXPECT_EQ(Aim(), 1u);
  EXPECT_EQ(angles_->count(), 1u);
  EXPECT_DOUBLE_EQ(applied_->last().f[0], 0.25);
  EXPECT_EQ(uint32_t(applied_->last().r[1]), kEntry);
  EXPECT_EQ(uint32_t(applied_->last().r[2]), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 348), 0.0f);
  // Flag 0x100: no pitch; a pitch past half a turn is signed.
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 76, 0x101);
  Aim();
  EXPECT_DOUBLE_EQ(applied_->last().f[0], 0.0);
  WriteU32(kChr + 76, 0x01);
  pitch_ = 4.0f;
  angles_->calls.clear();
  Aim();
  EXPECT_FLOAT_EQ(float(applied_->last().f[0]), 4.0f - kTwoPi);
}

class AimRealAngleTest : public AimTest {
 protected:
  void SetUp() override {
    real_apply_ = true;
    AimTest::SetUp();
  }
};

TEST_F(AimRealAngleTest, ThePitchGoesToTheRealAimAngleSplitWithTheSelectors) {
  WriteF32(kEntry + 48, 1.0f);
  WriteF32(kEntry + 52, -1.0f);
  WriteF32(kEntry + 64, 2.0f);
  pitch_ = 0.25f;
  Aim();  // r5 = 1, r6 = 0: +340 the scaled pitch, +336 the pitch
  EXPECT_FLOAT_EQ(ReadF32(kChr + 340), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 336), 0.25f);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 344), 0.0f);
}

TEST_F(AimTest, TheYawIsLimitedByTheEntryMirroredOrNot) {
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 76, 0x41);  // no sight test, no sway
  WriteF32(kChr + 332, 0.25f);
  const struct {
    uint8_t mirror;
    float yaw, aim;
    uint32_t result;
  } cases[] = {
      {0, 0.75f, 1.0f, 1},            // exactly the upper limit: kept
      {0, 1.25f, 1.0f, 0},
      {0, kTwoPi - 1.5f, -1.0f, 0},   // signed: -1.25 is below the lower limit
      {0, kTwoPi - 0.5f, -0.25f, 1},
      {1, kTwoPi - 1.5f, -1.0f, 0},   // mirrored: below -upper
      {1, 1.0f, 1.0f, 0},             // above -lower
      {1, 0.5f, 0.75f, 1},
  };
  for (const auto& c : cases) {
    WriteU8(kModel + 36, c.mirror);
    yaw_ = c.yaw;
    angles_->calls.clear();
    EXPECT_EQ(Aim(), c.result) << c.yaw;
    EXPECT_NEAR(ReadF32(kChr + 348), c.aim, 1e-5) << c.yaw;
  }
  // The yaw is taken from the facing, and a pending root turn comes off it.
  WriteU8(kModel + 36, 0);
  facing_ = 0.25f;
  yaw_ = 0.75f;
  WriteF32(kRootState + 88, 0.1f);
  WriteF32(kRootState + 92, 2.0f);
  angles_->calls.clear();
  Aim();
  EXPECT_NEAR(ReadF32(kChr + 348), 0.25f + 0.5f - 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(float(angles_->calls[1].f[0]), 3.0f);  // dx, dz toward the player
  EXPECT_FLOAT_EQ(float(angles_->calls[1].f[1]), 4.0f);
}

TEST_F(AimTest, TheSwayRepeatsEverySixtyScaledTicksAndDiffersByCharacter) {
  WriteF32(0x82003CC8, 0.1f);
  Double(slots::AimConeHalfAngle, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  WriteF32(kModel + 164, 2.0f);
  WriteF32(kEntry + 56, 3.0f);  // limits out of the way
  WriteF32(kEntry + 60, -3.0f);
  const auto aim_at = [&](int32_t tick, int16_t id) {
    WriteU32(kGameTime, static_cast<uint32_t>(tick));
    WriteU16(kChr, static_cast<uint16_t>(id));
    yaw_ = 1.0f;
    angles_->calls.clear();
    Aim();
    return ReadF32(kChr + 348);
  };
  const float a = aim_at(7, 1);
  EXPECT_FLOAT_EQ(a, 1.0f + std::sin(15.0f * 0.1f) * 0.5f);  // (14 + 1) mod 60
  EXPECT_FLOAT_EQ(aim_at(37, 1), a);                           // 74 + 1 = 75: 15 again
  EXPECT_NE(aim_at(7, 2), a);
  // The remainder keeps the dividend's sign: id -20 at tick 0 gives -20.
  EXPECT_FLOAT_EQ(aim_at(0, -20), 1.0f + std::sin(-20.0f * 0.1f) * 0.5f);
  // Flags 0x20 (aim first) switch it off.
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 76, 0x21);
  EXPECT_FLOAT_EQ(aim_at(7, 1), 1.0f);
}

TEST_F(AimTest, ANearMuzzleAimsFromWhereItsLineCrossesTheCharacter) {
  const uint32_t kOwner = 0x3A003200, kObjModel = 0x3A003400, kObjHeader = 0x3A003500, kNodes = 0x3A003600;
  const uint32_t kNode = 0x3A003700, kNodeData = 0x3A003800, kPart = 0x3A003900, kView = 0x3A003A00;
  Hold(0, kObject1);  // selector 0 for hand 0: hand 1 aims
  WriteU8(kObject1 + 1, 0x02);
  WriteU32(kObject1 + 8, kOwner);
  WriteU32(kOwner + 20, kObjModel);
  WriteU32(kObjModel + 8, kObjHeader);
  WriteU32(kObjHeader + 8, kNodes);
  WriteU32(kNodes, kNode);
  WriteU32(kNode + 4, kNodeData);
  for (uint32_t i = 0; i < 16; ++i) {
    WriteF32(kPart + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(kView + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  WriteF32(kNodeData, 0.5f);
  Double(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPart; });
  Double(slots::CurrentPlayerWord4512, [](PPCContext& c, uint8_t*) { c.r3.u64 = kView; });
  // The muzzle (0.5, 0, 0) through identity matrices, facing +z: its line meets
  // the line across the character (through (0, 0) and (-4, 3)) at (0.5, -0.375).
  Aim();
  EXPECT_NEAR(angles_->calls[1].f[0], 3.0 - 0.5, 1e-5);
  EXPECT_NEAR(angles_->calls[1].f[1], 4.0 + 0.375, 1e-5);
  EXPECT_FLOAT_EQ(ReadF32(kPart), 1.0f);  // the part matrix itself is left alone
  // The muzzle's height counts where its part turns height into x: (0, 0.5, 0)
  // lands on the same (0.5, 0, 0).
  WriteF32(kNodeData, 0.0f);
  WriteF32(kNodeData + 4, 0.5f);
  WriteF32(kPart + 16, 1.0f);
  angles_->calls.clear();
  Aim();
  EXPECT_NEAR(angles_->calls[1].f[0], 3.0 - 0.5, 1e-5);
  EXPECT_NEAR(angles_->calls[1].f[1], 4.0 + 0.375, 1e-5);
  // Without the muzzle flag the body aims.
  WriteU8(kObject1 + 1, 0);
  angles_->calls.clear();
  Aim();
  EXPECT_FLOAT_EQ(float(angles_->calls[1].f[0]), 3.0f);
  EXPECT_FLOAT_EQ(float(angles_->calls[1].f[1]), 4.0f);
}

TEST_F(AimTest, APointTargetAimsFromTheModelsRoot) {
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 76, 0x08);
  Double(slots::ModelGetRootPosition, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 1.0f);
    StoreF32(b, c.r4.u32 + 4, 1.0f);
    StoreF32(b, c.r4.u32 + 8, 1.0f);
  });
  WriteF32(kTarget, 4.0f);
  WriteF32(kTarget + 4, 2.0f);
  WriteF32(kTarget + 8, 5.0f);
  Double(slots::ActionTargetPosition, [](PPCContext& c, uint8_t*) { c.r3.u64 = kTarget; });
  Aim();
  EXPECT_FLOAT_EQ(float(angles_->calls[0].f[0]), 1.0f);  // v = T.y - root y
  EXPECT_FLOAT_EQ(float(angles_->calls[0].f[1]), 5.0f);  // |(3, 4)|
  EXPECT_FLOAT_EQ(float(angles_->calls[1].f[0]), 3.0f);
  EXPECT_FLOAT_EQ(float(angles_->calls[1].f[1]), 4.0f);
}

// --- the line of fire ---

class LineOfFireTest : public AttackActionsTest {
 protected:
  void SetUp() override {
    AttackActionsTest::SetUp();
    WriteU8(kChr + 7, 8);
    WriteF32(kTarget, 4.0f);
    WriteF32(kTarget + 4, 5.0f);
    WriteF32(kTarget + 8, 6.0f);
    WriteF32(0x3A008000, 1.0f);
    WriteF32(0x3A008004, 2.0f);
    WriteF32(0x3A008008, 3.0f);
    Double(slots::ActionTargetPosition, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, 0x77);
      c.r3.u64 = kTarget;
    });
    collidable_ = &Double(slots::CharacterSetCollidable);
    bodies_ = &Double(slots::SetPlayerPositionEnabled);
    Double(slots::GetSharedGameWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = shared_; });
    lines_ = &Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      masks_.push_back(StackArgument(b, c, 10));
      Store32(b, c.r3.u32, end_room_);
      c.r3.u64 = clear_;
    });
  }
  uint32_t Clear() { return Call(slots::CharacterLineOfFireClear, {kChr, 0x3A008000, 0x55}).u32(); }
  uint32_t shared_ = 1, clear_ = 1, end_room_ = 0x77;
  std::vector<uint32_t> masks_;
  CallRecorder *collidable_ = nullptr, *bodies_ = nullptr, *lines_ = nullptr;
};

TEST_F(LineOfFireTest, ThePlayerIsReachedWhenTheLineEndsInItsRoom) {
  WriteU32(kChr + 76, 0x01);
  EXPECT_EQ(Clear(), 1u);
  EXPECT_EQ(ReadU32(kChr + 232), 1000u);
  ASSERT_EQ(lines_->count(), 1u);
  const RecordedCall& l = lines_->last();
  const double f[] = {1, 3, 4, 6, 2, 2, 5, 5};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(l.f[i], f[i]);
  EXPECT_EQ(masks_, std::vector<uint32_t>{283});
  ASSERT_EQ(bodies_->count(), 2u);
  EXPECT_EQ(uint32_t(bodies_->calls[0].r[0]), kBody);
  EXPECT_EQ(uint32_t(bodies_->calls[0].r[1]), 0u);
  EXPECT_EQ(uint32_t(bodies_->calls[1].r[1]), 1u);
  ASSERT_EQ(collidable_->count(), 2u);
  EXPECT_EQ(uint32_t(collidable_->calls[0].r[1]), 0u);
  EXPECT_EQ(uint32_t(collidable_->calls[1].r[1]), 1u);
  // Another room at the end, a blocked line, or the shared word 0: not reached.
  WriteU32(kChr + 232, 5);
  end_room_ = 0x78;
  EXPECT_EQ(Clear(), 0u);
  end_room_ = 0x77;
  clear_ = 0;
  EXPECT_EQ(Clear(), 0u);
  clear_ = 1;
  shared_ = 0;
  EXPECT_EQ(Clear(), 0u);
  EXPECT_EQ(lines_->count(), 3u);
  EXPECT_EQ(ReadU32(kChr + 232), 5u);
  EXPECT_EQ(bodies_->count(), 8u);
  EXPECT_EQ(uint32_t(bodies_->last().r[1]), 1u);
}

TEST_F(LineOfFireTest, CharactersAndPadsUseTheirMasksAndOtherTargetsAreNotReached) {
  const struct {
    uint8_t action;
    uint32_t flags, result, mask;
  } cases[] = {{8, 0x04, 1, 279}, {8, 0x08, 1, 287}, {8, 0x10, 0, 0}, {8, 0x02, 1, 0}, {3, 0x04, 1, 283}};
  for (const auto& c : cases) {
    WriteU8(kChr + 7, c.action);
    WriteU32(kChr + 76, c.flags);
    masks_.clear();
    EXPECT_EQ(Clear(), c.result) << c.flags;
    EXPECT_EQ(masks_, c.mask ? std::vector<uint32_t>{c.mask} : std::vector<uint32_t>{}) << c.flags;
  }
  EXPECT_EQ(ReadU32(kChr + 232), 1000u);  // only the player's line stamps
  EXPECT_EQ(bodies_->count(), 2u);
}

TEST_F(AttackActionsTest, TheLineOfFireMeetsTheRealTargetPositionInThePlayersRoom) {
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 76, 0x01);
  WriteF32(kBody + 12, 7.0f);
  WriteF32(kBody + 16, 8.0f);
  WriteF32(kBody + 20, 9.0f);
  WriteU32(kBody + 24, 0x66);
  WriteF32(0x3A008000, 1.0f);
  Double(slots::CharacterSetCollidable);
  Double(slots::SetPlayerPositionEnabled);
  Double(slots::GetSharedGameWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  uint32_t target_room = 0;
  CallRecorder& lines = Double(slots::CollisionLineTest, [&](PPCContext& c, uint8_t* b) {
    target_room = Load32(b, c.r3.u32 + 4);
    EXPECT_EQ(Load32(b, c.r3.u32), 0x55u);  // the start room
    Store32(b, c.r3.u32, 0x66);
    c.r3.u64 = 1;
  });
  EXPECT_EQ(Call(slots::CharacterLineOfFireClear, {kChr, 0x3A008000, 0x55}).u32(), 1u);
  ASSERT_EQ(lines.count(), 1u);
  EXPECT_EQ(target_room, 0x66u);
  EXPECT_DOUBLE_EQ(lines.last().f[2], 7.0);
  EXPECT_DOUBLE_EQ(lines.last().f[3], 9.0);
}

TEST_F(AttackActionsTest, ARestartedAttackGoesThroughTheRealStarterWithItsTarget) {
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 88, 2);
  WriteU32(kChr + 76, 0x45);
  WriteU32(kChr + 80, 12);
  current_ = end_ = 10.0f;
  CallRecorder& starts = Double(slots::StartAttackAction);
  Call(slots::CharacterAttackStep, {kChr});
  ASSERT_EQ(starts.count(), 1u);
  EXPECT_EQ(uint32_t(starts.last().r[1]), 0x82C898C0u);  // nothing held
  EXPECT_EQ(uint32_t(starts.last().r[4]), 0x05u);
  EXPECT_EQ(uint32_t(starts.last().r[5]), 12u);
  EXPECT_EQ(uint32_t(starts.last().r[6]), 0u);
}

TEST_F(AttackActionsTest, TheStarterHandsItsTableAndWordsToTheRealFiringStart) {
  // A one-handed table: every sector names one list of one entry.
  const uint32_t kTable = 0x82C89C28, kListRecord = 0x3A00A000, kList = 0x3A00A100;
  for (uint32_t i = 0; i < 32; ++i) WriteU32(kTable + 4 * i, kListRecord);
  WriteU32(kListRecord, kList);
  WriteU32(kListRecord + 4, 1);
  WriteU32(kList, kAnim + 1);
  WriteF32(kList + 16, 3.0f);
  const uint32_t kOwner1 = 0x3A003300;
  Hold(0, kObject1);
  WriteU32(kObject1 + 8, kOwner1);
  WriteU8(kOwner1 + 128, 7);
  Double(slots::ItemHasFlag, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });  // two-handed kind
  Double(slots::ItemPropertyByteScaled, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xFF; });
  Double(slots::ActionTargetHeading, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  Double(slots::AnimationRateForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  Double(slots::CharacterAnimEndStep);
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 88, 2);
  WriteU32(kChr + 76, 0x41);
  WriteU32(kChr + 80, 3);
  current_ = end_ = 10.0f;
  Call(slots::CharacterAttackStep, {kChr});
  EXPECT_EQ(ReadU8(kChr + 7), 8);
  EXPECT_EQ(ReadU32(kChr + 44), kList);
  EXPECT_EQ(ReadU8(kChr + 56), 0);  // only hand 1 takes part
  EXPECT_EQ(ReadU8(kChr + 57), 1);
  EXPECT_EQ(ReadU8(kChr + 59), 1);  // its item shoots single shots
  EXPECT_EQ(ReadU32(kChr + 76), 0x01u);
  EXPECT_EQ(ReadU32(kChr + 80), 3u);
  EXPECT_EQ(ReadU32(kChr + 84), 0u);  // started by this starter
  EXPECT_EQ(ReadU32(kChr + 88), 0u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, kAnim + 1);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_FLOAT_EQ(starts_[0].start, 3.0f);
}

// --- action 9: the attack in place ---

class AttackInPlaceTest : public AttackActionsTest {
 protected:
  void SetUp() override {
    AttackActionsTest::SetUp();
    WriteU8(kChr + 7, 9);
    WriteU32(kChr + 52, 1000);
    WriteU32(kChr + 204, 1000);
    WriteF32(kAttackCloseLow, -1.0f);
    WriteF32(kAttackCloseHigh, 1.0f);
    WriteF32(kAttackAimRate, 0.5f);
    WriteF32(kBody + 12, 10.0f);
    WriteU32(kChr + 60, kEntry);
    Double(slots::CharacterTurnToPoint, [this](PPCContext& c, uint8_t*) { c.r3.u64 = faced_; });
    aims_ = &Double(slots::CharacterAimAtTarget);
    notes_ = &Double(slots::CharacterNotePlayerPosition);
    Double(slots::AnimCurrentAnimation, [](PPCContext& c, uint8_t*) { c.r3.u64 = kAnim; });
    plays_ = &Double(slots::AnimRampSpeedToFrame);
  }
  void Run() { Call(slots::CharacterAttackInPlaceStep, {kChr}); }
  uint32_t faced_ = 1;
  CallRecorder *aims_ = nullptr, *notes_ = nullptr, *plays_ = nullptr;
};

TEST_F(AttackInPlaceTest, RestsThenAimsThenFiresOnceFacedAndKeepsFiring) {
  WriteU8(kChr + 72, 1);  // hand 0, continuous; hand 1 holds an item that does not fire
  Hold(kObject0, kObject1);
  WriteU32(kFrameStep, 10);
  faced_ = 0;
  Run();  // 10
  EXPECT_EQ(aims_->count(), 0u);
  EXPECT_EQ(ReadU8(kChr + 14), 10);
  Run();  // 20: aims, not facing yet
  ASSERT_EQ(aims_->count(), 1u);
  EXPECT_EQ(aims_->last().r[1], kEntry);
  EXPECT_DOUBLE_EQ(aims_->last().f[0], 0.5);
  WriteU16(kChr + 18, static_cast<uint16_t>(Flags18() | 0xC));
  const size_t checks = kind_checks_->count();
  Run();  // 30: not facing, both hands held
  EXPECT_EQ(Flags18() & 0xC, 0);
  ASSERT_EQ(kind_checks_->count(), checks + 2);
  EXPECT_EQ(kind_checks_->calls[checks].r[0], kObject1);
  EXPECT_EQ(kind_checks_->last().r[0], kObject0);
  faced_ = 1;
  Run();  // 40
  EXPECT_EQ(Flags18() & 0xC, 0x8);
  faced_ = 0;  // once faced the character keeps firing
  Run();
  EXPECT_EQ(Flags18() & 0xC, 0x8);
  EXPECT_EQ(ReadU32(kChr + 200), 1000u);
}

TEST_F(AttackInPlaceTest, BurstsWaitTheirIntervalAndPassBetweenTheHands) {
  WriteU32(kChr + 48, 29);
  WriteU32(kChr + 56, 1);
  const struct {
    uint8_t fires1, burst0, burst1, long0;
    std::vector<int32_t> hand0, hand1;
  } cases[] = {
      {0, 1, 0, 0, {30, 71, 112, 153}, {}},     // alone: 40 ticks between
      {0, 1, 0, 1, {30}, {}},                   // long gaps: 180
      {1, 1, 1, 0, {30, 72, 114, 156}, {51, 93, 135}},  // shared: 20 between, turns passing
      {1, 1, 0, 0, {30, 71, 112, 153}, {30, 31, 32}},  // hand 1 continuous
  };
  for (const auto& c : cases) {
    WriteU32(kChr + 48, 29);
    WriteU32(kChr + 64, 0);
    WriteU32(kChr + 68, 0);
    WriteU8(kChr + 72, 1);
    WriteU8(kChr + 73, c.fires1);
    WriteU8(kChr + 74, c.burst0);
    WriteU8(kChr + 75, c.burst1);
    WriteU8(kChr + 76, c.long0);
    std::vector<int32_t> h0, h1;
    for (int i = 0; i < 130; ++i) {
      Run();
      const int32_t t = static_cast<int32_t>(ReadU32(kChr + 48));
      if (Flags18() & 0x8) h0.push_back(t);
      if ((Flags18() & 0x4) && h1.size() < 3) h1.push_back(t);
    }
    EXPECT_EQ(h0, c.hand0) << int(c.fires1) << int(c.burst1) << int(c.long0);
    EXPECT_EQ(h1, c.hand1) << int(c.fires1) << int(c.burst1);
  }
}

TEST_F(AttackInPlaceTest, EndsAfterItsTimeOnRequestOrWhenStaleNotingThePlayer) {
  WriteF32(kAttackStopFraction, 0.5f);
  WriteF32(kAttackPlayOnTime, 6.0f);
  WriteF32(kBody + 16, 2.0f);
  WriteF32(kBody + 20, 3.0f);
  WriteU32(kBody + 24, 0x99);
  const struct {
    uint8_t stop;
    int32_t stamp, time, duration;
    float frame, rest;
  } cases[] = {
      {1, 1000, 0, 100, 20, 20},   // stop request; frame 20 of 40 plays on to 20
      {0, 939, 0, 100, 21, 0},     // stale stamp; past the resting frame: to 0
      {0, 1000, 100, 100, 5, 20},  // time up (101 > 100)
  };
  for (const auto& c : cases) {
    WriteU8(kChr + 9, c.stop);
    WriteU32(kChr + 204, static_cast<uint32_t>(c.stamp));
    WriteU32(kChr + 48, static_cast<uint32_t>(c.time));
    WriteU32(kChr + 52, static_cast<uint32_t>(c.duration));
    WriteU32(kChr + 64, 0);
    current_ = c.frame;
    const size_t stood = stands_->count();
    Run();
    EXPECT_EQ(stands_->count(), stood + 1) << c.stamp;
    EXPECT_DOUBLE_EQ(plays_->last().f[0], c.rest) << c.stamp;
    EXPECT_DOUBLE_EQ(plays_->last().f[1], 6.0);
    EXPECT_EQ(ReadU32(kChr + 64), 1u);
    EXPECT_EQ(ReadU32(kChr + 212), 1000u);
    EXPECT_FLOAT_EQ(ReadF32(kChr + 216), 10.0f);
    EXPECT_FLOAT_EQ(ReadF32(kChr + 224), 3.0f);
    EXPECT_EQ(ReadU32(kChr + 228), 0x99u);
  }
  // 60 ticks behind is not stale yet.
  WriteU8(kChr + 9, 0);
  WriteU32(kChr + 204, 940);
  WriteU32(kChr + 48, 0);
  WriteU32(kChr + 52, 100);
  const size_t stood = stands_->count();
  Run();
  EXPECT_EQ(stands_->count(), stood);
  // The player inside the close-range square: noted and standing.
  WriteF32(kBody + 12, 0.5f);
  WriteF32(kBody + 20, -0.5f);
  Run();
  EXPECT_EQ(notes_->count(), 1u);
  EXPECT_EQ(stands_->count(), stood + 1);
}

// --- action 10: the animation sequence ---

class AnimSequenceTest : public AttackActionsTest {
 protected:
  void SetUp() override {
    AttackActionsTest::SetUp();
    WriteU8(kChr + 7, 10);
    WriteU8(kChr + 53, 1);
    const float blends[] = {1, 2, 3, 4, 5};  // default, W, X, Y, Z
    for (uint32_t i = 0; i < 5; ++i) WriteF32(kStepBlend + 4 * i, blends[i]);
    WriteF32(kStepRateLow, 1.5f);
    for (uint32_t k = 0; k < 21; ++k) {
      const uint32_t s = Step(k);
      WriteU32(s, 0x3A009000 + k);
      WriteF32(s + 12, 0.0f);
      WriteF32(s + 16, 2.0f);
      WriteF32(s + 20, 6.0f);
      WriteF32(s + 28, 28.0f);
      WriteF32(s + 32, -1.0f);
      WriteF32(s + 36, 12.0f);
    }
    fires_ = &Double(slots::CharacterAttackFireStep);
  }
  static uint32_t Step(uint32_t k) { return kAnimStepTable + 72 * k; }
  void Run() { Call(slots::CharacterAnimSequenceStep, {kChr}); }
  CallRecorder* fires_ = nullptr;
};

TEST_F(AnimSequenceTest, AnEntryStepHandsOverAtItsFrameWithTheBlendOfTheNextStep) {
  WriteU32(kChr + 44, Step(5));
  WriteU8(kChr + 8, 7);
  current_ = 5.0f;
  Run();
  EXPECT_TRUE(starts_.empty());
  current_ = 6.0f;  // at the hand-over frame, the animation not ended
  WriteU8(kModel + 36, 1);
  WriteF32(Step(9) + 12, 4.0f);
  Run();
  EXPECT_EQ(ReadU32(kChr + 44), Step(9));
  EXPECT_EQ(ReadU8(kChr + 48), 2);
  EXPECT_EQ(ReadU8(kChr + 8), 0);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x3A009000u + 9);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_FLOAT_EQ(starts_[0].start, 2.0f);
  EXPECT_FLOAT_EQ(starts_[0].speed, 1.5f);
  EXPECT_FLOAT_EQ(starts_[0].blend, 2.0f);  // entry 9: blend W
  EXPECT_EQ(ends_, std::vector<float>{6.0f});  // +32 negative: +20
  // The root turn over the blend, positive with the flag byte set.
  EXPECT_FLOAT_EQ(ReadF32(kRootState + 92), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(kRootState + 88), 2.0f);
  EXPECT_EQ(fires_->count(), 2u);
  EXPECT_EQ(draws_, 0);
}

TEST_F(AnimSequenceTest, BothOptionBytesPickEightOrTwelveOnAndStopLoopingPicksTheEnd) {
  const struct {
    uint8_t o56, o57, stop;
    std::initializer_list<uint32_t> draws;
    uint32_t next;
    float blend, end, turn88;
    int draws_made;
  } cases[] = {
      {1, 0, 0, {}, 8, 2.0f, 6.0f, -2.0f, 0},     // +56 alone: four on, no draw
      {1, 1, 0, {0, 1}, 16, 2.0f, 6.0f, -2.0f, 2},
      {1, 1, 0, {1, 0}, 12, 2.0f, 6.0f, -2.0f, 2},
      {0, 0, 1, {}, 8, 2.0f, 12.0f, -2.0f, 0},    // stopping: the loop frame
  };
  for (const auto& c : cases) {
    WriteU32(kChr + 44, Step(4));
    WriteU8(kChr + 56, c.o56);
    WriteU8(kChr + 57, c.o57);
    WriteU8(kChr + 54, c.stop);
    WriteF32(Step(c.next) + 12, 4.0f);
    random_.assign(c.draws.begin(), c.draws.end());
    draws_ = 0;
    starts_.clear();
    ends_.clear();
    current_ = 30.0f;
    Run();
    EXPECT_EQ(ReadU32(kChr + 44), Step(c.next)) << c.next;
    EXPECT_EQ(draws_, c.draws_made);
    EXPECT_FLOAT_EQ(starts_[0].blend, c.blend) << c.next;
    EXPECT_EQ(ends_, std::vector<float>{c.end}) << c.next;
    EXPECT_FLOAT_EQ(ReadF32(kRootState + 88), c.turn88) << c.next;
  }
  // Blends by the next entry: X for 10, Y for 11, Z for 13.
  const struct {
    uint32_t from;
    uint8_t both;
    float blend;
  } blends[] = {{6, 0, 3.0f}, {7, 0, 4.0f}, {5, 1, 5.0f}};
  for (const auto& b : blends) {
    WriteU32(kChr + 44, Step(b.from));
    WriteU8(kChr + 56, b.both);
    WriteU8(kChr + 57, b.both);
    WriteU8(kChr + 54, 0);
    random_ = {0, 0};
    starts_.clear();
    Run();
    EXPECT_FLOAT_EQ(starts_[0].blend, b.blend) << b.from;
  }
}

TEST_F(AnimSequenceTest, ALoopStepReplaysFromItsLoopFrameOnlyWhileLooping) {
  WriteF32(kStepRateLow, 1.5f);
  const struct {
    uint32_t step;
    uint8_t stop, by20;
    float loop, frame, end;
    bool replays;
    float end_frame;
  } cases[] = {
      {9, 0, 0, 12, 12, 12, true, 28},   // ended at the loop frame: to +28
      {9, 0, 1, 12, 10, 10, true, 6},    // option +55: to +20
      {9, 0, 0, 12, 13, 13, false, 0},   // past the loop frame
      {9, 0, 0, 12, 10, 11, false, 0},   // not ended
      {9, 0, 0, 0, 0, 0, false, 0},      // no loop frame
      {9, 1, 0, 12, 12, 12, false, 0},   // stop looping
      {3, 0, 0, 12, 12, 12, false, 0},   // outside the sequence
  };
  for (const auto& c : cases) {
    WriteU32(kChr + 44, Step(c.step));
    WriteU8(kChr + 54, c.stop);
    WriteU8(kChr + 55, c.by20);
    WriteF32(Step(c.step) + 36, c.loop);
    current_ = c.frame;
    end_ = c.end;
    starts_.clear();
    ends_.clear();
    Run();
    ASSERT_EQ(starts_.size(), c.replays ? 1u : 0u) << c.frame << " " << c.loop;
    if (c.replays) {
      EXPECT_EQ(starts_[0].anim, kAnim);
      EXPECT_FLOAT_EQ(starts_[0].start, c.loop);
      EXPECT_FLOAT_EQ(starts_[0].blend, 1.0f);
      EXPECT_EQ(ends_, std::vector<float>{c.end_frame});
    }
    EXPECT_EQ(ReadU32(kChr + 44), Step(c.step));
  }
  // Without the running byte only the firing step runs.
  WriteU8(kChr + 53, 0);
  WriteU32(kChr + 44, Step(4));
  current_ = 30.0f;
  Run();
  EXPECT_EQ(ReadU32(kChr + 44), Step(4));
  EXPECT_EQ(fires_->count(), 8u);
}



// --- the actions over frames, through the tick ---

class AttackOverFramesTest : public AttackActionsTest {
 protected:
  void SetUp() override {
    AttackActionsTest::SetUp();
    // A small animation: starts jump to their frame, end frames stick.
    Double(slots::AnimStart, [this](PPCContext& c, uint8_t* b) {
      starts_.push_back({c.r4.u32, c.r5.u32, float(c.f1.f64), float(c.f2.f64), float(c.f3.f64)});
      Store32(b, c.r3.u32 + 32, c.r4.u32);
      current_ = float(c.f1.f64);
      end_ = 100.0f;
    });
    Double(slots::AnimSetEndFrame, [this](PPCContext& c, uint8_t*) {
      ends_.push_back(float(c.f1.f64));
      end_ = float(c.f1.f64);
    });
    Double(slots::RunAiCommands);
    Double(slots::CharacterFacingYaw, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    Double(slots::CharacterCanSeePlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    Double(slots::PlayerEyeLevel, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    Double(slots::AimConeHalfAngle, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    applied_ = &Double(slots::CharacterApplyAimAngle);
    Double(slots::CharacterTurnTowardTarget, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
    // A shot in actions 8 and 10 stamps +72, which keeps the fire window from being cut.
    shots_ = &Double(slots::CharacterShootAt, [](PPCContext& c, uint8_t* b) {
      const uint8_t action = Load8(b, c.r3.u32 + 7);
      if (action == 8 || action == 10) Store32(b, c.r3.u32 + 72, Load32(b, kGameTime));
    });
    WriteU32(kBody + 24, 0x44);
  }
  // One tick at the given frame, then the frame update's shot step; the hand
  // bits the tick left.
  uint16_t TickAt(float frame) {
    current_ = frame;
    Call(slots::CharacterTick, {kChr});
    const uint16_t bits = Flags18() & 0x000C;
    Call(slots::CharacterShotStep, {kChr});
    EXPECT_EQ(Flags18() & 0x000C, 0);
    WriteU32(kGameTime, ReadU32(kGameTime) + 1);
    return bits;
  }
  CallRecorder* applied_ = nullptr;
  CallRecorder* shots_ = nullptr;
};

TEST_F(AttackOverFramesTest, Action8FiresABurstOfSingleShotsThenStands) {
  WriteU8(kChr + 7, 8);
  Entry(5, 0, -1, 10, 20, -1, -1);
  WriteU32(kChr + 76, 0x41);  // the player, aimed in
  WriteU8(kChr + 52, 2);
  WriteU8(kChr + 56, 1);
  WriteU8(kChr + 58, 1);
  Hold(kObject0, 0);
  end_ = 30.0f;
  EXPECT_EQ(TickAt(5.0f), 0);        // before the window
  EXPECT_EQ(TickAt(12.0f), 0x0008);  // the cycle's single shot
  EXPECT_EQ(ReadU8(kChr + 51), 1);
  EXPECT_EQ(applied_->count(), 2u);  // aiming inside (2, 30)
  EXPECT_EQ(TickAt(13.0f), 0);       // one per cycle
  // The cycle ends: the window is replayed and shoots at once.
  EXPECT_EQ(TickAt(30.0f), 0x0008);
  EXPECT_FLOAT_EQ(starts_.back().start, 10.0f);
  EXPECT_FLOAT_EQ(end_, 20.0f);
  EXPECT_EQ(ReadU8(kChr + 51), 2);
  // The burst's count reached: the closing restart, then standing.
  EXPECT_EQ(TickAt(20.0f), 0);
  EXPECT_EQ(ReadU8(kChr + 51), 3);
  EXPECT_FLOAT_EQ(starts_.back().start, 20.0f);
  EXPECT_EQ(stands_->count(), 0u);
  TickAt(100.0f);
  EXPECT_EQ(stands_->count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 64), 1u);
  EXPECT_EQ(ReadU32(kChr + 212), 1005u);  // the player's place noted
  EXPECT_EQ(ReadU32(kChr + 228), 0x44u);
  ASSERT_EQ(shots_->count(), 2u);  // one shot of hand 0 per request
  EXPECT_EQ(uint32_t(shots_->last().r[1]), 0u);
}

TEST_F(AttackOverFramesTest, Action9AimsAndFiresInBurstsForItsDuration) {
  WriteU8(kChr + 7, 9);
  WriteU32(kChr + 52, 80);
  WriteU32(kChr + 60, kEntry);
  WriteU8(kChr + 72, 1);
  WriteU8(kChr + 74, 1);
  WriteU32(kChr + 204, 1000);
  WriteF32(kBody + 12, 10.0f);
  WriteF32(kAttackStopFraction, 0.5f);
  Entry(5, 0, -1, 10, 20, -1, -1);
  CallRecorder& turns = Double(slots::CharacterTurnToPoint, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  CallRecorder& plays = Double(slots::AnimRampSpeedToFrame);
  WriteU32(kFrameStep, 10);
  std::vector<uint32_t> shots;
  for (int i = 0; i < 9; ++i) {
    if (TickAt(0.0f) & 0x8) shots.push_back(ReadU32(kChr + 48));
  }
  EXPECT_EQ(shots, (std::vector<uint32_t>{30, 80}));  // a burst shot waits past 40 ticks
  ASSERT_GE(turns.count(), 1u);
  EXPECT_EQ(uint32_t(turns.last().r[1]), kBody + 12);
  EXPECT_EQ(uint32_t(turns.last().r[2]), 0u);
  EXPECT_EQ(uint32_t(turns.last().r[3]), kChr + 84);
  EXPECT_EQ(applied_->count(), 7u);  // from tick 20 to 80
  EXPECT_EQ(stands_->count(), 1u);   // at 90, past the duration
  EXPECT_EQ(plays.count(), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 216), 10.0f);
}

TEST_F(AttackOverFramesTest, Action10HandsOverLoopsAndClosesThroughTheFiringStep) {
  WriteU8(kChr + 7, 10);
  WriteU8(kChr + 53, 1);
  WriteU8(kChr + 56, 1);
  WriteU32(kChr + 76, 0x41);
  for (uint32_t k = 4; k <= 8; k += 4) {
    const uint32_t s = kAnimStepTable + 72 * k;
    WriteU32(s, 0x3A009000 + k);
    const float v[] = {5, 0, 0, 0, -1, 10, 20, -1, k == 4 ? -1.0f : 12.0f, 2, 30};
    for (uint32_t i = 0; i < 11; ++i) WriteF32(s + 4 + 4 * i, v[i]);
    if (k == 4) WriteF32(s + 20, 8.0f);  // hand-over frame of the entry step
    WriteF32(s + 16, 1.0f);
  }
  WriteU32(kChr + 44, kAnimStepTable + 72 * 4);
  WriteF32(kStepBlend, 1.0f);
  WriteF32(kStepBlendW, 1.0f);
  EXPECT_EQ(TickAt(5.0f), 0);
  TickAt(8.0f);  // hand-over to step 8, played from its frame 1
  EXPECT_EQ(ReadU32(kChr + 44), kAnimStepTable + 72 * 8u);
  EXPECT_FLOAT_EQ(current_, 1.0f);
  EXPECT_EQ(TickAt(15.0f), 0x0008);  // the new step's fire window
  EXPECT_EQ(TickAt(20.0f), 0);       // half-open
  // The loop step replays from its loop frame while looping (+55 0: to +28).
  const size_t before = starts_.size();
  end_ = 12.0f;
  TickAt(12.0f);
  ASSERT_EQ(starts_.size(), before + 1);
  EXPECT_FLOAT_EQ(starts_.back().start, 12.0f);
  EXPECT_FLOAT_EQ(end_, 20.0f);
  // Looping stops: the cycle's end closes the burst of 0 shots, then the next stands.
  WriteU8(kChr + 54, 1);
  end_ = 20.0f;
  TickAt(20.0f);
  EXPECT_EQ(ReadU8(kChr + 51), 1);
  EXPECT_EQ(stands_->count(), 0u);
  TickAt(100.0f);
  EXPECT_EQ(stands_->count(), 1u);
}
TEST_F(AttackOverFramesTest, Action20ThrowsAtItsCuesThenStands) {
  const uint32_t kOwner = 0x3A003300;
  WriteU8(kChr + 7, 20);
  WriteU8(kModel + 36, 1);  // hand 1 throws
  Hold(0, kObject1);
  WriteU32(kObject1 + 8, kOwner);
  WriteU32(kOwner + 100, 0x800);
  WriteF32(kThrowArmFrame, 2.0f);
  WriteF32(kThrowFuseFrame, 4.0f);
  WriteF32(kThrowReleaseFrame, 6.0f);
  WriteF32(kThrowTurnStart, 1.0f);
  WriteF32(kThrowTurnEnd, 5.0f);
  CallRecorder& releases = Double(slots::ReleaseAttachedObject, [](PPCContext& c, uint8_t* b) {
    Store32(b, kChr + 356, 0);  // the object leaves the hand
  });
  WriteF32(kThrowTurnRate, 0.5f);
  WriteF32(kThrowTurnRate + 4, 0.25f);
  // The blend answers its first bound and leaves f3 as a callee may.
  Double(slots::BlendByCharacterRating, [](PPCContext& c, uint8_t*) { c.f3.f64 = 9.0; });
  CallRecorder& turns = Double(slots::CharacterTurnTowardTarget);
  end_ = 10.0f;
  TickAt(0.5f);
  EXPECT_EQ(turns.count(), 0u);
  TickAt(2.0f);
  EXPECT_EQ(ReadU32(kOwner + 100), 0u);  // armed
  ASSERT_EQ(turns.count(), 1u);
  // Toward the end of the turning window, at the skill blend's rate, no offset.
  EXPECT_EQ(turns.last().f[0], 5.0);
  EXPECT_EQ(turns.last().f[1], 0.5);
  EXPECT_EQ(turns.last().f[2], 0.0);
  EXPECT_EQ(turns.last().r[1], 1u);
  TickAt(4.0f);
  EXPECT_EQ(ReadU16(kOwner + 130), 180);  // the fuse runs
  TickAt(6.0f);
  EXPECT_EQ(releases.count(), 1u);
  EXPECT_EQ(turns.count(), 2u);  // past the turning window
  EXPECT_EQ(stands_->count(), 0u);
  TickAt(10.0f);
  EXPECT_EQ(releases.count(), 1u);
  EXPECT_EQ(stands_->count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 64), 1u);
}

}  // namespace
