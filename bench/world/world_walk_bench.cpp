// One frame's world walk: 800 listed things of every kind, each in one of
// 40 rooms, updated by per-type routines that keep them in play, then the
// once-per-frame room list compaction of the first player's pass.
#include <benchmark/benchmark.h>

#include "effects/effects.h"
#include "effects/effect_pools.h"
#include "active_objects/active_objects.h"
#include "active_objects/active_things_update.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/body_frame.h"
#include "rex/thread.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/room_data.h"

namespace {

using namespace tb;

constexpr uint32_t kTables = 0x3B000000, kOwners = 0x3B100000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr int32_t kRooms = 40;

// One double serves seven routines. The 0 leaves a thing in play when an update returns it, and it
// is also the index of the first player.
void stays(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }

struct World {
  rex::GuestMemory memory;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CharacterFrameUpdate, &slots::UpdateActiveObject, &slots::EffectObjectDepthKey,
                                      &slots::PlayerBodyFrameUpdate, &slots::StageStateTick, &slots::GetCurrentPlayerIndex,
                                      &slots::PlayerOrdinal})
      rex::SetDouble(*s, stays);
    // The active list starts empty, and the appends at the end of this function fill it.
    Store32(base, kActiveHeadWord, 0);
    Store32(base, kActiveTailWord, 0);
    Store32(base, kRoomCount, kRooms);
    Store32(base, kRoomQueryListWord, kTables);
    Store32(base, kRoomListHeadsWord, kTables + 0x1000);
    Store32(base, kRoomListBlocksWord, kTables + 0x2000);
    // Each of the 40 rooms starts with 0xFFFF as its list head. The heads take 80 bytes, well
    // short of the blocks 0x1000 further on.
    for (int32_t r = 0; r < kRooms; ++r) Store16(base, kTables + 0x1000 + 2 * r, 0xFFFF);
    for (uint32_t b = 0; b < kRoomBlockCount; ++b)
      for (uint32_t k = 0; k < 16; ++k) Store16(base, kTables + 0x2000 + 32 * b + 2 * k, k == 0 ? 0xFFFE : 0xFFFF);
    // The guest stack pointer has to be set before the routines called at the end of this
    // function.
    ctx.r1.u64 = kStackTop;
    const uint8_t types[] = {kThingObject, kThingDoor, kThingCharacter, kThingModelObject, kThingEffect, kThingPlayerBody};
    for (uint32_t i = 0; i < kPositionCount; ++i) {
      const uint32_t p = PositionAddress(static_cast<int32_t>(i));
      auto& rec = View<PositionRecord>(base, p);
      rec = PositionRecord{};
      // Types rotate by six and rooms by 40. Both numbers are even, so even rooms get only
      // objects, characters and effects, and odd rooms only doors, model objects and player
      // bodies.
      rec.type = types[i % std::size(types)];
      rec.owner = kOwners + 0x200 * i;
      rec.rooms[0] = static_cast<uint8_t>(i % kRooms);
      rec.rooms[1] = kNoRoom;
      // These routines take just the record's address, so type, owner and rooms must be filled in
      // before they run.
      for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ActiveListAppend, &slots::SetPositionFlag4, &slots::UpdatePositionRoomsB}) {
        SetArguments(ctx, {p});
        s->Call(ctx, base);
      }
    }
    return true;
  }
};

void BM_WorldWalkOf800Things(benchmark::State& state) {
  World world;
  if (!world.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  for (auto _ : state) {
    slots::UpdateActiveThings.Call(world.ctx, world.memory.base());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPositionCount);
  // Doubles are process-wide and would otherwise stay in force for whatever runs next. The early
  // return above needs no clearing, because Open fails only before it sets them.
  rex::ClearAllDoubles();
}
BENCHMARK(BM_WorldWalkOf800Things);

}  // namespace
