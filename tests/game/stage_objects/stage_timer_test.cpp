/*
 * Runs the stage's per-tick code against doubled neighbours: a counting state with a loop sound, a
 * rising level that tints the view and hurts the player, a countdown with its display, and two
 * words of flag bits. A test writes the words in guest memory, sets the tick length with Step,
 * calls a slot and reads back the words and the recorded calls. StageStateTick moves state A and
 * the timer and clears the event bits, while the level has its own StageStateBTick, which the
 * tests call directly.
 */
#include <vector>

#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/player_hits.h"
#include "player_control/player_hud.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kStateA = 0x82F34354, kStateASound = 0x82F34358, kBLevel = 0x82F3435C, kStateB = 0x82F34360;
constexpr uint32_t kBSoundPos = 0x82F34364, kBLastHurt = 0x82F34370, kBSoundTime = 0x82F34374, kBSound = 0x82F34378;
constexpr uint32_t kTimerRunning = 0x82F3437C, kTimer = 0x82F34380, kEventBits = 0x82F34384;
constexpr uint32_t kBLimit = 0x82F3161C, kBHurt = 0x82F330D8, kHideBits = 0x82424BC8, kSuspend = 0x82F1F938;
constexpr uint32_t kFrameStep = 0x82F1E710, kGameTime = 0x82F1E718, kFrameStepFloat = 0x82F1E720;

// Doubles the functions around the stage states and keeps their recorders, so a test sees the
// calls made as well as the words left behind. The limits are floats in guest memory and get their
// values here.
class StageStateBench : public WorldBench {
 protected:
  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(0x82000A90, 100.0f);  // usual limit
    WriteF32(0x820030B0, 40.0f);   // limit of the quiet stage
    WriteF32(0x82003B30, 30.0f);   // hurt sound from this level
    WriteF32(0x820045D4, 60.0f);   // hurt from this level
    WriteF32(0x820045D0, 7.5f);    // hurt amount
    Step(10);
    Double(slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = paused; });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage; });
    // Decided once, during SetUp, so real_blend must be set before that; when it is, tint stays
    // null and must not be used.
    if (!real_blend) tint = &Double(slots::BlendViewRange);
    hurt = &Double(slots::PlayerTakeHit);
    characters = &Double(slots::CharacterProximityTriggers);
    placed = &Double(slots::SetSoundPosition);
  }
  // Both forms of the step are written together, so that integer counters and float levels advance
  // by the same amount.
  void Step(int32_t ticks) {
    WriteU32(kFrameStep, static_cast<uint32_t>(ticks));
    WriteF32(kFrameStepFloat, static_cast<float>(ticks));
  }
  std::vector<std::pair<uint32_t, uint32_t>> Sounds(size_t from) const {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (size_t i = from; i < play_sound->count(); ++i)
      v.emplace_back(static_cast<uint32_t>(play_sound->calls[i].r[1]), static_cast<uint32_t>(play_sound->calls[i].r[5]));
    return v;
  }
  int32_t A() const { return static_cast<int32_t>(ReadU32(kStateA)); }

  uint32_t paused = 0, stage = 5;
  bool real_blend = false;
  CallRecorder* tint = nullptr;
  CallRecorder* hurt = nullptr;
  CallRecorder* characters = nullptr;
  CallRecorder* placed = nullptr;
};

TEST_F(StageStateBench, StateAStartsOnceAndEndsOnTheTickPastEighteenHundred) {
  // A negative counter counts as not running: the state reads inactive and a start sets it to 1.
  WriteU32(kStateA, static_cast<uint32_t>(-3));
  EXPECT_EQ(Call(slots::StageStateAActive).u32(), 0u);
  Call(slots::StartStageStateA);
  EXPECT_EQ(A(), 1);
  WriteU32(kStateA, 5);
  Call(slots::StartStageStateA);  // a running state is left alone
  EXPECT_EQ(A(), 5);
  EXPECT_EQ(Call(slots::StageStateAActive).u32(), 1u);

  // The loop sound waits while the game is paused, then starts once.
  WriteU32(kStateA, 1);
  paused = 1;
  Step(599);
  Call(slots::StageStateTick);
  EXPECT_EQ(play_sound->count(), 0u);
  EXPECT_EQ(A(), 600);
  paused = 0;
  Step(1200);
  Call(slots::StageStateTick);  // reaches 1800 exactly: still running
  EXPECT_EQ(A(), 1800);
  EXPECT_EQ(Sounds(0), (std::vector<std::pair<uint32_t, uint32_t>>{{163, 13420}}));
  const uint32_t sound = ReadU32(kStateASound);
  EXPECT_EQ(play_sound->last().r[2], kStateASound);
  // 1801 is past the limit, so this tick sets the counter back to 0 and stops the sound by the
  // handle stored at its start.
  Step(1);
  Call(slots::StageStateTick);
  EXPECT_EQ(A(), 0);
  EXPECT_EQ(play_sound->count(), 1u);
  ASSERT_EQ(stop_sound->count(), 1u);
  EXPECT_EQ(stop_sound->last().r[0], sound);
  EXPECT_EQ(characters->count(), 3u);  // every tick, whatever the states

  // The sound alone can be stopped; the counter goes on.
  WriteU32(kStateA, 1);
  WriteU32(kStateASound, 0);  // as the audio update leaves it once the sound ended
  Call(slots::StageStateTick);
  Call(slots::StopStageStateASound);
  EXPECT_EQ(stop_sound->count(), 2u);
  EXPECT_EQ(A(), 2);
  Call(slots::StopStageStateASound);  // nothing playing any more
  EXPECT_EQ(stop_sound->count(), 2u);
}

TEST_F(StageStateBench, StateBRisesToItsLimitAndKeepsItsLevelOnASecondStart) {
  constexpr uint32_t kPoint = kFixture + 0x100;
  WriteF32(kPoint, 1.0f);
  WriteF32(kPoint + 4, 2.0f);
  WriteF32(kPoint + 8, 3.0f);
  EXPECT_EQ(Call(slots::StageFloat35CTest).u32(), 0u);
  // Stage 32 takes the lower limit of 40 and a hurt word of 0; stage 5 further on takes 100 and a
  // hurt word of 1.
  stage = 32;
  Call(slots::StartStageStateB, {kPoint});
  EXPECT_EQ(ReadU32(kStateB), 1u);
  EXPECT_EQ(ReadF32(kBLimit), 40.0f);
  EXPECT_EQ(ReadU32(kBHurt), 0u);
  EXPECT_EQ(ReadF32(kBSoundPos + 8), 3.0f);
  Step(30);
  Call(slots::StageStateBTick);
  EXPECT_EQ(ReadF32(kBLevel), 30.0f);
  EXPECT_EQ(Call(slots::StageFloat35CTest).u32(), 1u);
  ASSERT_EQ(tint->count(), 1u);
  EXPECT_FLOAT_EQ(tint->last().f[0], 0.75);
  EXPECT_EQ(hurt->count() + play_sound->count(), 0u);  // the quiet stage neither hurts nor loops
  // 30 + 30 would be 60, past the limit of 40; the level stops there and the state word goes to 0.
  Call(slots::StageStateBTick);
  EXPECT_EQ(ReadF32(kBLevel), 40.0f);  // clamped, rising over
  EXPECT_EQ(ReadU32(kStateB), 0u);

  stage = 5;
  // The second start renews the limit and the hurt word but leaves the level at 40, so the next
  // tick gives 40 + 30 = 70, not 30.
  Call(slots::StartStageStateB, {kPoint});
  EXPECT_EQ(ReadF32(kBLimit), 100.0f);
  EXPECT_EQ(ReadU32(kBHurt), 1u);
  Call(slots::StageStateBTick);
  EXPECT_EQ(ReadF32(kBLevel), 70.0f);  // goes on from the level reached

  // Suspended: the level still rises but nothing shows.
  WriteU32(kSuspend, 1);
  const size_t tints = tint->count();
  Call(slots::StageStateBTick);
  EXPECT_EQ(ReadF32(kBLevel), 100.0f);
  EXPECT_EQ(tint->count(), tints);
}

// The level's fraction reaches the real blend as its float argument.
class StageStateBlendBench : public StageStateBench {
 protected:
  // Runs before SetUp, which reads the flag when it decides whether to double the blend.
  StageStateBlendBench() { real_blend = true; }
};

TEST_F(StageStateBlendBench, StateBBlendsTheViewRangeByItsLevel) {
  // Two entries of the table, 56 bytes apart, differ in the halfword at 2. At 30 of 40 the blend
  // gives 10 + 0.75 * 10 = 17.5, stored as 17, so the fraction is dropped.
  const uint32_t from = kViewRangeTable, to = kViewRangeTable + 56;
  WriteU16(from + 2, 10);
  WriteU16(to + 2, 20);
  WriteU32(kViewBlendSource, from);
  WriteU32(kViewBlendTarget, to);
  CallRecorder& apply = Double(slots::ApplyViewRangeEntry);
  stage = 32;
  Call(slots::StartStageStateB, {kFixture + 0x100});
  Step(30);
  Call(slots::StageStateBTick);  // 30 of 40
  ASSERT_EQ(apply.count(), 1u);
  EXPECT_EQ(apply.last().r[0], kViewBlendEntry);
  EXPECT_EQ(ReadU16(kViewBlendEntry + 2), 17u);  // 17.5
}

TEST_F(StageStateBench, StateBHurtsAtIntervalsAndLoopsItsSoundWhileRising) {
  WriteF32(kBLimit, 100.0f);
  WriteU32(kBHurt, 1);
  // The hurt steps and the loop sound run with this word at 0, which is how it stands once the
  // level has reached its limit.
  WriteU32(kStateB, 0);
  WriteF32(kBSoundTime, 0.0f);
  WriteU32(kBLastHurt, 0);
  // A row past the interval restarts it, even when its level is too low for a sound: 226 does so
  // silently, so 400 is only 174 later and stays quiet, while 452 is 226 later and sounds. At 700,
  // 248 after that, level 60 brings both the sound and the hit; 800 is 100 later and does neither,
  // though the level is higher.
  struct Tick {
    float level;
    int32_t time;
    bool hurt_sound, hurt;
  };
  // Interval: a hurt step only when the last one lies more than 225 ticks back.
  const Tick ticks[] = {
      {20.0f, 225, false, false}, {20.0f, 226, false, false}, {30.0f, 400, false, false},
      {30.0f, 452, true, false},  {60.0f, 700, true, true},   {90.0f, 800, false, false},
  };
  size_t hurts = 0;
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.time);
    WriteF32(kBLevel, t.level);
    WriteU32(kGameTime, static_cast<uint32_t>(t.time));
    const size_t from = play_sound->count();
    Call(slots::StageStateBTick);
    bool hurt_sound = false;
    for (const auto& s : Sounds(from)) hurt_sound |= s == std::pair<uint32_t, uint32_t>{98, 13301};
    EXPECT_EQ(hurt_sound, t.hurt_sound);
    hurts += t.hurt ? 1 : 0;
    EXPECT_EQ(hurt->count(), hurts);
  }
  ASSERT_EQ(hurt->count(), 1u);
  EXPECT_EQ(hurt->last().f[0], 7.5);
  EXPECT_EQ(hurt->last().f[1], 0.0);
  EXPECT_EQ(static_cast<int32_t>(hurt->last().r[3]), -1);
  EXPECT_EQ(hurt->last().r[4], 0u);

  // The loop sound started once into its handle, placed every tick, and
  // stopped once its time reached the limit (6 ticks of 10 so far).
  EXPECT_EQ(ReadF32(kBSoundTime), 60.0f);
  const uint32_t sound = ReadU32(kBSound);
  ASSERT_NE(sound, 0u);
  EXPECT_EQ(placed->count(), 6u);
  EXPECT_EQ(placed->last().r[1], kBSoundPos);
  // These bring the time from 60 to 100 and the sound still plays; the stop comes on the tick
  // after.
  for (int i = 0; i < 4; ++i) Call(slots::StageStateBTick);
  EXPECT_EQ(stop_sound->count(), 0u);
  Call(slots::StageStateBTick);
  ASSERT_EQ(stop_sound->count(), 1u);
  EXPECT_EQ(stop_sound->last().r[0], sound);
  size_t loops = 0;
  for (const auto& s : Sounds(0)) loops += s == std::pair<uint32_t, uint32_t>{102, 13314} ? 1 : 0;
  EXPECT_EQ(loops, 1u);
}

TEST_F(StageStateBench, TimerCountsDownPastZeroAndHideBitsChange) {
  Call(slots::SetStageFloat380, {}, {25.0});
  EXPECT_EQ(Call(slots::GetStageFloat380).f32(), 25.0f);
  Call(slots::StageStateTick);
  EXPECT_EQ(ReadF32(kTimer), 25.0f);  // not running
  Call(slots::SetStageWord37C, {1});
  EXPECT_EQ(Call(slots::GetStageWord37C).u32(), 1u);
  // 25 - 20 - 20 = -15: the running timer is not held at zero.
  Step(20);
  Call(slots::StageStateTick);
  Call(slots::StageStateTick);
  EXPECT_EQ(ReadF32(kTimer), -15.0f);

  WriteU32(kHideBits, 1);
  EXPECT_EQ(Call(slots::GameFlagsAllClear).u32(), 0u);
  // Mode 0 sets bits: 0x01 with 0x18 gives 0x19. Mode 1 then clears 0x09 from that and leaves
  // 0x10.
  Call(slots::ChangeGameFlagBits, {0x18, 0});
  EXPECT_EQ(ReadU32(kHideBits), 0x19u);
  Call(slots::ChangeGameFlagBits, {0x09, 1});
  EXPECT_EQ(ReadU32(kHideBits), 0x10u);
  Call(slots::ChangeGameFlagBits, {0x10, 7});  // any mode but 0 clears
  EXPECT_EQ(Call(slots::GameFlagsAllClear).u32(), 1u);
}

TEST_F(StageStateBench, PlayerEventBitsLastOneTick) {
  // The player index picks the bit: 1 << 2 and 1 << 0 add up to 5, so the second call keeps the
  // bit of the first.
  uint32_t index = 2;
  Double(slots::GetCurrentPlayerIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = index; });
  Call(slots::SetPlayerBitAndPlaySound);
  index = 0;
  Call(slots::SetPlayerBitAndPlaySound);
  EXPECT_EQ(ReadU32(kEventBits), 5u);
  EXPECT_EQ(Sounds(0), (std::vector<std::pair<uint32_t, uint32_t>>{{229, 11241}, {229, 11241}}));
  EXPECT_EQ(play_sound->last().r[2], 0u);
  Call(slots::StageStateTick);
  EXPECT_EQ(ReadU32(kEventBits), 0u);
}

TEST_F(StageStateBench, TimerDisplayDrawsMinutesSecondsAndHundredths) {
  WriteF32(0x82003784, 1.0f / 60.0f);
  WriteF32(0x820019B0, 1.0f);
  WriteF32(0x82003750, 100.0f);
  Double(slots::ViewportExtentHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 200; });
  Double(slots::ViewportOriginY, [](PPCContext& c, uint8_t*) { c.r3.u64 = 40; });
  std::vector<std::vector<uint32_t>> drawn;  // value or text, x, options, y
  // One recorder serves digits and separators, so the list keeps the order in which the two
  // functions were called.
  const auto record = [&](PPCContext& c, uint8_t*) {
    drawn.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32});
  };
  Double(slots::HudNumberText, record);
  Double(slots::HudTextLine, record);
  // The sign is dropped: 725.25 is 12 * 60 + 5.25. A quarter is exact as a float, so the
  // hundredths are a clear 25.
  WriteF32(kTimer, -725.25f);  // drawn as 12:05.25
  WriteU32(kHideBits, 0x04);
  Call(slots::StageTimerDisplay);
  EXPECT_TRUE(drawn.empty());
  WriteU32(kHideBits, 0);
  Call(slots::StageTimerDisplay);
  // A separator is recorded by the address of its text, a digit by its value.
  const uint32_t y = 217, sep = 0x820045D8;
  const std::vector<std::vector<uint32_t>> want = {
      {1, 130, 2, y, 2, 1},   {2, 138, 2, y, 2, 1}, {sep, 147, 2, y, 2, 1}, {0, 156, 2, y, 2, 1},
      {5, 164, 2, y, 2, 1},   {sep, 173, 2, y, 2, 1}, {2, 182, 2, y, 2, 1},   {5, 190, 2, y, 2, 1},
  };
  EXPECT_EQ(drawn, want);
  // Past 99 minutes the minutes show their last two digits: 150:05.50.
  drawn.clear();
  // 9005.5 is 150 * 60 + 5.5; the 1 of 150 is not drawn, so the row keeps its eight places.
  WriteF32(kTimer, 9005.5f);
  Call(slots::StageTimerDisplay);
  const std::vector<std::vector<uint32_t>> past_99 = {
      {5, 130, 2, y, 2, 1},   {0, 138, 2, y, 2, 1}, {sep, 147, 2, y, 2, 1}, {0, 156, 2, y, 2, 1},
      {5, 164, 2, y, 2, 1},   {sep, 173, 2, y, 2, 1}, {5, 182, 2, y, 2, 1},   {0, 190, 2, y, 2, 1},
  };
  EXPECT_EQ(drawn, past_99);
}

}  // namespace
}  // namespace tb::test
