#include <cmath>

#include "hands_bench.h"
#include "game_state.h"

namespace tb::test {
namespace {

// The full angle is not 1, so it cannot pass for the image's 1.0.
constexpr float kPa = 1.25f, kPb = 2.0f, kPc = 3.0f, kPcItem25 = 5.0f;

class ChangeStatesTest : public HandsBench {
 protected:
  void SetUp() override {
    HandsBench::SetUp();
    WriteF32(0x82003860, kPa);
    WriteF64(0x82003858, kPa);
    WriteF32(0x82003864, kPb);
    WriteF32(0x82003714, kPc);
    WriteF32(0x82003710, kPcItem25);
    WriteF32(0x82003854, 0.0625f);
    WriteF32(0x8200384C, 0.04f);
    WriteF32(0x82003850, 0.3f);
    WriteF64(0x82000AC0, 0.5);
    for (int32_t code : {5, 6, 7, 25}) Item(code).Ammo(1, 10);
  }
  int32_t State(uint32_t n = 0) { return H(n).state; }
  void Step(uint32_t ticks) { WriteU32(kFrameStep, ticks); }
  // The hand's model slot has the requested model.
  void ModelLoaded(uint32_t n) { WriteU32(kPlayer + 2312 + 4 * n, 1); }
};

TEST_F(ChangeStatesTest, PutAwayChangeAndBringUp) {
  HandOf(0).Item(5, 3).Queue(hands::kPutAway, 7);
  HandOf(1).Item(6);
  SetPool(1, 2);
  Step(8);
  Update(0, 0);  // t = 0 on the update the queued state is taken
  EXPECT_EQ(State(), hands::kPutAway);
  EXPECT_EQ(int32_t(H(0).wait_ticks), 17);
  Update(0, 0);  // t = 8: half way down
  EXPECT_EQ(int32_t(H(0).pose_active), 1);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - std::cos(0.5f * kPa)) * kPc);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][2]), std::sin(0.5f * kPa) * kPb);

  // t = 16: the rounds go back, the item changes, and the hand waits for
  // the new model (5 -> 6 -> 7 in one update).
  Update(0, 0);
  EXPECT_EQ(State(), hands::kAwaitItem);
  EXPECT_EQ(Pool(1), 5);
  EXPECT_EQ(int32_t(H(0).item), 7);
  EXPECT_EQ(release_hand_->count(), 1u);
  ASSERT_EQ(pair_->count(), 1u);
  EXPECT_EQ(pair_->last().r[0], 7u);
  EXPECT_EQ(pair_->last().r[1], 6u);
  EXPECT_EQ(PlayerS32(hands::kPlayerOwnItem), 1);
  EXPECT_EQ(PlayerS32(8388), 7);  // the model request filed
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - static_cast<float>(std::cos(double(kPa)))) * kPc);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kAwaitItem);

  // Model ready: bring up, rounds loaded, the raise sound; an item without
  // a raise animation is up at once.
  ModelLoaded(0);
  Sel().trigger_released = 1;
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
  EXPECT_EQ(reload_->count(), 1u);
  EXPECT_EQ(int32_t(Sel().trigger_released), 0);
  ASSERT_EQ(sound_at_player_->count(), 1u);
  EXPECT_EQ(sound_at_player_->last().r[1], 232u);
  EXPECT_EQ(sound_at_player_->last().r[2], 0u);
  EXPECT_EQ(sound_at_player_->last().r[5], 5565u);

  // With a raise animation it rises over 23 ticks.
  Item(7).Model(0x40A73000).Flags(0x800);
  HandOf(0).State(hands::kBringUp);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kBringUp);
  Step(23);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
  // The rise's last tick: still rising at 22, up at 23.
  Step(1);
  for (int32_t t : {22, 23}) {
    HandOf(0).State(hands::kBringUp, t - 1, 1);
    Update(0, 0);
    EXPECT_EQ(State(), t < 23 ? hands::kBringUp : hands::kIdle) << t;
  }
}

// The raise sound by item, and its conditions.
TEST_F(ChangeStatesTest, RaiseSoundsByItem) {
  const struct {
    int32_t item;
    uint32_t sound;  // 0: none
    uint32_t line;
  } cases[] = {{2, 233, 5555}, {3, 233, 5555}, {22, 242, 5550}, {28, 235, 5561}, {1, 0, 0},
               {33, 0, 0},     {88, 0, 0},     {60, 0, 0},      {89, 232, 5565}, {41, 232, 5565}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Item(c.item);
    HandOf(0).Item(c.item);
    Entering(0, hands::kBringUp);
    sound_at_player_->calls.clear();
    Update(0, 0);
    ASSERT_EQ(sound_at_player_->count(), c.sound ? 1u : 0u);
    if (c.sound) {
      EXPECT_EQ(sound_at_player_->last().r[1], c.sound);
      EXPECT_EQ(sound_at_player_->last().r[5], c.line);
    }
  }
  // A dead player, a scripted move or a blocked hit word: no sound.
  for (uint32_t offset : {480u, 128u}) {
    WriteU32(kPlayer + offset, 1);
    HandOf(0).Item(5);
    Entering(0, hands::kBringUp);
    sound_at_player_->calls.clear();
    Update(0, 0);
    EXPECT_EQ(sound_at_player_->count(), 0u) << offset;
    WriteU32(kPlayer + offset, 0);
  }
}

TEST_F(ChangeStatesTest, ChangeWaitsWhenTheRequesterAsks) {
  HandOf(0).Item(5).Queue(hands::kPutAway, 7, 1);
  Step(16);
  Update(0, 0);
  Update(0, 0);  // t = 16: away, but the wait runs to 17
  EXPECT_EQ(State(), hands::kItemAway);
  EXPECT_EQ(int32_t(H(0).item), 5);
  Step(1);
  Update(0, 0);
  EXPECT_EQ(int32_t(H(0).item), 7);
  EXPECT_EQ(release_body_->count(), 0u);  // alone, no held item object to remove
  // Two players: 12 ticks down, a wait of 13.
  players_ = 2;
  HandOf(0).Item(5).State(0).Queue(hands::kPutAway, 6, 1);
  Update(0, 0);
  EXPECT_EQ(int32_t(H(0).wait_ticks), 13);
  Step(12);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kItemAway);
  ASSERT_EQ(release_body_->count(), 1u);  // on the way down, before the change
  EXPECT_EQ(release_body_->last().r[0], 0u);
  EXPECT_EQ(int32_t(H(0).item), 5);
}

TEST_F(ChangeStatesTest, ItemsThatCannotBeHeldTogether) {
  pairs_ok_ = false;
  // Hand 0 changes: hand 1 is sent away to an empty hand.
  HandOf(0).Item(5).State(hands::kItemAway).Queue(0, 7);
  HandOf(1).Item(6);
  H(1).wait_flag = 1;
  Update(0, 0);
  EXPECT_EQ(int32_t(H(0).item), 7);
  EXPECT_EQ(int32_t(H(1).queued_state), hands::kPutAway);
  EXPECT_EQ(int32_t(H(1).target_item), 0);
  EXPECT_EQ(int32_t(H(1).wait_flag), 0);
  // Hand 1 changes: it ends up empty.
  HandOf(1).State(hands::kItemAway).Queue(0, 7);
  Update(1, 0);
  EXPECT_EQ(int32_t(H(1).item), 0);
  EXPECT_EQ(pair_->last().r[0], 7u);  // hand 0's item first
  EXPECT_EQ(pair_->last().r[1], 7u);
  // The other hand already changing: no pair rule.
  HandOf(0).State(hands::kItemAway).Queue(0, 6);
  HandOf(1).State(hands::kQuickWait);
  Update(0, 0);
  EXPECT_EQ(pair_->count(), 2u);
  EXPECT_EQ(int32_t(H(0).item), 6);
}

TEST_F(ChangeStatesTest, ReloadRunsFromThePoolIntoTheMagazine) {
  HandOf(0).Item(5, 0);
  H(0).reload_pose = 1;
  SetPool(1, 4);
  Step(8);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kReloadLower);
  Update(0, 0);  // t = 8: tilted and lowered
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - std::cos(8 * 0.0625f)) * kPc);
  Update(0, 0);  // t = 16: lowered, the reload sound
  EXPECT_EQ(State(), hands::kReloadLowered);
  EXPECT_EQ(int32_t(H(0).wait_ticks), 17);
  ASSERT_EQ(Sounds(), std::vector<uint32_t>{50});
  EXPECT_EQ(sound_->last().r[5], 5680u);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - static_cast<float>(std::cos(double(kPa)))) * kPc);
  Step(40);
  Update(0, 0);  // the lowered pose lasts two updates at least
  EXPECT_EQ(State(), hands::kReloadLowered);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);  // 12: loaded, and no raise animation
  EXPECT_EQ(reload_->count(), 1u);
  EXPECT_EQ(sound_->count(), 1u);
}

TEST_F(ChangeStatesTest, ReloadCheckAndTheReloadPose) {
  // A full magazine reloads only with flag 0x200000; an empty pool never.
  SetPool(1, 4);
  HandOf(0).Item(5, 10).Queue(hands::kReloadCheck);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
  Item(5).Ammo(1, 10).Flags(0x200000);
  HandOf(0).Queue(hands::kReloadCheck);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kReloadLowered);  // no reload pose flag: 10 passes at once
  SetPool(1, 0);
  HandOf(0).Item(5, 3).State(0).Queue(hands::kReloadCheck);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);

  // Item 25's reload pose lifts by its own scale; item 22 plays no sound.
  for (int32_t item : {25, 22}) {
    Item(item).Ammo(1, 10);
    HandOf(0).Item(item, 0);
    Entering(0, hands::kReloadLowered);
    sound_->calls.clear();
    Update(0, 0);
    const float lift = item == 25 ? kPcItem25 : kPc;
    EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - static_cast<float>(std::cos(double(kPa)))) * lift) << item;
    EXPECT_EQ(sound_->count(), item == 25 ? 1u : 0u) << item;
  }
}

TEST_F(ChangeStatesTest, QuickChangeFilesTheRequestAndWaitsForTheModel) {
  HandOf(0).Item(5, 2).Queue(hands::kQuickLower, 7);
  Update(0, 0);  // no reload pose flag: 14 -> 15 at once
  EXPECT_EQ(State(), hands::kQuickWait);
  EXPECT_EQ(int32_t(H(0).next_item), 7);
  EXPECT_EQ(PlayerS32(8388), 7);
  EXPECT_EQ(PlayerS32(2312), -1);
  EXPECT_EQ(int32_t(H(0).item), 5);  // the request words carry the change out
  Update(0, 0);
  EXPECT_EQ(State(), hands::kQuickWait);
  ModelLoaded(0);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);  // 16 without a raise animation
  EXPECT_EQ(reload_->count(), 1u);
  // Items of 33 and more come up without loading rounds.
  Item(40);
  HandOf(0).Next(40);
  Entering(0, hands::kQuickRaise);
  Update(0, 0);
  EXPECT_EQ(reload_->count(), 1u);
  // With a raise animation it rises over 23 ticks: up on the 23rd.
  Item(40).Model(0x40A73000).Flags(0x800);
  Entering(0, hands::kQuickRaise);
  Update(0, 0);
  Step(22);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kQuickRaise);
  Step(1);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
}

// A reload's raise comes up at its own rate (23 ticks); a quick change with
// the reload pose lowers at the reload's lowering rate.
TEST_F(ChangeStatesTest, AReloadRaiseAndAQuickLowerPoseTheHandAtTheirRates) {
  constexpr float kPu = 0.04f, kPr = 0.0625f;
  Item(5).Ammo(1, 10).Model(0x40A73000).Flags(0x800);
  HandOf(0).Item(5, 2);
  Entering(0, hands::kReloadRaise);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kReloadRaise);
  EXPECT_EQ(reload_->count(), 1u) << "the rounds load as the raise starts";
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - std::cos(23 * kPu)) * kPc);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][2]), std::sin(23 * kPu) * kPb);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[0][0]), 1.0f) << "no tilt about z";
  Step(20);
  Update(0, 0);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - std::cos(3 * kPu)) * kPc);
  EXPECT_EQ(reload_->count(), 1u);
  Step(3);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);

  Step(4);
  HandOf(0).Item(5, 2).State(0).Queue(hands::kQuickLower, 7);
  H(0).reload_pose = 1;
  Update(0, 0);
  ASSERT_EQ(State(), hands::kQuickLower);
  Update(0, 0);  // t = 4
  EXPECT_EQ(State(), hands::kQuickLower);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][1]), (1.0f - std::cos(4 * kPr)) * kPc);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][2]), std::sin(4 * kPr) * kPb);
}

// The wait ends when the hand's model slot is ready, or when nothing is
// loaded and nothing asked for; the other hand's words, set the other way,
// are not read.
TEST_F(ChangeStatesTest, QuickWaitEndsOnAReadySlotOrOnNothingToWaitFor) {
  const struct {
    int32_t slot, loaded, request;
    bool ready;
  } cases[] = {
      {1, 5, 7, true}, {0, 5, 7, false}, {-1, 0, -1, true}, {-1, 0, 0, false}, {-1, 1, -1, false},
  };
  const uint32_t kLock = kPlayer + hands::kPlayerHandRequest + 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.loaded << " " << c.request);
    WriteU32(kLock, 0);
    WriteU32(kPlayer + hands::kPlayerHandModelState, 1);
    HandOf(0).Item(5, 2).State(0).Queue(hands::kQuickLower, 7);
    Update(0, 0);
    ASSERT_EQ(State(), hands::kQuickWait);
    WriteU32(kLock, 1);  // the request is filed again, and now ignored
    WriteU32(kPlayer + hands::kPlayerHandModelState, c.slot);
    WriteU32(kPlayer + hands::kPlayerHandLoadedItem, c.loaded);
    WriteU32(kPlayer + hands::kPlayerHandRequest, c.request);
    WriteU32(kPlayer + hands::kPlayerHandModelState + 4, c.ready ? 0 : 1);
    WriteU32(kPlayer + hands::kPlayerHandLoadedItem + 4, c.ready ? 5 : 0);
    WriteU32(kPlayer + hands::kPlayerHandRequest + 4, c.ready ? 7 : -1);
    Update(0, 0);
    EXPECT_EQ(State(), c.ready ? hands::kIdle : hands::kQuickWait);
  }
}

// The reload and the pair rule with the real routines of the item tables
// and the inventory.
class ChangeStatesWithPartnersTest : public ChangeStatesTest {
 protected:
  void SetUp() override {
    double_partners_ = false;
    ChangeStatesTest::SetUp();
  }
};

TEST_F(ChangeStatesWithPartnersTest, ReloadFillsTheMagazineFromThePool) {
  HandOf(0).Item(5, 0);
  SetPool(1, 14);
  Update(0, 0);  // 9 -> 10 -> 11 without the reload pose
  EXPECT_EQ(State(), hands::kReloadLowered);
  EXPECT_EQ(int32_t(H(0).rounds), 0);
  Step(40);
  Update(0, 0);
  Update(0, 0);  // 12: the magazine is filled as the item rises
  EXPECT_EQ(State(), hands::kIdle);
  EXPECT_EQ(int32_t(H(0).rounds), 10);
  EXPECT_EQ(Pool(1), 4);
}

TEST_F(ChangeStatesWithPartnersTest, PairRuleSendsTheOtherHandAway) {
  // No pair owned: hand 1's item cannot stay beside the new one.
  HandOf(0).Item(5).State(hands::kItemAway).Queue(0, 7);
  HandOf(1).Item(6);
  Update(0, 0);
  EXPECT_EQ(int32_t(H(0).item), 7);
  EXPECT_EQ(int32_t(H(1).queued_state), hands::kPutAway);
  EXPECT_EQ(int32_t(H(1).target_item), 0);
  // An empty hand 1 pairs with anything.
  HandOf(0).State(hands::kItemAway).Queue(0, 5);
  HandOf(1).Item(0).Queue(0, 0);
  Update(0, 0);
  EXPECT_EQ(int32_t(H(0).item), 5);
  EXPECT_EQ(int32_t(H(1).queued_state), 0);
}

}  // namespace
}  // namespace tb::test
