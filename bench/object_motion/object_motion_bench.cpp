// One frame of 200 objects in motion: half fly a step through the rooms
// (rooms walked, environment and things tested, ground cell followed), half
// slide a step along the ground, over a flat floor that never blocks.
#include <benchmark/benchmark.h>

#include "world_records/world_records.h"
#include "rex/thread.h"
#include "stage_objects/object_motion.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"

namespace {

using namespace tb;

constexpr uint32_t kObjects = 0x3B000000, kTargets = 0x3B100000, kOut = 0x3B200000, kCell = 0x3B300000;
constexpr uint32_t kMotions = 0x3B400000;
// The guest stack grows down from here, below the reserve kept at its top.
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kMoving = 200;

void answer_zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void answer_one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }
// All ones, which a caller reads as -1 rather than the 0 or 1 of the other doubles.
void answer_clear(PPCContext& c, uint8_t*) { c.r3.u64 = ~0ull; }
void floor_height(PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; }
// Writes a one-entry room list through the fourth argument, closed by kNoRoom, and stores 1
// through the fifth and sixth. Whatever the segment, the walk meets room 1 alone.
void one_room(PPCContext& c, uint8_t* b) {
  Store8(b, c.r6.u32, 1);
  Store8(b, c.r6.u32 + 1, kNoRoom);
  Store32(b, c.r7.u32, 1);
  Store32(b, c.r8.u32, 1);
}

struct Stage {
  rex::GuestMemory memory;
  PPCContext ctx{};

  // Returns false before setting a double if the memory cannot be reserved, so the caller can
  // leave without clearing them.
  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    rex::SetDouble(slots::StageModelForMode, answer_zero);
    rex::SetDouble(slots::TraceRoomsAlongSegment, one_room);
    rex::SetDouble(slots::AppendProgramRooms, answer_zero);
    rex::SetDouble(slots::SegmentVersusThings, answer_zero);
    rex::SetDouble(slots::CollisionWalkTilesPlain, answer_one);
    rex::SetDouble(slots::TileFloorHeight, floor_height);
    rex::SetDouble(slots::ClearCollisionResult, answer_zero);
    rex::SetDouble(slots::CollisionLineTest, answer_one);
    rex::SetDouble(slots::CollisionDiscTest, answer_clear);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kConstB88, 0.5f);
    for (uint32_t i = 0; i < kMoving; ++i) {
      // The object, its position record and its motion record share one index: object 3 is at
      // 0x3B000300, its motion at 0x3B400300.
      const uint32_t o = kObjects + 0x100 * i, p = PositionAddress(static_cast<int32_t>(i)), m = kMotions + 0x100 * i;
      auto& rec = View<PositionRecord>(base, p);
      rec = PositionRecord{};
      rec.type = kThingObject;
      // The link runs both ways: the record names its owner here, and the object holds the
      // record's address at offset 16.
      rec.owner = o;
      rec.triangle = kCell;
      Store8(base, o + 3, 3);
      Store32(base, o + 16, p);
      Store32(base, o + 100, kObjectInFlightState);
      Store32(base, o + 108, m);
      // Even objects get the flight flag. Frame picks its routine by the same parity, so the two
      // tests must change together.
      View<MotionRecord>(base, m).flags = i % 2 == 0 ? kMotionFlight : 0;
    }
    ctx.r1.u64 = kStackTop;
    return true;
  }

  // Every object one step further along x.
  void Frame(uint32_t frame) {
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < kMoving; ++i) {
      const uint32_t o = kObjects + 0x100 * i, t = kTargets + 16 * i;
      // x runs from 0.01 at frame 0 to 1.0 at frame 99, then drops back to 0.01, so a long run
      // stays within the same short stretch.
      StoreF32(base, t, static_cast<float>(frame % 100) * 0.01f + 0.01f);
      StoreF32(base, t + 4, 1.0f);
      StoreF32(base, t + 8, static_cast<float>(i));
      const bool flight = i % 2 == 0;
      // All objects write their results to the same place; each overwrites the last, and nothing
      // here reads them.
      const uint32_t out = kOut;
      if (flight) {
        slots::ActiveObjectStepA.Call(ctx, base, o, t, out, out + 16, 0u, 0u);
      } else {
        slots::ActiveObjectCollisionStep.Call(ctx, base, o, t, out, out + 16);
      }
    }
  }
};

void BM_ObjectMovesOf200(benchmark::State& state) {
  Stage stage;
  if (!stage.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    stage.Frame(frame++);
    // Makes the compiler treat guest memory as read, so the stores of a frame cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMoving);
  // The doubles are not owned by the stage and would outlive it, reaching later benchmarks in the
  // same program.
  rex::ClearAllDoubles();
}
BENCHMARK(BM_ObjectMovesOf200);

}  // namespace
