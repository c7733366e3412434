/*
 * Builds the state that lets several consoles run the online state machine in one process, and
 * checks how two clients come out of losing their host. The doubles are shared by the consoles, so
 * those that need per-console state key it by the memory base they are called with. SetUp writes
 * each console's starting state, the frame helpers step the state machine and collect consoles
 * that stopped, and the migration check samples the phases between frames. Player joins and link
 * cuts belong before that check.
 */
#include "game/net_transport/online_consoles.h"

#include <cstring>

#include "consolelib/net_library.h"
#include "consolelib/net_qos.h"
#include "front_end_setup/front_end_setup.h"
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game/net_replication/shared_object_bench.h"
#include "stage_words/stage_words.h"
#include "lobby_control/lobby_hooks.h"
#include "lobby_control/lobby_control.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "matchmaking/session_search.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "matchmaking/signin_join.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_core/peer_status_messages.h"
#include "net_core/replica_handshake.h"
#include "net_replication/net_replication.h"
#include "render_text/render_text.h"
#include "image_constants.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_replication/replica_messages.h"
#include "net_replication/shared_objects.h"
#include "net_session/hosting.h"
#include "net_transport/control_messages.h"
#include "net_session/join_exchange.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "net_records/peer_slots.h"
#include "net_session/session_start.h"
#include "net_transport/system_link.h"
#include "net_session/transport_classes.h"
#include "net_session/online_state_machine.h"

namespace tb::test {

void OnlineConsolesTest::SetUp() {
  // meeting_ has to be set before this call; the late-client test lowers it to 2 so that console 2
  // can join by itself afterwards.
  Start(3, meeting_);
  // The services beside the session and the front end stand aside; the
  // stage each console runs is its own.
  for (auto* s : SlotList{&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate,
                  &slots::QosSearchUpdate, &slots::QosHostProbeUpdate, &slots::SessionHandle,
                  &slots::BandwidthProbeUpdate, &slots::UserListTablePoll, &slots::UserListEntryScan,
                  &slots::UserListEntryUpdate, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState,
                  &slots::StampMatchStarting})
    Double(*s);
  Double(slots::UserListEntryWordA, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::NetObjectFindByUserWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // One double answers for all the consoles, and the memory base tells which one is asking.
  Double(slots::CurrentStage, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = stage_[b]; });
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::PlayerSlotOnlineFlag, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // The request is only recorded and stage_ stays as it was, so a test that wants the console to
  // have arrived on the new stage must set stage_ itself.
  Double(slots::SetNextStage, [this](PPCContext& c, uint8_t* b) { next_stage_[b] = c.r3.u32; });
  InstallFunctionTable();
  for (int i = 0; i < 3; ++i) {
    if (!Here(i)) continue;
    uint8_t* b = B(i);
    // The image's tables of the link's status and time-base messages.
    WriteSharedObjectClassTables(
        b, BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPinClassId; }),
        BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPeerStatusClassId; }),
        rex::GuestRoutineAddress(slots::TransportEmptyMessageRead));
    for (uint32_t table : {kPeerStatusMessageClass, kPeerTimeStampMessageClass}) InheritBaseOperations(b, table);
    stage_[b] = 3;
    netlib::SetEthernetLink(b, true);
    auto& s = NetState(b);
    // The tests take mode 4 as still being in the game; a console whose game is torn down drops to
    // 0.
    s.mode = 4;
    s.multiplayer = 1;
    s.ethernet_link_up = 1;
    for (uint32_t w : {kSessionEntryDeadline, kSessionSyncDeadline}) StoreF32(b, w, kDeadlineUnstarted);
    // Every console was admitted: introduced, listed and synchronised.
    for (auto [j, r] : records_[i]) {
      Peer(b, r).flag_a = 1;
      Peer(b, r).flag_b = 1;
      Peer(b, r).flag_c = 1;
    }
  }
}

void OnlineConsolesTest::Frames(int n) {
  for (int f = 0; f < n; ++f)
    Frame([this](int i) {
      // A stopped console is noted but not taken out of later frames, so the tests check that
      // stopped_ is empty.
      const CallResult r = M(i).Call(slots::OnlineStateUpdate);
      if (r.stopped) stopped_.insert(i);
    });
}

void HostMigrationConsolesTest::BeforeNetwork(int i) {
  if (!players_) return;
  uint8_t* b = B(i);
  // This runs once per console while the doubles serve them all, so they are made on the first
  // pass only.
  if (!doubled_) {
    doubled_ = true;
    // The replicated state's sub-objects are not part of these consoles.
    DoubleReturning(slots::LocalPlayerMotionRecordInit, 0);
    DoubleReturning(slots::RemotePlayerMotionHistoryInit, 0);
  }
  WriteNetPlayerClassTables(b);
  // The image's time a network event's message shows.
  StoreF32(b, kConst30B4, 4.5f);
  // The slot is cleared first so that only the two fields set below are nonzero, and then its
  // address goes into the first entry of the slot table.
  rex::FillBytes(b, kSlot, 0, sizeof(PlayerSlot));
  View<PlayerSlot>(b, kSlot).in_use = 1;
  View<PlayerSlot>(b, kSlot).user_index = 0;
  Store32(b, kPlayerSlots, kSlot);
}

void HostMigrationConsolesTest::JoinPlayers() {
  // Every console must hold console i's player under the same user id and index, since later
  // lookups go by index: console 1's player is 21 everywhere. Console i creates it as a local
  // player and registers it; the others build their copy against their own peer record of console
  // i.
  for (int i = 0; i < 3; ++i) {
    const uint64_t id = kUserIdBase + static_cast<uint64_t>(i);
    const uint32_t index = kPlayerIndexBase + static_cast<uint32_t>(i);
    if (Here(i)) {
      const uint32_t local = M(i).Call(slots::NetLocalPlayerJoin, {0, id, 0, 0, 1}).u32();
      ASSERT_NE(local, 0u) << i;
      M(i).Call(slots::NetPlayerRegister, {local, index});
      players_of_[i][i] = local;
    }
    for (int j = 0; j < 3; ++j) {
      if (j == i || !Here(j)) continue;
      const uint32_t copy = M(j).Call(slots::PlayerListSetup, {Record(j, i), id, 0, 0, index}).u32();
      ASSERT_NE(copy, 0u) << j << " of " << i;
      players_of_[j][i] = copy;
    }
  }
  // A second pass, so that no player is put in the session before all the copies exist.
  for (auto& [j, players] : players_of_)
    for (auto [i, o] : players) {
      M(j).Call(slots::NetPlayerSessionFlagSet, {o, 1});
      ASSERT_NE(Load8(B(j), o + netplayer::kInSession), 0) << j << " holds " << i;
    }
}

void HostMigrationConsolesTest::SetUp() {
  OnlineConsolesTest::SetUp();
  // Passes straight through to the game's own routine, so that a cut link is judged by that
  // routine and not by a fixed answer.
  Double(slots::PeerConnectStep, [](PPCContext& c, uint8_t* b) { slots::PeerConnectStep.CallOriginal(c, b); });
  for (auto* s : SlotList{&slots::OpenDatagramSocket, &slots::OpenBroadcastSocket, &slots::SessionSetOpen}) Double(*s);
  Double(slots::PrimaryPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5E001000; });
  // The session service's tasks, done at once: a new session with a key of
  // its own, a join that takes the host's, a delete.
  Double(slots::SessionCreateForHost, [](PPCContext& c, uint8_t* b) {
    // The record's address is taken before the guest calls below, whose own arguments also travel
    // in the registers from r3 up.
    const uint32_t record = c.r3.u32;
    auto& r = SessionAt(b, record);
    // The key pair is made in the calling console's own memory, the 8-byte id at 0x5E000200 and
    // the key right behind it at 0x5E000208, then copied into the record and registered.
    CallGuest(c, b, slots::__imp__XNetCreateKey, {kNewKeyId, kNewKey});
    rex::ReadBytes(b, kNewKeyId, r.info.id, 8);
    rex::ReadBytes(b, kNewKey, r.info.key, 16);
    CallGuest(c, b, slots::__imp__XNetRegisterKey, {kNewKeyId, kNewKey});
    r.state = kSessionHosting;
  });
  Double(slots::SessionJoinLinkTask, [](PPCContext& c, uint8_t* b) {
    // r4 and r5 point at the host's id and key. Copying them gives both records the same session
    // id, which the migration check compares. Finishing inside the call is also why phase 3 never
    // lasts until a sample.
    auto& r = SessionAt(b, c.r3.u32);
    rex::ReadBytes(b, c.r4.u32, r.info.id, 8);
    rex::ReadBytes(b, c.r5.u32, r.info.key, 16);
    CallGuest(c, b, slots::__imp__XNetRegisterKey, {c.r4.u32, c.r5.u32});
    r.state = kSessionJoined;
  });
  // Only the state changes; the id and key stay in the record.
  Double(slots::SessionDeleteRequest, [](PPCContext& c, uint8_t* b) { SessionAt(b, c.r3.u32).state = kSessionNone; });
  // Called again because doubles were added after the base SetUp made its own call.
  InstallFunctionTable();
  for (int i = 0; i < 3; ++i) {
    if (!Here(i)) continue;
    uint8_t* b = B(i);
    auto& s = S(i);
    s.system_link = 1;
    // The host's session: every console holds its key.
    auto& r = SessionAt(b, kSessionRecordA);
    rex::ReadBytes(b, netconsoles::kKeyId, r.info.id, 8);
    rex::ReadBytes(b, netconsoles::kKey, r.info.key, 16);
    r.state = i == kHost ? kSessionHosting : kSessionJoined;
    // The current-session pointer and connect must name the same record, as both are used to find
    // the console's session.
    Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
    s.connect = kSessionRecordA;
  }
}

void HostMigrationConsolesTest::ClientFrames(int n, const std::function<bool()>& until) {
  // The condition is tested before each frame, so one that already holds runs no frame, and an
  // empty one lets all n run. The state after the nth frame is not tested.
  for (int f = 0; f < n && !(until && until()); ++f)
    Frame([this](int i) {
      // This leaves out only the host's state machine; silencing its links is up to the test,
      // through Impair.
      if (i == kHost) return;
      if (M(i).Call(slots::OnlineStateUpdate).stopped) stopped_.insert(i);
    });
}

void HostMigrationConsolesTest::ExpectClientsMoveIntoNewSession() {
  // Until both clients are through the session change, noting each phase.
  ClientFrames(60 * 60, [this] {
    for (int i : {1, 2}) phases_[i].insert(S(i).online_phase);
    return phases_[1].size() > 1 && phases_[2].size() > 1 && S(1).online_phase == 0 && S(2).online_phase == 0 &&
           S(1).host_migration == 0 && S(2).host_migration == 0;
  });
  ASSERT_TRUE(stopped_.empty()) << "a console reached a routine that is not built";
  // One of the two became host (phases 1, 2, 5), the other followed it
  // (phase 3 ends in the frame it starts here, then 4 and 6); both ended
  // the change.
  const int host = phases_[1].contains(1) ? 1 : 2, other = 3 - host;
  EXPECT_EQ(phases_[host], (std::set<uint32_t>{0, 1, 2, 5}));
  EXPECT_EQ(phases_[other], (std::set<uint32_t>{0, 4, 6}));
  EXPECT_NE(slots::NetSessionActiveGet.Call(M(host).ctx(), B(host)), 0u);
  EXPECT_EQ(slots::NetSessionActiveGet.Call(M(other).ctx(), B(other)), 0u);
  // The same new session on both, the other's lobby owned by the new host.
  const uint32_t hosted = S(host).connect, joined = S(other).connect;
  EXPECT_EQ(SessionAt(B(host), hosted).state, kSessionHosting);
  EXPECT_EQ(SessionAt(B(other), joined).state, kSessionJoined);
  EXPECT_EQ(std::memcmp(SessionAt(B(host), hosted).info.id, SessionAt(B(other), joined).info.id, 8), 0);
  EXPECT_EQ(slots::LobbyManagerGet.Call(M(other).ctx(), B(other)), Record(other, host));
  for (int i : {1, 2}) {
    EXPECT_EQ(S(i).mode, 4u) << i;
    EXPECT_EQ(S(i).online_phase, 0u) << i;
    EXPECT_EQ(S(i).pending, 0u) << i << " the membership list matched";
    for (uint32_t k = 0; k < kNetEventFlagCount; ++k) EXPECT_EQ(S(i).event_flags[k], 0) << i << " flag " << k;
    // The two stay each other's peers, their players in the session; the
    // lost host's player is gone.
    EXPECT_EQ(Peer(B(i), Record(i, 3 - i)).live_state, kPeerLive) << i;
    for (int j : {1, 2}) EXPECT_NE(Load8(B(i), players_of_[i][j] + netplayer::kInSession), 0) << i << " holds " << j;
    // Players are looked up by the indices JoinPlayers gave them: the lost host's must give 0, and
    // on console 1 the other client's is 20 + 2 = 22.
    EXPECT_EQ(slots::NetObjectMapFind.Call(M(i).ctx(), B(i), kPlayerIndexBase + kHost), 0u) << i;
    EXPECT_NE(slots::NetObjectMapFind.Call(M(i).ctx(), B(i), kPlayerIndexBase + static_cast<uint32_t>(3 - i)), 0u) << i;
    // Its players are told their host has gone, in the front end's box for
    // a network event, while the game goes on.
    const auto& told = View<TimedMessageRecord>(B(i), kTimedMessage);
    EXPECT_EQ(told.text_id, 40368u) << i;
    EXPECT_EQ(told.style, 1) << i;
    EXPECT_EQ(told.time_left, 4.5f) << i;
  }
  EXPECT_TRUE(stopped_.empty());
}

}  // namespace tb::test
