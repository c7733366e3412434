// One frame of the online state machine as a host of four peers in a
// running session: the bandwidth probe (its budgets every second), the
// drop vote's count, the supervision of every peer and the upkeep. The
// steps of other subsystems it runs (time synchronisation, the session
// services, the talker lists, the admission, each peer's link upkeep) are
// empty doubles, so the figure is this machine's share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "../bench_guest.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "net_records/session_record.h"
#include "net_core/game_session.h"
#include "net_core/lobby_manager.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_session/hosting.h"
#include "net_transport/net_clock.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "matchmaking/voice_talkers.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_slots.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "matchmaking/session_search.h"
#include "matchmaking/session_members.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/link_upkeep.h"
#include "net_session/peer_removal.h"
#include "net_session/online_state_machine.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "rex/memory.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kRecords = 0x5D000000, kPropertyClass = 0x5F000000, kLobby = 0x5F100000;
// Remote peers only; build links one record more, for the local console.
constexpr uint32_t kPeers = 4;

// The one clock behind both time doubles, moved on by the benchmark loop.
uint32_t g_now_ms = 100000;

struct Guest : bench::GuestProgram {
  Guest() {
    // The value is captured by copy, so each double stays valid after the constructor returns.
    auto answer = [](uint64_t v) { return [v](PPCContext& c, uint8_t*) { c.r3.u64 = v; }; };
    // Leaves r3 as it was, so a caller that reads a result gets back its own first argument.
    auto nothing = [](PPCContext&, uint8_t*) {};
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate, &slots::QosSearchUpdate,
                    &slots::QosHostProbeUpdate, &slots::SessionHandle, &slots::UserListTablePoll, &slots::UserListEntryScan,
                    &slots::UserListEntryUpdate, &slots::PeerLinkUpkeep, &slots::PropertySetBool, &slots::PropertySetUInt8, &slots::PropertySetInt32,
                    &slots::QosServiceLookupStart})
      rex::SetDouble(*s, nothing);
    // From here on the answers are fixed because the caller may branch on them; changing one can
    // send the frame down another path and alter what is measured.
    rex::SetDouble(slots::PeerConnectStep, answer(0));
    rex::SetDouble(slots::UserListEntryWordA, answer(0));
    rex::SetDouble(slots::NetObjectFindByUserWord, answer(0));
    rex::SetDouble(slots::PeerDropAgreedTest, answer(0));
    rex::SetDouble(slots::PeerActiveTest, answer(0));
    rex::SetDouble(slots::CurrentStage, answer(3));
    rex::SetDouble(slots::IsNetworkGame, answer(1));
    rex::SetDouble(slots::PlayerSlotOnlineFlag, answer(0));
    rex::SetDouble(slots::RandomInt, answer(7));
    rex::SetDouble(slots::NetTimeCachedGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_now_ms; });
    // Derived from the same counter as the millisecond clock, so the two agree: 100017 ms reads as
    // 100.017 s.
    rex::SetDouble(slots::NetTimeElapsedSeconds, [](PPCContext& c, uint8_t*) { c.f1.f64 = g_now_ms / 1000.0; });
    // Every property reads 0 (no drop, no vote held) but the vote, -1,
    // and each peer reports a vote for nobody.
    rex::SetDouble(slots::PlayerEventSendA, [](PPCContext& c, uint8_t* b) {
      // r3 holds the address of the property being read. The lobby pointer is loaded at each call,
      // so build must have stored it before the vote can be told from the others.
      c.r3.u64 = c.r3.u32 == Load32(b, kLobbyManagerInstance) + kLobbyDropVoteProperty ? 0xFFFFFFFF : 0;
    });
    rex::SetDouble(slots::PlayerEventSendB, answer(0xFFFFFFFF));
    // Build puts guest addresses into the property class; this table is what leads an indirect
    // call through them to the doubles.
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(memory.base(), table.data());
  }
  void Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
    SetArguments(ctx, args);
    // Every call starts from the same stack position, whatever the one before left in r1.
    ctx.r1.u64 = kStackTop - 0x1000;
    slot.Call(ctx, base());
  }
};

void build(Guest& g) {
  uint8_t* b = g.base();
  // A plain read of a property goes to the first double and a read for a given peer to the second,
  // since all properties here share this one class.
  Store32(b, kPropertyClass + kPropertyValueSlot, slots::PlayerEventSendA.guest_address());
  Store32(b, kPropertyClass + kPropertyValueForPeerSlot, slots::PlayerEventSendB.guest_address());
  Store32(b, kLobbyManagerInstance, kLobby);
  // The first word of a property is its class, through which its value is read, so these four need
  // it before the first update.
  for (uint32_t p : {kLobbyDropVoteProperty, kLobbyDismissalProperty, kLobbyLeftProperty, kLobbyHostOnlineProperty})
    Store32(b, kLobby + p, kPropertyClass);
  // Empties the list before the same records are linked again, as build runs anew each time the
  // library calls the benchmark.
  std::memset(&PeerList(b), 0, sizeof(PeerSlotList));
  for (uint32_t i = 0; i <= kPeers; ++i) {
    const uint32_t r = kRecords + i * static_cast<uint32_t>(sizeof(PeerRecord));
    std::memset(rex::GuestToHost(b, r), 0, sizeof(PeerRecord));
    auto& p = Peer(b, r);
    // Record 0 is this console: local, owner of the lobby and without a connection (-1). Records 1
    // to 4 are the remote peers, with connection and key equal to their index.
    p.local = i == 0;
    p.lobby_owner = i == 0;
    p.connection = i == 0 ? -1 : static_cast<int32_t>(i);
    p.live_state = kPeerLive;
    p.flag_a = p.flag_b = p.flag_c = 1;
    p.id_entry.key = i;
    for (uint32_t k = 0; k < kPeerPropertyCount; ++k) Store32(b, PeerProperty(r, k), kPropertyClass);
    // Linked last, when the record's state, key and property classes are already in place.
    g.Call(slots::SlotListLink, {r});
  }
  // Constructed on every build, so a repeated run does not carry on with the probe state of the
  // one before.
  g.Call(slots::BandwidthProbeConstruct, {kBandwidthProbe});
  auto& s = NetState(b);
  s.mode = 4;
  s.multiplayer = 1;
  s.ethernet_link_up = 1;
  s.title_address_known = s.debug_address_known = 1;
  Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
}

void BM_OnlineStateUpdateHostOfFourPeers(benchmark::State& state) {
  // Static, so the guest memory and function table are made once, while build resets the records
  // for every run. The clock is not reset and simply runs on.
  static Guest g;
  build(g);
  for (auto _ : state) {
    // Close to one frame in whole milliseconds. Work due once a second comes about every 59
    // frames, as 59 times 17 is 1003, and its cost is spread over the average.
    g_now_ms += 17;
    g.Call(slots::OnlineStateUpdate);
  }
  state.counters["frame_ms_budget"] = 16.7;
  // Reads 4, the mode build sets, as long as the machine has stayed in it; another number means
  // the timed frames were not all of the intended state.
  state.counters["mode"] = static_cast<double>(NetState(g.base()).mode);
}
BENCHMARK(BM_OnlineStateUpdateHostOfFourPeers)->Unit(benchmark::kMicrosecond);

}  // namespace
