#pragma once
// The bench of the object frame step tests: listed objects with models,
// present players with bodies, motion records, a frame pool, a flat floor
// under a scripted collision step and scripted random draws.
#include <deque>
#include <vector>

#include "effects/effects.h"
#include "effects/explosions.h"
#include "effects/sprite_effects.h"
#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "active_objects/object_landing.h"
#include "active_objects/position_queries.h"
#include "active_objects/world_list.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "player_control/player_control.h"
#include "player_control/hud_messages.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/random_placement.h"
#include "support/call_log.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "support/scripted_draws.h"
#include "render_models/render_models.h"
#include "game_state.h"

namespace tb::test {

class ObjectStepBench : public WorldBench {
 protected:
  // Objects 0x400 apart: record, model at +0x200, its header at +0x280 and
  // part list at +0x2C0, node data at +0x300.
  static constexpr uint32_t kObjects = kFixture + 0x20000;
  static constexpr uint32_t kPlayerRecords = kFixture + 0x80000;  // 0x1000 apart
  static constexpr uint32_t kViewMatrix = kFixture + 0x90000;
  static constexpr uint32_t kBoxData = kFixture + 0x90100;
  static constexpr uint32_t kFramePool = kFixture + 0x100000;
  static constexpr int32_t kBodyIndex = 700;  // pool records of the player bodies

  void SetUp() override {
    WorldBench::SetUp();
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kViewMatrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(kImageRandomScale, 1.0f / 4294967296.0f);
    WriteF32(kImageImpact, 10.0f);
    WriteF32(kImageContact, 3.0f);
    WriteF32(kImageLift, 0.5f);
    WriteF32(kImageGravity, 0.25f);
    WriteF32(kImageAveraging, 0.5f);
    WriteF32(kImageMinBounce, 0.5f);
    WriteF32(kImageBlendDecay, 0.5f);
    WriteF32(kImageSlideDamping, 0.5f);
    WriteF32(kImageStopLow, -0.01f);
    WriteF32(kImageStopHigh, 0.01f);
    WriteF32(kImageProximityTrigger, 4.0f);
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);
    Players(1, 0);

    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = current; });
    Double(slots::PlayerOrdinal, [](PPCContext&, uint8_t*) {});  // every player present: ordinal = index
    Double(slots::FindPlayerIndexByObject, [this](PPCContext& c, uint8_t*) {
      int32_t found = -1;
      for (int i = 0; i < players; ++i)
        if (c.r3.u32 == Body(i) || c.r3.u32 == BodyOwner(i)) found = i;
      c.r3.u64 = static_cast<uint32_t>(found);
    });
    Double(slots::GetPlayerBodyObject, [this](PPCContext& c, uint8_t*) { c.r3.u64 = Body(current); });
    Double(slots::PositionVisibleTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = visible; });
    Double(slots::ModelEffectiveScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    Double(slots::CurrentPoolAlloc, [this](PPCContext& c, uint8_t*) {
      if (pool_spent) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t size = c.r3.u32;
      c.r3.u64 = pool_next;
      pool_next += (size + 15) & ~15u;
    });
    Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = kViewMatrix; });
    Double(slots::CurrentPlayerWord4492, [](PPCContext& c, uint8_t*) { c.r3.u64 = kViewMatrix; });
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++random_draws;
      c.r3.u64 = NextScriptedDraw(randoms);
    });
    Double(slots::TileFloorHeight, [this](PPCContext& c, uint8_t*) { c.f1.f64 = ground; });
    Double(slots::BoxMinY, [this](PPCContext& c, uint8_t*) { c.f1.f64 = lowest; });
    Double(slots::ModelInstanceQuery, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBoxData; });
    const auto collide = [this](PPCContext& c, uint8_t* b) {
      const uint32_t object = c.r3.u32, target = c.r4.u32, contact = c.r5.u32, normal = c.r6.u32;
      const uint32_t thing = Load32(b, object + 16);
      for (uint32_t k = 0; k < 3; ++k) {
        Store32(b, object + 88 + 4 * k, Load32(b, target + 4 * k));
        Store32(b, thing + 12 + 4 * k, Load32(b, target + 4 * k));
        Store32(b, contact + 4 * k, Load32(b, target + 4 * k));
      }
      StoreF32(b, contact + 4, contact_y);
      StoreF32(b, normal, 0.0f);
      StoreF32(b, normal + 4, 1.0f);
      StoreF32(b, normal + 8, 0.0f);
      Store32(b, kModelHitFound, hit_thing);
      c.r3.u64 = collisions.empty() ? 1 : collisions.front();
      if (!collisions.empty()) collisions.pop_front();
    };
    log.Watch(*this, slots::ActiveObjectCollisionStep, collide);
    log.Watch(*this, slots::ActiveObjectStepA, collide);
    log.Watch(*this, slots::ReattachToParent, [this](PPCContext& c, uint8_t*) { c.r3.u64 = reattaches; });
    log.Watch(*this, slots::CharacterTakeHit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    log.Watch(*this, slots::StartExplosion, [this](PPCContext& c, uint8_t*) { c.r3.u64 = explosions_start; });
    log.Watch(*this, {&slots::RemoveObject, &slots::DropObject, &slots::DamageObject, &slots::ReleaseMotionRecord,
                      &slots::MarkArrivalConditions, &slots::ObjectLandedStep, &slots::ActiveObjectRotateStep,
                      &slots::MatrixMultiplyRepeat, &slots::RandomVectorNetwork, &slots::ObjectMatrixStep,
                      &slots::PlaceObject, &slots::ObjectLightColourStep, &slots::ObjectFloatStep,
                      &slots::SetPositionEnabled, &slots::PlayRandomSoundAtObject, &slots::CharacterBlastKnockdown,
                      &slots::SpawnSpriteEffect, &slots::SetSoundPosition, &slots::ModelRefreshSubtreeSelectors,
                      &slots::SetPortalOpen, &slots::StartTimedPlayerEffect, &slots::CurrentStage,
                      &slots::ModelRootMatrix, &slots::CollisionWalkTilesPlain, &slots::ModelPartMatrix,
                      &slots::DoorOpenedSound, &slots::ObjectReleaseStep});
  }

  uint32_t ObjectAt(int32_t index) const { return kObjects + 0x400u * static_cast<uint32_t>(index); }
  // A listed object of the kind at pool index `index` whose model has `parts` parts.
  uint32_t Object(int32_t index, uint8_t kind, uint32_t state = 0, uint16_t parts = 1) {
    const uint32_t object = ObjectAt(index), model = object + 0x200, header = object + 0x280;
    const uint32_t p = PutPosition(base(), index, {kThingObject, object, 0, 0, 0, {0}, kFixture + 0x90200});
    PutObject(base(), object, {kind, p, model, 0, 0, state});
    WriteU32(model + 8, header);
    WriteU32(header, object + 0x2F0);  // first node
    WriteU16(header + 14, parts);
    WriteU32(header + 8, object + 0x2C0);
    for (uint32_t k = 0; k < 3; ++k) WriteF32(object + 24 + 20 * k, 1.0f);
    WriteF32(object + 84, 1.0f);
    Call(slots::ActiveListAppend, {p});
    return p;
  }
  uint32_t Owner(uint32_t thing) const { return ReadU32(thing + 8); }
  // A motion record from the pool put on the thing's object (state 0x80).
  uint32_t Motion(uint32_t thing, uint32_t index, uint32_t flags) {
    const uint32_t m = kReleaseRecords + sizeof(ReleaseRecord) * index, o = Owner(thing);
    for (uint32_t k = 0; k < sizeof(ReleaseRecord); k += 4) WriteU32(m + k, 0);
    WriteU32(m, flags);
    WriteF32(m + 96, 1.0f);
    WriteU32(o + 108, m);
    WriteU32(o + 100, ReadU32(o + 100) | kObjectLoose);
    return m;
  }
  void Players(int count, int now) {
    players = count;
    current = now;
    for (int i = 0; i < 4; ++i) {
      WriteU32(kPlayerRecords + 0x1000u * i + 428, Body(i));
      PutPosition(base(), kBodyIndex + i, {kThingPlayerBody, BodyOwner(i), 100.0f * (i + 1), 0, 0, {0}});
    }
    WriteU32(tb::kCurrentPlayerWord, kPlayerRecords + 0x1000u * now);
  }
  void Pass(int now) { Players(players, now); }
  // The door sounds' near and far distances, over which a point sound
  // without its own fades; the proximity step records the distances it is
  // asked about in `distances` and answers "in reach".
  void DoorSoundDistancesRecorded(std::vector<double>& distances) {
    WriteF32(kConst45B8, 5.0f);
    WriteF32(kConst45BC, 50.0f);
    Double(slots::ObjectProximityStep, [&distances](PPCContext& c, uint8_t*) {
      distances = {c.f1.f64, c.f2.f64};
      c.r3.u64 = 1;
    });
  }
  static uint32_t Body(int i) { return PositionAddress(kBodyIndex + i); }
  static uint32_t BodyOwner(int i) { return kPlayerRecords + 0x1000u * i + 0x800; }

  CallLog log;
  std::deque<uint32_t> randoms, collisions;
  int random_draws = 0;
  int players = 1, current = 0;
  uint32_t visible = 1, hit_thing = 0, reattaches = 0, explosions_start = 1;
  bool pool_spent = false;
  uint32_t pool_next = kFramePool;
  float ground = 0.0f, lowest = -0.5f, contact_y = 0.0f;
};

}  // namespace tb::test
