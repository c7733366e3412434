/*
 * Allocates, walks and empties the array of character slots and checks what the walks do to each
 * slot. The routines share two words in guest memory, the array's address and its slot count, so
 * most tests set both before calling; a zero model word at +28 marks a slot as free and must be
 * skipped. Doubles stand in for the pool, the lists, sight and random numbers, and record what
 * reaches them. The witness tests build on this with six placed slots, and the remaining ones
 * check single characters through the same bench.
 */
#include <deque>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/character_slots.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "stage_words/stage_words.h"
#include "game/characters/character_bench.h"
#include "game_pools/pools.h"
#include "support/call_log.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kArray = 0x31000000;

// With records of 676 bytes, a count of 3 needs 13 slots or 8788 bytes, which rounds up to 8800.
// The rounding adds bytes but no slot.
TEST_F(CharacterBench, SlotArrayHasTenSpareSlotsRoundedToSixteenBytes) {
  struct Case {
    int32_t count;
    uint32_t slots;
    uint32_t bytes;
  };
  for (const Case& c : {Case{0, 10, 6768}, Case{3, 13, 8800}, Case{4, 14, 9472}}) {
    // The fill pattern shows what the allocation writes: the model word of each slot must turn to
    // zero, while the word before it and the slot after the last keep the pattern.
    for (uint32_t a = 0; a < 20 * kCharacterRecordSize; a += 4) WriteU32(kArray + a, 0xEEEEEEEE);
    auto& alloc = DoubleReturning(slots::PoolAllocRaw, kArray);
    Call(slots::AllocCharacterSlots, {static_cast<uint32_t>(c.count)});
    EXPECT_EQ(ReadU32(kChrSlotCountWord), c.slots);
    EXPECT_EQ(ReadU32(kChrSlotsWord), kArray);
    ASSERT_EQ(alloc.count(), 1u);
    EXPECT_EQ(alloc.last().r[0], c.bytes);
    EXPECT_EQ(alloc.last().r[1], 1u);  // the stage pool
    for (uint32_t i = 0; i < c.slots; ++i) {
      EXPECT_EQ(ReadU32(kArray + i * kCharacterRecordSize + 28), 0u);
      EXPECT_EQ(ReadU32(kArray + i * kCharacterRecordSize + 24), 0xEEEEEEEEu);  // left to spawning
    }
    EXPECT_EQ(ReadU32(kArray + c.slots * kCharacterRecordSize + 28), 0xEEEEEEEEu);
  }
}

TEST_F(CharacterBench, CleanupReleasesOnlySlotsInUseInOrder) {
  WriteU32(kChrSlotsWord, kArray);
  WriteU32(kChrSlotCountWord, 3);
  for (uint32_t i : {0u, 2u}) {
    WriteU32(kArray + i * kCharacterRecordSize + 28, kModel);
    // A different position word for each used slot lets the recorded arguments show which slot a
    // call was for.
    WriteU32(kArray + i * kCharacterRecordSize + 24, 0x32000000 + i);
  }
  CallLog log;
  log.Watch(*this, {&slots::RemoveCharacterFromWorld, &slots::ActiveListRemove, &slots::ClearPositionFlag4,
                    &slots::ReleasePosition});
  Call(slots::CharacterSlotsCleanup);
  const std::vector<std::string> step = {"RemoveCharacterFromWorld", "ActiveListRemove", "ClearPositionFlag4",
                                         "ReleasePosition"};
  std::vector<std::string> expected = step;
  expected.insert(expected.end(), step.begin(), step.end());
  EXPECT_EQ(log.names(), expected);
  // The first four expected names belong to slot 0 and the last four to slot 2, so k / 4 picks the
  // first or second recorded call of that name.
  for (size_t k = 0; k < 8; ++k) {
    const auto calls = log.Calls(expected[k]);
    EXPECT_EQ(calls[k / 4].r[0], 0x32000000u + (k < 4 ? 0 : 2));
  }
  EXPECT_EQ(ReadU32(kArray + 28), kModel);  // the slot word is left as it was
}

TEST_F(CharacterBench, HeldItemAndExtent) {
  WriteU32(kChr + 352, 0x33000000);
  WriteU32(kChr + 356, 0);
  EXPECT_EQ(Call(slots::CharacterHeldItem, {kChr, 0}).u32(), 0x33000000u);
  EXPECT_EQ(Call(slots::CharacterHeldItem, {kChr, 1}).u32(), 0u);
  WriteU32(kChr + 356, 0x33000100);
  EXPECT_EQ(Call(slots::CharacterHeldItem, {kChr, 1}).u32(), 0x33000100u);

  // The extent goes out through three separate pointers; placing them four bytes apart lets one
  // vector read check them together.
  Call(slots::CharacterExtentForPosition, {kPos, kOut, kOut + 4, kOut + 8});
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{1.0f, 2.5f, 1.5f}));
}

TEST_F(CharacterBench, TheAnimationTimeScaleReachesEveryCharacterWithAModel) {
  WriteU32(kChrSlotsWord, kArray);
  WriteU32(kChrSlotCountWord, 3);
  for (uint32_t a = 0; a < 4 * kCharacterRecordSize; a += 4) WriteU32(kArray + a, 0);
  WriteU32(kArray + 28, 0x32000000);  // slot 1 is free
  WriteU32(kArray + 2 * kCharacterRecordSize + 28, 0x32000100);
  // This slot has a model but lies beyond the count of 3, so a scan that ignored the count would
  // ramp a third model.
  WriteU32(kArray + 3 * kCharacterRecordSize + 28, 0x32000200);  // past the count
  WriteF32(kConst3B30, 0.25f);
  auto& ramps = Double(slots::AnimRampTimeRate);
  Call(slots::SetCharacterAnimTimeScale, {}, {1.5});
  EXPECT_EQ(ReadF32(kCharacterTimeScaleWord), 1.5f);
  ASSERT_EQ(ramps.count(), 2u);
  const uint32_t models[2] = {0x32000000, 0x32000100};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ramps.calls[i].r[0], models[i]);
    EXPECT_EQ(ramps.calls[i].f[0], 1.5);
    EXPECT_EQ(ramps.calls[i].f[1], 0.25);  // the ramp's length
  }
}

// Difficulty 3 multiplies the operand 20 by the rate 1.5 and stores 30; difficulty 1 stores the
// plain 20.
TEST_F(CharacterBench, Command8FSetsTheHealthByTheCustomDifficulty) {
  WriteF32(kQ88Rate1, 1.5f);
  WriteF32(kConstAD8, 1.0f);
  int32_t difficulty = 0;
  Double(slots::CurrentDifficulty, [&difficulty](PPCContext& c, uint8_t*) { c.r3.s64 = difficulty; });
  for (const auto& [d, health] : {std::pair{1, 20.0f}, std::pair{3, 30.0f}}) {
    difficulty = d;
    Call(slots::AiCommand8FStep, {kChr}, {20.0});
    EXPECT_EQ(View<CharacterRecord>(base(), kChr).amount256.get(), health) << d;
  }
}

// Six slots in a row; the flinching character is slot 0. Slot 2 is free, slot 4
// too far; the double of the sight test sees from every slot but slot 3.
class WitnessBench : public CharacterBench {
 protected:
  static constexpr uint32_t kSlotPos = 0x31100000;
  void SetUp() override {
    CharacterBench::SetUp();
    WriteU32(kChrSlotsWord, kArray);
    WriteU32(kChrSlotCountWord, 6);
    // The limit is a squared distance, so 100 means 10 units. Slot 4 stands 20 units away, and its
    // 400 is over the limit.
    WriteF32(0x82006F68, 100.0f);  // within 10 units
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t chr = Slot(i), pos = kSlotPos + 0x100 * i;
      WriteU16(chr, static_cast<uint16_t>(500 + i));
      WriteU32(chr + 24, pos);
      WriteU32(chr + 28, i == 2 ? 0 : kModel);
      WriteF32(pos + 12, i == 4 ? 20.0f : float(i));
      WriteU32(pos + 24, kTriangle + i);
      // 0xFFFF means no id noted yet. The two fields are separate, one for a flinch and one for a
      // fall.
      WriteU16(chr + 280, 0xFFFF);
      WriteU16(chr + 282, 0xFFFF);
    }
    // Checks that each witness is asked about slot 0's coordinates and room, and logs the askers
    // in order.
    Double(slots::CharacterCanSeePoint, [this](PPCContext& c, uint8_t*) {
      seen_by_.push_back(c.r3.u32);
      EXPECT_EQ(c.r4.u32, kSlotPos + 12);
      EXPECT_EQ(c.r5.u32, kTriangle);
      c.r3.u64 = c.r3.u32 == Slot(3) ? 0 : 1;
    });
  }
  static uint32_t Slot(uint32_t i) { return kArray + i * kCharacterRecordSize; }
  std::vector<uint32_t> seen_by_;
};

// A candidate counts against the limit of four before its sight is tested: slot 3 sees nothing and
// still uses one up, and slot 0 uses one for itself.
TEST_F(WitnessBench, NearCharactersThatSeeTheFlinchNoteItsIdUpToFourCandidates) {
  WriteU8(Slot(0) + 7, 3);
  Call(slots::CharacterAlertWitnesses, {Slot(0), 0});
  // Candidates 0, 1, 3, 5 (itself included); the free and the far slot are no candidates.
  EXPECT_EQ(seen_by_, (std::vector<uint32_t>{Slot(0), Slot(1), Slot(3), Slot(5)}));
  EXPECT_EQ(ReadU16(Slot(1) + 280), 500u);
  EXPECT_EQ(ReadU16(Slot(1) + 282), 0xFFFFu);  // a flinch, not a fall
  EXPECT_EQ(ReadU16(Slot(3) + 280), 0xFFFFu);  // did not see it
  EXPECT_EQ(ReadU16(Slot(5) + 280), 500u);
}

// The word at +44 holds the slot where the scan goes on. Starting at 3 it runs out after slot 5
// and leaves 6. Starting at 0 it stops at the fourth candidate, slot 4, and leaves 5 for the next
// call.
TEST_F(WitnessBench, AFallingCharacterResumesTheScanWhereItStopped) {
  WriteU8(Slot(0) + 7, 4);
  WriteU32(Slot(0) + 44, 3);
  // The squared limit of 1000 now lets in slot 4, whose squared distance is 400.
  WriteF32(0x82006F68, 1000.0f);  // every slot in use is near
  Call(slots::CharacterAlertWitnesses, {Slot(0), 1});
  EXPECT_EQ(seen_by_, (std::vector<uint32_t>{Slot(3), Slot(4), Slot(5)}));
  EXPECT_EQ(ReadU16(Slot(4) + 282), 500u);
  EXPECT_EQ(ReadU16(Slot(4) + 280), 0xFFFFu);
  EXPECT_EQ(ReadU32(Slot(0) + 44), 6u);  // past the last slot
  seen_by_.clear();
  WriteU32(Slot(0) + 44, 0);
  Call(slots::CharacterAlertWitnesses, {Slot(0), 1});
  EXPECT_EQ(seen_by_.size(), 4u);
  EXPECT_EQ(ReadU32(Slot(0) + 44), 5u);  // the slot after the fourth candidate
}

TEST_F(WitnessBench, AFlinchStillPlayingAlertsTheWitnessesThroughTheRealScan) {
  // Frame 1 of 5 keeps the flinch unfinished, which is the state in which the step alerts
  // witnesses.
  Double(slots::AnimCurrentFrame, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Double(slots::AnimEndFrame, [](PPCContext& c, uint8_t*) { c.f1.f64 = 5.0; });
  WriteU8(Slot(0) + 7, 6);
  Call(slots::CharacterFlinchStep, {Slot(0)});
  EXPECT_EQ(seen_by_.size(), 4u);
  EXPECT_EQ(ReadU16(Slot(1) + 280), 500u);  // r4 = 0 from the flinch
}

// The top four bits are replaced and the low twelve kept, so 0xF123 becomes 0x5123 when all four
// draws are 0. The queue hands out the draws in order, so the number and order of random calls
// matter to the result.
TEST_F(CharacterBench, AnAlertRedrawsTheTopFlagBitsOnlyTheFirstTime) {
  std::deque<uint32_t> draws;
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = draws.front();
    draws.pop_front();
  });
  const struct {
    uint32_t draws[4];
    uint16_t flags;
  } cases[] = {{{0, 0, 0, 0}, 0x5123}, {{1, 0, 0, 2}, 0xA123}, {{0, 1, 0, 1}, 0x0123}};
  for (const auto& c : cases) {
    draws.assign(std::begin(c.draws), std::end(c.draws));
    // 0xFF marks the character as not yet alerted and has to be restored for each case, because
    // the alert sets the byte to 1 and later calls then do nothing.
    WriteU8(kChr + 17, 0xFF);
    WriteU16(kChr + 18, 0xF123);
    Call(slots::CharacterAlertOnce, {kChr});
    EXPECT_EQ(ReadU8(kChr + 17), 1u);
    EXPECT_EQ(ReadU16(kChr + 18), c.flags);
  }
  WriteU16(kChr + 18, 0xF123);
  Call(slots::CharacterAlertOnce, {kChr});  // already alerted: nothing drawn, nothing changed
  EXPECT_EQ(ReadU16(kChr + 18), 0xF123u);
}

}  // namespace
