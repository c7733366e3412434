// The animation measures of the first stage: hit-group counts, table
// measures and the walk-cycle travel, and the two root-channel sums.
#include <map>
#include <vector>

#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// Indexes 5 and 8 are the same record, so their frame counts must agree: the later write replaces
// the earlier one.
constexpr uint32_t kCycles[kWalkCycleCount] = {0x82C7BE2C, 0x82C7BEE8, 0x82C7BE84, 0x82C8004C, 0x82C7F5B4,
                                               0x82C7F60C, 0x82C8030C, 0x82C80368, 0x82C7F60C};

class AnimationMeasuresTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Root channel: the value is 1000 + frame, the third component frame x 2 - 3
    // plus the animation's low byte.
    channel_ = &Double(slots::AnimChannelValue, [this](PPCContext& c, uint8_t* b) {
      // The frame arrives in r7 and the animation in r6; recorded calls count from r3, so the
      // tests read these as r[4] and r[3].
      const int32_t frame = c.r7.s32;
      const auto it = values_.find(frame);
      c.r3.u64 = it != values_.end() ? it->second : 1000u + static_cast<uint32_t>(frame);
      // Stored as 16 bits: frame 0 of an animation with low byte 0 gives -3, which the summing
      // code must read back as signed.
      Store16(b, c.r8.u32 + 4, static_cast<uint16_t>(Component(c.r6.u32, frame)));
    });
    // The call is counted before this body runs, so the first answer is 101 and each value tells
    // which call produced it.
    measure_ = &Double(slots::AttackAnimTableTurnRates, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = 100 + measure_->count();
    });
    WriteF32(kTravelScale, 0.5f);
    WriteU32(kHitAnimTable + 3 * 44, 0xFFFFFFFF);
  }
  static int32_t Component(uint32_t animation, int32_t frame) {
    return frame * 2 - 3 + static_cast<int32_t>(animation & 0xFF);
  }
  std::map<int32_t, uint32_t> values_;
  CallRecorder* channel_ = nullptr;
  CallRecorder* measure_ = nullptr;
};

TEST_F(AnimationMeasuresTest, FirstStageEntryMeasuresTheTablesAndTheWalkCycleTravel) {
  // Hit groups: three choices; a list of none; a missing list keeps its count.
  const uint32_t list = 0x3C000000, empty = 0x3C001000;
  for (uint32_t i = 0; i < 3; ++i) WriteU32(list + 28 * i, 0x3C100000 + i);
  WriteU32(kHitAnimTable + 28, list);
  WriteU32(kHitAnimTable + 32, 99);
  // The list pointer before this count, at +36, is left unwritten: this is the missing list.
  WriteU32(kHitAnimTable + 40, 7);
  WriteU32(kHitAnimTable + 44 + 36, empty);
  WriteU32(kHitAnimTable + 44 + 40, 5);
  // Records of the third pointer table: one to measure, one measured already.
  const uint32_t table = kRecordPointerTables + 2 * 128, fresh = 0x3C002000, done = 0x3C002010;
  // Slots 0 to 2 of this pointer table stay unwritten, so the walk has to pass over gaps to reach
  // slot 3.
  WriteU32(table + 4 * 3, fresh);
  WriteU32(fresh, 0x3C200000);
  // All ones marks a record still to be measured; the other record's 5 must survive.
  WriteU32(fresh + 4, 0xFFFFFFFF);
  WriteU32(table + 4 * 4, done);
  WriteU32(done + 4, 5);
  const uint16_t frames[kWalkCycleCount] = {10, 4, 1, 8, 6, 12, 3, 5, 12};
  for (uint32_t i = 0; i < kWalkCycleCount; ++i) WriteU16(kCycles[i] + 4, frames[i]);

  ASSERT_FALSE(Call(slots::CharacterTablesStartEntry).stopped);

  EXPECT_EQ(ReadU32(kHitAnimTable + 32), 3u);
  EXPECT_EQ(ReadU32(kHitAnimTable + 40), 7u);
  EXPECT_EQ(ReadU32(kHitAnimTable + 44 + 40), 0u);
  EXPECT_EQ(ReadU32(fresh + 4), 101u);
  EXPECT_EQ(ReadU32(done + 4), 5u);
  // One call for the fresh record, then one for each of the two fixed tables, in this order.
  ASSERT_EQ(measure_->count(), 3u);
  EXPECT_EQ(measure_->calls[0].r[0], 0x3C200000u);
  EXPECT_EQ(measure_->calls[1].r[0], kAnimStepTable);
  EXPECT_EQ(measure_->calls[2].r[0], kSecondAnimTable);
  for (uint32_t i = 0; i < kWalkCycleCount; ++i) {
    int32_t sum = 0;
    // The last frame is left out of the sum, yet the division uses the full count. Index 6 has 3
    // frames and low byte 12: frames 0 and 1 give 9 + 11 = 20, and 20 x 0.5 / 3 is about 3.33.
    for (int32_t f = 0; f + 1 < frames[i]; ++f) sum += Component(kCycles[i], f);
    const float expected = static_cast<float>(sum) * 0.5f / static_cast<float>(frames[i]);
    EXPECT_FLOAT_EQ(ReadF32(kWalkCycleTravel + 4 * i), expected) << i;
  }
  EXPECT_EQ(ReadF32(kWalkCycleTravel + 8), 0.0f) << "a one-frame cycle sums no frames";
  EXPECT_EQ(ReadF32(kWalkCycleTravel + 32), ReadF32(kWalkCycleTravel + 20)) << "the same record as index 5";
  EXPECT_EQ(channel_->last().r[2], kAnimDecodeBuffer);
}

TEST_F(AnimationMeasuresTest, RootSumsAddTheirComponentOverTheFrameRange) {
  const uint32_t animation = 0x3C300000;  // low byte 0: component 2 x frame - 3
  struct Case {
    int32_t from, to, travel;
  };
  // The end frame is excluded: 0..3 adds -3, -1 and 1 to give -3, and 1..4 adds -1, 1 and 3. An
  // empty or reversed range gives 0.
  for (const Case& c : {Case{0, 3, -3}, Case{2, 2, 0}, Case{3, 1, 0}, Case{1, 4, 3}}) {
    EXPECT_EQ(Call(slots::AnimRootTravelSum, {animation, static_cast<uint32_t>(c.from), static_cast<uint32_t>(c.to)})
                  .s32(),
              c.travel)
        << c.from << ".." << c.to;
  }
  // These look at the last call of the 1..4 case, whose final frame is 3.
  EXPECT_EQ(channel_->last().r[0], 0u);
  EXPECT_EQ(channel_->last().r[3], animation);
  EXPECT_EQ(channel_->last().r[4], 3u);

  // With no overrides, frames 0 and 1 answer 1000 and 1001.
  EXPECT_EQ(Call(slots::AnimRootSum16, {animation, 0, 2}).u32(), 2001u);
  // 65535 + 1 is 65536, whose low 16 bits are 0.
  values_ = {{0, 65535}, {1, 1}};
  EXPECT_EQ(Call(slots::AnimRootSum16, {animation, 0, 2}).u32(), 0u) << "wraps at 16 bits";
  values_ = {{0, 0x12345}};
  EXPECT_EQ(Call(slots::AnimRootSum16, {animation, 0, 1}).u32(), 0x2345u) << "only the low 16 bits count";
}

}  // namespace
