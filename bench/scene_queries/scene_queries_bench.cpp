// Segments per second against one mesh node of 20,000 triangles: through
// its k-d tree (split nodes and interval nodes), and by brute force with
// the same triangle leaf test called for every triangle.
#include <benchmark/benchmark.h>

#include <random>

#include "rex/function_table.h"
#include "rex/thread.h"
#include "scene/query_internal.h"
#include "scene/scene.h"
#include "support/kd_tree_builder.h"

namespace {

using namespace tb;
namespace s = tb::scene;

constexpr uint32_t kMesh = 0x85000000;
constexpr uint32_t kShape = 0x84F00000, kRecord = 0x84F01000, kHits = 0x84F02000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kTriangles = 20000, kRays = 1024;

struct Scene {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};
  test::KdMesh mesh;
  std::vector<s::qmath::F3> starts, ends;

  // Sets up guest memory, doubles, tables, mesh and rays; interval chooses which kind of tree node
  // is built. Seeds and triangle settings are fixed, so all three benchmarks cast the same rays at
  // the same triangles.
  bool Open(bool interval) {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    test::WriteQueryConstants(base);
    Store32(base, s::kSegmentRecordHits, 1);
    rex::SetDouble(slots::QueueDebugBox, [](PPCContext&, uint8_t*) {});
    // The mesh is built further down, so the double keeps the address of the field and reads it
    // when called. A copy taken here would miss the real value. It also means that a Scene must
    // not be moved after Open.
    const uint32_t* block = &mesh.instance_block;
    rex::SetDouble(slots::GetCurrentScene, [block](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, *block); });
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    test::KdMeshOptions o;
    o.interval_nodes = interval;
    mesh = test::BuildKdMesh(base, kMesh, test::RandomTriangles(1, kTriangles, -500, 500, 4), o);
    std::mt19937 rng(2);
    // The end points reach 20 units past the -500 to 500 range used for the triangles, so some
    // segments start or end outside it.
    std::uniform_real_distribution<float> p(-520, 520);
    for (uint32_t i = 0; i < kRays; ++i) {
      starts.push_back({p(rng), p(rng), p(rng)});
      ends.push_back({p(rng), p(rng), p(rng)});
    }
    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {1});
    slots::SetQueryMode.CallPlaced(ctx, base);
    return true;
  }
  ~Scene() {
    rex::ClearAllDoubles();
    rex::SetFunctionTable(nullptr);
    rex::FillIndirectTable(nullptr, nullptr);
    rex::SetCurrentGuestBase(nullptr);
  }

  // Writes ray i into the shape and makes the hit record fresh. It runs before each query, because
  // the query works on that record and earlier hits must not carry over. All three benchmarks time
  // this step too.
  void Segment(uint32_t i) {
    uint8_t* base = memory.base();
    Store32(base, kShape + s::kShapeKind, s::kShapeSegment);
    // Entries 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, which makes it the identity: the
    // segment is given without any transform.
    for (uint32_t k = 0; k < 16; ++k) StoreF32(base, kShape + 32 + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    // The shape holds each end point in two places, and both are kept equal.
    for (uint32_t at : {s::kSegmentStartVector, s::kSegmentStart}) s::qmath::Store3(base, kShape + at, starts[i]);
    for (uint32_t at : {s::kSegmentEndVector, s::kSegmentEnd}) s::qmath::Store3(base, kShape + at, ends[i]);
    // Clears the 11 words of the record before its own initialiser runs. The hit buffer is
    // attached last, so that the initialiser cannot undo it.
    for (uint32_t k = 0; k < 44; k += 4) Store32(base, kRecord + k, 0);
    SetArguments(ctx, {kRecord});
    slots::InitQueryRecord.CallPlaced(ctx, base);
    SetArguments(ctx, {kRecord, 16, kHits});
    slots::StoreWordsAt28And20.CallPlaced(ctx, base);
  }
};

void TreeRays(benchmark::State& state, bool interval) {
  Scene scene;
  if (!scene.Open(interval)) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint32_t i = 0, hits = 0;
  for (auto _ : state) {
    // The 1024 rays are used in turn. When i overflows, the sequence goes on unbroken, because
    // 1024 divides 2^32.
    scene.Segment(i++ % kRays);
    SetArguments(scene.ctx, {scene.mesh.node, kShape, kRecord});
    slots::QueryMeshSegment.Call(scene.ctx, scene.memory.base());
    // The query returns its result in r3; the sum over the iterations is the average shown as the
    // hit share.
    hits += scene.ctx.r3.u32;
  }
  // kIsRate divides the count by the elapsed time, giving segments per second.
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_SplitTreeRays(benchmark::State& state) { TreeRays(state, false); }
void BM_IntervalTreeRays(benchmark::State& state) { TreeRays(state, true); }

void BM_BruteForceRays(benchmark::State& state) {
  Scene scene;
  // The brute-force loop reads the triangle and vertex arrays of the first section and passes the
  // tree by, so the choice of node kind does not matter here.
  if (!scene.Open(false)) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint8_t* base = scene.memory.base();
  const uint32_t sec = scene.mesh.sections[0];
  const uint32_t tris = Load32(base, sec + s::kSectionTriangles), vertices = Load32(base, sec + s::kSectionVertices);
  // The distance between vertices is the sum of two 16-bit fields of the section.
  const uint32_t stride = Load16(base, sec + s::kSectionStrideA) + Load16(base, sec + s::kSectionStrideB);
  const uint32_t leaf = slots::SegmentTriangleLeaf.guest_address();
  uint32_t i = 0;
  for (auto _ : state) {
    scene.Segment(i++ % kRays);
    // A triangle record takes 8 bytes, so triangle 3 is at tris + 24. The loop goes through all
    // 20,000 without stopping at a hit, and one iteration is still one segment.
    for (uint32_t t = 0; t < kTriangles; ++t)
      CallGuestAddress(scene.ctx, base, leaf, {kShape, tris + 8 * t, scene.mesh.node, vertices, stride, kRecord});
  }
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SplitTreeRays);
BENCHMARK(BM_IntervalTreeRays);
BENCHMARK(BM_BruteForceRays);

}  // namespace
