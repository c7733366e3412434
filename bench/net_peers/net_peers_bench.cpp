// The id map (guest red-black tree, node blocks, lookup cache) against
// std::map for the same keys, and one peer walk over a full table of 64
// live records, the walk every send to all peers makes.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "../bench_guest.h"
#include "game_pools/pools.h"
#include "net_records/id_maps.h"
#include "net_records/peer_slots.h"
#include "rex/memory.h"

namespace {

using namespace tb;

// GameAlloc hands out guest memory from here upwards; the stack top lies far above it, near
// 0x7FF00000.
constexpr uint32_t kHeap = 0x60000000, kStackTop = 0x7FF00000;
// A handle takes 16 bytes, so even the spare one at index 0x4000 ends near 0x5F140000, well below
// the heap.
constexpr uint32_t kMap = 0x5F000000, kHandles = 0x5F100000, kIterator = 0x5E000000, kRecords = 0x5D000000;

uint32_t g_next = kHeap;

struct Guest : bench::GuestProgram {
  Guest() {
    rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t*) {
      // Returns the old mark, then moves it up by the size rounded to 16: a request of 20 bytes
      // advances it by 32.
      c.r3.u64 = g_next;
      g_next += (c.r3.u32 + 15) & ~15u;
    });
    // Freed blocks are not reused; the mark goes back only when fill resets it.
    rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(memory.base(), table.data());
  }
};

// The benchmarks here share one guest, so what one leaves in guest memory is still there for the
// next, and each must set up its own state.
Guest& guest() {
  static Guest g;
  return g;
}

// The fixed seed gives the guest map and std::map the same keys in the same order.
std::vector<uint32_t> keys(size_t n) {
  std::vector<uint32_t> k(n);
  std::mt19937 random(1);
  for (auto& v : k) v = random();
  return k;
}

// The heap mark is reset before IdMapInit, so the previous map is simply overwritten and must not
// be used afterwards.
void fill(Guest& g, const std::vector<uint32_t>& k) {
  g_next = kHeap;
  g.Call(slots::IdMapInit, {kMap});
  for (size_t i = 0; i < k.size(); ++i) {
    // The key sits at offset 4 of its handle: key 3 goes to kHandles + 52.
    Store32(g.base(), kHandles + 16 * static_cast<uint32_t>(i) + 4, k[i]);
    g.Call(slots::IdMapInsertObject, {kMap, kHandles + 16 * static_cast<uint32_t>(i)});
  }
}

void BM_IdMapFind(benchmark::State& state) {
  Guest& g = guest();
  const auto k = keys(static_cast<size_t>(state.range(0)));
  fill(g, k);
  size_t i = 0;
  // Keys are looked up in insertion order and wrap at the end, so each lookup is for a key that
  // was inserted.
  for (auto _ : state) benchmark::DoNotOptimize(g.Call(slots::IdMapFind, {kMap, k[i++ % k.size()]}));
}
BENCHMARK(BM_IdMapFind)->Arg(128)->Arg(1000);

void BM_StdMapFind(benchmark::State& state) {
  const auto k = keys(static_cast<size_t>(state.range(0)));
  std::map<uint32_t, uint32_t> m;
  for (uint32_t v : k) m[v] = v;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.find(k[i++ % k.size()]));
}
BENCHMARK(BM_StdMapFind)->Arg(128)->Arg(1000);

// One insert and one erase of a key the map lacks, on a map of n keys.
void BM_IdMapInsertErase(benchmark::State& state) {
  Guest& g = guest();
  const auto k = keys(static_cast<size_t>(state.range(0)));
  fill(g, k);
  // Index 0x4000 lies past the 1000 handles fill may use, so rewriting this key cannot change one
  // the map was built from.
  const uint32_t h = kHandles + 16 * 0x4000;
  uint32_t key = 0x40000000;
  for (auto _ : state) {
    Store32(g.base(), h + 4, ++key);
    g.Call(slots::IdMapInsertObject, {kMap, h});
    g.Call(slots::IdMapEraseObject, {kMap, h});
  }
}
BENCHMARK(BM_IdMapInsertErase)->Arg(128)->Arg(1000);

void BM_StdMapInsertErase(benchmark::State& state) {
  const auto k = keys(static_cast<size_t>(state.range(0)));
  std::map<uint32_t, uint32_t> m;
  for (uint32_t v : k) m[v] = v;
  uint32_t key = 0x40000000;
  for (auto _ : state) {
    m.emplace(++key, key);
    m.erase(key);
  }
}
BENCHMARK(BM_StdMapInsertErase)->Arg(128)->Arg(1000);

// SafeIterFirst / SafeIterNext over 64 live remote records and this console's.
void BM_PeerWalk64(benchmark::State& state) {
  Guest& g = guest();
  uint8_t* b = g.base();
  // The library may run this function several times; clearing the list first keeps the same
  // records from being linked twice.
  std::memset(&PeerList(b), 0, sizeof(PeerSlotList));
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t r = kRecords + i * static_cast<uint32_t>(sizeof(PeerRecord));
    std::memset(rex::GuestToHost(b, r), 0, sizeof(PeerRecord));
    Peer(b, r).local = i == 0;
    Peer(b, r).live_state = kPeerLive;
    g.Call(slots::SlotListLink, {r});
  }
  // A reference into guest memory, so the loop sees each new current that the guest calls store.
  auto& it = View<SlotIterator>(b, kIterator);
  uint32_t visited = 0;
  for (auto _ : state) {
    it.class_word = kSlotIteratorClass;
    it.all_states = 0;
    g.Call(slots::SafeIterFirst, {kIterator, 1});
    while (it.current != 0) {
      ++visited;
      g.Call(slots::SafeIterNext, {kIterator});
    }
  }
  // kIsRate divides the total by the elapsed time, giving records visited per second.
  state.counters["records"] = benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerWalk64);

}  // namespace
