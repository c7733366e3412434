// Bullets traced through a room of 100 drawn objects: the world test, the
// walk of the drawn-thing list from nearest to farthest, the hit list with
// the item's stopping-hit limit, the hits applied in slot order and the
// impact on the wall behind. The stage geometry and each object's model test
// are stand-ins (every tenth object is hit where the bullet passes, every
// second of those stops it), so the cost measured is the shot code's own.
#include <benchmark/benchmark.h>

#include "effects/effects.h"
#include "effects/explosions.h"
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "active_objects/thing_draw_list.h"
#include "active_objects/shot_spread.h"
#include "active_objects/world_list.h"
#include "active_objects/shot_hit_list.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "characters/shot_impact.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "rex/thread.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"

namespace {

using namespace tb;

constexpr uint32_t kPlayer = 0x3B000000, kMatrices = 0x3B010000, kObjects = 0x3B100000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kRoomObjects = 100;

uint32_t g_walks = 0, g_shots = 0;

void nothing(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
// The way to the muzzle is open, the bullet's segment ends on a wall.
void walls(PPCContext& c, uint8_t*) { c.r3.u64 = ++g_walks & 1; }
// Every other bullet may stop three times (and ends inside its targets) or
// six times (and goes on to the wall).
void stopping_limit(PPCContext& c, uint8_t*) { c.r3.u64 = (g_shots & 1) != 0 ? 3 : 6; }
void player_body(PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kPlayer + 428); }
void view_to_world(PPCContext& c, uint8_t*) { c.r3.u64 = kMatrices; }
void world_to_view(PPCContext& c, uint8_t*) { c.r3.u64 = kMatrices + 64; }
void held_item(PPCContext& c, uint8_t*) {
  ++g_shots;
  c.r3.u64 = 5;
}
// Straight ahead down the view's -z.
void straight_ahead(PPCContext& c, uint8_t* b) {
  for (uint32_t o = 0; o < 12; o += 4) StoreF32(b, c.r3.u32 + o, 0.0f), StoreF32(b, c.r4.u32 + o, 0.0f);
  StoreF32(b, c.r4.u32 + 8, -1.0f);
}
// An object's model test: objects on the line are hit at their depth.
void object_model_test(PPCContext& c, uint8_t* b) {
  const uint32_t thing = c.r3.u32, shot = c.r4.u32;
  const int16_t index = PositionIndex(thing);
  const float depth = LoadF32(b, thing + 28);
  if (index % 10 != 0 || !(depth < LoadF32(b, shot + 52))) return;
  GuestFrame frame(c, 48);
  const uint32_t surface = frame.locals();
  for (uint32_t o = 0; o < 44; o += 4) Store32(b, surface + o, 0);
  slots::AddShotHit.Call(c, b, shot, thing, 0u, 1, 0, surface, 0u, 0u, depth, Load32(b, Load32(b, thing + 8) + 20),
                         index % 20 == 0 ? 1 : 0, 0u, surface + 32);
}

struct Room {
  rex::GuestMemory memory;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ClearCollisionResult, &slots::StageModelForMode, &slots::ShotHitsObject,
                    &slots::CharacterShotImpact, &slots::PlayRandomSoundAtPoint, &slots::StartExplosion,
                    &slots::SetPlayerImpactPoint, &slots::RegisterPendingEntry, &slots::GetCurrentPlayerIndex,
                    &slots::FindPlayerIndexByObject, &slots::CharacterShotTest, &slots::RandomInt})
      rex::SetDouble(*s, nothing);
    rex::SetDouble(slots::CollisionWalkTilesPlain, walls);
    rex::SetDouble(slots::ItemPropertyFlagByte, stopping_limit);
    rex::SetDouble(slots::GetPlayerBodyObject, player_body);
    rex::SetDouble(slots::CurrentPlayerWord4492, view_to_world);
    rex::SetDouble(slots::CurrentPlayerWord4484, world_to_view);
    rex::SetDouble(slots::PlayerHandWord, held_item);
    rex::SetDouble(slots::ShotEffectTransform, straight_ahead);
    rex::SetDouble(slots::ShotVersusObject, object_model_test);
    StoreF32(base, kShotOrigin, 0.0f);
    StoreF32(base, kShotRange, 1000.0f);
    StoreF32(base, kShotFarDepth, 2000.0f);
    StoreF32(base, kShotPullBack, 0.5f);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kThingDrawFloor, -1.0e9f);
    Store32(base, kCurrentPlayerWord, kPlayer);
    for (uint32_t m = kMatrices; m < kMatrices + 128; m += 64)
      for (uint32_t i = 0; i < 4; ++i) StoreF32(base, m + 20 * i, 1.0f);
    ctx.r1.u64 = kStackTop;

    // The player's body, then 100 drawn objects at depths 5 to 500; the real
    // list step orders them.
    Store32(base, kActiveHeadWord, 0);
    Store32(base, kActiveTailWord, 0);
    const uint32_t body = PositionAddress(kRoomObjects);
    View<PositionRecord>(base, body) = PositionRecord{};
    Store32(base, kPlayer + 428, body);
    for (uint32_t i = 0; i < kRoomObjects; ++i) {
      const uint32_t p = PositionAddress(static_cast<int32_t>(i)), o = kObjects + 0x100 * i;
      auto& rec = View<PositionRecord>(base, p);
      rec = PositionRecord{};
      rec.type = kThingObject;
      rec.flags = kPositionFlagDrawn | kPositionFlagInWorld;
      rec.owner = o;
      rec.depth = 5.0f * static_cast<float>((i * 37) % kRoomObjects + 1);
      rec.rooms[0] = kNoRoom;
      Store32(base, o + 16, p);
      Store32(base, o + 20, o + 0x80);
      SetArguments(ctx, {p});
      slots::ActiveListAppend.CallPlaced(ctx, base);
    }
    slots::BuildThingDrawList.Call(ctx, base);
    return Load32(base, kGatheredCount) == kRoomObjects;
  }
};

void BM_ShotsThroughARoomOf100Objects(benchmark::State& state) {
  Room room;
  if (!room.Open()) {
    state.SkipWithError("no guest memory or no drawn objects");
    return;
  }
  for (auto _ : state) {
    SetArguments(room.ctx, {0});
    slots::TraceShot.Call(room.ctx, room.memory.base());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("shots");
  rex::ClearAllDoubles();
}
BENCHMARK(BM_ShotsThroughARoomOf100Objects);

}  // namespace
