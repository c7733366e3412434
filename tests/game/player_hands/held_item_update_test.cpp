#include <cmath>
#include <tuple>

#include "hands_bench.h"
#include "game_state.h"
#include "player_control/hand_selection.h"
#include "player_hands/held_item_actions.h"
#include "player_hands/held_item_run.h"

namespace tb::test {
namespace {

class HeldItemTest : public HandsBench {
 protected:
  void SetUp() override {
    HandsBench::SetUp();
    Item(5).Ammo(1, 10).Recoil(2, 3, -1);
    Item(7).Ammo(1, 30).Recoil(2, 3, -1).Interval(3);
  }
  int32_t State(uint32_t n = 0) { return H(n).state; }
  // Updates of hand 0 with the trigger held (1) or not (0); counts the
  // updates that set the shot flag.
  int Run(std::initializer_list<uint32_t> fire) {
    int shots = 0;
    for (uint32_t f : fire) {
      Update(0, f);
      shots += H(0).shot;
    }
    return shots;
  }
};

TEST_F(HeldItemTest, IdleHandsStartUsesQueuedStatesAndReloads) {
  // An empty hand ignores the trigger but takes a queued state over.
  HandOf(0).Item(0).Queue(hands::kUsed);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kUsed);
  EXPECT_EQ(int32_t(H(0).queued_state), 0);

  // An empty magazine with rounds in the pool reloads, trigger held or not.
  HandOf(0).Item(5, 0).State(0);
  H(0).reload_pose = 1;
  SetPool(1, 4);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kReloadLower);  // 9 passes on within the update

  // No pool and no flag 0x10: the trigger starts nothing.
  SetPool(1, 0);
  HandOf(0).Item(5, 0).State(0);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kIdle);
  EXPECT_EQ(cycle_->count(), 0u);  // the trigger was never released

  // With the refill word set, an empty pool of ammunition type 1 gets one
  // round back and the hand reloads, either hand; a pool of another type
  // gets none. The other type's pool does not decide it.
  WriteU32(hands::kAmmoRefillWord, 1);
  // The words a hand's number would name in place of the player's record
  // hold rounds, so a pool read from there would not be empty.
  for (uint32_t a = hands::AmmoPoolAddress(0, 1); a < hands::AmmoPoolAddress(1, 2); ++a) WriteU8(a, 0x01);
  for (uint32_t hand : {0u, 1u}) {
    for (const auto& [type, pool, other, reloads] : {std::tuple{1, 0, 5, true}, std::tuple{1, -3, 5, true},
                                                     std::tuple{2, 0, 0, false}}) {
      SCOPED_TRACE(testing::Message() << hand << " " << type << " " << pool);
      Item(5).Ammo(type, 10);
      SetPool(1, pool);
      SetPool(2, other);
      HandOf(0).Item(0).State(0);
      HandOf(1).Item(0).State(0);
      HandOf(hand).Item(5, 0).State(0);
      Update(hand, 0);
      EXPECT_EQ(State(hand) != hands::kIdle, reloads);
      if (!reloads) {
        EXPECT_EQ(Pool(1), pool);
      }
    }
  }
  WriteU32(hands::kAmmoRefillWord, 0);
  Item(5).Ammo(1, 10);
}

TEST_F(HeldItemTest, Item22WaitsForTheTriggerToBeRearmed) {
  Item(22).Ammo(0, 0);
  HandOf(0).Item(22, 1);
  H(0).use_count = 200;
  Update(0, 1);
  EXPECT_EQ(State(), hands::kIdle);
  Update(0, 0);
  EXPECT_EQ(int32_t(H(0).use_count), 0);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kFiring);
}

// Both hands dry with the trigger let go: one item cycle, whose queued
// states both hands take over in the same update.
TEST_F(HeldItemTest, BothHandsDryCycleTheItemsOnce) {
  HandOf(0).Item(5, 0);
  HandOf(1).Item(5, 0);
  Sel().trigger_released = 1;
  cycle_ = &Double(slots::PadItemCycleD, [](PPCContext&, uint8_t* b) {
    for (uint32_t n = 0; n < 2; ++n) {
      hands::Hand(b, kPlayer, n).queued_state = hands::kPutAway;
      hands::Hand(b, kPlayer, n).target_item = 7;
    }
  });
  // Hand 1 is not updated itself: its state counters restart with the cycle,
  // its rearmed word is left as it was.
  H(1).rearmed = 1;
  H(1).frames = 5;
  H(1).ticks = 6;
  Update(0, 0);
  EXPECT_EQ(cycle_->count(), 1u);
  EXPECT_EQ(State(0), hands::kPutAway);
  EXPECT_EQ(State(1), hands::kPutAway);
  EXPECT_EQ(int32_t(H(1).queued_state), 0);
  EXPECT_EQ(int32_t(H(1).frames), 0);
  EXPECT_EQ(int32_t(H(1).ticks), 0);
  EXPECT_EQ(int32_t(H(1).rearmed), 1);
  // A hand 1 still loaded keeps the cycle from running.
  HandOf(0).State(0);
  HandOf(1).Item(5, 3).State(0);
  Update(0, 0);
  EXPECT_EQ(cycle_->count(), 1u);
}

struct EntryCase {
  int32_t item;
  std::vector<uint32_t> randoms;
  int32_t state;  // after the first update with the trigger held
};

TEST_F(HeldItemTest, AUseEntersTheItemsFamily) {
  const EntryCase cases[] = {
      {43, {}, hands::kIdle},          {1, {0, 1}, hands::kSwingB1},   {1, {1, 0}, hands::kSwingA1},
      {2, {0, 1}, hands::kStrikeB1},   {2, {1, 2}, hands::kStrikeA1},  {3, {}, hands::kHeldThrowHold},
      {18, {}, hands::kUseRequested},  {5, {}, hands::kFiring},        {26, {}, hands::kUseRequested},
      {27, {}, hands::kThrow},         {61, {}, hands::kThrow},        {37, {}, hands::kUsed},
      {83, {}, hands::kUsed},          {31, {}, hands::kUseRequested}, {40, {}, hands::kUseRequested},
      {90, {}, hands::kIdle},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.item);
    if (c.item != 5) Item(c.item).Ammo(0, 0);
    HandOf(0).Item(c.item, 1).State(0);
    H(0).burst = 5;
    randoms_ = c.randoms;
    random_->calls.clear();
    Update(0, 1);
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(random_->count(), c.randoms.size());
    EXPECT_EQ(int32_t(H(0).burst), c.state == hands::kFiring ? 1 : 0);
  }
}

TEST_F(HeldItemTest, WindUpChargeAndTargetingLeaveStateOneInTime) {
  // Item 18 winds up for 6 ticks.
  Item(18).Ammo(0, 0);
  HandOf(0).Item(18, 2);
  Update(0, 1);
  WriteU32(kFrameStep, 5);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kUseRequested);
  WriteU32(kFrameStep, 1);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kFiring);
  EXPECT_EQ(H(0).shot, 1);

  // Item 26 throws on its own after 240 ticks; let go earlier, at once.
  Item(26).Ammo(0, 0);
  HandOf(0).Item(26, 1).State(0);
  Update(0, 1);
  WriteU32(kFrameStep, 240);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kChargedThrow);
  EXPECT_EQ(PlayerS32(hands::kPlayerChargeTicks), 240);
  WriteU32(kFrameStep, 7);
  HandOf(0).State(0);
  Update(0, 1);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kChargedThrow);
  EXPECT_EQ(PlayerS32(hands::kPlayerChargeTicks), 7);

  // Item 40 sets the targeting query first, then blends and fires.
  Item(40).Ammo(0, 0);
  HandOf(0).Item(40, 1).State(0);
  WriteU32(kFrameStep, 1);
  Update(0, 1);
  ASSERT_EQ(tint_->count(), 1u);
  Update(0, 1);
  EXPECT_EQ(tint_fade_->count(), 1u);
  EXPECT_EQ(State(), hands::kFiring);
  EXPECT_EQ(H(0).shot, 1);
  EXPECT_EQ(rumble_->count(), 1u);  // the rumble of the item 18 shot only
}

TEST_F(HeldItemTest, SingleShotFiresOncePerUse) {
  HandOf(0).Item(5, 3);
  Update(0, 1);
  EXPECT_EQ(H(0).shot, 1);
  EXPECT_EQ(H(0).flash, 1);
  EXPECT_EQ(int32_t(H(0).draw_notice), 1);
  EXPECT_EQ(int32_t(H(0).rounds), 2);
  EXPECT_EQ(rumble_->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(rumble_->last().f[0]), ReadF32(0x8200368C));
  EXPECT_EQ(Run({1, 1, 1, 1, 1, 1, 1, 1}), 0);  // stop, recoil, and D < 0 holds it
  EXPECT_EQ(State(), hands::kRecoil);
  EXPECT_EQ(Run({0}), 0);
  EXPECT_EQ(State(), hands::kIdle);
  // The flash counts down 2, 1, 0.
  H(0).flash = 2;
  Update(0, 0);
  EXPECT_EQ(H(0).flash, 1);
  Update(0, 0);
  EXPECT_EQ(H(0).flash, 0);
}

TEST_F(HeldItemTest, AutomaticFireKeepsItsIntervalInUpdates) {
  HandOf(0).Item(7, 30);
  EXPECT_EQ(Run({1, 1, 1, 1, 1, 1, 1}), 3);  // state frames 0, 3, 6
  EXPECT_EQ(int32_t(H(0).rounds), 27);
  EXPECT_EQ(Run({0}), 0);
  EXPECT_EQ(State(), hands::kRecoil);
  // Interval 0 fires on every update.
  Item(7).Interval(0);
  HandOf(0).Item(7, 30).State(0);
  EXPECT_EQ(Run({1, 1, 1, 1}), 4);
  // Ticks do not count: a long step fires no extra round.
  Item(7).Interval(2);
  HandOf(0).Item(7, 30).State(0);
  WriteU32(kFrameStep, 9);
  EXPECT_EQ(Run({1, 1, 1}), 2);
}

TEST_F(HeldItemTest, BurstCompletesThreeRoundsUnlessAimingOrDry) {
  Item(8).Ammo(1, 30).Recoil(2, 3, -1).Interval(1).Flags(0x4);
  HandOf(0).Item(8, 30);
  EXPECT_EQ(Run({1, 0, 0, 0, 0}), 3);
  EXPECT_EQ(int32_t(H(0).rounds), 27);
  // The aim word ends it after the round fired.
  HandOf(0).State(0);
  WriteU32(kPlayer + 556, 1);
  EXPECT_EQ(Run({1, 0, 0}), 1);
  // Two rounds left: the dry check ends it, without a click.
  WriteU32(kPlayer + 556, 0);
  HandOf(0).Item(8, 2).State(0);
  EXPECT_EQ(Run({1, 0, 0}), 2);
  EXPECT_EQ(State(), hands::kRecoil);
  EXPECT_EQ(sound_->count(), 0u);
  // The trigger was let go before the rounds ran out: a press in that
  // recoil shortens it.
  Item(8).Ammo(1, 30).Recoil(2, 6, -1, 1, 2).Interval(1).Flags(0x4);
  HandOf(0).Item(8, 2).State(0);
  EXPECT_EQ(Run({1, 0, 0}), 2);
  ASSERT_EQ(State(), hands::kRecoil);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kShortRecoil);
}

TEST_F(HeldItemTest, DryFireClicksOnlyForItemsUsableWithoutRounds) {
  Item(9).Ammo(1, 10).Flags(0x10).Interval(1);
  HandOf(0).Item(9, 0);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kDryFire);
  EXPECT_EQ(int32_t(H(0).draw_notice), 1);
  ASSERT_EQ(Sounds(), std::vector<uint32_t>{89});
  EXPECT_EQ(sound_->last().r[2], 0u);
  EXPECT_EQ(sound_->last().r[5], 5242u);
  EXPECT_EQ(H(0).shot, 0);
  Run({1, 1, 1});
  EXPECT_EQ(State(), hands::kDryFire);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
  // Held, it ends after 20 ticks.
  HandOf(0).State(0);
  Update(0, 1);
  WriteU32(kFrameStep, 20);
  Update(0, 1);
  EXPECT_NE(State(), hands::kDryFire);
  // In a split game the click waits for the word that keeps effects off.
  players_ = 2;
  WriteU32(kPlayer + 8260, 1);
  WriteU32(kFrameStep, 1);
  HandOf(0).State(0);
  Update(0, 1);
  EXPECT_EQ(sound_->count(), 2u);  // the first click and the 20-tick one
}

TEST_F(HeldItemTest, ShotsWaitWhileHeldOff) {
  HandOf(0).Item(5, 3);
  WriteU32(kPauseWord, 1);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kFiring);
  EXPECT_EQ(H(0).shot, 0);
  EXPECT_EQ(H(0).flash, 1);  // one player: the flash shows
  EXPECT_EQ(int32_t(H(0).rounds), 3);
}

TEST_F(HeldItemTest, RecoilEndsByReleaseRefireOrShortening) {
  // D = -1: held after the recoil the hand waits; letting go ends it.
  HandOf(0).Item(5, 9);
  Run({1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(State(), hands::kRecoil);
  Update(0, 0);
  EXPECT_EQ(State(), hands::kIdle);
  // D = 2: held, the next use starts after R + D ticks.
  Item(5).Recoil(2, 3, 2);
  HandOf(0).State(0);
  Run({1, 1});  // fire, stop into 3 at t = 0
  Run({1, 1, 1, 1, 1, 1});
  EXPECT_EQ(State(), hands::kRecoil);  // t = 6 < 7
  Update(0, 1);
  EXPECT_EQ(State(), hands::kIdle);  // t = 7
  Update(0, 1);
  EXPECT_EQ(State(), hands::kFiring);  // the held trigger starts the next use
  // Pressed again during the recoil: the shortened recoil of F ticks, which
  // turns the kick's target back to rest.
  for (const auto& [at, value] : {std::pair{0x82002ECCu, 1.5707964f}, {0x82003868u, 1.0f}, {0x8200369Cu, 1.0f},
                                  {0x820019BCu, 6.2831855f}, {0x820036D0u, 3.1415927f}})
    WriteF32(at, value);
  items::ItemInfo& info = Item(5).Recoil(2, 6, -1, 1, 2).info();
  info.side_offset = 0.5f;
  info.recoil[0] = 2.0f;
  info.recoil[1] = 0.5f;
  HandOf(0).State(0);
  Run({1, 1, 0, 0});
  EXPECT_EQ(State(), hands::kRecoil);
  ASSERT_NE(float(H(0).recoil_target[0]), 0.0f);
  Update(0, 1);
  EXPECT_EQ(State(), hands::kShortRecoil);
  EXPECT_EQ(int32_t(H(0).short_recoil), 2);
  EXPECT_EQ(int32_t(H(0).pose_active), 1);
  Update(0, 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(float(H(0).recoil_target[i]), 0.0f) << i;
  Update(0, 1);
  EXPECT_EQ(State(), hands::kIdle);
}

// A press shortens the recoil only while t + F stays below its length: with
// 2 + 6 ticks and F = 2, a press at t = 5 shortens it, one at t = 6 does not.
TEST_F(HeldItemTest, APressLateInTheRecoilDoesNotShortenIt) {
  for (const auto& [released, shortens] : {std::pair{4, true}, {5, false}}) {
    HandOf(0).Item(5, 9);
    Item(5).Recoil(2, 6, -1, 1, 2);
    HandOf(0).State(0);
    Run({1, 1});  // fire, stop into the recoil at t = 0
    for (int i = 0; i < released; ++i) Update(0, 0);
    Update(0, 1);
    EXPECT_EQ(State(), shortens ? hands::kShortRecoil : hands::kRecoil) << released;
  }
}

// The kick pose: k = sin(t c4 / A) from the start pose toward the target.
TEST_F(HeldItemTest, RecoilPoseBlendsTowardTheTarget) {
  WriteF32(0x82002ECC, 1.5707964f);
  WriteF32(0x82003868, 1.0f);
  WriteF32(0x8200369C, 1.0f);
  WriteF32(0x820019BC, 6.2831855f);
  WriteF32(0x820036D0, 3.1415927f);
  items::ItemInfo& info = Item(5).Recoil(2, 3, -1).info();
  info.side_offset = 0.5f;
  info.recoil[0] = 2.0f;
  info.recoil[1] = 0.5f;  // the kick's pitch, degrees at one radian each here
  HandOf(0).Item(5, 3);
  // A start left by an earlier recoil: t = 0 takes the pose the hand has now.
  for (uint32_t i = 0; i < 4; ++i) H(0).recoil_start[i] = 9.0f;
  Run({1, 1});  // into state 3 at t = 0: k = 0
  EXPECT_EQ(int32_t(H(0).pose_active), 1);
  EXPECT_FLOAT_EQ(float(H(0).recoil_pose[0]), 0.0f);
  EXPECT_FLOAT_EQ(float(H(0).recoil_start[0]), 0.0f);
  Update(0, 1);  // t = 1
  const float k = std::sin(1.0f * 1.5707964f / 2.0f);
  EXPECT_FLOAT_EQ(float(H(0).recoil_target[0]), 1.0f);
  EXPECT_FLOAT_EQ(float(H(0).recoil_pose[0]), k);
  EXPECT_FLOAT_EQ(float(H(0).pose.m[3][0]), k);  // the pose's translation is the offset
  // The pitch turns the short way toward a full turn less 0.5.
  EXPECT_FLOAT_EQ(float(H(0).recoil_target[3]), 6.2831855f - 0.5f);
  EXPECT_FLOAT_EQ(float(H(0).recoil_pose[3]), 6.2831855f - 0.5f * k);
}

TEST_F(HeldItemTest, FireSoundSpacingAndVoices) {
  Item(7).Sound(300, 4).Interval(1);
  HandOf(0).Item(7, 30);
  HandOf(1).Item(7, 30);
  WriteU32(kGameClock, 100);
  Update(0, 1);
  ASSERT_EQ(Sounds(), std::vector<uint32_t>{300});
  EXPECT_EQ(sound_->last().r[2], kPlayer + 2336 + 476);
  EXPECT_EQ(sound_->last().r[5], 5215u);
  EXPECT_EQ(int32_t(H(0).sound_last), 100);
  EXPECT_EQ(int32_t(H(0).sound_next), 104);
  // The other hand in the same tick stays quiet.
  Update(1, 1);
  EXPECT_EQ(sound_->count(), 1u);
  // Both voices taken and playing: both stopped, none started, the time kept.
  playing_ = true;
  H(1).voice[0] = 0x40A7E000;
  H(1).voice[1] = 0x40A7E010;
  WriteU32(kGameClock, 101);
  Update(1, 1);
  EXPECT_EQ(stop_->count(), 2u);
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(int32_t(H(1).sound_last), 101);
  // Hand 0 within its spacing: no sound even with a shot.
  WriteU32(kGameClock, 103);
  Update(0, 1);
  EXPECT_EQ(H(0).shot, 1);
  EXPECT_EQ(stop_->count(), 2u);
}

// A spacing of n ticks lets one fire sound in n; 0 sounds every shot. The
// sound takes the first free voice of the two.
TEST_F(HeldItemTest, FireSoundsBySpacingIntoTheFirstFreeVoice) {
  for (uint8_t spacing : {0, 1}) {
    Item(7).Sound(300, spacing).Interval(1);
    HandOf(0).Item(7, 30);
    sound_->calls.clear();
    std::vector<uint32_t> sounded;
    for (uint32_t clock = 100; clock < 103; ++clock) {
      H(0).voice[0] = 0;
      H(0).voice[1] = 0;
      WriteU32(kGameClock, clock);
      const size_t before = sound_->count();
      Update(0, 1);
      if (sound_->count() != before) sounded.push_back(clock);
    }
    EXPECT_EQ(sounded, spacing == 0 ? (std::vector<uint32_t>{100, 101, 102}) : (std::vector<uint32_t>{100, 102}))
        << int(spacing);
  }
  struct Case {
    uint32_t voice0, voice1;
    uint32_t into, line;  // 0: no sound
  };
  const uint32_t voices = kPlayer + 2336 + 476;
  for (const Case& c : {Case{0, 0, voices, 5215}, Case{0x40A7E000, 0, voices + 4, 5217},
                        Case{0, 0x40A7E010, voices, 5215}, Case{0x40A7E000, 0x40A7E010, 0, 0}}) {
    Item(7).Sound(300, 0).Interval(1);
    HandOf(0).Item(7, 30);
    H(0).voice[0] = c.voice0;
    H(0).voice[1] = c.voice1;
    sound_->calls.clear();
    Update(0, 1);
    ASSERT_EQ(sound_->count(), c.into != 0 ? 1u : 0u) << std::hex << c.voice0 << " " << c.voice1;
    if (c.into != 0) {
      EXPECT_EQ(sound_->last().r[2], c.into);
      EXPECT_EQ(sound_->last().r[5], c.line);
    }
  }
}

TEST_F(HeldItemTest, Item23AddsItsOwnSoundOnFiringUpdates) {
  Item(23).Ammo(1, 5);
  HandOf(0).Item(23, 5);
  randoms_ = {3, 0};
  Update(0, 1);
  EXPECT_EQ(Sounds(), std::vector<uint32_t>{93});
  EXPECT_EQ(sound_->last().r[5], 5225u);
}

TEST_F(HeldItemTest, NetworkTriggerDrivesStrikeItems) {
  // A property object whose read routine (a stand-in slot) answers 1, then 0.
  constexpr uint32_t kState = 0x40A71000, kTable = 0x40A71800;
  WriteU32(kState + 2220, kTable);
  WriteU32(kTable + 24, slots::HeldItemAction46.guest_address());
  size_t reads = 0;
  auto& read = Double(slots::HeldItemAction46, [&reads](PPCContext& c, uint8_t*) { c.r3.u64 = reads++ == 0 ? 1 : 0; });
  InstallFunctionTable();
  net_ = true;
  net_state_ = kState;
  Item(2).Ammo(0, 0);
  HandOf(0).Item(2, 1);
  Update(0, 0);
  EXPECT_EQ(read.count(), 2u);
  EXPECT_EQ(read.last().r[0], kState + 2220);
  EXPECT_EQ(int32_t(H(0).fire), 1);  // the use started from the other console's trigger
  EXPECT_EQ(State(), hands::kStrikeA1);
  // Item 5 is driven by the local trigger.
  Item(5).Ammo(0, 0);
  HandOf(0).Item(5, 1).State(0);
  Update(0, 0);
  EXPECT_EQ(read.count(), 2u);
  EXPECT_EQ(State(), hands::kIdle);
}

TEST_F(HeldItemTest, AvailableRoundsSetAsideForTwoHandsOfItems15And16) {
  Item(15).Ammo(3, 10);
  Item(16).Ammo(3, 10);
  SetPool(3, 12);
  HandOf(0).Item(15);
  HandOf(1).Item(16);
  H(1).set_aside = 5;
  EXPECT_EQ(Call(slots::HandAvailableRounds, {0}).s32(), 7);
  HandOf(1).Item(5);
  EXPECT_EQ(Call(slots::HandAvailableRounds, {0}).s32(), 12);
  WriteU32(kPlayer + 556, 0x1234);
  EXPECT_EQ(Call(slots::CurrentPlayerAimWord).u32(), 0x1234u);
}

// The automatic item switch with the real item cycle: both hands dry, the
// cycle returns them to their previous items and both take the change over.
class HeldItemWithPartnersTest : public HeldItemTest {
 protected:
  void SetUp() override {
    double_partners_ = false;
    HeldItemTest::SetUp();
  }
};

TEST_F(HeldItemWithPartnersTest, DryHandsGoBackToTheirPreviousItems) {
  Item(40).Ammo(2, 5);
  HandOf(0).Item(40, 0);
  HandOf(1).Item(40, 0);
  H(0).previous_item = 6;
  H(1).previous_item = 0;
  Sel().trigger_released = 1;
  Update(0, 0);
  EXPECT_EQ(State(0), hands::kPutAway);
  EXPECT_EQ(State(1), hands::kPutAway);
  EXPECT_EQ(int32_t(H(0).target_item), 6);
  EXPECT_EQ(int32_t(H(1).target_item), 0);
  EXPECT_EQ(int32_t(H(0).queued_state), 0);
  EXPECT_EQ(int32_t(H(1).queued_state), 0);
}

}  // namespace
}  // namespace tb::test
