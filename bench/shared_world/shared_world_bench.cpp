// Ordered hits among four consoles: one console's hit built, numbered into
// the history and copied to three peers, each copy written to the wire,
// read by its receiver, put through the order and generation tests and
// applied, then both ends destroyed. The three receivers share one memory
// with the sender (a peer record each), so the figure is the shared world's
// own share of the 16.7 ms frame; the transport's engines are timed in
// bench_net_engines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../bench_guest.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_records.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "rex/memory.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kBlocks = 0x60000000, kBlockSize = 128, kBlockCount = 1 << 16;
constexpr uint32_t kRecords = 0x5D000000, kObjects = 0x5E000000, kTypeTable = 0x5E100000, kPlayer = 0x5E200000;
constexpr uint32_t kFactories = 0x5E300000, kConnectionsWord = 0x5E400000;
constexpr uint32_t kStream = 0x5E500000, kWire = 0x5E500100;
constexpr uint32_t kReceivers = 3;

std::vector<uint32_t> g_free;
std::vector<uint32_t> g_queued;
uint32_t g_receiver = 0;
uint64_t g_applied = 0;

struct Guest : bench::GuestProgram {
  Guest() {
    for (uint32_t i = kBlockCount; i-- > 0;) g_free.push_back(kBlocks + i * kBlockSize);
    rex::SetDouble(slots::AllocFromPoolZero, [](PPCContext& c, uint8_t* b) {
      if (g_free.empty() || c.r3.u32 > kBlockSize) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t at = g_free.back();
      g_free.pop_back();
      std::memset(rex::GuestToHost(b, at), 0, kBlockSize);
      c.r3.u64 = at;
    });
    rex::SetDouble(slots::PoolFreeDefault, [](PPCContext& c, uint8_t*) { g_free.push_back(c.r3.u32); });
    rex::SetDouble(slots::NetMessageQueue, [](PPCContext& c, uint8_t* b) {
      View<NetMessage>(b, c.r3.u32).connection = c.r4.s32;
      g_queued.push_back(c.r3.u32);
    });
    rex::SetDouble(slots::NetClassRegister, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::PlayerObjectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    rex::SetDouble(slots::NetObjectTimedUpdate, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    rex::SetDouble(slots::PlayerHitDirectionApply, [](PPCContext&, uint8_t*) { ++g_applied; });
    rex::SetDouble(slots::SlotPeerGet, [](PPCContext& c, uint8_t*) {
      c.r3.u64 = kRecords + c.r3.u32 * static_cast<uint32_t>(sizeof(PeerRecord));
    });
    // The attacker as each side sees it: the sender's own, or on receiver k
    // the object of the peer it came from.
    rex::SetDouble(slots::NetRefResolve, [](PPCContext& c, uint8_t* b) {
      const uint32_t index = View<NetRef>(b, c.r3.u32).index;
      c.r3.u64 = index == 1 ? kObjects + 0x100 * g_receiver : kObjects + 0x1000;
    });
    // A type operation the classes' references ask for.
    rex::SetDouble(slots::HandFireEventSend, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(memory.base(), table.data());
  }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args, double f1 = 0, double f2 = 0) {
    SetArguments(ctx, args);
    ctx.f1.f64 = f1;
    ctx.f2.f64 = f2;
    ctx.r1.u64 = kStackTop - 0x1000;
    slot.Call(ctx, base());
    return ctx.r3.u32;
  }
};

void build(Guest& g) {
  uint8_t* b = g.base();
  auto& t = Transport(b);
  t.records = kConnectionsWord;
  t.record_count = 64;
  t.factories = kFactories;
  Store32(b, kFactories + 4 * kPlayerHitClassId, rex::GuestRoutineAddress(slots::PlayerHitMessageCreate));
  g.Call(slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  g.Call(slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  g.Call(slots::SharedWorldClassesRegister, {});
  g.Call(slots::OrderHistoryReset, {});
  g_applied = 0;
  std::memset(&PeerList(b), 0, sizeof(PeerSlotList));
  for (uint32_t i = 0; i <= kReceivers; ++i) {
    const uint32_t r = kRecords + i * static_cast<uint32_t>(sizeof(PeerRecord));
    std::memset(rex::GuestToHost(b, r), 0, sizeof(PeerRecord));
    auto& p = Peer(b, r);
    p.local = i == 0;
    p.live_state = kPeerLive;
    p.connection = i == 0 ? -1 : static_cast<int32_t>(i);
    PeerReplicationReady(b, r) = 1;
    g.Call(slots::SlotListLink, {r});
    // Receiver i's view of the sender's attacker, owned by the peer it hears.
    const uint32_t attacker = kObjects + 0x100 * i;
    Store32(b, attacker, kTypeTable);
    Store32(b, attacker + 12, r);
    View<NetRef>(b, attacker + netobject::kSelf).kind = kNetRefObject;
    View<NetRef>(b, attacker + netobject::kSelf).index = 1;
  }
  Store32(b, kTypeTable + 4 * kNetObjectSlotGetType, slots::HandFireEventSend.guest_address());
  const uint32_t target = kObjects + 0x1000;
  Store32(b, target, kTypeTable);
  View<NetRef>(b, target + netobject::kSelf).kind = kNetRefObject;
  View<NetRef>(b, target + netobject::kSelf).index = 2;
  Store32(b, kPlayerRecords, kPlayer);
}

void BM_OrderedHitToThreePeers(benchmark::State& state) {
  static Guest g;
  uint8_t* b = g.base();
  build(g);
  float amount = 1.0f;
  for (auto _ : state) {
    g_queued.clear();
    g.Call(slots::PlayerHitSend, {kObjects, kObjects + 0x1000, 0, 0, 0, 0, 0, 0}, amount, 0.0);
    amount += 1.0f;
    for (uint32_t copy : g_queued) {
      g.Call(slots::BitStreamInit, {kStream, kWire, 64});
      g.Call(slots::PlayerHitMessageWrite, {copy, kStream});
      g_receiver = static_cast<uint32_t>(View<NetMessage>(b, copy).connection.get());
      const uint32_t arrived = g.Call(slots::PlayerHitMessageCreate, {});
      View<NetMessage>(b, arrived).connection = static_cast<int32_t>(g_receiver);
      g.Call(slots::BitStreamInit, {kStream, kWire, 64});
      g.Call(slots::PlayerHitMessageRead, {arrived, kStream});
      if (g.Call(slots::PlayerHitApply, {arrived}) == 1) DestroyMessage(g.ctx, b, arrived);
      DestroyMessage(g.ctx, b, copy);  // as the send engine does once it is acknowledged
    }
  }
  const double delivered = static_cast<double>(state.iterations()) * kReceivers;
  state.counters["deliveries_per_s"] = benchmark::Counter(delivered, benchmark::Counter::kIsRate);
  state.counters["applied_share"] = benchmark::Counter(static_cast<double>(g_applied) / delivered);
  state.counters["frame_ms_budget"] = 16.7;
}
BENCHMARK(BM_OrderedHitToThreePeers)->Unit(benchmark::kMicrosecond);

}  // namespace
