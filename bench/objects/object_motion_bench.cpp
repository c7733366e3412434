// One frame of 200 thrown objects in flight: the world walk defers each one,
// steps it again at the end of the walk, moves it through the air, builds
// its part matrices from the frame pool and steps its placed-item timer.
// The stage geometry below the objects is a stand-in that lets every move
// through, so the cost measured is the object code's own.
#include <benchmark/benchmark.h>

#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "active_objects/active_things_update.h"
#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "rex/thread.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "world_geometry/room_data.h"
#include "support/thrown_objects.h"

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

struct Flight {
  rex::GuestMemory memory;
  PPCContext ctx{};

  const test::ThrownObjects objects{kTables, kObjects, kMoving, kRooms};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::StageStateTick, &slots::CompactRoomLists, &slots::GetCurrentPlayerIndex,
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
    rex::SetDouble(slots::ActiveObjectCollisionStep, test::FreeObjectMove);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kFrameStepFloat, 1.0f);
    Store32(base, kFrameStep, 1);
    for (uint32_t i = 0; i < 16; ++i) StoreF32(base, kView + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    test::PlaceThrownObjects(ctx, base, objects, kStackTop);
    ctx.r1.u64 = kStackTop;
    return true;
  }

  void Refill() { test::RefillThrownObjects(memory.base(), objects); }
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
