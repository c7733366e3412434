/*
 * Checks routines that keep or report small values in the current player's record: two timed value
 * slots, a player value, menu progress, a transition and the stance level. Each test seeds fields
 * by offset, calls through a slot and reads the same record back. The player count is doubled,
 * since it decides where some values come from.
 */
#include "players/present_players.h"
#include "player_control/player_frame.h"
#include "player_control/value_slots.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kSlotsRecord = 0x4E500000;

class ValueSlotsBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kSlotsRecord).Slot(0).Current();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
  }
  RecordWords P() const { return {base(), kSlotsRecord}; }
  // The step is stored before the call because the routine lowers its timer by it.
  void Report(const rex::GuestFunctionSlot& slot, int32_t id, float value, int32_t step = 1) {
    WriteU32(tb::kFrameStep, static_cast<uint32_t>(step));
    Call(slot, {static_cast<uint32_t>(id)}, {value});
  }
  uint32_t players_ = 1;
};

// Both routines follow one rule over three words: value, id, timer. Taking an id sets the timer to
// 30, and later reports lower it by the frame step: 30 - 4 = 26, 26 - 20 = 6, 6 - 7 = -1. Another
// id is accepted only once the timer has run out.
TEST_F(ValueSlotsBench, ASlotTakesANewIdOnlyAfterTheOldOneWentQuiet) {
  struct Slot {
    const rex::GuestFunctionSlot* routine;
    uint32_t value;  // then id at +4 and timer at +8
  };
  for (const Slot& s : {Slot{&slots::ObjectPlayerLeafB, 568}, Slot{&slots::ObjectPlayerLeaf, 584}}) {
    P().f(s.value, 0.0f);
    P().s(s.value + 4, 0);
    P().s(s.value + 8, -1);
    Report(*s.routine, 7, 1.5f);  // run out: taken at once
    EXPECT_EQ(P().s(s.value + 4), 7);
    EXPECT_EQ(P().s(s.value + 8), 30);
    Report(*s.routine, 7, 2.5f, 4);  // same id: value only, the timer runs on
    EXPECT_EQ(P().f(s.value), 2.5f);
    EXPECT_EQ(P().s(s.value + 8), 26);
    // The refused report still costs time, or the next step of 7 could not bring the timer to -1.
    Report(*s.routine, 9, 8.0f, 20);  // 6 left: the new id waits
    EXPECT_EQ(P().s(s.value + 4), 7);
    EXPECT_EQ(P().f(s.value), 2.5f);
    Report(*s.routine, 7, 3.5f, 7);  // the old id still reporting runs its timer out
    EXPECT_EQ(P().s(s.value + 8), -1);
    EXPECT_EQ(P().f(s.value), 3.5f);
    Report(*s.routine, 7, 4.5f, 7);
    EXPECT_EQ(P().s(s.value + 8), -1);  // not lowered further
    Report(*s.routine, 9, 8.0f, 1);     // now the new id is taken
    EXPECT_EQ(P().s(s.value + 4), 9);
    EXPECT_EQ(P().f(s.value), 8.0f);
    EXPECT_EQ(P().s(s.value + 8), 30);
  }
}

TEST_F(ValueSlotsBench, PlayerValueComesFromTheRecordOrTheStatistics) {
  P().u(564, 3);
  // The top bit is set, so sign extension of the byte would show up as 0xFFFFFFC8.
  WriteU8(kPlayerStatsRecords + 106, 0xC8);
  EXPECT_EQ(Call(slots::ObjectPlayerValue).u32(), 3u);
  players_ = 2;
  EXPECT_EQ(Call(slots::ObjectPlayerValue).u32(), 0xC8u);
}

TEST_F(ValueSlotsBench, MenuProgressByMode) {
  WriteF32(0x82003B10, 2.0f);
  WriteF32(0x82003718, 10.0f);
  // The same elapsed and duration fields that the view angle blend advances.
  P().f(4708, 3.0f);
  P().f(4712, 4.0f);
  const std::pair<int32_t, float> cases[] = {{4, 18.0f}, {6, 2.0f}, {5, 1.0f}, {12, 1.0f}, {0, 0.0f}, {7, 0.0f}};
  for (auto [mode, want] : cases) {
    P().s(744, mode);
    EXPECT_EQ(Call(slots::MenuPlayerLeaf).f32(), want) << mode;
  }
}

TEST_F(ValueSlotsBench, TransitionStartsFromTheQueriedSource) {
  // Distinct source values reveal a mixed-up copy. Each of the three words lands in both places of
  // a pair, and the old 9.0 at 1288 must restart at zero.
  P().u(1272, 11);
  P().u(1276, 22);
  P().u(1280, 33);
  P().f(1284, 0.25f);
  P().f(1288, 9.0f);
  Call(slots::AiPlayerTransitionSetup, {}, {3.0, 0.75});
  EXPECT_EQ(P().f(1288), 0.0f);
  EXPECT_EQ(P().f(1292), 3.0f);
  for (uint32_t at : {1296u, 1300u}) EXPECT_EQ(P().u(at), 11u);
  for (uint32_t at : {1304u, 1308u}) EXPECT_EQ(P().u(at), 22u);
  for (uint32_t at : {1312u, 1316u}) EXPECT_EQ(P().u(at), 33u);
  EXPECT_EQ(P().f(1320), 0.25f);
  EXPECT_EQ(P().f(1324), 0.75f);
}

// The amount is added and clamped to 0 through 2. Arriving at 0 stores the side's low byte, and
// arriving higher clears it. A different held side blocks the change unless the level is 2.
TEST_F(ValueSlotsBench, StanceLevelIsClampedAndLockedBySide) {
  struct Case {
    int32_t level;
    uint8_t held;
    int32_t amount;
    uint32_t side;
    int32_t level_after;
    uint8_t held_after;
  };
  const Case cases[] = {
      {0, 0, 5, 4, 2, 0},       // up to 2 and the side cleared
      {2, 0, -5, 4, 0, 4},      // down to 0 and the side stored
      {1, 3, 1, 4, 1, 3},       // another side changes nothing
      {2, 3, -1, 4, 1, 0},      // unless the player stands upright
      {1, 3, -1, 0x103, 0, 3},  // the same side (low byte)
      {1, 0, -1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    P().s(416, k.level);
    WriteU8(kSlotsRecord + 8520, k.held);
    // A negative amount travels as its unsigned bit pattern, so the routine has to read it as
    // signed: -5 from level 2 must end at 0.
    Call(slots::ChangeStanceLevel, {static_cast<uint32_t>(k.amount), k.side});
    EXPECT_EQ(P().s(416), k.level_after) << k.level << " " << k.amount;
    EXPECT_EQ(ReadU8(kSlotsRecord + 8520), k.held_after) << k.level << " " << k.amount;
  }
}

}  // namespace
}  // namespace tb::test
