// The stage's view range: the selection over a full range table whose
// match is the shared entry at its end (three walks), and the per-frame
// blend toward the next entry.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core_view/view.h"
#include "players/present_players.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

constexpr uint32_t kViewport = 0x3A020000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kEntries = 57;  // as many as fit before the default table

struct Tables {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kCurrentStageFloat12, 1.0f);
    StoreF32(base, kViewFadeWidthScale, 1.0f);
    Store32(base, kCurrentViewportWord, kViewport);
    for (uint32_t i = 0; i < kEntries; ++i) {
      const uint32_t e = kViewRangeTable + 56 * i;
      // Entries 0 to 54 hold 300 to 354, and the last two, 55 and 56, hold 200. No entry holds 5,
      // the first argument both benchmarks pass to the selection.
      Store16(base, e, static_cast<uint16_t>(i + 1 < kEntries - 1 ? 300 + i : 200));
      Store16(base, e + 2, static_cast<uint16_t>(10 + i));
      Store16(base, e + 4, static_cast<uint16_t>(1000 + 10 * i));
      Store16(base, e + 12, 10);
      Store16(base, e + 14, static_cast<uint16_t>(60 + i));
    }
    // The doubles keep these three routines' own work out of the timings: the count is a fixed 4
    // and the other two do nothing.
    rex::SetDouble(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
    rex::SetDouble(slots::CurrentPlayerSetViewLens, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::RecalcPlayerViewScales, [](PPCContext&, uint8_t*) {});
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    ctx.r1.u64 = kStackTop;
    return true;
  }
};

// Both benchmarks share one set of tables, built on first use and never freed. A failed set-up
// ends the process.
Tables& tables() {
  static Tables* t = [] {
    auto* n = new Tables;
    if (!n->Open()) std::abort();
    return n;
  }();
  // The current base is process-wide, so it is set on each call and not just when the tables are
  // built.
  rex::SetCurrentGuestBase(t->memory.base());
  return *t;
}

void BM_ViewRangeSelect(benchmark::State& state) {
  Tables& t = tables();
  for (auto _ : state) CallGuest(t.ctx, t.memory.base(), slots::SelectStageViewRange, {5, 1});
  // Turns the chosen entry's address into its index: 3,136 bytes past the table is entry 56.
  state.counters["entry"] = (Load32(t.memory.base(), kViewRangeEntry) - kViewRangeTable) / 56;
}
BENCHMARK(BM_ViewRangeSelect)->Unit(benchmark::kNanosecond);

void BM_ViewRangeBlend(benchmark::State& state) {
  Tables& t = tables();
  // The blend works from the entry chosen here, so the selection runs once before the timed loop.
  CallGuest(t.ctx, t.memory.base(), slots::SelectStageViewRange, {5, 0});
  float f = 0.0f;
  for (auto _ : state) {
    t.ctx.f1.f64 = f;
    CallGuest(t.ctx, t.memory.base(), slots::BlendViewRange, {});
    // The fraction climbs in about 100 steps and then returns to 0. A sum just under 1 still gets
    // its 0.01, so the last value can lie slightly above 1.
    f = f < 1.0f ? f + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_ViewRangeBlend)->Unit(benchmark::kNanosecond);

}  // namespace
