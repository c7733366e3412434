// One frame of 200 thrown objects in flight: the world walk defers each one,
// steps it again at the end of the walk, moves it through the air, builds
// its part matrices from the frame pool and steps its placed-item timer.
// The stage geometry below the objects is a stand-in that lets every move
// through, so the cost measured is the object code's own.
#include <benchmark/benchmark.h>

#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "character_models/character_models.h"
#include "core_random/random.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "game_menus/present_players.h"
#include "game_pools/pools.h"
#include "rex/thread.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "world_geometry/room_data.h"

namespace {

using namespace tb;

constexpr uint32_t kTables = 0x3B000000, kObjects = 0x3B100000, kView = 0x3B0F0000, kPool = 0x3C000000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kMoving = 200, kRooms = 8;
uint32_t g_pool_next = kPool;

void nothing(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }
void unit_scale(PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; }
void far_floor(PPCContext& c, uint8_t*) { c.f1.f64 = -1.0e9; }
void view_matrix(PPCContext& c, uint8_t*) { c.r3.u64 = kView; }
void pool_alloc(PPCContext& c, uint8_t*) {
  const uint32_t size = c.r3.u32;
  c.r3.u64 = g_pool_next;
  g_pool_next += (size + 15) & ~15u;
}
// The move is always free: the object goes to the target.
void free_move(PPCContext& c, uint8_t* b) {
  const uint32_t object = c.r3.u32, target = c.r4.u32, thing = Load32(b, object + 16);
  for (uint32_t k = 0; k < 12; k += 4) {
    Store32(b, object + 88 + k, Load32(b, target + k));
    Store32(b, thing + 12 + k, Load32(b, target + k));
  }
  c.r3.u64 = 1;
}

struct Flight {
  rex::GuestMemory memory;
  PPCContext ctx{};

  // Each object has a motion record of its own beside its record: more fly
  // than the release pool holds.
  static uint32_t Motion(uint32_t i) { return kObjects + 0x400 * i + 0x300; }

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    for (auto* s : {&slots::StageStateTick, &slots::CompactRoomLists, &slots::GetCurrentPlayerIndex,
                    &slots::PlayerOrdinal, &slots::MatrixMultiplyRepeat, &slots::ObjectMatrixStep, &slots::PlaceObject,
                    &slots::ObjectLightColourStep, &slots::ObjectFloatStep, &slots::ModelRefreshSubtreeSelectors,
                    &slots::ModelInstanceQuery, &slots::RandomInt})
      rex::SetDouble(*s, nothing);
    rex::SetDouble(slots::CountPlayers, one);
    rex::SetDouble(slots::PositionVisibleTest, one);
    rex::SetDouble(slots::ModelEffectiveScale, unit_scale);
    rex::SetDouble(slots::TileFloorHeight, far_floor);
    rex::SetDouble(slots::CurrentPlayerWord4484, view_matrix);
    rex::SetDouble(slots::CurrentPoolAlloc, pool_alloc);
    rex::SetDouble(slots::ActiveObjectCollisionStep, free_move);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kImageGravity, 0.01f);
    StoreF32(base, kImageAveraging, 0.5f);
    StoreF32(base, kFrameStepFloat, 1.0f);
    Store32(base, kFrameStep, 1);
    for (uint32_t i = 0; i < 16; ++i) StoreF32(base, kView + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    Store32(base, kActiveHeadWord, 0);
    Store32(base, kActiveTailWord, 0);
    Store32(base, kRoomCount, kRooms);
    Store32(base, kRoomQueryListWord, kTables);
    Store32(base, kRoomListHeadsWord, kTables + 0x1000);
    Store32(base, kRoomListBlocksWord, kTables + 0x2000);
    ctx.r1.u64 = kStackTop;
    for (uint32_t i = 0; i < kMoving; ++i) {
      const uint32_t p = PositionAddress(static_cast<int32_t>(i)), o = kObjects + 0x400 * i;
      auto& rec = View<PositionRecord>(base, p);
      rec = PositionRecord{};
      rec.type = kThingObject;
      rec.owner = o;
      rec.rooms[0] = kNoRoom;
      Store8(base, o + 3, 8);  // a thrown item with a fuse
      Store8(base, o + 128, 26);
      Store32(base, o + 16, p);
      Store32(base, o + 20, o + 0x200);
      Store32(base, o + 0x200 + 8, o + 0x280);
      Store16(base, o + 0x280 + 14, 2);
      for (uint32_t k = 0; k < 4; ++k) StoreF32(base, o + 24 + 20 * k, 1.0f);
      SetArguments(ctx, {p});
      slots::ActiveListAppend.Call(ctx, base);
    }
    Refill();
    return true;
  }

  // Every object back in flight with a fresh fuse, before any ages out.
  void Refill() {
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < kMoving; ++i) {
      const uint32_t o = kObjects + 0x400 * i, m = Motion(i);
      Store32(base, m, kMoveFlight);
      StoreF32(base, m + 4, 0.1f);
      StoreF32(base, m + 8, 1.0f);
      Store32(base, m + 224, 0);
      Store32(base, o + 108, m);
      Store32(base, o + 100, kObjectLoose);
      Store16(base, o + 130, 30000);
      StoreF32(base, o + 92, 0.0f);
    }
  }
};

void BM_FrameOf200ObjectsInFlight(benchmark::State& state) {
  Flight world;
  if (!world.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    g_pool_next = kPool;  // the frame pool flips every frame
    slots::UpdateActiveThings.Call(world.ctx, world.memory.base());
    benchmark::ClobberMemory();
    if (++frames % 2000 == 0) {
      state.PauseTiming();
      world.Refill();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * kMoving);
  rex::ClearAllDoubles();
}
BENCHMARK(BM_FrameOf200ObjectsInFlight);

}  // namespace
