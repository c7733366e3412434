// The firing action's start (set, sector, variant, hands, burst, animation),
// its start from what the hands hold, and the shot step, on guest records
// with scripted draws.
#include <deque>

#include "ai_commands/ai_commands.h"
#include "ai_commands/firing_start.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/items.h"
#include "support/guest_bench.h"
#include "support/scripted_draws.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x32000000, kModel = 0x32000400;
constexpr uint32_t kObject[2] = {0x32000800, 0x32000900}, kOwner[2] = {0x32000A00, 0x32000B00};
constexpr uint32_t kLists = 0x32100000;  // per set and sector: a record and a list of two entries
// The order fixes the set numbers used in the cases: 0 is set A, 1 is set B and 2 is the dual set.
constexpr uint32_t kSets[3] = {kAnimSetFireA, kAnimSetFireB, kAnimSetFireDual};
constexpr uint32_t kFlags = 0x32010000;

uint32_t ListOf(unsigned set, unsigned sector) { return kLists + 0x1000 * set + 0x100 * sector; }

class FiringStartTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 28, kModel);
    for (int h = 0; h < 2; ++h) WriteU32(kObject[h] + 8, kOwner[h]);
    WriteF32(kConstA80, 0.0f);
    // With 6.4 as the full turn and a scale of 5 a turn has exactly 32 sectors, which keeps the
    // expected sectors easy to work out by hand.
    WriteF32(0x820019BC, 6.4f);  // full turn
    WriteF32(kFireSectorScale, 5.0f);
    WriteF32(kFireSectorRounding, 0.5f);
    WriteF32(0x82000A84, 1.0f);
    WriteF32(0x82006F40, 0.01f);
    WriteF32(0x82000B80, 100.0f);
    WriteF32(0x8200378C, 6.0f);
    for (unsigned set = 0; set < 3; ++set) {
      for (unsigned sector = 0; sector < 32; ++sector) {
        // The list lies 8 bytes into its record, after the list address and the entry count.
        // Entries are 72 bytes apart and their start frames differ (3 and 4), so a started
        // animation tells which entry was taken.
        const uint32_t record = ListOf(set, sector), list = record + 8;
        WriteU32(kSets[set] + 4 * sector, record);
        WriteU32(record, list);
        WriteU32(record + 4, 2);
        for (uint32_t i = 0; i < 2; ++i) {
          WriteU32(list + 72 * i, 0x32200000 + i);
          WriteF32(list + 72 * i + 16, 3.0f + float(i));
        }
      }
    }
    // Answers whatever bearing_ holds at the moment of the call, so a case can change it between
    // starts.
    Double(slots::ActionTargetHeading, [this](PPCContext& c, uint8_t*) {
      targets_.push_back({c.r4.u64, c.r5.u64});
      c.f1.f64 = bearing_;
    });
    Double(slots::AnimStart, [this](PPCContext& c, uint8_t*) {
      starts_.push_back({c.r4.u64, c.r5.u64, c.f1.f64, c.f2.f64, c.f3.f64});
    });
    ends_ = &Double(slots::AnimSetEndFrame);  // under the real end-frame step
    // Draws come from the script and are counted too, so a test can show that none was made. The
    // scripts give two draws per value, the first as the low bit: {1, 0} is 1, {0, 1} is 2, {1, 1}
    // is 3.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++draws_;
      c.r3.u64 = NextScriptedDraw(random_);
    });
    // Item flags by code: 0x200 attack items 3, 22, 24, 25; 0x100 item 5.
    Double(slots::ItemHasFlag, [](PPCContext& c, uint8_t*) {
      const int32_t item = c.r3.s32;
      const uint32_t flags = (item == 3 || item == 22 || item == 24 || item == 25) ? 0x200 : item == 5 ? 0x100 : 0;
      c.r3.u64 = (flags & c.r4.u32) != 0 ? 1 : 0;
    });
    // Items 3 and 5 fire single shots; everything else continuously.
    Double(slots::ItemPropertyByteScaled, [](PPCContext& c, uint8_t*) {
      // As a signed byte 0xF0 is -16 and 4 is positive; the neg and non_neg columns of the burst
      // cases tell these two answers apart.
      c.r3.u64 = (c.r3.s32 == 3 || c.r3.s32 == 5) ? 4 : 0xF0;
    });
    Double(slots::AnimationRateForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  }
  // Puts items into the hands, 0 for an empty hand. The item code is found through the hand's
  // pointer (+352 or +356), word +8 of the object and byte +128 of the owner; both ends are
  // rewritten, so nothing of the previous case stays behind.
  void Hold(int32_t item0, int32_t item1) {
    const int32_t items[2] = {item0, item1};
    for (int h = 0; h < 2; ++h) {
      WriteU32(kChr + 352 + 4 * h, items[h] != 0 ? kObject[h] : 0);
      WriteU8(kOwner[h] + 128, uint8_t(items[h]));
    }
  }
  // Calls the start directly, past the choice of hand and set. The firing hands travel as two
  // guest words whose address is the fourth argument.
  void Start(uint32_t set, uint32_t hand, uint32_t fire0, uint32_t fire1, uint32_t flags = 1) {
    WriteU32(kFlags, fire0);
    WriteU32(kFlags + 4, fire1);
    Call(slots::StartAttackAction, {kChr, set, hand, kFlags, flags, 42, 0});
  }

  struct AnimCall {
    uint64_t anim, mirror;
    double start, speed, blend;
  };
  struct Target {
    uint64_t flags, value;
  };
  std::vector<AnimCall> starts_;
  std::vector<Target> targets_;
  CallRecorder* ends_ = nullptr;
  std::deque<uint32_t> random_;
  unsigned draws_ = 0;
  float bearing_ = 0.0f;
};

// Holds a pair of items, starts the attack and reads the choice back from the record. In {3, 3,
// {0, 1, 1, 0}} the first two draws give hand 1 and the next two the value 1, which brings in both
// hands and the dual set; with the value 3 one hand fires from set B.
TEST_F(FiringStartTest, StartFromTheHandsPicksTheSetTheMirrorAndTheFiringHands) {
  const struct {
    int32_t item0, item1;
    std::deque<uint32_t> draws;  // those of the hand choice, then the start's
    unsigned set;
    uint64_t mirror;
    uint8_t fire0, fire1;
  } cases[] = {
      {0, 0, {}, 0, 0, 1, 0},                    // empty hands: set A, hand 0
      {0, 3, {}, 0, 1, 0, 1},                    // one hand without the second style
      {5, 0, {}, 1, 0, 1, 0},                    // one hand of the second style
      {7, 7, {}, 1, 1, 0, 1},                    // neither usable: hand 1 alone
      {3, 7, {}, 1, 0, 1, 0},                    // only hand 0 usable
      {3, 3, {0, 1, 1, 0}, 2, 1, 1, 1},          // hand 1; v = 1: both hands
      {3, 3, {0, 0, 1, 1}, 1, 0, 1, 0},          // hand 0; v = 3: one hand
  };
  for (const auto& c : cases) {
    Hold(c.item0, c.item1);
    random_ = c.draws;
    starts_.clear();
    Call(slots::CharacterStartAttackA, {kChr, 0x21, 77});
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(ReadU32(kChr + 44), ListOf(c.set, 0) + 8) << c.item0 << " " << c.item1;
    EXPECT_EQ(starts_[0].mirror, c.mirror) << c.item0 << " " << c.item1;
    EXPECT_EQ(ReadU8(kChr + 56), c.fire0) << c.item0 << " " << c.item1;
    EXPECT_EQ(ReadU8(kChr + 57), c.fire1) << c.item0 << " " << c.item1;
    EXPECT_EQ(ReadU32(kChr + 76), 0x21u);
    EXPECT_EQ(ReadU32(kChr + 80), 77u);
    EXPECT_EQ(ReadU32(kChr + 84), 1u);
    EXPECT_EQ(targets_.back().flags, 0x21u);
    EXPECT_EQ(targets_.back().value, 77u);
  }
}

// The sector is bearing x 5 + 0.5 cut to a whole number and wrapped at 32. Bearing 1 gives 5.5, so
// 5; for hand 1 the bearing is first taken from the full turn, which gives 27.5, so 27; 6.35 gives
// 32.25, so 32, which wraps to 0.
TEST_F(FiringStartTest, SectorFromTheBearingMirroredForHandOneAndTheVariant) {
  const struct {
    float bearing;
    uint32_t hand;
    std::deque<uint32_t> draws;
    unsigned sector, index;
  } cases[] = {
      {1.0f, 0, {}, 5, 0},         // 1 x 5 + 0.5
      {1.0f, 1, {}, 27, 0},        // (6.4 - 1) x 5 + 0.5
      {6.35f, 0, {}, 0, 0},        // rounds up to 32: straight ahead
      {0.0f, 0, {1, 0}, 0, 1},     // v = 1
      {0.0f, 0, {0, 1}, 0, 0},     // v = 2
  };
  for (const auto& c : cases) {
    bearing_ = c.bearing;
    random_ = c.draws;
    Start(kAnimSetFireA, c.hand, 1, 0);
    EXPECT_EQ(ReadU32(kChr + 44), ListOf(0, c.sector) + 8 + 72 * c.index) << c.bearing << " hand " << c.hand;
  }
  // The entry that is never started passes to the next; a list of one keeps it.
  const uint32_t list = ListOf(0, 0) + 8;
  // The draws {1, 0} pick entry 1, which now must be passed over; the one after the last is entry
  // 0 again.
  WriteU32(list + 72, kAnimFireSkip);
  bearing_ = 0.0f;
  random_ = {1, 0};
  Start(kAnimSetFireA, 0, 1, 0);
  EXPECT_EQ(ReadU32(kChr + 44), list);
  WriteU32(list, kAnimFireSkip);
  // With a count of 1 there is nothing to pass on to, so the marked animation itself is started.
  WriteU32(ListOf(0, 0) + 4, 1);
  Start(kAnimSetFireA, 0, 1, 0);
  EXPECT_EQ(ReadU32(kChr + 44), list);
  EXPECT_EQ(starts_.back().anim, kAnimFireSkip);
}

TEST_F(FiringStartTest, AnEmptyAnimationListStartsNothing) {
  WriteU8(kChr + 7, 1);
  WriteU32(kChr + 44, 0x1234);
  WriteU32(ListOf(0, 0) + 4, 0);
  Start(kAnimSetFireA, 0, 1, 0);
  EXPECT_EQ(ReadU8(kChr + 7), 1);
  EXPECT_EQ(ReadU32(kChr + 44), 0x1234u);
  EXPECT_TRUE(starts_.empty());
  // Shows that the empty list is noticed before a random draw is spent, which keeps the draw
  // sequence unchanged.
  EXPECT_EQ(draws_, 0u);
  EXPECT_EQ(ends_->count(), 0u);
}

TEST_F(FiringStartTest, BurstLengthAndMarksFromTheFiringItems) {
  const struct {
    int32_t item0, item1;
    uint8_t fire0, fire1;
    uint32_t flags;
    // The first four draws cover the entry and +50; a pair after them adds 0 to 3 to a burst of 2.
    // In the second case hand 0 gets {0, 0}, 2 shots, and hand 1 {1, 0}, 3 shots, 5 together.
    std::deque<uint32_t> draws;  // entry (2), +50 (2), bursts
    // Expected bytes +52, +54, +55 and +58 to +61 in this order. The last four come in pairs, hand
    // 0 before hand 1.
    uint8_t shots, single_burst, any_non_neg, neg0, neg1, launcher0, launcher1;
  } cases[] = {
      {3, 0, 1, 0, 1, {0, 0, 0, 0, 1, 1}, 5, 0, 1, 0, 0, 0, 0},        // 2 + 3
      {9, 9, 1, 1, 1, {0, 0, 0, 0, 0, 0, 1, 0}, 5, 1, 0, 1, 1, 0, 0},  // (2 + 0) + (2 + 1)
      {3, 0, 1, 0, 0x81, {}, 1, 0, 1, 0, 0, 0, 0},                     // one shot per hand
      {9, 9, 1, 1, 0x80, {0, 0, 0, 0, 1, 1}, 6, 1, 0, 1, 1, 0, 0},     // 1 + (2 + 3)
      {0, 25, 0, 1, 1, {}, 1, 1, 0, 0, 1, 0, 1},
      {24, 25, 1, 1, 1, {}, 2, 1, 0, 1, 1, 1, 1},
      {24, 0, 1, 0, 1, {}, 1, 1, 0, 1, 0, 1, 0},
      {22, 0, 1, 0, 1, {}, 2, 0, 0, 1, 0, 0, 0},                       // 22 fires continuously yet stops on cycles
      {9, 3, 1, 0, 1, {}, 2, 1, 0, 1, 0, 0, 0},                        // hand 1 does not fire: not described
      {0, 0, 1, 0, 1, {}, 2, 1, 0, 0, 0, 0, 0},                        // an empty firing hand
  };
  for (const auto& c : cases) {
    Hold(c.item0, c.item1);
    random_ = c.draws;
    Start(kAnimSetFireA, 0, c.fire0, c.fire1, c.flags);
    const std::string what = std::to_string(c.item0) + "/" + std::to_string(c.item1);
    EXPECT_EQ(ReadU8(kChr + 52), c.shots) << what;
    EXPECT_EQ(ReadU8(kChr + 54), c.single_burst) << what;
    EXPECT_EQ(ReadU8(kChr + 55), c.any_non_neg) << what;
    EXPECT_EQ((std::vector<int>{ReadU8(kChr + 58), ReadU8(kChr + 59), ReadU8(kChr + 60), ReadU8(kChr + 61)}),
              (std::vector<int>{c.neg0, c.neg1, c.launcher0, c.launcher1}))
        << what;
  }
}

TEST_F(FiringStartTest, StartWritesTheActionAndPlaysTheEntryAtTheSkillSpeed) {
  // Filled with ones first, so a zero found afterwards was written by the start and is not
  // left-over memory.
  for (uint32_t a = 44; a < 96; a += 4) WriteU32(kChr + a, 0xFFFFFFFF);
  WriteU8(kChr + 8, 9);
  // Stored as a signed byte: -20 x 0.01 takes 0.2 off the speed of 1, leaving 0.8.
  WriteU8(kChr + 3, uint8_t(-20));
  random_ = {1, 0, 0, 1};  // entry 1, then +50 = 1
  Call(slots::StartAttackAction, {kChr, kAnimSetFireA, 1, kFlags, 0x81, 9, 0});
  EXPECT_EQ(ReadU8(kChr + 7), 8);
  EXPECT_EQ(ReadU8(kChr + 8), 0);
  EXPECT_EQ((std::vector<int>{ReadU8(kChr + 48), ReadU8(kChr + 49), ReadU8(kChr + 50), ReadU8(kChr + 51)}),
            (std::vector<int>{1, 0, 1, 0}));
  for (uint32_t a : {64u, 68u, 72u, 84u, 88u}) EXPECT_EQ(ReadU32(kChr + a), 0u) << a;
  EXPECT_EQ(ReadU32(kChr + 76), 0x81u);
  EXPECT_EQ(ReadU32(kChr + 80), 9u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x32200001u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].start, 4.0);
  EXPECT_FLOAT_EQ(float(starts_[0].speed), 1.0f + -20.0f * 0.01f);
  EXPECT_EQ(starts_[0].blend, 6.0);
  EXPECT_EQ(ends_->count(), 1u);
}

TEST_F(FiringStartTest, TheEndFrameComesFromTheChosenEntry) {
  // Three different frames go into the entry's fields +20, +24 and +32, so the 7 that arrives can
  // have come from +24 alone.
  const uint32_t entry = ListOf(0, 0) + 8;
  WriteF32(entry + 20, 9.0f);
  WriteF32(entry + 24, 7.0f);
  WriteF32(entry + 32, 5.0f);
  Hold(9, 0);  // continuous fire keeps +54, so the end is the fire window's start
  Start(kAnimSetFireA, 0, 1, 0);
  ASSERT_EQ(ends_->count(), 1u);
  EXPECT_EQ(ends_->last().r[0], kModel);
  EXPECT_EQ(ends_->last().f[0], 7.0);
}

TEST_F(FiringStartTest, ShotStepFiresEachRequestedHandOnceInOrder) {
  std::vector<std::pair<uint64_t, uint16_t>> shots;
  Double(slots::CharacterShootAt, [&](PPCContext& c, uint8_t* b) {
    shots.push_back({c.r4.u64, Load16(b, c.r3.u32 + 18)});
  });
  WriteU16(kChr + 18, 0x808C);
  Call(slots::CharacterShotStep, {kChr});
  // Hand 0 first; its request is cleared only after its shot.
  ASSERT_EQ(shots.size(), 2u);
  // 0x808C holds 0x80, which is gone before the first shot, 0x08 for hand 0 and 0x04 for hand 1.
  // Hand 0's bit is still set during its own shot and gone by the next; 0x8000 is left alone
  // throughout.
  EXPECT_EQ(shots[0], (std::pair<uint64_t, uint16_t>{0, 0x800C}));
  EXPECT_EQ(shots[1], (std::pair<uint64_t, uint16_t>{1, 0x8004}));
  EXPECT_EQ(ReadU16(kChr + 18), 0x8000);
  Call(slots::CharacterShotStep, {kChr});
  EXPECT_EQ(shots.size(), 2u);
  WriteU16(kChr + 18, 0x0004);
  Call(slots::CharacterShotStep, {kChr});
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[2].first, 1u);
}

}  // namespace
