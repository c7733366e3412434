#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "game/characters/character_bench.h"
#include "game_pools/pools.h"
#include "support/call_log.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kArray = 0x31000000;

TEST_F(CharacterBench, SlotArrayHasTenSpareSlotsRoundedToSixteenBytes) {
  struct Case {
    int32_t count;
    uint32_t slots;
    uint32_t bytes;
  };
  for (const Case& c : {Case{0, 10, 6768}, Case{3, 13, 8800}, Case{4, 14, 9472}}) {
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

  Call(slots::CharacterExtentForPosition, {kPos, kOut, kOut + 4, kOut + 8});
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{1.0f, 2.5f, 1.5f}));
}

}  // namespace
