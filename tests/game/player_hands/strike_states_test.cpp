#include "hands_bench.h"
#include "game_state.h"

namespace tb::test {
namespace {

class StrikeStatesTest : public HandsBench {
 protected:
  void SetUp() override {
    HandsBench::SetUp();
    for (int32_t code : {1, 2, 3, 28, 38, 44, 46}) Item(code);
  }
  int32_t State(uint32_t n = 0) { return H(n).state; }
  void Step(uint32_t ticks) { WriteU32(kFrameStep, ticks); }
  // The key table of the last pose played.
  uint32_t LastTable() const { return static_cast<uint32_t>(path_->last().r[0]); }
};

// A strike of item 2 whose update brings t past 16 and 24 plays the sound
// and hits in that one update.
TEST_F(StrikeStatesTest, Item2StrikeSoundAndHit) {
  table_end_[0x82422CE0] = 100;
  HandOf(0).Item(2, 1);
  randoms_ = {1, 0, 1, 5};  // even second draw: the first variant
  Update(0, 1);
  EXPECT_EQ(State(), hands::kStrikeA1);
  EXPECT_EQ(LastTable(), 0x82422CE0u);
  Step(24);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kStrikeA3);
  EXPECT_EQ(H(0).shot, 1);
  ASSERT_EQ(sound_at_player_->count(), 1u);
  EXPECT_EQ(sound_at_player_->last().r[1], 97u);  // (1 + 2 * 5) mod 3 = 2
  EXPECT_EQ(sound_at_player_->last().r[5], 5835u);
  // In steps: the sound at 16 (state 18), the hit at 24 (state 19).
  table_end_[0x82422E48] = 100;
  randoms_ = {0, 1, 0, 0};
  random_->calls.clear();
  Step(1);
  HandOf(0).State(0);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kStrikeB1);
  Step(16);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kStrikeB2);
  EXPECT_EQ(sound_at_player_->last().r[1], 95u);
  EXPECT_EQ(H(0).shot, 0);
  Step(8);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kStrikeB3);
  EXPECT_EQ(H(0).shot, 1);
  EXPECT_EQ(sound_at_player_->count(), 2u);
  // The table's end returns the hand to idle; the shot flag does not wait
  // for the game mode.
  Step(100);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kIdle);
}

TEST_F(StrikeStatesTest, Item1SwingHitsAt30TicksWithTheOwnItemsTable) {
  for (int32_t own : {1, 17}) {
    SCOPED_TRACE(own);
    WriteU32(kPlayer + hands::kPlayerOwnItem, static_cast<uint32_t>(own));
    table_end_[own == 17 ? 0x82423948u : 0x82423650u] = 100;
    HandOf(0).Item(1, 1).State(0);
    randoms_ = {0, 1};
    random_->calls.clear();
    Step(1);
    Update(0, 1);
    EXPECT_EQ(State(), hands::kSwingB1);
    EXPECT_EQ(LastTable(), own == 17 ? 0x82423948u : 0x82423650u);
    Step(29);
    Update(0, 1);
    EXPECT_EQ(H(0).shot, 0);
    Step(1);
    Update(0, 1);
    EXPECT_EQ(State(), hands::kSwingB2);
    EXPECT_EQ(H(0).shot, 1);
  }
}

// Item 3: let go at once, the throw goes on from the time already counted;
// in a network game the release sets no shot flag.
TEST_F(StrikeStatesTest, HeldThrowReleasesAndFollowsThrough) {
  for (bool net : {false, true}) {
    SCOPED_TRACE(net);
    net_ = net;
    table_end_[0x82422FB0] = 6;
    table_end_[0x82423088] = 4;
    HandOf(0).Item(3, 2).State(0);
    H(0).ready_to_throw = 1;
    Step(2);
    Update(0, 1);
    EXPECT_EQ(State(), hands::kHeldThrowHold);
    Update(0, 0);  // released: 24 at t = 2
    EXPECT_EQ(State(), hands::kHeldThrow);
    EXPECT_DOUBLE_EQ(path_->last().f[0], 2.0);
    Update(0, 0);
    Update(0, 0);  // t = 6: the table ends, the item leaves
    EXPECT_EQ(State(), hands::kHeldThrowFollow);
    EXPECT_EQ(H(0).shot, net ? 0 : 1);
    EXPECT_EQ(int32_t(H(0).rounds), 1);
    EXPECT_EQ(H(0).ready_to_throw, 0);
    Update(0, 0);
    Update(0, 0);  // t = 4 in 25
    EXPECT_EQ(State(), hands::kIdle);
    EXPECT_EQ(H(0).ready_to_throw, 1);
  }
  // Held on: the hold table, then the follow table's first pose, then 24.
  net_ = false;
  table_end_[0x82423088] = -1;
  HandOf(0).Item(3, 2).State(0);
  Update(0, 1);
  Update(0, 1);
  Update(0, 1);
  Update(0, 1);  // t = 6
  EXPECT_EQ(State(), hands::kHeldThrow);
  EXPECT_EQ(LastTable(), 0x82422FB0u);
  // No round left, held or let go: the hand goes idle and throws nothing.
  for (int32_t state : {hands::kHeldThrowHold, hands::kHeldThrow}) {
    SCOPED_TRACE(state);
    const size_t poses = path_->count();
    HandOf(0).Item(3, 0).State(state, 3);
    Update(0, 1);
    EXPECT_EQ(State(), hands::kIdle);
    EXPECT_EQ(path_->count(), poses);
    EXPECT_EQ(H(0).shot, 0);
  }
}

struct ThrowCase {
  int32_t item;
  int32_t throw_state, follow_state;
  uint32_t throw_table, follow_table;
};

TEST_F(StrikeStatesTest, ThrownItemsLeaveOneAtATime) {
  const ThrowCase cases[] = {
      {28, hands::kThrow, hands::kThrowFollow, 0x82423310, 0x824233E8},
      {26, hands::kChargedThrow, hands::kChargedFollow, 0x82423160, 0x82423238},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.item);
    Item(c.item);
    table_end_[c.throw_table] = 3;
    table_end_[c.follow_table] = 2;
    HandOf(0).Item(c.item, 1).State(0);
    Step(1);
    Update(0, 1);
    Update(0, 0);  // item 26 throws once let go
    EXPECT_EQ(State(), c.throw_state);
    while (State() == c.throw_state) Update(0, 0);
    EXPECT_EQ(State(), c.follow_state);
    EXPECT_EQ(H(0).shot, 1);
    EXPECT_EQ(int32_t(H(0).rounds), 0);
    EXPECT_EQ(LastTable(), c.follow_table);  // the follow-through starts at once
    Update(0, 0);
    Update(0, 0);
    EXPECT_EQ(State(), hands::kIdle);
    EXPECT_EQ(H(0).ready_to_throw, 1);
  }
  // With no round left either goes idle and throws nothing.
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.item);
    const size_t poses = path_->count();
    HandOf(0).Item(c.item, 0).State(c.throw_state, 3, 1);
    Update(0, 0);
    EXPECT_EQ(State(), hands::kIdle);
    EXPECT_EQ(path_->count(), poses);
    EXPECT_EQ(H(0).shot, 0);
  }
}

TEST_F(StrikeStatesTest, UsedItemsActOncePerPress) {
  HandOf(0).Item(46, 1);
  Update(0, 1);
  Update(0, 1);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kUsed);
  EXPECT_EQ(action46_->count(), 1u);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
  Update(0, 1);
  EXPECT_EQ(action46_->count(), 2u);
  EXPECT_EQ(action44_->count(), 0u);
  // Item 44 has its own action.
  Update(0, 0);
  HandOf(0).Item(44, 1);
  Update(0, 1);
  EXPECT_EQ(action44_->count(), 1u);
  EXPECT_EQ(action46_->count(), 2u);

  // Items 38, 39, 50, 55 and 73 mark a nearby object's record.
  constexpr uint32_t kObject = 0x40A74000, kRecord = 0x40A74100;
  WriteU32(kObject + 8, kRecord);
  WriteU8(kRecord + 2, 0x01);
  nearby_object_ = kObject;
  Update(0, 0);
  HandOf(0).Item(38, 1);
  Update(0, 1);
  EXPECT_EQ(ReadU8(kRecord + 2), 0x41);
  EXPECT_EQ(nearby_->count(), 1u);
}

// With the real key-table routine: a table whose end is at its first key
// poses the hand at that key and ends the state in the same update.
class StrikeWithKeyTablesTest : public StrikeStatesTest {
 protected:
  void SetUp() override {
    double_paths_ = false;
    StrikeStatesTest::SetUp();
  }
  void ShortTable(uint32_t table, float x) {
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t e = table + 36 * i;
      WriteU32(e, i == 3 ? 1 : 0);
      WriteF32(e + 4, x * float(i));
      WriteF32(e + 32, 1.0f);
    }
  }
};

TEST_F(StrikeWithKeyTablesTest, ThrowPosesTheHandFromItsTables) {
  ShortTable(0x82423310, 2.0f);
  ShortTable(0x824233E8, 5.0f);
  HandOf(0).Item(28, 1);
  Update(0, 1);  // 1 -> 28 -> 29 -> 0
  EXPECT_EQ(State(), hands::kIdle);
  EXPECT_EQ(H(0).shot, 1);
  EXPECT_EQ(H(0).ready_to_throw, 1);
  EXPECT_EQ(int32_t(H(0).rounds), 0);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][0]), 5.0f);  // the follow table's key 1
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][3]), 1.0f);
}

}  // namespace
}  // namespace tb::test
