// One frame of the host's lobby and network game updates in a running
// match: four peers, four network players, 64 replicated stage objects and
// the spawn slots. The frame it must fit in is 16.7 ms. Properties answer
// through one class that keeps the value in place; the transport is not
// part of this step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../bench_guest.h"
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/session_control.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_records/net_object_records.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "net_transport/net_objects.h"
#include "net_session/object_table.h"
#include "net_records/peer_slots.h"
#include "rex/memory.h"
#include "stage_objects/object_records.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000;
// Bases of separate guest regions. kPropertyClass is the class that the properties set up below
// point to in their first word.
constexpr uint32_t kRecords = 0x5D000000, kLobby = 0x5C000000, kPropertyClass = 0x5B000000;
constexpr uint32_t kPlayers = 0x5A000000, kPositions = 0x59000000, kObjects = 0x58000000;
constexpr uint32_t kPeers = 4, kNetPlayersInMatch = 4;

// The clock the guest sees; the frame loop moves it on, so time doesn't depend on the host's
// speed.
uint32_t g_now = 50000;
// Guest addresses of the network players, in the order the object query walks them.
std::vector<uint32_t> g_players;

struct Guest : bench::GuestProgram {

  // Installs the doubles, builds the function table, lays out the records and last brings the
  // lobby to its running state through guest calls. Those calls come at the end because they work
  // on the memory and doubles prepared before them.
  Guest() {
    auto answer = [](uint64_t v) { return [v](PPCContext& c, uint8_t*) { c.r3.u64 = v; }; };
    // A property keeps its value in its value bytes (+8).
    rex::SetDouble(slots::HandFireEventSend, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + 8); });
    // One double serves the four widths: it writes the full 32-bit word from r4 to +8, where the
    // reading double looks for it.
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PropertySetBool, &slots::PropertySetInt8, &slots::PropertySetUInt8, &slots::PropertySetUInt32})
      rex::SetDouble(*s, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32 + 8, c.r4.u32); });
    // A value set for a single peer is dropped, so the shared value at +8 stays as it was.
    rex::SetDouble(slots::PropertySetByteForPeer, [](PPCContext&, uint8_t*) {});
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::AllPeersPropertyTest, &slots::IsNetworkGame, &slots::NetSessionActiveGet,
                    &slots::LobbyPropertyPassB, &slots::NetObjectMapFind})
      rex::SetDouble(*s, answer(1));
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::MatchEndCheck, &slots::SessionWorkPending, &slots::ObjectStateNetHandle,
                    &slots::NetObjectTableAddr, &slots::SessionControlGet, &slots::RemoteObjectStep,
                    &slots::NetPlayerTeamQuery, &slots::LobbyManagerGet})
      rex::SetDouble(*s, answer(0));
    rex::SetDouble(slots::NetModeGet, answer(kNetModeSession));
    rex::SetDouble(slots::CurrentStage, answer(3));
    rex::SetDouble(slots::GetGameTypeIndex, answer(2));
    // Reads g_now at each call; answer(g_now) would have frozen the clock at 50000.
    rex::SetDouble(slots::NetTimeCachedGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_now; });
    // Answers with the player's index whichever setting is asked for.
    rex::SetDouble(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + netplayer::kPlayerIndex); });
    // The mask keeps the address within 64 records: id 5 gives kPositions + 400, and id 64 would
    // come back to the first. The stride of 80 must match the loop that fills the positions below.
    rex::SetDouble(slots::FindActivePositionById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPositions + 80 * (c.r3.u32 & 63); });
    // Starts a walk at the first player, or at 0 when there is none. The mode is stored but
    // doesn't filter, so each mode walks the same list.
    rex::SetDouble(slots::NetObjectQueryFirst, [](PPCContext& c, uint8_t* b) {
      auto& q = View<NetObjectQuery>(b, c.r3.u32);
      q.mode = c.r4.u32;
      q.current = g_players.empty() ? 0 : g_players[0];
    });
    // Finds the current player and moves to the one after it. After the last, or if the current
    // one isn't in the list, the query gets 0, which ends the walk.
    rex::SetDouble(slots::NetObjectQueryNext, [](PPCContext& c, uint8_t* b) {
      auto& q = View<NetObjectQuery>(b, c.r3.u32);
      uint32_t next = 0;
      // Written as k + 1 < size because size() - 1 would wrap to a huge number on an empty list.
      for (size_t k = 0; k + 1 < g_players.size(); ++k)
        if (g_players[k] == q.current) next = g_players[k + 1];
      q.current = next;
    });
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base(), table.data());
    uint8_t* b = base();
    // Both value slots of the class lead to the double that returns the word at +8, so a read
    // through the class and a read for one peer give the same value.
    for (uint32_t at : {kPropertyValueSlot, kPropertyValueForPeerSlot})
      Store32(b, kPropertyClass + at, slots::HandFireEventSend.guest_address());
    Store32(b, kLobbyManagerInstance, kLobby);
    for (uint32_t k = 0; k < kLobbyProperties; ++k) Store32(b, kLobby + LobbyPropertyOffset(k), kPropertyClass);
    // Peer 0 is the local machine and has connection -1; peers 1 to 3 are remote, with their index
    // as connection.
    for (uint32_t i = 0; i < kPeers; ++i) {
      const uint32_t r = kRecords + i * sizeof(PeerRecord);
      auto& p = Peer(b, r);
      p.local = i == 0 ? 1 : 0;
      p.connection = i == 0 ? -1 : static_cast<int32_t>(i);
      p.live_state = kPeerLive;
      p.record_index = static_cast<int32_t>(i);
      p.flag_a = 1;
      p.flag_c = 1;
      Store32(b, r + kPeerExemptProperty, kPropertyClass);
      // Linked once its fields are filled, so the list doesn't receive a half-made record.
      Call(slots::SlotListLink, {r});
    }
    for (uint32_t i = 0; i < kNetPlayersInMatch; ++i) {
      const uint32_t o = kPlayers + 0x1000 * i;
      // Puts the class in a word each 52 bytes, at offsets 0 to 2548, 50 in all. The named fields
      // are written afterwards, so where one falls on such a word its own value stands.
      for (uint32_t at = 0; at < 2600; at += 52) Store32(b, o + at, kPropertyClass);
      Store32(b, o + netplayer::kPlayerIndex, i);
      // The holder points into the same player's memory, at its property block, so no separate
      // object is needed for it.
      Store32(b, o + kNetPlayerHolderObject, o + netplayer::kPropertyBlock);
      Store32(b, o + netplayer::kPropertyBlock + kHolderProperty, kPropertyClass);
      for (uint32_t at : {kItem19Property, kStartFlagProperty, kPlayerIndexProperty, kSpawnIndexProperty, kPlaceProperty,
                          kWatchedProperty, kWatchedCopyProperty})
        Store32(b, o + at, kPropertyClass);
      // The value word of the spawn index property: player 2 reads spawn index 2, so no two
      // players share one.
      Store32(b, o + kSpawnIndexProperty + 8, i);
      g_players.push_back(o);
    }
    auto& t = View<NetStageObjectTable>(b, kNetStageObjectTable);
    t.count = kNetStageObjects;
    for (uint32_t k = 0; k < kNetStageObjects; ++k) {
      t.ids[k] = static_cast<int32_t>(k);
      // An id leads to its position record, and the owner there leads to the object: id 3 goes
      // through kPositions + 240 to kObjects + 384.
      View<PositionRecord>(b, kPositions + 80 * k).owner = kObjects + 128 * k;
      View<ObjectRecord>(b, kObjects + 128 * k).strength = 100.0f;
      // The class goes in the property's first word and the value in the word at +8: 40 << 2 = 160
      // for odd k, 0 for even k.
      Store32(b, kLobby + kStageObjectStateProperties + kLobbyPropertyStride * k, kPropertyClass);
      // Every other object published as damaged beyond its own level.
      Store32(b, kLobby + kStageObjectStateProperties + kLobbyPropertyStride * k + 8, (k & 1) ? (40u << 2) : 0u);
    }
    StoreF32(b, kConstB80, 63.0f);
    StoreF32(b, kConstAD8, 1.0f);
    Call(slots::SpawnSlotTableReset, {kSpawnSlotTable});
    Call(slots::LobbySubStateSet, {1});
    // State 5 is the one the benchmark expects to find still set when its loop ends.
    Call(slots::LobbyStateSet, {5});
  }
};

Guest& guest() {
  // Built on first use and kept until exit. The benchmark function may be entered several times,
  // and a second construction would append the players to g_players again. Lobby state and clock
  // therefore carry over from one run to the next.
  static Guest g;
  return g;
}

void BM_LobbyAndGameFrame(benchmark::State& state) {
  Guest& g = guest();
  for (auto _ : state) {
    // The clock moves 16 a frame while the step passed in f1 is 1/60 of a second.
    g_now += 16;
    // Set again each frame because a call is free to overwrite f1.
    g.ctx.f1.f64 = 1.0 / 60;
    g.Call(slots::NetGameFrameUpdate);
    g.Call(slots::LobbyFrameUpdate);
  }
  // Had the match ended or left this state, the loop would have timed some other path, so the
  // result is reported as an error.
  if (View<LobbyControlRecord>(g.base(), kLobbyControlRecord).state != 5) state.SkipWithError("the match left state 5");
  // Frames of this step that fit in one 16.7 ms frame's time.
  state.counters["frame_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 16.7e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LobbyAndGameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
