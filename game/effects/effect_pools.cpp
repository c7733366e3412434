// The effect pools of a stage: laid out once from the stage pool, never
// grown, and the world positions of running effects given back at tear-down.
#include "active_objects/active_objects.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/effect_pools.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "image_constants.h"
#include "render_front/render_front.h"
#include "active_objects/upper_calls.h"
#include "active_objects/world_list.h"

namespace {

using namespace tb;

// Stages whose particle budget is halved.
constexpr uint32_t kHalfBudgetStageA = 29;
constexpr uint32_t kHalfBudgetStageB = 30;

// Returns the block's guest address, or 0 when the pool gives none; callers store that 0 and skip
// their set-up loop.
uint32_t alloc_stage(PPCContext& ctx, uint8_t* base, uint32_t bytes) {
  return slots::PoolAllocRaw.Call(ctx, base, bytes, kEffectStagePool);
}

// The record leaves the active list and has its flag cleared before it is released, so the list is
// not left holding a released record.
void release_position(PPCContext& ctx, uint8_t* base, uint32_t position) {
  slots::ActiveListRemove.Call(ctx, base, position);
  slots::ClearPositionFlag4.Call(ctx, base, position);
  slots::ReleasePosition.Call(ctx, base, position);
}

}  // namespace

// The particle ring is 400 records shared by the players; with no player
// present it stays empty instead of dividing by zero.
int32_t tb::DebrisBudget(PPCContext& ctx, uint8_t* base) {
  const auto players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  // The division drops the remainder: three players give 133 records. On a halved stage two
  // players give 200, then 100.
  int32_t count = players > 0 ? kDebrisBudget / players : 0;
  if (slots::GameWordE704.Call(ctx, base) == kHalfBudgetStageA ||
      slots::GameWordE704.Call(ctx, base) == kHalfBudgetStageB)
    count >>= 1;
  return count;
}

// Each pool's address word is written even when it is 0, which replaces the last stage's address
// and lets ReleaseEffectObjects test for null. Records get just their free marker: position 0 for
// explosions, room -1 for marks, age 0 for particles; their other fields keep whatever the block
// held.
TB_GUEST_SIGNED_FUNCTION(EffectPoolSetupA) {
  StoreF32(base, kOnePlayerBlastFactor, ImageFloat(base, kConstAD8));
  // Clears six words, 0x83063B7C to 0x83063B90: both signal words, the next-particle and
  // next-ground-mark words, and the next-quad word of each ring. A new word placed in this range
  // would be cleared too.
  for (uint32_t word = kEffectSignalWord; word <= kImpactQuadNext + 4; word += 4) Store32(base, word, 0);

  // A block the stage pool could not give is left unwritten.
  const uint32_t explosions = alloc_stage(ctx, base, kExplosionCount * sizeof(ExplosionRecord));
  Store32(base, kExplosionPool, explosions);
  if (explosions != 0)
    for (uint32_t i = 0; i < kExplosionCount; ++i) {
      auto& r = View<ExplosionRecord>(base, explosions + sizeof(ExplosionRecord) * i);
      r.position = 0;
      for (auto& flame : r.flames) flame.state = 0;
    }

  const uint32_t emitters = alloc_stage(ctx, base, kEmitterCount * kEmitterRecordSize);
  Store32(base, kEmitterPool, emitters);
  if (emitters != 0)
    for (uint32_t i = 0; i < kEmitterCount; ++i) {
      const uint32_t e = emitters + kEmitterRecordSize * i;
      Store32(base, e, 0);
      // The word at +12 of a piece is the size field of SpriteRecord; for piece 1 it lies at e +
      // 60. EmitterObjectStep compares against the same constant, so the two must stay equal.
      for (uint32_t k = 0; k < kEmitterPieceCount; ++k)
        StoreF32(base, e + 8 + kEmitterPieceSize * k + kEmitterPieceLife, ImageFloat(base, kConstA80));
    }

  const uint32_t marks = alloc_stage(ctx, base, kGroundMarkCount * sizeof(GroundMark));
  Store32(base, kGroundMarks, marks);
  if (marks != 0)
    for (uint32_t i = 0; i < kGroundMarkCount; ++i) View<GroundMark>(base, marks + sizeof(GroundMark) * i).room = -1;

  // Both rings are laid out whatever the graphics mode, so ImpactRing can pick either one later.
  for (uint32_t ring = 0; ring < 2; ++ring) {
    const uint32_t quads = alloc_stage(ctx, base, kImpactQuadCount * sizeof(ImpactQuad));
    Store32(base, kImpactQuadLists + 4 * ring, quads);
    if (quads != 0)
      for (uint32_t i = 0; i < kImpactQuadCount; ++i) View<ImpactQuad>(base, quads + sizeof(ImpactQuad) * i).room = -1;
  }

  // Players and stage are read at this moment; a player who joins later does not resize the ring.
  const int32_t count = DebrisBudget(ctx, base);
  Store32(base, kDebrisParticleCount, static_cast<uint32_t>(count));
  uint32_t particles = 0;
  if (count > 0) {
    // Rounds the size up to a multiple of 16: 133 records take 21812 bytes, so 21824 are asked
    // for.
    particles = alloc_stage(ctx, base, (static_cast<uint32_t>(count) * sizeof(DebrisParticle) + 15) & ~15u);
    if (particles != 0)
      for (int32_t i = 0; i < count; ++i)
        View<DebrisParticle>(base, particles + sizeof(DebrisParticle) * static_cast<uint32_t>(i)).age = 0;
  }
  // With a budget of 0 this stores 0, so no address from an earlier stage stays behind.
  Store32(base, kDebrisParticles, particles);
}

TB_GUEST_SIGNED_FUNCTION(EffectMatrixReset) {
  const float s = ImageFloat(base, kConst368C);
  slots::Matrix4Scaling.Call(ctx, base, kEffectMatrix, s, s, s);
}

// Walks the records themselves, so it must run while the stage pool's blocks are still in place.
// The pool words are kept, but every slot is emptied, so a second call releases nothing.
TB_GUEST_SIGNED_FUNCTION(ReleaseEffectObjects) {
  Store32(base, kEffectSignalWord, 0);
  if (const uint32_t pool = Load32(base, kExplosionPool); pool != 0)
    for (uint32_t i = 0; i < kExplosionCount; ++i) {
      // The position is the second word of an explosion, after its source; an emitter has it
      // first, hence no + 4 in the loop below.
      const uint32_t word = pool + sizeof(ExplosionRecord) * i + 4;
      if (const uint32_t position = Load32(base, word); position != 0) {
        release_position(ctx, base, position);
        Store32(base, word, 0);
      }
    }
  if (const uint32_t pool = Load32(base, kEmitterPool); pool != 0)
    for (uint32_t i = 0; i < kEmitterCount; ++i) {
      const uint32_t word = pool + kEmitterRecordSize * i;
      if (const uint32_t position = Load32(base, word); position != 0) {
        release_position(ctx, base, position);
        Store32(base, word, 0);
      }
    }
}

// The key is left in the record's depth field; the return value is 0 in every case. It depends on
// the current player's matrix, so that player must be selected before the call.
TB_GUEST_SIGNED_FUNCTION(EffectObjectDepthKey, uint32_t position) {
  const uint32_t m = slots::CurrentPlayerWord4484.Call(ctx, base);
  auto& p = View<PositionRecord>(base, position);
  const auto& view = View<Matrix4x4>(base, m);
  // A row vector times the matrix, third column only; the sum is negated below to give the depth.
  const float x = p.x * view.m[0][2], y = p.y * view.m[1][2], z = p.z * view.m[2][2];
  const float depth = -(((x + y) + z) + view.m[3][2]);
  p.depth = depth;
  const float near = ImageFloat(base, kConstB80);
  // Nearer than the limit the depth is scaled, from the limit on it is shifted down by it.
  p.depth = depth < near ? depth * ImageFloat(base, kImageHalf) : depth - near;
  return 0;
}

// Returns 1 once the emitter's period is over and its pieces are all free. A frame step of 0
// leaves everything as it was.
TB_GUEST_SIGNED_FUNCTION(EmitterObjectStep, uint32_t position) {
  if (static_cast<int32_t>(Load32(base, kFrameStep)) == 0) {
    return 0;
  }
  slots::SpriteEffectStep.Call(ctx, base, position);
  slots::EmitterEmitStep.Call(ctx, base, position);
  slots::SpriteEffectBounds.Call(ctx, base, position);
  const uint32_t e = View<PositionRecord>(base, position).owner;
  const auto& emitter = View<SpriteEffectRecord>(base, e);
  const auto age = static_cast<int16_t>(emitter.age.get());
  const int16_t kind = emitter.kind;
  // Reads the period at +4 of the kind's entry; kind 3 reads at 3 * 24 + 4 = 76.
  const auto period = static_cast<int16_t>(
      Load16(base, kEmitterKindTable + kEmitterKindSize * static_cast<uint32_t>(static_cast<int32_t>(kind)) + 4));
  uint32_t result = 0;
  // The comparison is strict: with a period of 30 the emitter still runs at age 30, and from 31 on
  // its pieces decide.
  if (age <= period) return result;
  const float free_life = ImageFloat(base, kConstA80);
  for (uint32_t k = 0; k < kEmitterPieceCount; ++k)
    if (LoadF32(base, e + 8 + kEmitterPieceSize * k + kEmitterPieceLife) > free_life) return result;
  // Frees the pool slot only; the position record is not released here, and the 1 tells the caller
  // that the emitter is done.
  Store32(base, e, 0);
  return 1;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_effect_object_depth_key{tb::ActiveObjectsCallsUp().effect_object_depth_key,
                                                        tb::slots::EffectObjectDepthKey};
const tb::UpperRoutineFill fill_emitter_object_step{tb::ActiveObjectsCallsUp().emitter_object_step,
                                                    tb::slots::EmitterObjectStep};
}  // namespace
