// The attack starters of actions 9 and 10: firing hands, entries, fields and
// the animation, with recorded animation calls and scripted draws.
#include <deque>

#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "support/guest_bench.h"
#include "support/scripted_draws.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x30000000, kModel = 0x30002000;
constexpr uint32_t kObject[2] = {0x30003000, 0x30003100}, kOwner[2] = {0x30003200, 0x30003300};

// One recorded AnimStart call: r4 and r5 give the animation and the mirror flag, f1 and f2 the
// start frame and the speed, narrowed to float.
struct Start {
  uint32_t anim, mirror;
  float start, speed;
};

// Two hands with an object each, whose item codes Hold sets. The doubles put animation starts and
// end frames into starts_ and ends_, and random numbers come from random_, so a test scripts its
// draws before the call and reads the vectors after it.
class AttackStartTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 28, kModel);
    // The word at +8 of a held object leads to the record whose byte at +128 is the item code, so
    // an item is found in two steps from the hand.
    for (int h = 0; h < 2; ++h) WriteU32(kObject[h] + 8, kOwner[h]);
    WriteF32(0x82000A84, 1.0f);
    WriteF32(0x82003F34, 10.0f);
    // With this factor at 1.0 the delay has 10 possible values on top of 120: draws 1 and 3 make v
    // = 1 + 2 x 3 = 7 and a delay of 127.
    WriteF32(kAiFactors + 12, 1.0f);  // n = 10
    Double(slots::AnimStart, [this](PPCContext& c, uint8_t*) {
      starts_.push_back({c.r4.u32, c.r5.u32, float(c.f1.f64), float(c.f2.f64)});
    });
    Double(slots::AnimSetEndFrame, [this](PPCContext& c, uint8_t*) { ends_.push_back(float(c.f1.f64)); });
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = NextScriptedDraw(random_);
    });
    // Item flags by code: 0x200 attack items 3, 24, 25, 22; 0x100 item 5.
    Double(slots::ItemHasFlag, [](PPCContext& c, uint8_t*) {
      const int32_t item = c.r3.s32;
      const uint32_t flags = (item == 3 || item == 24 || item == 25 || item == 22) ? 0x200 : item == 5 ? 0x100 : 0;
      c.r3.u64 = (flags & c.r4.u32) != 0 ? 1 : 0;
    });
    // 0xF0 is negative when read as a signed byte, and that sign is what marks an item as
    // continuous; 4 stands for single shots. Item 22 is negative in each test, one more item can
    // be chosen through neg_item_.
    Double(slots::ItemPropertyByteScaled, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.s32 == neg_item_ || c.r3.s32 == 22 ? 0xF0 : 4;
    });
    Double(slots::AnimationRateForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  }
  // Item 0 clears the hand's object word, so that hand is empty rather than holding an object with
  // code 0.
  void Hold(int32_t item0, int32_t item1) {
    const int32_t items[2] = {item0, item1};
    for (int h = 0; h < 2; ++h) {
      WriteU32(kChr + 352 + 4 * h, items[h] != 0 ? kObject[h] : 0);
      WriteU8(kOwner[h] + 128, static_cast<uint8_t>(items[h]));
    }
  }
  std::vector<Start> starts_;
  std::vector<float> ends_;
  std::deque<uint32_t> random_;
  // -1 matches none of the codes given to Hold, so no further item is continuous until a test sets
  // this.
  int32_t neg_item_ = -1;
};

// Hand 1 does hold an object, but item 7 has no flag in the double, so the answer is 0, the same
// as for an empty hand.
TEST_F(AttackStartTest, HeldItemUseNeedsAnAttackItem) {
  Hold(3, 7);
  EXPECT_EQ(Call(slots::CharacterHeldItemUse, {kChr, 0}).u32(), kObject[0]);
  EXPECT_EQ(Call(slots::CharacterHeldItemUse, {kChr, 1}).u32(), 0u);
  Hold(0, 0);
  EXPECT_EQ(Call(slots::CharacterHeldItemUse, {kChr, 0}).u32(), 0u);
}

// Command 0x11's engage test starts the in-place attack with the first table set.
TEST_F(AttackStartTest, TheEngageTestStartsTheInPlaceAttack) {
  constexpr uint32_t kPos = 0x30004000, kBody = 0x30004100;
  Hold(3, 0);
  WriteU32(kChr + 24, kPos);
  // The squared distance is 10 x 10 = 100, above the 25 written to kEngageDistanceSq.
  WriteF32(kBody + 12, 10.0f);  // 10 away from the character at the origin
  DoubleReturning(slots::GetPlayerBodyObject, kBody);
  WriteF32(kEngageDistanceSq, 25.0f);
  WriteU32(kGameTime, 1000);
  WriteU32(kChr + 200, 500);
  // Starting from 1 makes the 9 read afterwards proof that the attack start changed the byte.
  WriteU8(kChr + 7, 1);
  random_ = {1, 3};
  EXPECT_EQ(Call(slots::AiCommand11Step, {kChr}).u32(), 1u);
  EXPECT_EQ(ReadU8(kChr + 7), 9);
  EXPECT_EQ(ReadU32(kChr + 60), 0x82C8A5B0u);  // hand 0, plain, first set
  EXPECT_EQ(starts_.size(), 1u);
}

// Entries lie 0x48 apart, so the expected addresses are numbers 0, 1, 2, 4 and 7 counted from
// 0x82C8A5B0; the cases with table set 1 land on the odd ones, 1 and 7. When both hands qualify,
// the first pair of draws picks the hand by its second number (0, 1 gives hand 1), and the second
// pair gives v as first + 2 x second: 1, 0 is 1 and 0, 1 is 2.
TEST_F(AttackStartTest, InPlaceAttackChoosesTheHandEntryAndDelay) {
  const struct {
    int32_t item0, item1;
    uint32_t set;
    std::deque<uint32_t> draws;
    uint32_t entry, mirror, delay;
    uint8_t fires0, fires1;
  } cases[] = {
      {0, 0, 0, {1, 3}, 0x82C8A5B0, 0, 127, 1, 0},   // empty hands: hand 0, plain; v = 7
      {0, 3, 1, {0, 0}, 0x82C8A5F8, 1, 120, 0, 1},   // hand 1 plain, second table set
      {0, 5, 0, {0, 0}, 0x82C8A640, 1, 120, 0, 1},   // an item of the second style
      {7, 7, 0, {0, 0}, 0x82C8A640, 1, 120, 0, 1},   // neither qualifies: hand 1 alone
      {3, 3, 0, {0, 1, 1, 0}, 0x82C8A6D0, 1, 120, 1, 1},  // hand 1; v = 1: both, variant A
      {3, 3, 1, {0, 0, 0, 1}, 0x82C8A7A8, 0, 120, 1, 1},  // v = 2: both, variant B
  };
  for (const auto& c : cases) {
    Hold(c.item0, c.item1);
    starts_.clear();
    random_ = c.draws;
    // A value other than 0, so that the reset of this byte by the start can be seen.
    WriteU8(kChr + 8, 9);
    Call(slots::CharacterStartAttackInPlace, {kChr, c.set});
    EXPECT_EQ(ReadU8(kChr + 7), 9);
    EXPECT_EQ(ReadU8(kChr + 8), 0);
    EXPECT_EQ(ReadU32(kChr + 60), c.entry) << c.item0 << " " << c.item1;
    EXPECT_EQ(ReadU32(kChr + 52), c.delay);
    EXPECT_EQ(ReadU8(kChr + 72), c.fires0);
    EXPECT_EQ(ReadU8(kChr + 73), c.fires1);
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].mirror, c.mirror);
  }
  // A zero divisor keeps the shortest delay instead of dividing by zero.
  WriteF32(kAiFactors + 12, 0.0f);
  random_ = {1, 3};
  Call(slots::CharacterStartAttackInPlace, {kChr, 0});
  EXPECT_EQ(ReadU32(kChr + 52), 120u);
}

// One item earns both marks here: its negative property byte sets +74 and its code sets +76. Byte
// 75 stays 0 because hand 1 is empty.
TEST_F(AttackStartTest, InPlaceMarksContinuousAndSpecialItems) {
  neg_item_ = 24;
  Hold(24, 0);
  WriteU32(0x82C8A640, 0x82C10000);  // only the entry's animation matters here
  Call(slots::CharacterStartAttackInPlace, {kChr, 0});
  EXPECT_EQ(ReadU8(kChr + 74), 1);
  EXPECT_EQ(ReadU8(kChr + 76), 1);
  EXPECT_EQ(ReadU8(kChr + 75), 0);
}

TEST_F(AttackStartTest, SideAttackEntryShotsAndEndFrames) {
  // Plain hand 0 toward side 0 with b = 1: the second entry; item 3 fires
  // single shots, so no keep-end: the end frame is +20 when +32 is above zero.
  constexpr uint32_t kEntry = 0x82C89FC8 + 0x48;
  WriteU32(kEntry, 0x82C10000);
  WriteF32(kEntry + 16, 4.0f);
  // The -1 still reaches AnimSetEndFrame: in this start +32 decides whether an end frame is set,
  // not the sign of +20. The burst restart treats a negative +20 differently and sets none.
  WriteF32(kEntry + 20, -1.0f);
  WriteF32(kEntry + 32, 5.0f);
  Hold(3, 0);
  // The pair 0, 1 gives b = 1, and the last pair 1, 1 makes 1 + 2 x 1 = 3, hence 2 + 3 = 5 shots.
  random_ = {0, 1, 0, 1, 1, 1};
  Call(slots::CharacterStartAttackToSide, {kChr, 0});
  EXPECT_EQ(ReadU8(kChr + 7), 10);
  EXPECT_EQ(ReadU32(kChr + 44), kEntry);
  EXPECT_EQ(ReadU8(kChr + 50), 1);
  EXPECT_EQ(ReadU8(kChr + 52), 5);  // 2 + (3 & 3)
  EXPECT_EQ(ReadU8(kChr + 54), 0);
  EXPECT_EQ(ReadU8(kChr + 55), 1);
  EXPECT_EQ(ReadU8(kChr + 48), 1);
  EXPECT_EQ(ReadU32(kChr + 76), 1u);
  EXPECT_EQ(ReadU32(kChr + 84), 1u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C10000u);
  EXPECT_EQ(starts_[0].start, 4.0f);
  EXPECT_EQ(ends_, std::vector<float>{-1.0f});
  // A continuous item keeps the end: +28 when +36 is above zero.
  neg_item_ = 3;
  WriteF32(kEntry + 36, 2.0f);
  WriteF32(kEntry + 28, 9.0f);
  ends_.clear();
  // The same first pair picks the same entry again, so the changed end frame comes from the item
  // alone.
  random_ = {0, 1};
  Call(slots::CharacterStartAttackToSide, {kChr, 0});
  EXPECT_EQ(ReadU8(kChr + 54), 1);
  EXPECT_EQ(ends_, std::vector<float>{9.0f});
}

// Byte 52 holds the shots of both hands together. Items 24 and 25 add one each, while item 3 adds
// 2 plus a drawn number, as in the last case where pairs 1, 1 and 0, 1 give 3 and 2.
TEST_F(AttackStartTest, SideAttackShotCountsForSpecialItemsAndNoEndOutsideThePlainStyle) {
  const struct {
    int32_t item0, item1;
    std::deque<uint32_t> draws;
    uint8_t shots, both;
  } cases[] = {
      {25, 0, {}, 1, 0},
      {24, 25, {0, 0, 0, 1}, 2, 1},   // both fire (m = 1)
      {3, 3, {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1}, 9, 1},  // m = 2; (2 + 3) + (2 + 2)
  };
  for (const auto& c : cases) {
    Hold(c.item0, c.item1);
    random_ = c.draws;
    ends_.clear();
    Call(slots::CharacterStartAttackToSide, {kChr, 1});
    EXPECT_EQ(ReadU8(kChr + 52), c.shots) << c.item0 << " " << c.item1;
    EXPECT_EQ(ReadU8(kChr + 57), c.both ? 1 : 0);
    if (c.both) {
      EXPECT_EQ(ReadU8(kChr + 53), 1);
      EXPECT_TRUE(ends_.empty());
    }
  }
}

TEST_F(AttackStartTest, BurstRestartsFromTheLoopFrameOrTheFireWindowEnd) {
  constexpr uint32_t kEntry = 0x30005000;
  // The double leaves f1 as it came in. That register carries the first float argument and the
  // result alike, so the blend returns its first end, and a start speed of 1.0 shows that the
  // result is used.
  auto& blend = Double(slots::BlendByCharacterRating, [](PPCContext&, uint8_t*) {});
  WriteF32(0x82003720, 3.0f);  // the skilled end of the speed
  WriteU32(kChr + 44, kEntry);
  // Animation and mirror flag are taken from the model, not from the entry: the entry's own
  // animation word is left unset here.
  WriteU32(kModel + 32, 0x82C10000);
  WriteU8(kModel + 36, 1);
  WriteF32(kEntry + 28, 7.0f);
  WriteF32(kEntry + 20, -1.0f);  // below zero: no end frame
  Call(slots::CharacterAttackRestartBurst, {kChr});
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C10000u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].start, 7.0f);  // loop frame at zero
  EXPECT_EQ(starts_[0].speed, 1.0f);
  ASSERT_EQ(blend.count(), 1u);
  EXPECT_EQ(blend.last().f[0], 1.0);
  EXPECT_EQ(blend.last().f[1], 3.0);
  EXPECT_TRUE(ends_.empty());
  WriteF32(kEntry + 36, 3.0f);
  // Zero counts as an end frame; it takes a value below zero to leave the animation without one.
  WriteF32(kEntry + 20, 0.0f);
  Call(slots::CharacterAttackRestartBurst, {kChr});
  EXPECT_EQ(starts_[1].start, 3.0f);
  EXPECT_EQ(ends_, std::vector<float>{0.0f});
  // Any loop frame above zero is taken, a fraction too; zero and below fall to the window's end.
  const struct {
    float loop, start;
  } cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {-2.0f, 7.0f}};
  for (const auto& c : cases) {
    starts_.clear();
    WriteF32(kEntry + 36, c.loop);
    Call(slots::CharacterAttackRestartBurst, {kChr});
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].start, c.start) << c.loop;
  }
}

// Counted in steps of 0x48 from 0x82C89FC8, entry 3 (0x82C8A0A0) is exchanged for entry 1
// (0x82C8A010). Entries 0 and 1 answer 0, keep their place and start no animation.
TEST_F(AttackStartTest, OnlyTwoEntriesSwitchToTheThirdBeforeRestarting) {
  auto& blend = Double(slots::BlendByCharacterRating, [](PPCContext&, uint8_t*) {});
  WriteF32(0x82000AA0, 0.5f);  // the speed's two ends
  WriteF32(0x82006F8C, 2.5f);
  WriteU32(0x82C8A010, 0x82C11000);
  WriteF32(0x82C8A010 + 28, 12.0f);
  WriteF32(0x82C8A010 + 20, 20.0f);
  for (const uint32_t entry : {0x82C8A010u, 0x82C89FC8u}) {
    WriteU32(kChr + 44, entry);
    EXPECT_EQ(Call(slots::CharacterAttackSwitchBurstEntry, {kChr}).u32(), 0u);
    EXPECT_EQ(ReadU32(kChr + 44), entry);
  }
  EXPECT_TRUE(starts_.empty());
  WriteU32(kChr + 44, 0x82C8A0A0);
  WriteU8(kChr + 8, 5);
  EXPECT_EQ(Call(slots::CharacterAttackSwitchBurstEntry, {kChr}).u32(), 1u);
  EXPECT_EQ(ReadU32(kChr + 44), 0x82C8A010u);
  EXPECT_EQ(ReadU8(kChr + 48), 2);
  EXPECT_EQ(ReadU8(kChr + 8), 0);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C11000u);
  EXPECT_EQ(starts_[0].start, 12.0f);
  EXPECT_EQ(starts_[0].speed, 0.5f);
  ASSERT_EQ(blend.count(), 1u);
  EXPECT_EQ(blend.last().f[1], 2.5);
  EXPECT_EQ(ends_, std::vector<float>{20.0f});
}

// Two held items count like none: the side is drawn, and it is walk A even with item 3, which
// alone would give walk B. The second draw decides the mirror flag, so 0, 1 mirrors and 1, 0 does
// not.
TEST_F(AttackStartTest, PatrolWalkFollowsTheOneHeldItemElseWalksARandomSide) {
  // Walk A's expected speed of 1.5 is 3.0 / 2.0 from these two words.
  WriteF32(0x83062BD0, 3.0f);
  WriteF32(0x83062BDC, 2.0f);
  const struct {
    int32_t item0, item1;
    std::deque<uint32_t> draws;
    uint32_t anim, mirror;
    float speed;
  } cases[] = {
      {0, 5, {}, 0x82C8004C, 1, 1.5f},   // an item of the second style: walk A, mirrored
      {3, 0, {}, 0x82C7BE2C, 0, 1.0f},   // walk B
      {0, 0, {0, 1}, 0x82C8004C, 1, 1.5f},
      {3, 3, {1, 0}, 0x82C8004C, 0, 1.5f},
  };
  for (const auto& c : cases) {
    Hold(c.item0, c.item1);
    random_ = c.draws;
    starts_.clear();
    Call(slots::CharacterStartPatrolWalk, {kChr});
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].anim, c.anim) << c.item0 << " " << c.item1;
    EXPECT_EQ(starts_[0].mirror, c.mirror);
    EXPECT_EQ(starts_[0].speed, c.speed);
  }
}

}  // namespace
