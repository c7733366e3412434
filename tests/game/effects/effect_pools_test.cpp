// The per-frame steps of effect objects and the stage's tear-down of them.
#include "active_objects/world_list.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "effects/debris_particles.h"
#include "effects/effect_pools.h"
#include "effects/impact_marks.h"
#include "game/effects/effects_bench.h"
#include "players/modifier_records.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

// Runs the effect routines through their slots on the bench's guest memory and judges them by the
// words they leave and the calls their doubles record. Tests that look inside a pool call
// SetupPools first, because a pool's address is itself a guest word that the set-up fills; the
// last test leaves it out to run the routines with no pool. A double made inside a test takes the
// place of the bench's for that slot, so it has to be installed before the call it serves.
constexpr uint32_t kViewMatrix = 0x7FE06000;
constexpr uint32_t kEmitterPosition = 0x7FE06100;

class EffectPoolsTest : public tb::test::EffectsBench {
 protected:
  // Reads the pool word afresh on each call, so the address means something only after SetupPools;
  // i is not checked against kEmitterCount.
  uint32_t Emitter(uint32_t i) const { return ReadU32(kEmitterPool) + kEmitterRecordSize * i; }
};

TEST_F(EffectPoolsTest, TearDownReleasesRunningExplosionsAndEmitters) {
  CallRecorder& released = Double(slots::ReleasePosition);
  // Pools never laid out: only the signal word is cleared.
  WriteU32(kEffectSignalWord, 6);
  Call(slots::ReleaseEffectObjects);
  EXPECT_EQ(ReadU32(kEffectSignalWord), 0u);
  EXPECT_EQ(released.count(), 0u);

  SetupPools();
  ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
  ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
  // A non-zero first word is enough to make a record count as running, so emitter 7 needs no
  // spawn.
  WriteU32(Emitter(7), kEmitterPosition);
  Call(slots::ReleaseEffectObjects);
  // Two explosions and one emitter make three releases; the indices checked below also fix the
  // order, explosions before emitters.
  ASSERT_EQ(released.count(), 3u);
  EXPECT_EQ(released.calls[0].r[0], kPositions);
  EXPECT_EQ(released.calls[2].r[0], kEmitterPosition);
  EXPECT_EQ(ExplosionAt(0).position.get(), 0u);
  EXPECT_EQ(ReadU32(Emitter(7)), 0u);
}

TEST_F(EffectPoolsTest, DepthKeyNearAndFar) {
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kViewMatrix + 4 * i, 0.0f);
  WriteF32(kViewMatrix + 40, -1.0f);  // depth = z
  DoubleReturning(slots::CurrentPlayerWord4484, kViewMatrix);
  struct Case {
    float z, key;
  };
  // The near limit is 10: nearer depths are halved, farther ones shifted.
  for (const Case& c : {Case{4.0f, 2.0f}, Case{10.0f, 0.0f}, Case{25.0f, 15.0f}}) {
    // 4 gives 4 / 2 = 2 and 25 gives 25 - 10 = 15; 10 itself gives 10 - 10 = 0 and not 5, so the
    // limit belongs to the far side.
    WritePoint(kPositions + kPositionPoint, 0.0f, 0.0f, c.z);
    EXPECT_EQ(Call(slots::EffectObjectDepthKey, {kPositions}).u32(), 0u);
    EXPECT_FLOAT_EQ(View<PositionRecord>(base(), kPositions).depth, c.key) << c.z;
  }
}

TEST_F(EffectPoolsTest, EmitterEndsOnlyPastItsPeriodWithEveryPieceSpent) {
  SetupPools();
  // With the piece and emit steps doubled, nothing but the test changes a piece's life between the
  // cases.
  CallRecorder& pieces = Double(slots::SpriteEffectStep);
  Double(slots::EmitterEmitStep);
  Double(slots::SpriteEffectBounds);
  const uint32_t e = Emitter(0);
  // The two records name each other: the step is handed the position and finds the emitter through
  // its word at 8.
  WriteU32(kEmitterPosition + 8, e);
  WriteU32(e, kEmitterPosition);
  WriteU16(e + 6, 2);
  WriteU16(kEmitterKindTable + kEmitterKindSize * 2 + 4, 30);
  struct Case {
    int16_t age;
    float live_piece;
    uint32_t ended;
  };
  WriteU32(kFrameStep, 1);
  // An age equal to the period of 30 does not end the emitter even with no piece left; at 31 a
  // single live piece, number 9, still holds it.
  for (const Case& c : {Case{30, 0.0f, 0}, Case{31, 0.5f, 0}, Case{31, 0.0f, 1}}) {
    WriteU32(e, kEmitterPosition);
    WriteU16(e + 4, static_cast<uint16_t>(c.age));
    WriteF32(e + 8 + 40 * 9 + 12, c.live_piece);
    EXPECT_EQ(Call(slots::EmitterObjectStep, {kEmitterPosition}).u32(), c.ended) << c.age;
    EXPECT_EQ(ReadU32(e) == 0, c.ended == 1);
  }
  const size_t steps = pieces.count();
  // A frame of no steps returns before any piece is stepped.
  WriteU32(kFrameStep, 0);
  EXPECT_EQ(Call(slots::EmitterObjectStep, {kEmitterPosition}).u32(), 0u);
  EXPECT_EQ(pieces.count(), steps);
}

TEST_F(EffectPoolsTest, EffectMatrixIsAScaling) {
  // 0.25 is exact in binary, so the float can be compared with a double by plain equality.
  WriteF32(kConst368C, 0.25f);
  CallRecorder& scaling = Double(slots::Matrix4Scaling);
  Call(slots::EffectMatrixReset);
  ASSERT_EQ(scaling.count(), 1u);
  EXPECT_EQ(scaling.last().r[0], kEffectMatrix);
  EXPECT_EQ(scaling.last().f[0], 0.25);
  EXPECT_EQ(scaling.last().f[2], 0.25);
}

}  // namespace

namespace {

// Before the first stage lays out its pools every effect routine finds its
// pool word 0 and leaves memory alone.
// The stage pool hands its blocks out as the last stage left them: the
// set-up frees every emitter, the last included, and spends every piece
// of each with the image's 0.0.
TEST_F(EffectPoolsTest, SetUpFreesEveryEmitterAndSpendsItsPiecesOnADirtyPool) {
  // Same bump as the bench's, but each block is filled with 0x5A, so a word the set-up forgets
  // cannot pass for 0.
  Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t* b) {
    const uint32_t bytes = c.r3.u32;
    c.r3.u64 = next_block_;
    rex::FillBytes(b, next_block_, 0x5A, bytes);
    next_block_ += (bytes + 15) & ~15u;
  });
  WriteF32(kConstA80, 0.0f);
  SetupPools();
  // The last index catches a loop that stops one emitter short.
  for (uint32_t i : {0u, 1u, kEmitterCount - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReadU32(Emitter(i)), 0u);
    for (uint32_t k = 0; k < kEmitterPieceCount; ++k)
      EXPECT_EQ(ReadU32(Emitter(i) + 8 + kEmitterPieceSize * k + kEmitterPieceLife), 0u) << k;
  }
}

TEST_F(EffectPoolsTest, NothingIsWrittenBeforeThePoolsAreLaidOut) {
  WritePoint(kScratch + 0x900, 0.0f, 0.0f, 1.0f);
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
  EXPECT_EQ(Start(0, kBang, 1).u32(), 0u);
  EXPECT_FALSE(Call(slots::SpawnImpactEffect, {kPoint, kScratch + 0x900, 0, 1, 0, 0xFFFFFFFFu, 0}).stopped);
  EXPECT_FALSE(Call(slots::ClearImpactMarks, {kPoint, 0}).stopped);
  EXPECT_FALSE(Call(slots::SpawnGroundMark, {kPoint, 0, 1}, {1.0}).stopped);
  EXPECT_FALSE(Call(slots::ExplosionDebrisSpawn, {kPoint}, {1, 1, 1, 1}).stopped);
  EXPECT_FALSE(Call(slots::UpdateParticles).stopped);
  EXPECT_FALSE(Call(slots::DrawParticles).stopped);
  EXPECT_EQ(ReadU32(kImpactQuadNext), 0u);
  EXPECT_EQ(ReadU32(kGroundMarkNext), 0u);
  EXPECT_FLOAT_EQ(ReadF32(kPoint), 10.0f);  // the ground point not converted
  // With a pool word of 0, record 0 would lie at address 0, so a stray write would show here.
  EXPECT_EQ(ReadU32(0), 0u);
}

}  // namespace
