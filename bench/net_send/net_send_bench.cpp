// One frame of the send step at its working limits: four remote peers, each
// served, and 138 budgeted send objects that all want to go to each of them
// (the candidate walk, the sort by send time and the budgeted writes). The
// objects' own writes, the property tick and the send pump are empty
// doubles, so the figure is the scheduler's share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "../bench_guest.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "net_records/properties.h"
#include "net_core/net_core.h"
#include "net_records/peer_table.h"
#include "net_core/send_scheduler.h"
#include "net_replication/net_replication.h"
#include "net_replication/send_objects.h"
#include "net_replication/effect_events.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_send.h"
#include "rex/memory.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kRecords = 0x5D000000, kObjects = 0x5E000000, kObjectClass = 0x5F000000, kExemptClass = 0x5F000100;
constexpr uint32_t kPeers = 4, kSendObjects = kMaxSendObjects;

uint32_t g_now = 100000;

struct Guest : bench::GuestProgram {
  Guest() {
    auto answer = [](uint64_t v) { return [v](PPCContext& c, uint8_t*) { c.r3.u64 = v; }; };
    rex::SetDouble(slots::IsNetworkGame, answer(1));
    rex::SetDouble(slots::NetMultiplayerFlagGet, answer(1));
    rex::SetDouble(slots::IsFrontEndStage, answer(0));
    rex::SetDouble(slots::NetTimeCachedGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_now; });
    rex::SetDouble(slots::NetFloatGet, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    rex::SetDouble(slots::LobbyPropertyTick, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::SendPump, [](PPCContext&, uint8_t*) {});
    // Addressed routines the bench does not otherwise run stand in for the
    // class slots: the exempt property reads 0, an object wants every peer.
    rex::SetDouble(slots::PlayerEventSendA, answer(0));
    rex::SetDouble(slots::PlayerEventSendB, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::PlayerEventSendC, answer(1));
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(memory.base(), table.data());
  }
  void Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args, double f1 = 0) {
    SetArguments(ctx, args);
    ctx.f1.f64 = f1;
    ctx.r1.u64 = kStackTop - 0x1000;
    slot.Call(ctx, base());
  }
};

void build(Guest& g) {
  uint8_t* b = g.base();
  Store32(b, kExemptClass + kPropertyValueSlot, slots::PlayerEventSendA.guest_address());
  Store32(b, kObjectClass + kSendObjectPrepareSlot, slots::PlayerEventSendB.guest_address());
  Store32(b, kObjectClass + kSendObjectWriteSlot, slots::PlayerEventSendB.guest_address());
  Store32(b, kObjectClass + kSendObjectWantsSlot, slots::PlayerEventSendC.guest_address());
  // Every peer served every frame, ten objects to each.
  StoreF32(b, kNetSendRateNormal, static_cast<float>(kPeers));
  StoreF32(b, kNetObjectBudgetFactor, 10.0f * kPeers / 7.0f);
  std::memset(&PeerList(b), 0, sizeof(PeerSlotList));
  for (uint32_t i = 0; i <= kPeers; ++i) {
    const uint32_t r = kRecords + i * static_cast<uint32_t>(sizeof(PeerRecord));
    std::memset(rex::GuestToHost(b, r), 0, sizeof(PeerRecord));
    auto& p = Peer(b, r);
    p.local = i == 0;
    p.live_state = kPeerLive;
    p.flag_a = 1;
    p.id_entry.key = i;
    Store32(b, r + kPeerExemptProperty, kExemptClass);
    g.Call(slots::SlotListLink, {r});
  }
  for (uint32_t k = 0; k < kSendObjects; ++k) {
    const uint32_t o = kObjects + 64 * k;
    g_now = 100000 - 7 * ((k * 37) % kSendObjects);  // spread send times
    g.Call(slots::SendObjectInit, {o});
    Store32(b, o, kObjectClass);
    View<SendObject>(b, o).state = 0;
  }
  g_now = 100000;
}

void BM_NetFrameSendFourPeers138Objects(benchmark::State& state) {
  static Guest g;
  build(g);
  for (auto _ : state) {
    g_now += 17;
    g.Call(slots::NetFrameSend, {}, 1.0);
  }
  state.counters["frame_ms_budget"] = 16.7;
  state.counters["peers_served"] = benchmark::Counter(static_cast<double>(Load32(g.base(), kNetSendCandidateCount)));
}
BENCHMARK(BM_NetFrameSendFourPeers138Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
