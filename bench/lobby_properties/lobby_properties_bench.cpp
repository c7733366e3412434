// The per-frame property send when nothing changed: 2,500 properties on the
// dirty list, every one already held by each of three peers, one
// LobbyPropertyTick per peer. The frame it must fit in is 16.7 ms; the send
// must allocate nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../bench_guest.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "rex/memory.h"
#include "net_transport/property_core.h"
#include "net_transport/sync_states.h"
#include "net_transport/property_send.h"

namespace {

using namespace tb;

// Fixed guest addresses for the bench's own data, set far enough apart not to overlap. The 2,500
// properties take 160,000 bytes from 0x5A000000 and end at 0x5A027100, well below the definition.
// The scope sits 0x100 bytes after the definition, so the definition has to stay within 256 bytes.
constexpr uint32_t kHeap = 0x60000000, kStackTop = 0x7FF00000;
constexpr uint32_t kRecords = 0x5D000000, kConnections = 0x5C000000, kDefinition = 0x5B000000, kScope = 0x5B000100;
constexpr uint32_t kProperties = 0x5A000000;
constexpr uint32_t kCount = 2500, kPeers = 3;

uint32_t g_next = kHeap;
// Calls to either allocation routine, those made while the fixture is built included. The
// benchmark therefore compares against a snapshot and not against zero.
uint64_t g_allocations = 0;

struct Guest : bench::GuestProgram {
  std::vector<uint32_t> peers;

  Guest() {
    auto counted = [](PPCContext& c, uint8_t*) {
      ++g_allocations;
      c.r3.u64 = g_next;
      g_next += (c.r3.u32 + 15) & ~15u;
    };
    rex::SetDouble(slots::PoolAllocRaw, counted);
    rex::SetDouble(slots::AllocFromPoolZero, counted);
    // Every peer sees every property.
    rex::SetDouble(slots::HandFireEventSend, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base(), table.data());
    uint8_t* b = base();
    // Writes a routine's guest address into a class's table at a byte offset, so that a call made
    // through the class word finds the routine.
    auto slot = [&](uint32_t cls, uint32_t at, const rex::GuestFunctionSlot& f) { Store32(b, cls + at, f.guest_address()); };
    slot(kSyncToAllUInt8Class, kSyncSeqGetSlot, slots::SyncToAllSeqGet);
    slot(kSyncToAllUInt8Class, kSyncSeqBumpSlot, slots::SyncToAllSeqBump);
    slot(kSyncToAllUInt8Class, kSyncStoreSlot, slots::SyncToAllUInt8Store);
    slot(kSyncToAllUInt8Class, kSyncUInt8SetSlot, slots::SyncToAllByteSet);
    slot(kSyncToAllUInt8Class, kSyncUInt8GetSlot, slots::SyncToAllByteGet);
    slot(kSyncToAllUInt8Class, kSyncEqualsSlot, slots::SyncToAllUInt8Equals);
    // The scope's first word points 16 bytes past itself, from 0x5B000100 to 0x5B000110, where its
    // table begins. The test entry there leads to the double that answers 1.
    Store32(b, kScope, kScope + 16);
    Store32(b, kScope + 16 + kScopeTestSlot, slots::HandFireEventSend.guest_address());
    Transport(b).records = kConnections;
    Transport(b).record_count = 64;
    // This console and three peers, all taking part.
    for (uint32_t i = 0; i <= kPeers; ++i) {
      // Record 0 is this console, with connection -1. Records 1 to 3 are the remote peers, whose
      // connection numbers stay below the record count of 64.
      const uint32_t r = kRecords + i * sizeof(PeerRecord);
      auto& p = Peer(b, r);
      p.local = i == 0 ? 1 : 0;
      p.connection = i == 0 ? -1 : static_cast<int32_t>(i);
      p.live_state = kPeerLive;
      p.record_index = static_cast<int32_t>(i);
      p.flag_a = 1;
      Call(slots::SlotListLink, {r});
      // The local record is left out, so the ticks run for the three remote peers.
      if (i != 0) peers.push_back(r);
    }
    // One definition serves all the properties. Its kind must match the one given to
    // PropertyRecordInit, and 8 bits are just enough for the maximum of 255.
    auto& d = View<ByteDefinition>(b, kDefinition);
    d.header.class_word = kUInt8DefinitionClass;
    d.header.sync_mode = 1;
    d.header.default_value.class_word = kPropertyValueClass;
    d.header.default_value.kind = kValueUInt8;
    d.maximum = 255;
    d.bits = 8;
    for (uint32_t k = 0; k < kCount; ++k) {
      const uint32_t p = Property(k);
      Call(slots::PropertyRecordInit, {p, kValueUInt8});
      // Stored after the init call, so the byte class is what the first word holds whatever init
      // put there.
      Store32(b, p, kBytePropertyClass);
      Call(slots::PropertyLinkInit, {p, kScope, kDefinition, 0});
      Call(slots::PropertyStateInit, {p, 1, kRecords});
    }
  }
  static uint32_t Property(uint32_t k) { return kProperties + 64 * k; }
  void MarkAll() {
    for (uint32_t k = 0; k < kCount; ++k) Call(slots::PropertyMarkDirty, {Property(k)});
  }
};

Guest& guest() {
  static Guest g;
  return g;
}

// Each peer's tick walks the full list: it is filled again before each.
void BM_LobbyPropertyTick(benchmark::State& state) {
  Guest& g = guest();
  // Taken once the fixture exists, which keeps the set-up's allocations out of the difference.
  // Pausing the clock does not pause this count, so refilling the list is covered too.
  const uint64_t allocations = g_allocations;
  uint64_t walked = 0;
  for (auto _ : state) {
    for (uint32_t peer : g.peers) {
      state.PauseTiming();
      g.MarkAll();
      state.ResumeTiming();
      g.Call(slots::LobbyPropertyTick, {peer});
      walked += kCount;
    }
  }
  if (g_allocations != allocations) state.SkipWithError("the send allocated");
  // Each iteration adds 3 x 2,500 = 7,500, and kIsRate turns the sum into properties per second.
  state.counters["properties"] = benchmark::Counter(static_cast<double>(walked), benchmark::Counter::kIsRate);
  state.counters["allocations"] = static_cast<double>(g_allocations - allocations);
  // Time of the frame's three ticks, as a share of a 16.7 ms frame.
  state.counters["frame_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 16.7e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LobbyPropertyTick)->Unit(benchmark::kMicrosecond);

}  // namespace
