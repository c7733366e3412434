/*
 * Writes stray values into pools, rings and state words, runs the stage reset once, and checks
 * which words return to their starting values and which are left alone. The second test runs the
 * same reset with nothing seeded and reads back three sequence blocks. Both find a record as base
 * plus stride times index, so strides and offsets must match the layout the reset uses.
 */
#include "active_objects/active_objects.h"
#include "support/world_bench.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

class StageResetTest : public WorldBench {
 protected:
  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kImageHalf, 2.0f);
  }
};

TEST_F(StageResetTest, PoolsRingsAndStatesStartOver) {
  // Record 3 at a 236-byte stride, byte 708, so the reset has to reach past the first record. The
  // words at 0 and 152 must change, while those at 4 and 228 must survive.
  const uint32_t release = kReleaseRecords + 236 * 3;
  WriteU32(release, 0x1);
  WriteF32(release + 4, 9.0f);
  WriteU32(release + 152, 0x44);
  WriteU32(release + 228, 0x1234);
  WriteU32(kSpawnSlots8 + 140 * 29 + 16, 0x99);
  WriteU32(kSpawnSlots8Next, 12);
  WriteU32(kSpawnSlots17Next, 3);
  WriteU32(kSpawnedObjectRecords + 132 * 19 + 16, 0x99);
  // Seeded with 0, unlike the other pools, because the reset leaves 1 here; a seed of 1 would pass
  // with nothing written.
  WriteU32(kAttachmentSlots + 72 * 39, 0);
  WriteU32(kArmedProximityItems + 4 * 29, 0x99);
  WriteU32(kStageStateA, 5);
  WriteF32(kStageStateBPosition + 8, 4.0f);
  WriteU32(kDoorLinkListB, 0x99);
  Call(slots::ObjectsStageReset);
  EXPECT_EQ(ReadU32(release), kReleaseFree);
  EXPECT_EQ(ReadU32(release + 152), 0u);
  EXPECT_EQ(ReadF32(release + 4), 9.0f);  // the taking routine sets the rest
  EXPECT_EQ(ReadU32(release + 228), 0x1234u);
  EXPECT_EQ(ReadU32(kSpawnSlots8 + 140 * 29 + 16), 0u);
  EXPECT_EQ(ReadU32(kSpawnSlots8Next) | ReadU32(kSpawnSlots17Next), 0u);
  EXPECT_EQ(ReadU32(kSpawnedObjectRecords + 132 * 19 + 16), 0u);
  EXPECT_EQ(ReadU32(kAttachmentSlots + 72 * 39), 1u);
  EXPECT_EQ(ReadU32(kArmedProximityItems + 4 * 29), 0u);
  EXPECT_EQ(ReadU32(kStageStateA), 0u);
  EXPECT_EQ(ReadF32(kStageStateBPosition + 8), 0.0f);
  EXPECT_EQ(ReadU32(kDoorLinkListB), 0u);
  EXPECT_EQ(ReadU32(kGameFlagWord), 1u);
  EXPECT_EQ(ReadU32(kSegmentHitPart), 0xFFFFFFFFu);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadF32(kDifficultyFactors + 4 * i), 1.0f);
}

TEST_F(StageResetTest, SequenceBlocksGetTheDefaultsAndTheirOwnSequences) {
  Call(slots::ObjectsStageReset);
  const std::pair<uint32_t, uint32_t> blocks[] = {
      {kSequenceTemplate, kBuiltinSequence0}, {kSceneSequenceB, kSceneSequenceBData}, {kSceneSequenceA, kSceneSequenceAData}};
  for (auto [block, sequence] : blocks) {
    EXPECT_EQ(ReadU32(block), sequence);
    EXPECT_EQ(ReadU16(block + 4), 0u);
    EXPECT_EQ(ReadU16(block + 6), 0xFFFFu);
    EXPECT_EQ(ReadU32(block + 8), 0u);
    std::vector<float> floats;
    // Bytes 12 to 95 hold (96 - 12) / 4 = 21 floats.
    for (uint32_t o = 12; o < 96; o += 4) floats.push_back(ReadF32(block + o));
    EXPECT_EQ(floats, (std::vector<float>{0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 2, 2, 2, 0, 0, 2, 2}));
    for (uint32_t o = 96; o < 108; ++o) EXPECT_EQ(ReadU8(block + o), 255);
    EXPECT_EQ(ReadF32(block + 108), 1.0f);
    EXPECT_EQ(ReadF32(block + 112), 0.0f);
  }
}

}  // namespace
