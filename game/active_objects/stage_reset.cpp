// The object code's stage-wide tables back to their start-of-stage state.
// Nothing is allocated: every pool lives at a fixed place and a free record
// is marked inside the record.
#include "active_objects/active_objects.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Brings the object code's fixed tables back to their first state in one call of
// ObjectsStageReset, which rewrites the three sequence blocks through ResetSequenceBlocks and then
// clears pools and single state words. fill_words does most of the pool work: it writes one word
// per record at first + i * stride + offset, so with stride 140 and offset 16 record 2 is marked
// at first + 296. The other bytes of such a record keep what the last stage left in them.
void fill_words(uint8_t* base, uint32_t first, uint32_t count, uint32_t stride, uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < count; ++i) Store32(base, first + i * stride + offset, value);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ResetSequenceBlocks) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float factor = ImageFloat(base, kImageHalf);
  // The braces zero every field, so one not assigned below is 0 in all three copies.
  SequenceBlock block{};
  block.index = 0;
  block.word6 = 0xFFFF;
  block.word8 = 0;
  block.f12 = zero;
  block.f16 = one;
  block.f20 = block.f24 = zero;
  block.f28 = block.f32 = block.f36 = one;
  block.f40 = block.f44 = zero;
  block.f48 = block.f52 = one;
  block.f56 = factor;
  block.f60 = block.f64 = zero;
  block.f68 = block.f72 = block.f76 = factor;
  block.f80 = block.f84 = zero;
  block.f88 = block.f92 = factor;
  for (auto& b : block.bytes96) b = 255;
  block.f108 = one;
  block.f112 = zero;
  // Only the sequence word differs between the targets. Each gets a whole copy of the block, so
  // changes a stage made to any field are lost.
  for (auto [target, sequence] : {std::pair{kSequenceTemplate, kBuiltinSequence0},
                                  std::pair{kSceneSequenceB, kSceneSequenceBData},
                                  std::pair{kSceneSequenceA, kSceneSequenceAData}}) {
    block.sequence = sequence;
    View<SequenceBlock>(base, target) = block;
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectsStageReset) {
  slots::ResetSequenceBlocks.Call(ctx, base);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  fill_words(base, kArmedProximityItems, 30, 4, 0, 0);
  fill_words(base, kSpawnSlots8, 30, 140, 16, 0);
  Store32(base, kSpawnSlots8Next, 0);
  fill_words(base, kSpawnSlots17, 10, 128, 16, 0);
  Store32(base, kSpawnSlots17Next, 0);
  fill_words(base, kSpawnedObjectRecords, 20, 132, 16, 0);
  for (uint32_t i = 0; i < kReleaseRecordCount; ++i) {
    auto& r = View<ReleaseRecord>(base, kReleaseRecords + i * sizeof(ReleaseRecord));
    r.flags = kReleaseFree;
    r.sounds[0] = 0;
    r.sounds[1] = 0;
  }
  // These slots take 1 at offset 0 where the pools above take 0, so a plain zero fill would leave
  // them in a different state.
  fill_words(base, kAttachmentSlots, 40, 72, 0, 1);
  for (uint32_t w : {kStageStateA, kStateASound, kStateB, kBLastHurt, kBSound,
                     kTimerRunning, kDetonatePlayerBits, kDoorLinkListA, kDoorLinkListB, kDoorLinkListC,
                     kModelHitFound})
    Store32(base, w, 0);
  for (uint32_t f : {kStageStateBPosition, kStageStateBPosition + 4, kStageStateBPosition + 8, kBSoundTime,
                     kBLevel, kTimer})
    StoreF32(base, f, zero);
  Store32(base, kGameFlagWord, 1);
  // All ones reads as -1 when signed, which keeps this state apart from part 0.
  Store32(base, kSegmentHitPart, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < 6; ++i) StoreF32(base, kDifficultyFactors + 4 * i, one);
}
