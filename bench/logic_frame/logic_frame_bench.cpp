// The game's logic frame as the main loop runs it (FrameUpdateRunner: the
// clock, the pad block, the frame pool, the game logic step and each
// present player's input step under pad control) on a stage with four
// players and 200 thrown items in flight, and the same frame with the active
// objects' step that the scene pass runs before it draws. Goal: under 1 ms.
// No stage is loaded, so the geometry queries the objects make are stand-ins
// (a free move, a far floor, every object seen); routines not built yet are
// passed over and named on stderr. TB_TRACE=1 lists one frame's calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "active_objects/active_objects.h"
#include "active_objects/active_things_update.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_state.h"
#include "image_constants.h"
#include "rex/function_table.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "support/player_record_builder.h"
#include "support/thrown_objects.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kPlayers = 0x3A000000;  // four records, 16 KiB apart
constexpr uint32_t kPlayerCount = 4;
constexpr int32_t kSoloStage = 1;
constexpr uint32_t kTables = 0x3B000000, kObjects = 0x3B100000;
constexpr uint32_t kObjectCount = 200, kRooms = 8;

// No stage geometry is loaded: the floor lies far below.
void far_floor(PPCContext& c, uint8_t*) { c.f1.f64 = -1.0e9; }
// Nor any room visibility: every object counts as seen, so each one runs its
// whole step.
void seen(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }

struct Frame {
  ~Frame() {
    rex::ClearAllDoubles();
    rex::SetFunctionTable(nullptr);
    rex::FillIndirectTable(nullptr, nullptr);
    rex::SetCurrentGuestBase(nullptr);
  }
  rex::GuestMemory memory;
  PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
  const test::ThrownObjects objects{kTables, kObjects, kObjectCount, kRooms};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kConst19B0, 1.0f / 60.0f);
    Store32(base, kGameStateBlock, kSoloStage);
    Store32(base, game_main::kCurrentStage, kSoloStage);
    Store32(base, game_main::kNextStage, static_cast<uint32_t>(-1));
    // Players under their pads' control, not the debug view.
    Store32(base, kDebugModeWordB, 2);
    Store32(base, kDebugModeWordC, 2);
    for (uint32_t i = 0; i < kPlayerCount; ++i) {
      test::PlayerRecordBuilder player(base, kPlayers + 0x4000 * i);
      player.Slot(i).Position(100.0f * i, 0.0f, 0.0f);
      if (i == 0) player.Current();
    }
    ctx.r1.u64 = kStackTop;
    PlaceObjects();
    return true;
  }

  void PlaceObjects() { test::PlaceThrownObjects(ctx, memory.base(), objects, kStackTop); }
  void Refill() { test::RefillThrownObjects(memory.base(), objects); }

  uint32_t Call(const rex::GuestFunctionSlot& slot) {
    ctx.r1.u64 = kStackTop;
    slot.Call(ctx, memory.base());
    return ctx.r3.u32;
  }

  // Empty string when the frame ran through.
  std::string Run(bool with_objects) {
    try {
      ctx.r1.u64 = kStackTop;
      ctx.r3.u64 = 1;
      ctx.f1.f64 = 1.0 / 60.0;
      slots::FrameUpdateRunner.Call(ctx, memory.base());
      if (with_objects) {
        ctx.r1.u64 = kStackTop;
        slots::UpdateActiveThings.Call(ctx, memory.base());
      }
    } catch (const rex::GuestCallStopped& stop) {
      char text[128];
      std::snprintf(text, sizeof text, "stopped at %s (0x%08X)", stop.function ? stop.function : "?",
                    stop.guest_address);
      return text;
    }
    return {};
  }
};

// Routines the frame reaches that are not built yet answer with their
// argument registers as they came; each one is named once on stderr.
int stand_in_for_unbuilt() {
  int count = 0;
  for (rex::GuestFunctionSlot* slot : rex::GuestSlots()) {
    if (slot->resolved() || slot->has_double()) continue;
    rex::SetDouble(*slot, [slot, told = false](PPCContext&, uint8_t*) mutable {
      if (!told) std::fprintf(stderr, "not built yet, passed over: %s\n", slot->name());
      told = true;
    });
    ++count;
  }
  return count;
}

void trace_calls() {
  for (rex::GuestFunctionSlot* slot : rex::GuestSlots()) {
    PPCFunc* real = slot->resolved();
    if (!real || slot->has_double()) continue;
    rex::SetDouble(*slot, [slot, real](PPCContext& c, uint8_t* b) {
      std::fprintf(stderr, "call %s\n", slot->name());
      real(c, b);
    });
  }
}

void stage_doubles() {
  rex::SetDouble(slots::ActiveObjectCollisionStep, test::FreeObjectMove);
  rex::SetDouble(slots::TileFloorHeight, far_floor);
  rex::SetDouble(slots::PositionVisibleTest, seen);
  stand_in_for_unbuilt();
}

void run_frames(benchmark::State& state, bool with_objects) {
  Frame frame;
  if (!frame.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  stage_doubles();
  if (std::getenv("TB_TRACE")) {
    trace_calls();
    frame.Run(with_objects);
    rex::ClearAllDoubles();
    stage_doubles();
  }
  if (std::string stop = frame.Run(with_objects); !stop.empty()) {
    state.SkipWithError(stop.c_str());
    return;
  }
  if (frame.Call(slots::CountPlayers) != kPlayerCount) {
    state.SkipWithError("the fixture's players are not all present");
    return;
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    frame.Run(with_objects);
    benchmark::ClobberMemory();
    if (with_objects && ++frames % 2000 == 0) {
      state.PauseTiming();
      frame.Refill();
      state.ResumeTiming();
    }
  }
  state.counters["players"] = kPlayerCount;
  state.counters["objects"] = kObjectCount;
}

// What the main loop calls as the frame's logic.
void BM_LogicFrame4Players200Objects(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_LogicFrame4Players200Objects)->Unit(benchmark::kMicrosecond);

// With the active objects' step, which the scene pass runs before it draws.
void BM_LogicFrameAndObjectStep4Players200Objects(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_LogicFrameAndObjectStep4Players200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
