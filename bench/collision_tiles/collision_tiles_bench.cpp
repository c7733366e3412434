// Collision queries per second on a stage of 5,000 tiles (a 100 x 50 grid of
// 10-unit quads, a room per five rows): segment walks, line tests (walls and
// the rooms' things) and radius searches from random points over random
// segments of up to 80 units.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "world_records/world_records.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "support/tile_stream.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

// Builds one tiled stage in guest memory and asks the guest collision code about it. The stage and
// its 1024 prepared queries are made once and shared by all the benchmarks, which step through the
// queries in the same order. Each call gets its starting tile through the word at kWord, so that
// word is written before every call.
constexpr uint32_t kStageAt = 0x3A000000, kWord = 0x3B000000, kRooms = 0x3B000100;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr int kCols = 100, kRows = 50;
constexpr float kCell = 10.0f;
constexpr uint32_t kQueries = 1024;

// A segment from (x0, z0) to (x1, z1), with the guest address of the tile that holds its start.
// The tile and the start point must agree.
struct Query {
  uint32_t tile;
  float x0, z0, x1, z1;
};

struct Stage {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};
  std::vector<Query> queries;
  test::TileStream* stream = nullptr;

  // Quads are all added before Link, and Install follows it. The queries come last because they
  // take tile addresses from the finished stream.
  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstAD8, 1.0f);
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    ctx.r1.u64 = kStackTop;
    stream = new test::TileStream(base, kStageAt);
    // Tiles are added row by row, which the address lookup below relies on. Row 12, column 34 is
    // tile 1234, covers x 340 to 350 and z 120 to 130, and belongs to room 12 / 5 = 2.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        stream->Quad(static_cast<int16_t>(c * kCell), static_cast<int16_t>(r * kCell),
                     static_cast<int16_t>((c + 1) * kCell), static_cast<int16_t>((r + 1) * kCell), 0,
                     static_cast<uint8_t>(r / 5));
    stream->Link();
    stream->Install(ctx, 1.0f);
    // The fixed seed gives the same queries in every run, so results can be compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> col(0, kCols - 1), row(0, kRows - 1);
    // Starts keep half a unit away from the tile's edges, so none lies on a border between two
    // tiles. The reach is drawn separately for x and z.
    std::uniform_real_distribution<float> inside(0.5f, kCell - 0.5f), reach(-80.0f, 80.0f);
    for (uint32_t i = 0; i < kQueries; ++i) {
      const int c = col(rng), r = row(rng);
      const float x = c * kCell + inside(rng), z = r * kCell + inside(rng);
      // The end point is not clamped, so a segment starting near the rim can leave the grid: x = 5
      // with a reach of -60 ends at -55.
      queries.push_back({stream->Address(r * kCols + c), x, z, x + reach(rng), z + reach(rng)});
    }
    return true;
  }
};

// Never deleted, and built by whichever benchmark runs first. A failed Open ends the program, so
// callers get a ready stage.
Stage& stage() {
  static Stage* s = [] {
    auto* st = new Stage;
    if (!st->Open()) std::abort();
    return st;
  }();
  return *s;
}

void BM_Walk(benchmark::State& state) {
  Stage& s = stage();
  uint8_t* base = s.memory.base();
  size_t i = 0;
  for (auto _ : state) {
    // Wraps round after 1024 queries, so a long run repeats the same mix.
    const Query& q = s.queries[i++ % kQueries];
    Store32(base, kWord, q.tile);
    benchmark::DoNotOptimize(slots::CollisionWalkTilesPlain.Call(s.ctx, base, kWord, q.x0, q.z0, q.x1, q.z1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Walk);

void BM_LineTest(benchmark::State& state) {
  Stage& s = stage();
  uint8_t* base = s.memory.base();
  // The benchmark's argument goes straight in as the call's last parameter.
  const uint32_t mask = static_cast<uint32_t>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = s.queries[i++ % kQueries];
    Store32(base, kWord, q.tile);
    benchmark::DoNotOptimize(
        slots::CollisionLineTest.Call(s.ctx, base, kWord, q.x0, q.z0, q.x1, q.z1, 10.0f, 0.0f, 10.0f, 0.0f, mask));
  }
  state.SetItemsProcessed(state.iterations());
}
// Walls only, and walls with the things of the rooms passed (none placed).
BENCHMARK(BM_LineTest)->Arg(0)->Arg(0x1F);

void BM_RadiusSearch(benchmark::State& state) {
  Stage& s = stage();
  uint8_t* base = s.memory.base();
  const float radius = static_cast<float>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = s.queries[i++ % kQueries];
    Store32(base, kWord, q.tile);
    // Uses only the start point of the query. With 10-unit tiles, radius 5 spans one tile's width
    // and radius 30 spans six.
    benchmark::DoNotOptimize(slots::CollisionRadiusSearch.Call(s.ctx, base, kWord, q.x0, q.z0, radius, 0u, 0u, 0u, 0u));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadiusSearch)->Arg(5)->Arg(30);

}  // namespace
