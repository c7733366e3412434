/*
 * Builds several emulated consoles joined by loopback sockets and runs their lobby code on them
 * frame by frame. Start doubles the functions the tests leave out, creates the network, then gives
 * each console held by this process its class tables, transport, lobby manager and sockets. Meet
 * links a console with those already met and files the resulting peer records in records_, which
 * Frame then walks to send lobby properties. The order matters: doubles and tables come before the
 * guest code that runs on them, and a console takes no part in a frame's lobby work until it has
 * met.
 */
#include "game/net_core/lobby_consoles.h"
#include "net_core/link_upkeep.h"

#include "game/net_core/lobby_tables.h"
#include "game/net_replication/shared_object_bench.h"
#include "support/net_player_tables.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "game_pools/pools.h"
#include "players/player_slots.h"
#include "matchmaking/session_search.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/player_motion.h"
#include "net_session/hosting.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/lobby_handlers.h"
#include "lobby_control/match_flow.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/session_members.h"
#include "matchmaking/net_player_records.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_core/peer_records.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_session/net_drivers.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_send.h"

namespace tb::test {
namespace {

using netconsoles::Alloc;

constexpr uint32_t kSessionRecordClassSlots = 12;

// In these host functions r3 carries the first argument in and the result out, as in a guest call.
void answer_zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void answer_one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }

// The transport's classes 0 and 1, which reliable messages bring along, and
// the resend and queueing operations of the property messages.
void write_message_tables(uint8_t* b) {
  // BindHost gives a host function a guest address, so the guest's class tables can hold it like
  // any other operation.
  const uint32_t zero = BindHost(b, &answer_zero), one = BindHost(b, &answer_one);
  // A message without a delivery record answers 0 here instead of reading a record at address 0.
  const uint32_t interval = BindHost(b, +[](PPCContext& c, uint8_t* m) {
    const uint32_t d = View<NetMessage>(m, c.r3.u32).delivery;
    c.r3.s64 = d ? View<NetDeliveryRecord>(m, d).resend_interval.get() : 0;
  });
  const uint32_t on_queued = BindHost(b, +[](PPCContext& c, uint8_t* m) {
    View<NetMessage>(m, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
  });
  const uint32_t read_value = BindHost(b, +[](PPCContext& c, uint8_t* m) { slots::TransportValueMessageRead.CallPlaced(c, m); });
  // The base class, which the port's class tables start from: a message is
  // freed, keyed when queued, ready and applied at once.
  for (uint32_t op = 0; op < 18; ++op) Store32(b, kMessageBaseClass + 4 * op, zero);
  // These stores have to follow the loop that fills all 18 operations with the zero answer, or it
  // would wipe them out.
  Store32(b, kMessageBaseClass + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
  for (uint32_t op : {15u, 16u, 17u}) Store32(b, kMessageBaseClass + 4 * op, one);
  Store32(b, kMessageBaseClass + 4 * kMessageOpResendInterval, interval);
  Store32(b, kMessageBaseClass + 4 * kMessageOpOnQueued, on_queued);
  netconsoles::WriteMessageClasses(b, {kPropertyValueMessageClass, kPropertyAnnounceMessageClass},
                                   {zero, one, interval, on_queued, read_value});
  Store32(b, kMessageBaseClass + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
  Store32(b, kPeerRecordClass + 4, BindHost(b, +[](PPCContext& c, uint8_t* m) { slots::PeerRecordRestart.CallPlaced(c, m); }));
}

}  // namespace

void LobbyConsolesTest::WriteNetPlayerClassTables(uint8_t* b) {
  tb::test::WriteNetPlayerClassTables(b, BindHost(b, +[](PPCContext&, uint8_t*) {}));
}

void LobbyConsolesTest::SystemLinkConsoleSetUp(uint8_t* b, uint32_t slot) {
  // Runs for one console at a time, while the doubles belong to the whole test, so only the first
  // call installs them. The tables and words below are written on every call, because each console
  // has its own memory.
  if (!system_link_doubled_) {
    system_link_doubled_ = true;
    DoubleReturning(slots::LocalPlayerMotionRecordInit, 0);
    DoubleReturning(slots::RemotePlayerMotionHistoryInit, 0);
    for (auto* s : SlotList{&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate,
                    &slots::QosSearchUpdate, &slots::QosHostProbeUpdate, &slots::SessionHandle,
                    &slots::BandwidthProbeUpdate, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState})
      Double(*s);
  }
  WriteNetPlayerClassTables(b);
  WriteSessionRecordClassTable(b);
  // The image's -1.0: a joining client's entry and sync deadlines start not started.
  StoreF32(b, kImageMinusOne, -1.0f);
  // The image's tables of the link upkeep's status and time-base messages.
  WriteSharedObjectClassTables(b, BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPinClassId; }),
                               BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPeerStatusClassId; }),
                               rex::GuestRoutineAddress(slots::TransportEmptyMessageRead));
  for (uint32_t table : {kPeerStatusMessageClass, kPeerTimeStampMessageClass}) InheritBaseOperations(b, table);
  // The caller picks the address: sizeof(PlayerSlot) bytes there are overwritten and become the
  // console's first player slot, in use by user 0.
  rex::FillBytes(b, slot, 0, sizeof(PlayerSlot));
  View<PlayerSlot>(b, slot).in_use = 1;
  View<PlayerSlot>(b, slot).user_index = 0;
  Store32(b, kPlayerSlots, slot);
  Store32(b, game_main::kCurrentStage, static_cast<uint32_t>(game_main::kFrontEndStage));
  NetState(b).multiplayer = 1;
  Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
}

void LobbyConsolesTest::WriteSessionRecordClassTable(uint8_t* b) {
  // Every slot first gets a free code address, so that the loop below can look up which of them
  // received a function.
  for (uint32_t slot = 0; slot < kSessionRecordClassSlots; ++slot) Store32(b, kSessionRecordClass + 4 * slot, FreeCodeAddress(b));
  BindSessionRecordOperations(b);
  const uint32_t nothing = BindHost(b, +[](PPCContext&, uint8_t*) {});
  for (uint32_t slot = 0; slot < kSessionRecordClassSlots; ++slot) {
    PPCFunc* f;
    // The entry for a guest code address holds a host function pointer. One still null after the
    // binding has no operation behind it, so its slot is pointed at a function that does nothing.
    std::memcpy(&f, b + rex::IndirectEntryOffset(Load32(b, kSessionRecordClass + 4 * slot)), sizeof f);
    if (f == nullptr) Store32(b, kSessionRecordClass + 4 * slot, nothing);
  }
}

uint32_t LobbyConsolesTest::Lobby(int i) { return Load32(B(i), kLobbyManagerInstance); }

void LobbyConsolesTest::Start(int consoles, int meeting) {
  GuestBench::SetUp();
  // One counter serves all three allocators and every console: with fail_allocations_ at 2, the
  // next two requests return 0 and the third succeeds.
  auto alloc = [this](PPCContext& c, uint8_t* b) {
    if (fail_allocations_ > 0) {
      --fail_allocations_;
      c.r3.u64 = 0;
      return;
    }
    c.r3.u64 = Alloc(b, c.r3.u32);
  };
  Double(slots::GameAlloc, alloc);
  Double(slots::PoolAllocRaw, alloc);
  Double(slots::PoolAlloc, alloc);
  // The frees do nothing, so a block stays readable after the guest has released it.
  for (auto* s : SlotList{&slots::PoolFree, &slots::GameFree, &slots::PoolFreeDefault, &slots::SessionIdListRemove,
                  &slots::MembershipListCountGet, &slots::LocalIndexTableClear})
    Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // An answer of 0 means the link has not failed, so without link_upkeep_ no silence or latency
  // can drop a peer.
  if (!link_upkeep_) Double(slots::PeerConnectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  if (!net_players_)
    for (auto* s : SlotList{&slots::NetPlayerTableCreate, &slots::NetObjectMapFind}) Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  for (rex::GuestFunctionSlot* s : SlotList{&slots::VoiceStart, &slots::VoiceFrameUpdate}) Double(*s);
  Double(slots::LobbyStateCatchUp, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  InstallFunctionTable();
  network_ = std::make_unique<PeerNetwork>(consoles, network_seed_, place_.value_or(ProcessNetworkPlace()), elsewhere_);
  ASSERT_TRUE(network_->ok());
  for (int i = 0; i < consoles; ++i) {
    // A console run by another process is set up there; this process has no memory of it to write.
    if (!network_->here(i)) continue;
    PeerMachine& m = M(i);
    uint8_t* b = m.base();
    netconsoles::Prepare(m);
    WriteLobbyDomainTables(b);
    write_message_tables(b);
    m.Call(slots::NetStaticInit);
    WriteSharedObjectHandlerClass(b, BindHost(b, +[](PPCContext&, uint8_t*) {}));
    netconsoles::StartTransport(m);
    // The hook for a test's own tables and words: the transport has started, but the lobby manager
    // and the sockets do not exist yet.
    BeforeNetwork(i);
    ASSERT_FALSE(m.Call(slots::LobbyManagerInit).stopped);
    m.Call(slots::TransportFillerMakerSet, {0, 0});
    m.Call(slots::MessageClassSet,
           {0, BindHost(b, +[](PPCContext& c, uint8_t* x) { slots::TransportValueMessageCreateA.Call(c, x); }), 0, 0});
    m.Call(slots::MessageClassSet,
           {1, BindHost(b, +[](PPCContext& c, uint8_t* x) { slots::TransportValueMessageCreateB.Call(c, x); }), 0, 0});
    netconsoles::OpenSockets(*network_, i, session_key_);
    const uint32_t own = PeerList(b).local;
    // A console's own record sits on the diagonal of records_, which is why loops over its peers
    // skip the entry equal to its own number.
    records_[i][i] = own;
    Peer(b, own).record_index = i;
    if (!own_ids_) continue;
    m.Call(slots::PeerActivate, {own, static_cast<uint32_t>(i)});
    Peer(b, own).flag_a = 1;
  }
  // With two meeting, Meet(0) finds nobody and only marks console 0; Meet(1) then opens both
  // directions between them.
  for (int i = 0; i < meeting; ++i) Meet(i);
}

void LobbyConsolesTest::Meet(int i) {
  // Call this once per console, since a second call would open a second link to everyone already
  // met.
  met_[i] = true;
  for (int j = 0; j < network_->size(); ++j) {
    if (j == i || !met_[j]) continue;
    // Each side opens its own link and keeps its own record of the other, so a pair yields two
    // records.
    for (auto [from, to] : {std::pair{i, j}, std::pair{j, i}}) {
      // Another process's console takes its own side.
      if (!network_->here(from)) continue;
      PeerMachine& m = M(from);
      uint8_t* b = m.base();
      const int32_t c = netconsoles::OpenLink(*network_, from, to);
      ASSERT_GE(c, 0);
      const uint32_t r = m.Call(slots::SlotAllocate, {0, static_cast<uint32_t>(c)}).u32();
      ASSERT_NE(r, 0u);
      Peer(b, r).live_state = kPeerLive;
      m.Call(slots::SlotListLinkAlias, {r});
      // The peer is activated under its console number, the same number its own record gets in
      // Start when own_ids_ is set.
      m.Call(slots::PeerActivate, {r, static_cast<uint32_t>(to)});
      Peer(b, r).record_index = to;
      Peer(b, r).flag_a = 1;
      records_[from][to] = r;
      // A client's lobby belongs to the host: its properties start over bound to it.
      if (from != kHost && to == kHost) {
        // The client's own record is made inactive before the host's is made active, and the
        // handlers are notified only after both. This happens whichever of the two meets last, as
        // both directions pass through here.
        m.Call(slots::LobbyManagerSetActive, {records_[from][from], 0});
        m.Call(slots::LobbyManagerSetActive, {r, 1});
        m.Call(slots::LobbyHandlersNotify);
      }
      // What this console sends the new peer starts from the defaults.
      m.Call(slots::LobbyHandlersCallC, {r});
    }
  }
}

void LobbyConsolesTest::Frame(const std::function<void(int)>& before_send) {
  netconsoles::Frame(*network_, now_us_, [&](PeerMachine& m, int i) {
    if (!met_[i]) return;
    // Runs ahead of the property ticks, so what a test changes here is in place when this frame's
    // properties are sent.
    if (before_send) before_send(i);
    for (auto [j, peer] : records_[i])
      if (j != i) m.Call(slots::LobbyPropertyTick, {peer});
  });
}

}  // namespace tb::test
