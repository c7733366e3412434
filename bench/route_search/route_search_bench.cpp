// Waypoint searches per second on a graph of 500 waypoints: from a random
// spot, the breadth-first search over the floor cells to the nearest cell
// holding a waypoint, then the closer neighbour; and the room test of the
// line to a random pad.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "characters/characters.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "support/route_stage.h"

namespace {

using namespace tb;

constexpr uint32_t kStageAt = 0x3A000000;
// The query points take 16 bytes each from kPoints on, so 1024 of them fill 0x4000 bytes.
constexpr uint32_t kChr = 0x3B000000, kPos = 0x3B001000, kPoints = 0x3B100000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr int kCols = 100, kRows = 80, kSpacing = 4;  // 25 x 20 = 500 waypoints
constexpr float kCell = 10.0f;
constexpr uint32_t kQueries = 1024;

struct Graph {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};
  test::RouteStage stage{kCols, kRows, kCell};
  std::vector<uint32_t> start_triangles, pads;

  // Builds the floor, waypoints, links and rooms on the host, writes them to guest memory,
  // installs the doubles and the function table, then draws the queries. Both benchmarks share
  // this setup. False means that the memory could not be reserved.
  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    Store32(base, kConstA80, 0);
    const int wc = kCols / kSpacing, wr = kRows / kSpacing;
    for (int r = 0; r < wr; ++r) {
      for (int c = 0; c < wc; ++c) {
        // The 1.5 puts a waypoint in the middle of a floor cell: column 0 lands at x = 15, the
        // centre of cell 1, and column 1 at x = 55, the centre of cell 5.
        stage.WaypointAt((c * kSpacing + 1.5f) * kCell, (r * kSpacing + 1.5f) * kCell);
      }
    }
    for (int r = 0; r < wr; ++r) {
      for (int c = 0; c < wc; ++c) {
        // The index follows the order in which the loop above added the waypoints, row by row.
        // With 25 columns, row 2 and column 3 give waypoint 53, whose neighbours ahead are 54 and
        // 78.
        const int32_t w = r * wc + c;
        // Linking just to the right and to the next row names each pair once. The bounds tests
        // keep the last column from linking into the following row. This gives 480 + 475 = 955
        // links.
        if (c + 1 < wc) stage.Link(w, w + 1);
        if (r + 1 < wr) stage.Link(w, w + wc);
      }
    }
    // Bands of eight rows across the full width become rooms 1 to 10; the last band, rows 72 to
    // 79, is room 10.
    for (int r = 0; r < kRows; r += 8) stage.SetRooms(0, r, kCols - 1, std::min(kRows - 1, r + 7), 1 + r / 8);
    stage.Write(base, kStageAt);
    for (auto& [slot, body] : test::RouteStageDoubles(stage)) rex::SetDouble(*slot, body);
    // The table is a member because the runtime is handed a raw pointer to its data, which must
    // stay valid for as long as guest calls are made.
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    // The fixed seed gives both benchmarks the same points and pads, so runs of one build can be
    // compared.
    std::mt19937 rng(5);
    // The upper bounds of 999 and 799 stop one unit short of the 1000 by 800 floor, so a point has
    // a triangle under it even where the distribution rounds up to its bound.
    std::uniform_real_distribution<float> x(0, kCols * kCell - 1), z(0, kRows * kCell - 1);
    std::uniform_int_distribution<int32_t> pad(0, stage.WaypointCount() - 1);
    for (uint32_t i = 0; i < kQueries; ++i) {
      const float px = x(rng), pz = z(rng);
      StoreF32(base, kPoints + 16 * i, px);
      StoreF32(base, kPoints + 16 * i + 4, 0);
      StoreF32(base, kPoints + 16 * i + 8, pz);
      start_triangles.push_back(stage.TriangleAt(px, pz));
      pads.push_back(stage.PadAddress(pad(rng)));
    }
    // The character and its position record point at each other, at offsets 24 and 8, so either
    // can be reached from the other.
    Store32(base, kChr + 24, kPos);
    Store32(base, kPos + 8, kChr);
    return true;
  }
  // Removes the doubles and both table pointers before the table and the memory go away with the
  // members.
  ~Graph() {
    rex::ClearAllDoubles();
    rex::SetFunctionTable(nullptr);
    rex::FillIndirectTable(nullptr, nullptr);
    rex::SetCurrentGuestBase(nullptr);
  }
};

void BM_WaypointNearPoint(benchmark::State& state) {
  Graph g;
  if (!g.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint8_t* base = g.memory.base();
  uint32_t i = 0, found = 0;
  for (auto _ : state) {
    g.ctx.r1.u64 = kStackTop;
    // Adds one for a search that returns a waypoint. Divided by the iterations, the counter is the
    // share of successful searches, from 0 to 1.
    found += slots::FindWaypointNearPoint.Call(g.ctx, base, kPoints + 16 * i, g.start_triangles[i]) != 0;
    i = (i + 1) % kQueries;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
  state.counters["waypoints"] = g.stage.WaypointCount();
}
BENCHMARK(BM_WaypointNearPoint);

void BM_RoomsOnLineToPad(benchmark::State& state) {
  Graph g;
  if (!g.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint8_t* base = g.memory.base();
  uint32_t i = 0;
  for (auto _ : state) {
    const uint32_t p = kPoints + 16 * i;
    // Moves the character to the query point: x goes to offset 12, z to offset 20 and the triangle
    // beneath to offset 24. These must agree, since the line starts from this spot and triangle.
    StoreF32(base, kPos + 12, LoadF32(base, p));
    StoreF32(base, kPos + 20, LoadF32(base, p + 8));
    Store32(base, kPos + 24, g.start_triangles[i]);
    g.ctx.r1.u64 = kStackTop;
    benchmark::DoNotOptimize(
        slots::CharacterRoomsOnLineOpen.Call(g.ctx, base, kChr, g.pads[i], Load32(base, g.pads[i] + 40)));
    i = (i + 1) % kQueries;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RoomsOnLineToPad);

}  // namespace
