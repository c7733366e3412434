#include "game/active_objects/object_step_bench.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

class ObjectSoundTest : public ObjectStepBench {
 protected:
  void SetUp() override {
    ObjectStepBench::SetUp();
    thing = Object(1, 8, kObjectMayHurt);
    o = Owner(thing);
    m = Motion(thing, 0, 1);
    WriteU32(kGameTime, 100);
    WriteU32(m + 160, 100);
  }
  void Update() { Call(slots::ObjectSoundUpdate, {o}); }
  uint32_t Slot(uint32_t k) const { return ReadU32(m + 152 + 4 * k); }

  uint32_t thing = 0, o = 0, m = 0;
};

TEST_F(ObjectSoundTest, AnObjectAtRestDrawsNothingAndTouchesNothing) {
  WriteU32(o + 100, kObjectMayHurt);
  Update();
  EXPECT_EQ(random_draws, 0);
  EXPECT_EQ(play_sound->count(), 0u);
  EXPECT_EQ(ReadU32(o + 100), kObjectMayHurt);
}

TEST_F(ObjectSoundTest, WhirlAlternatesSlotsWithARandomSoundOfThree) {
  randoms = {1, 1, 0, 1};  // (2 + 1) % 3 = 0, then (2 + 0) % 3 = 2
  WriteU32(m + 144, 1);    // one bounce still whirls
  Update();
  ASSERT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(play_sound->last().r[1], 95u);
  EXPECT_EQ(play_sound->last().r[2], m + 152);
  EXPECT_EQ(play_sound->last().r[5], 2982u);
  EXPECT_EQ(ReadU32(m + 164), 1u);
  ASSERT_EQ(log.Count("SetSoundPosition"), 1u);
  EXPECT_EQ(log.Calls("SetSoundPosition")[0].r[0], Slot(0));
  EXPECT_EQ(log.Calls("SetSoundPosition")[0].r[1], thing + 12);
  WriteU32(kGameTime, 103);
  Update();
  ASSERT_EQ(play_sound->count(), 2u);
  EXPECT_EQ(play_sound->last().r[1], 97u);
  EXPECT_EQ(play_sound->last().r[2], m + 156);
  EXPECT_EQ(ReadU32(m + 164), 0u);
  EXPECT_EQ(ReadU32(m + 160), 103u);
}

TEST_F(ObjectSoundTest, ASecondCallInTheSameTickWaitsForItsSlot) {
  WriteU32(m + 156, 0x5000);  // slot 1 still playing
  playing.insert(0x5000);
  Update();
  Update();
  EXPECT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(stop_sound->count(), 0u);
  EXPECT_EQ(random_draws, 4);  // the choice is drawn on every call
}

TEST_F(ObjectSoundTest, PauseStartsNothingButStillCutsOverdueSounds) {
  WriteU32(kGamePausedWord, 1);
  WriteU32(m + 152, 0x5000);
  playing.insert(0x5000);
  WriteU32(m + 160, 93);  // more than six ticks ago
  Update();
  EXPECT_EQ(stop_sound->count(), 1u);
  EXPECT_EQ(playing.count(0x5000), 0u);
  WriteU32(m + 152, 0);
  Update();
  EXPECT_EQ(play_sound->count(), 0u);
}

TEST_F(ObjectSoundTest, SecondBounceOrNoSpinStopsBothSlotsForGood) {
  struct Case {
    uint32_t flags, bounces, state;
  } cases[] = {{1, 2, kObjectMayHurt}, {0, 0, kObjectMayHurt}, {1, 0, 0}};
  for (const Case& c : cases) {
    WriteU32(m, c.flags);
    WriteU32(m + 144, c.bounces);
    WriteU32(o + 100, kObjectLoose | c.state);
    WriteU32(m + 152, 0x5000);
    WriteU32(m + 156, 0x5010);
    playing = {0x5000, 0x5010};
    Update();
    EXPECT_TRUE(playing.empty());
    EXPECT_EQ(ReadU32(o + 100), kObjectLoose);
    EXPECT_EQ(play_sound->count(), 0u);
  }
}

}  // namespace
