// Sounds at points and at things: the main sound by kind, the second from a
// sound set, four shared handle words, nothing on a frame without a step.
#include <algorithm>

#include "active_objects/hand_firing.h"
#include "game/game_audio/audio_bench.h"
#include "game_menus/game_menus.h"
#include "game_state.h"
#include "stage_objects/stage_objects.h"

namespace {

using namespace tb;

constexpr uint32_t kThing = 0x7FE00200;
constexpr uint32_t kSetRecord = 0x7FE00300;
constexpr uint32_t kSetIds = 0x7FE00340;

class PointSoundsTest : public tb::test::AudioBench {
 protected:
  void SetUp() override {
    AudioBench::SetUp();
    WriteU32(kFrameStep, 1);
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    // The n-th played sound (from 0) takes the slot at 0x83064E00 + 32 n.
    sounds_ = &Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t* b) {
      const uint32_t slot = kSoundSlotTable + 32 * static_cast<uint32_t>(sounds_->count() - 1);
      if (c.r5.u32 != 0) Store32(b, c.r5.u32, slot);
      c.r3.u64 = slot;
    });
    placed_ = &Double(slots::SetSoundPosition);
    forward_ = &Double(slots::SetSoundPositionForward);
    Double(slots::ObjectStepWithConstantsB);
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = draws_.empty() ? 0 : draws_.front();
      if (!draws_.empty()) draws_.erase(draws_.begin());
    });
    WriteU32(kSoundSetTable + 4 * 3, kSetRecord);
    WriteU32(kSetRecord, kSetIds);
    WriteU16(kSetRecord + 8, 2);
    WriteU16(kSetIds, 150);
    WriteU16(kSetIds + 2, 151);
    WriteU32(kSoundSetTable + 4 * 4, 0);
  }
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    for (const auto& c : sounds_->calls) out.push_back(static_cast<uint32_t>(c.r[1]));
    return out;
  }

  tb::test::CallRecorder* sounds_ = nullptr;
  tb::test::CallRecorder* placed_ = nullptr;
  tb::test::CallRecorder* forward_ = nullptr;
  std::vector<uint32_t> draws_;
};

TEST_F(PointSoundsTest, PointSoundPicksByKindAndAddsTheSetsSound) {
  struct Case {
    int32_t kind;
    std::vector<uint32_t> draws;  // a1, a2, b1, b2
    std::vector<uint32_t> want;
    uint32_t first_line;  // 0: no first sound
  };
  const Case cases[] = {
      {5, {1, 20, 1, 0}, {24, 151}, 4700},   // A = 41: entry 5; B = 1: the set's second
      {22, {0, 3, 0, 0}, {92, 150}, 4683},   // A even
      {22, {1, 3, 0, 0}, {93, 150}, 4683},   // A odd
      {23, {1, 3, 0, 0}, {150}, 0},          // no first sound
      {24, {1, 20, 1, 0}, {24, 151}, 4700},  // kinds past 22 draw from the table
  };
  for (const Case& c : cases) {
    sounds_->calls.clear();
    forward_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    draws_ = c.draws;
    Call(slots::PlayRandomSoundAtPoint, {static_cast<uint32_t>(c.kind), kPoint, 3});
    EXPECT_EQ(ids(), c.want) << "kind " << c.kind;
    EXPECT_EQ(ReadU32(kLastSoundSet), 3u);
    if (c.first_line != 0) {
      EXPECT_EQ(sounds_->calls[0].r[5], c.first_line) << "kind " << c.kind;
      // The first sound's slot is placed at the point.
      ASSERT_EQ(forward_->count(), 2u) << "kind " << c.kind;
      EXPECT_EQ(forward_->calls[0].r[0], kSoundSlotTable);
      EXPECT_EQ(forward_->calls[0].r[1], kPoint);
    }
  }
  EXPECT_EQ(sounds_->last().r[3], ReadU32(kEffectsBankWord));
  EXPECT_EQ(sounds_->last().r[4], kConst36A8);
  EXPECT_EQ(sounds_->last().r[5], 4716u);
  EXPECT_EQ(forward_->last().r[1], kPoint);
}

// The point's first sound is entry A % 36 of the game's table, A the first
// random word (twice the second draw plus the first draw's low bit).
TEST_F(PointSoundsTest, PointSoundTakesTheDrawnEntryOfTheTable) {
  const uint32_t table[36] = {19, 20, 21, 22, 23, 24, 25, 26, 23, 24, 25, 26, 23, 24, 25, 26, 31, 32,
                              32, 33, 31, 32, 32, 33, 31, 32, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42};
  for (uint32_t a = 0; a < 36 + 36; ++a) {
    sounds_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    draws_ = {a & 1, a >> 1, 0, 0};
    Call(slots::PlayRandomSoundAtPoint, {5, kPoint, 3});
    ASSERT_EQ(sounds_->count(), 2u) << a;
    EXPECT_EQ(sounds_->calls[0].r[1], table[a % 36]) << "A = " << a;
    EXPECT_EQ(sounds_->calls[0].r[5], 4700u) << a;
  }
}

// A thing that is not a body sounds entry R % 20 of the game's table.
TEST_F(PointSoundsTest, ThingSoundTakesTheDrawnEntryOfTheTable) {
  const uint32_t table[20] = {27, 28, 29, 30, 27, 28, 29, 30, 27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41, 42};
  WriteU8(kThing, 8);
  for (uint32_t r = 0; r < 20 + 20; ++r) {
    sounds_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    draws_ = {r & 1, r >> 1, 0, 0};
    Call(slots::PlayRandomSoundAtObject, {5, kThing, 3});
    ASSERT_EQ(sounds_->count(), 2u) << r;
    EXPECT_EQ(sounds_->calls[0].r[1], table[r % 20]) << "R = " << r;
    EXPECT_EQ(sounds_->calls[0].r[5], 4580u) << r;
  }
}

// Nine kinds of hit make no sound at a thing; every other kind up to 64
// plays its main sound and the set's.
TEST_F(PointSoundsTest, OnlyTheSilentKindsKeepAThingQuiet) {
  const std::vector<int32_t> silent = {23, 27, 28, 29, 33, 34, 47, 48, 60};
  WriteU8(kThing, 8);
  for (int32_t kind = 0; kind <= 64; ++kind) {
    sounds_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    Call(slots::PlayRandomSoundAtObject, {static_cast<uint32_t>(kind), kThing, 3});
    const bool quiet = std::find(silent.begin(), silent.end(), kind) != silent.end();
    EXPECT_EQ(sounds_->count(), quiet ? 0u : 2u) << "kind " << kind;
  }
}

TEST_F(PointSoundsTest, FrameWithoutAStepDrawsAndRecordsButPlaysNothing) {
  WriteU8(kThing, 8);
  for (uint32_t step : {0u, 0xFFFFFFFFu}) {  // none, and a step read as negative
    WriteU32(kFrameStep, step);
    draws_ = {1, 2, 3, 4, 5};
    Call(slots::PlayRandomSoundAtPoint, {5, kPoint, 7});
    EXPECT_EQ(sounds_->count(), 0u);
    EXPECT_EQ(ReadU32(kLastSoundSet), 7u);
    EXPECT_EQ(draws_.size(), 1u);  // four draws taken
    Call(slots::PlayObjectSound, {kPoint});
    Call(slots::PlayRandomSoundAtObject, {5, kThing, 6});
    EXPECT_EQ(sounds_->count(), 0u) << step;
    EXPECT_EQ(ReadU32(kLastSoundSet), 6u);
  }
}

TEST_F(PointSoundsTest, HandlesAreTakenInOrderAndFourBusyOnesSilenceTheCall) {
  // The first free word, from the first to the last.
  for (uint32_t free_word = 0; free_word < 4; ++free_word) {
    sounds_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, i < free_word ? 0x1000 + i : 0);
    Call(slots::PlayObjectSound, {kPoint});
    ASSERT_EQ(sounds_->count(), 1u) << free_word;
    EXPECT_EQ(sounds_->calls[0].r[2], kPointSoundHandles + 4 * free_word);
  }
  sounds_->calls.clear();
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
  WriteU32(kPointSoundHandles, 0x1234);
  Call(slots::PlayRandomSoundAtPoint, {5, kPoint, 3});
  ASSERT_EQ(sounds_->count(), 2u);
  EXPECT_EQ(sounds_->calls[0].r[2], kPointSoundHandles + 4);
  EXPECT_EQ(sounds_->calls[1].r[2], kPointSoundHandles + 8);
  WriteU32(kPointSoundHandles + 12, 0x5678);
  Call(slots::PlayRandomSoundAtPoint, {5, kPoint, 3});
  Call(slots::PlayObjectSound, {kPoint});
  Call(slots::PlayRandomSoundAtObject, {5, kThing, 3});
  EXPECT_EQ(sounds_->count(), 2u);
}

TEST_F(PointSoundsTest, SetsThatAreEmptyOrAbsentGiveNoSecondSound) {
  // Set 4's entry is 0: nothing is read there, whatever a record at address 0 would hold.
  WriteU32(0, kSetIds);
  WriteU16(8, 2);
  for (int32_t set : {-1, 4}) {
    sounds_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    Call(slots::PlayRandomSoundAtPoint, {5, kPoint, static_cast<uint32_t>(set)});
    EXPECT_EQ(sounds_->count(), 1u) << set;
  }
  WriteU16(kSetRecord + 8, 0);
  sounds_->calls.clear();
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
  Call(slots::PlayRandomSoundAtPoint, {5, kPoint, 3});
  EXPECT_EQ(sounds_->count(), 1u);
}

// The edges that do sound: set 0, and a set of a single id whatever the draw.
TEST_F(PointSoundsTest, SetZeroAndASetOfOneIdGiveTheSecondSound) {
  WriteU32(kSoundSetTable, kSetRecord);
  WriteU16(kSetRecord + 8, 1);
  for (int32_t set : {0, 3}) {
    sounds_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    draws_ = {0, 0, 1, 3};  // B = 7
    Call(slots::PlayRandomSoundAtPoint, {5, kPoint, static_cast<uint32_t>(set)});
    ASSERT_EQ(sounds_->count(), 2u) << set;
    EXPECT_EQ(sounds_->calls[1].r[1], 150u) << set;
  }
}

TEST_F(PointSoundsTest, ThingSoundDependsOnWhatWasHit) {
  struct Case {
    uint8_t type;
    int32_t kind;
    uint32_t want;
    uint32_t line;
    bool positioned;
  };
  const Case cases[] = {
      {3, 2, 74, 4593, true},  {6, 9, 69, 4609, true},  {8, 22, 91, 4568, true},
      {8, 5, 28, 4580, true},  // R = 2 x 0 + (1 & 1)... see the draws below: R = 1
      {3, 1, 48, 4601, false},  // the port's hook: no position
      {3, 0, 69, 4609, true},   // kinds below 1 and 2 are a body's plain hit
      {6, -1, 69, 4609, true},
      {8, 24, 28, 4580, true},  // kinds past 22 draw from the table
  };
  for (const Case& c : cases) {
    sounds_->calls.clear();
    placed_->calls.clear();
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    WriteU8(kThing, c.type);
    draws_ = {1, 0, 0, 0};  // R = 1, S = 0
    // The engine and bank words, each its own; no real bank to release.
    WriteU32(kAudioEngineRecordWord, 0x83070000);
    WriteU32(kEffectsBankWord, 0x83071000);
    Call(slots::PlayRandomSoundAtObject, {static_cast<uint32_t>(c.kind), kThing, 3});
    WriteU32(kAudioEngineRecordWord, 0);
    WriteU32(kEffectsBankWord, 0);
    ASSERT_EQ(sounds_->count(), 2u) << int(c.type) << "/" << c.kind;
    EXPECT_EQ(sounds_->calls[0].r[0], 0x83070000u);
    EXPECT_EQ(sounds_->calls[0].r[1], c.want) << int(c.type) << "/" << c.kind;
    EXPECT_EQ(sounds_->calls[0].r[2], kPointSoundHandles) << "the first free handle";
    EXPECT_EQ(sounds_->calls[0].r[3], 0x83071000u);
    EXPECT_EQ(sounds_->calls[0].r[4], kConst36A8);
    EXPECT_EQ(sounds_->calls[0].r[5], c.line);
    EXPECT_EQ(placed_->count(), c.positioned ? 1u : 0u);
    if (c.positioned) {
      EXPECT_EQ(placed_->last().r[0], kSoundSlotTable);
      EXPECT_EQ(placed_->last().r[1], kThing + 12);
    }
    EXPECT_EQ(sounds_->calls[1].r[1], 150u);
    EXPECT_EQ(sounds_->calls[1].r[5], 4629u);
    EXPECT_EQ(forward_->last().r[1], kThing + 12);
  }
}

// The thing's sound passes its point, draw, set and file to the second sound
// in r22, r23, r24 and r29; the caller gets its own values of them back.
TEST_F(PointSoundsTest, TheThingSoundGivesTheCallersRegistersBack) {
  WriteU8(kThing, 8);
  for (int32_t kind : {5, 27}) {
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPointSoundHandles + 4 * i, 0);
    draws_ = {1, 0, 0, 0};
    ctx().r22.u64 = 0x2222;
    ctx().r23.u64 = 0x2323;
    ctx().r24.u64 = 0x2424;
    ctx().r29.u64 = 0x2929;
    Call(slots::PlayRandomSoundAtObject, {static_cast<uint32_t>(kind), kThing, 3});
    const std::vector<uint64_t> kept{ctx().r22.u64, ctx().r23.u64, ctx().r24.u64, ctx().r29.u64};
    EXPECT_EQ(kept, (std::vector<uint64_t>{0x2222, 0x2323, 0x2424, 0x2929})) << kind;
  }
}

TEST_F(PointSoundsTest, SilentKindsMakeNoSoundAtAllButStillRecordTheSet) {
  WriteU8(kThing, 8);
  auto& print = Double(slots::CrtDebugPrint);
  WriteU32(kSoundDiagnosticWordB, 1);
  Call(slots::PlayRandomSoundAtObject, {27, kThing, 3});
  EXPECT_EQ(sounds_->count(), 0u);
  EXPECT_EQ(ReadU32(kLastSoundSet), 3u);
  ASSERT_EQ(print.count(), 1u);
  EXPECT_EQ(print.last().r[0], kSoundSetText);
}

TEST_F(PointSoundsTest, ObjectSoundIsTheFixedHitSoundAtThePoint) {
  Call(slots::PlayObjectSound, {kPoint});
  ASSERT_EQ(sounds_->count(), 1u);
  EXPECT_EQ(sounds_->last().r[1], 70u);
  EXPECT_EQ(sounds_->last().r[5], 4650u);
  EXPECT_EQ(forward_->last().r[0], kSoundSlotTable);
}

}  // namespace
