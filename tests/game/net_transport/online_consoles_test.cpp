// Three consoles started as the game starts its network run the online
// state machine every frame over the loopback network: the lobby's host and
// two clients, each with its own link, stage and front end.
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "consolelib/net_library.h"
#include "consolelib/net_qos.h"
#include "front_end_setup/front_end_setup.h"
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game/net_replication/shared_object_bench.h"
#include "game_hooks/menu_hooks.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/replica_messages.h"
#include "net_replication/player_motion.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_replication/shared_objects.h"
#include "game_main/game_main.h"
#include "local_players/player_identity.h"
#include "local_players/player_slots.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_players.h"
#include "matchmaking/session_record.h"
#include "matchmaking/session_search.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_core/net_player.h"
#include "net_core/peer_records.h"
#include "net_core/replica_handshake.h"
#include "net_transport/join_exchange.h"
#include "net_transport/net_state.h"
#include "net_transport/online_state.h"
#include "matchmaking/voice_talkers.h"
#include "net_transport/session_start.h"
#include "net_transport/system_link.h"
#include "net_transport/transport_classes.h"

namespace tb::test {
namespace {

class OnlineConsolesTest : public LobbyConsolesTest {
 protected:
  void SetUp() override {
    Start(3, meeting_);
    // The services beside the session and the front end stand aside; the
    // stage each console runs is its own.
    for (auto* s : {&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate,
                    &slots::QosSearchUpdate, &slots::QosHostProbeUpdate, &slots::SessionHandle,
                    &slots::BandwidthProbeUpdate, &slots::UserListTablePoll, &slots::UserListEntryScan,
                    &slots::UserListEntryUpdate, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState,
                    &slots::StampMatchStarting})
      Double(*s);
    Double(slots::UserListEntryWordA, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NetObjectFindByUserWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = stage_[b]; });
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::PlayerSlotOnlineFlag, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::SetNextStage, [this](PPCContext& c, uint8_t* b) { next_stage_[b] = c.r3.u32; });
    InstallFunctionTable();
    for (int i = 0; i < 3; ++i) {
      uint8_t* b = B(i);
      // The image's tables of the link's status and time-base messages.
      WriteSharedObjectClassTables(
          b, BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPinClassId; }),
          BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPeerStatusClassId; }));
      for (uint32_t table : {kPeerStatusMessageClass, kPeerTimeStampMessageClass})
        for (uint32_t op = 0; op < kMessageClassSlots; ++op)
          if (Load32(b, table + 4 * op) == 0) Store32(b, table + 4 * op, Load32(b, kMessageBaseClass + 4 * op));
      stage_[b] = 3;
      netlib::SetEthernetLink(b, true);
      auto& s = NetState(b);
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
  // Whole frames: receive, the online state machine, the property send, send.
  void Frames(int n) {
    for (int f = 0; f < n; ++f)
      Frame([this](int i) {
        const CallResult r = M(i).Call(slots::OnlineStateUpdate);
        if (r.stopped) stopped_.insert(i);
      });
  }
  NetStateBlock& S(int i) { return NetState(B(i)); }
  uint32_t NextStage(int i) { return next_stage_.contains(B(i)) ? next_stage_[B(i)] : 0; }
  std::map<uint8_t*, uint32_t> stage_, next_stage_;
  std::set<int> stopped_;
  int meeting_ = 3;
};

TEST_F(OnlineConsolesTest, AHostAndTwoClientsRunWholeFramesUntilOnesLinkGoesDown) {
  Frames(60);
  ASSERT_TRUE(stopped_.empty()) << "a console reached a routine that is not built";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(S(i).mode, 4u) << i;
    for (uint32_t k = 0; k < kNetEventFlagCount; ++k) EXPECT_EQ(S(i).event_flags[k], 0) << i << " flag " << k;
    EXPECT_EQ(NextStage(i), 0u) << i;
  }
  // Admitted clients start no deadline.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadF32(B(i), kSessionSyncDeadline), kDeadlineUnstarted) << i;

  // Console 2's cable is pulled: its game ends with flag 18 and it goes back
  // to the front end; the others play on.
  netlib::SetEthernetLink(B(2), false);
  Frames(1);
  EXPECT_EQ(S(2).event_flags[kFlagLinkDown], 1);
  EXPECT_EQ(S(2).mode, 0u) << "torn down";
  EXPECT_EQ(NextStage(2), kFrontEndStage);
  Frames(30);
  for (int i : {0, 1}) {
    EXPECT_EQ(S(i).mode, 4u);
    EXPECT_EQ(NextStage(i), 0u);
  }
  EXPECT_TRUE(stopped_.empty());
}

TEST_F(OnlineConsolesTest, AFatalEventSendsOnlyItsConsoleToTheFrontEnd) {
  Frames(10);
  S(1).event_flags[kFlagSessionChangeFailed] = 1;
  S(kHost).event_flags[kFlagJoinFailed] = 1;
  S(kHost).event_flags[kFlagNewSessionFailed] = 1;
  Frames(1);
  EXPECT_EQ(NextStage(1), kFrontEndStage);
  EXPECT_EQ(NextStage(kHost), 0u) << "flag 2 is the lowest raised";
  EXPECT_EQ(NextStage(2), 0u);
  // On the front end already, nothing more happens.
  next_stage_.clear();
  stage_[B(1)] = kFrontEndStage;
  Frames(1);
  EXPECT_EQ(NextStage(1), 0u);
  EXPECT_TRUE(stopped_.empty());
}

// Console 2 comes in after the others: the host admits it through flags A, B
// and C, each told to it over the link, and it passes each on to console 1.
class LateClientConsolesTest : public OnlineConsolesTest {
 protected:
  static constexpr int kLate = 2;
  void SetUp() override {
    meeting_ = 2;
    OnlineConsolesTest::SetUp();
    JoinLate();
    if (HasFatalFailure()) return;
    // Nobody has admitted it yet (its own record started as admitted); the
    // join and the introduction told it the others were admitted long ago.
    for (int i = 0; i < 3; ++i) {
      auto& r = Peer(B(i), Record(i, kLate));
      r.flag_a = r.flag_b = r.flag_c = 0;
    }
    for (int j : {kHost, 1}) {
      const auto& r = Peer(B(kLate), Record(kLate, j));
      ASSERT_EQ(r.flag_a + r.flag_b + r.flag_c, 3) << j;
    }
  }
  // Console 2 joins as the game joins: its request goes to the host, whose
  // accept introduces it to console 1 and console 1 to it. Each side of the
  // join and of the introduction marks the other admitted.
  void JoinLate() {
    static constexpr uint64_t kNonce = 0x00A1B2C3D4E5F607ull;
    PeerMachine& m = M(kLate);
    uint8_t* b = B(kLate);
    met_[kLate] = true;
    // The clients' current session, under whose key the introduced addresses are read.
    for (int i : {1, kLate}) {
      rex::ReadBytes(B(kHost), netconsoles::kKeyId, SessionAt(B(i), kSessionRecordA).info.id, 8);
      Store32(B(i), kCurrentSessionRecordPtr, kSessionRecordA);
    }
    const int32_t c = netconsoles::OpenLink(*network_, kLate, kHost);
    ASSERT_GE(c, 0);
    const uint32_t host = m.Call(slots::SlotAllocate, {0, static_cast<uint32_t>(c)}).u32();
    ASSERT_NE(host, 0u);
    Peer(b, host).live_state = kPeerLive;
    m.Call(slots::SlotListLinkAlias, {host});
    m.Call(slots::LobbyManagerSetActive, {Record(kLate, kLate), 0});
    m.Call(slots::LobbyManagerSetActive, {host, 1});
    m.Call(slots::LobbyHandlersNotify);
    m.Call(slots::LobbyHandlersCallC, {host});
    records_[kLate][kHost] = host;
    NetState(b).mode = kNetModeJoining;
    NetState(b).join_nonce = kNonce;
    const uint32_t request = m.Call(slots::JoinRequestMessageCreate).u32();
    ASSERT_NE(request, 0u);
    m.Call(slots::JoinRequestMessageInit, {request, kNonce, 1});
    m.Call(slots::NetMessageSetDelivery, {request, 300, 0xFFFFFFFFu});
    m.Call(slots::NetMessageQueue, {request, static_cast<uint32_t>(c)});
    auto id_on = [&](int i, int j) { return M(i).Call(slots::PeerFindById, {Peer(B(j), Record(j, j)).id_entry.key}).u32(); };
    for (int f = 0; f < 120 && !(NetState(b).mode == kNetModeJoined && id_on(1, kLate) != 0 && id_on(kLate, 1) != 0); ++f)
      Frame();
    ASSERT_EQ(NetState(b).mode, kNetModeJoined) << "the host accepted the join";
    ASSERT_NE(records_[kHost][kLate] = id_on(kHost, kLate), 0u);
    ASSERT_NE(records_[1][kLate] = id_on(1, kLate), 0u) << "console 1 was introduced to the joiner";
    ASSERT_NE(records_[kLate][1] = id_on(kLate, 1), 0u) << "the joiner was introduced to console 1";
    // The links the introduction opened come up.
    for (int f = 0; f < 30; ++f) Frame();
  }
  // Flags A, B and C of console 2 as console i holds them.
  std::array<uint8_t, 3> Flags(int i) {
    const auto& r = Peer(B(i), Record(i, kLate));
    return {r.flag_a, r.flag_b, r.flag_c};
  }
};

TEST_F(LateClientConsolesTest, AJoiningClientPassesFlagsABAndCOnEveryConsole) {
  using Flagset = std::array<uint8_t, 3>;
  const Flagset none{0, 0, 0}, a{1, 0, 0}, ab{1, 1, 0}, all{1, 1, 1};
  std::map<int, std::vector<Flagset>> seen;
  for (int i = 0; i < 3; ++i) seen[i].push_back(Flags(i));
  // The host's admission: A (introduced), B (listed), then C once every
  // console answered the new cycle's set-ups and resends; each is told to
  // the client, which passes it on to console 1.
  for (int f = 0; f < 600 && !(Flags(kHost) == all && Flags(1) == all && Flags(kLate) == all); ++f) {
    Frames(1);
    for (int i = 0; i < 3; ++i)
      if (seen[i].back() != Flags(i)) seen[i].push_back(Flags(i));
  }
  ASSERT_TRUE(stopped_.empty()) << "a console reached a routine that is not built";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i], (std::vector<Flagset>{none, a, ab, all})) << i;
    for (uint32_t k = 0; k < kNetEventFlagCount; ++k) EXPECT_EQ(S(i).event_flags[k], 0) << i << " flag " << k;
    EXPECT_EQ(NextStage(i), 0u) << i;
  }
  // The client took both set-ups; the host and console 1 resent their
  // ordered histories to it; ready, it applies ordered messages.
  for (int j : {kHost, 1}) {
    EXPECT_EQ(PeerSetupApplied(B(kLate), Record(kLate, j)), 1) << j;
    EXPECT_EQ(PeerHistorySynced(B(j), Record(j, kLate)), 1) << j;
  }
  EXPECT_EQ(PeerReplicationReady(B(kLate), Record(kLate, kLate)), 1);
}

// The host's console stops: its links go silent both ways and it runs no
// more frames. The clients find it lost, elect a new host among themselves
// and move into the new host's system-link session.
class HostMigrationConsolesTest : public OnlineConsolesTest {
 protected:
  static constexpr uint32_t kNewKeyId = 0x5E000200, kNewKey = 0x5E000208;
  static constexpr uint32_t kSlot = 0x5D000000;
  static constexpr uint64_t kUserIdBase = 0x0009000000000300ull;
  static constexpr uint32_t kPlayerIndexBase = 20;
  // With players=true each console's user 0 plays, so the consoles' players
  // stand in the session.
  explicit HostMigrationConsolesTest(bool players = false) : players_(players) { net_players_ = players; }
  void BeforeNetwork(int i) override {
    if (!players_) return;
    uint8_t* b = B(i);
    if (i == 0) {
      // The replicated state's sub-objects are not part of these consoles.
      DoubleReturning(slots::LocalPlayerMotionRecordInit, 0);
      DoubleReturning(slots::RemotePlayerMotionHistoryInit, 0);
    }
    WriteNetPlayerClassTables(b);
    rex::FillBytes(b, kSlot, 0, sizeof(PlayerSlot));
    View<PlayerSlot>(b, kSlot).in_use = 1;
    View<PlayerSlot>(b, kSlot).user_index = 0;
    Store32(b, kPlayerSlots, kSlot);
  }
  // Console i's user joins as the game joins a local player; every other
  // console takes the copy the host's announcement would make; the player
  // is then activated everywhere as the object-flag notice does.
  void JoinPlayers() {
    for (int i = 0; i < 3; ++i) {
      const uint64_t id = kUserIdBase + static_cast<uint64_t>(i);
      const uint32_t index = kPlayerIndexBase + static_cast<uint32_t>(i);
      const uint32_t local = M(i).Call(slots::NetLocalPlayerJoin, {0, id, 0, 0, 1}).u32();
      ASSERT_NE(local, 0u) << i;
      M(i).Call(slots::NetPlayerRegister, {local, index});
      players_of_[i][i] = local;
      for (int j = 0; j < 3; ++j) {
        if (j == i) continue;
        const uint32_t copy = M(j).Call(slots::PlayerListSetup, {Record(j, i), id, 0, 0, index}).u32();
        ASSERT_NE(copy, 0u) << j << " of " << i;
        players_of_[j][i] = copy;
      }
    }
    for (auto& [j, players] : players_of_)
      for (auto [i, o] : players) {
        M(j).Call(slots::NetPlayerSessionFlagSet, {o, 1});
        ASSERT_NE(Load8(B(j), o + netplayer::kInSession), 0) << j << " holds " << i;
      }
  }
  void SetUp() override {
    OnlineConsolesTest::SetUp();
    Double(slots::PeerConnectStep, [](PPCContext& c, uint8_t* b) { slots::PeerConnectStep.CallOriginal(c, b); });
    for (auto* s : {&slots::OpenDatagramSocket, &slots::OpenBroadcastSocket, &slots::SessionSetOpen}) Double(*s);
    Double(slots::PrimaryPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5E001000; });
    // The session service's tasks, done at once: a new session with a key of
    // its own, a join that takes the host's, a delete.
    Double(slots::SessionCreateForHost, [](PPCContext& c, uint8_t* b) {
      const uint32_t record = c.r3.u32;
      auto& r = SessionAt(b, record);
      CallGuest(c, b, slots::__imp__XNetCreateKey, {kNewKeyId, kNewKey});
      rex::ReadBytes(b, kNewKeyId, r.info.id, 8);
      rex::ReadBytes(b, kNewKey, r.info.key, 16);
      CallGuest(c, b, slots::__imp__XNetRegisterKey, {kNewKeyId, kNewKey});
      r.state = kSessionHosting;
    });
    Double(slots::SessionJoinLinkTask, [](PPCContext& c, uint8_t* b) {
      auto& r = SessionAt(b, c.r3.u32);
      rex::ReadBytes(b, c.r4.u32, r.info.id, 8);
      rex::ReadBytes(b, c.r5.u32, r.info.key, 16);
      CallGuest(c, b, slots::__imp__XNetRegisterKey, {c.r4.u32, c.r5.u32});
      r.state = kSessionJoined;
    });
    Double(slots::SessionDeleteRequest, [](PPCContext& c, uint8_t* b) { SessionAt(b, c.r3.u32).state = kSessionNone; });
    InstallFunctionTable();
    for (int i = 0; i < 3; ++i) {
      uint8_t* b = B(i);
      auto& s = S(i);
      s.system_link = 1;
      auto& r = SessionAt(b, kSessionRecordA);
      rex::ReadBytes(B(kHost), netconsoles::kKeyId, r.info.id, 8);
      rex::ReadBytes(B(kHost), netconsoles::kKey, r.info.key, 16);
      r.state = i == kHost ? kSessionHosting : kSessionJoined;
      Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
      s.connect = kSessionRecordA;
    }
  }
  // Frames of the two clients; the host's console is gone.
  void ClientFrames(int n, const std::function<bool()>& until = {}) {
    for (int f = 0; f < n && !(until && until()); ++f)
      Frame([this](int i) {
        if (i == kHost) return;
        if (M(i).Call(slots::OnlineStateUpdate).stopped) stopped_.insert(i);
      });
  }
  std::map<int, std::set<uint32_t>> phases_;
  bool players_ = false;
  // Console j's network player of console i's user.
  std::map<int, std::map<int, uint32_t>> players_of_;
};

class HostMigrationWithPlayersTest : public HostMigrationConsolesTest {
 protected:
  HostMigrationWithPlayersTest() : HostMigrationConsolesTest(true) {}
};

TEST_F(HostMigrationConsolesTest, AKilledHostsClientsElectOneNewHostThatLeadsTheOtherIntoItsSession) {
  Frames(30);
  for (int i : {1, 2}) {
    network_->Impair(kHost, i, {.cut = true});
    network_->Impair(i, kHost, {.cut = true});
  }
  // Until one client has switched its links into the new host's session.
  ClientFrames(60 * 60, [this] {
    for (int i : {1, 2}) phases_[i].insert(S(i).online_phase);
    return S(1).online_phase == 6 || S(2).online_phase == 6;
  });
  ASSERT_TRUE(stopped_.empty()) << "a console reached a routine that is not built";
  const int other = S(1).online_phase == 6 ? 1 : 2, host = 3 - other;
  // The lower rank (console 1's id) won; the other accepted it.
  EXPECT_EQ(host, 1);
  EXPECT_EQ(S(host).online_phase, 5u);
  EXPECT_EQ(phases_[host], (std::set<uint32_t>{0, 1, 2, 5}));
  // Phase 3 ends in the frame it starts: the join here completes at once.
  EXPECT_EQ(phases_[other], (std::set<uint32_t>{0, 4, 6}));
  EXPECT_NE(CallGuest(M(host).ctx(), B(host), slots::NetSessionActiveGet, {}), 0u) << "the new host hosts";
  const uint32_t chosen = Record(other, host);
  EXPECT_EQ(CallGuest(M(other).ctx(), B(other), slots::LobbyAuxGet, {}), chosen);
  EXPECT_EQ(CallGuest(M(other).ctx(), B(other), slots::LobbyManagerGet, {}), chosen) << "the new host owns the lobby";
  // Both stand in the new session: the host's record and the other's joined copy.
  const uint32_t hosted = Load32(B(host), kCurrentSessionRecordPtr), joined = Load32(B(other), kCurrentSessionRecordPtr);
  EXPECT_EQ(SessionAt(B(host), hosted).state, kSessionHosting);
  EXPECT_EQ(SessionAt(B(other), joined).state, kSessionJoined);
  EXPECT_EQ(std::memcmp(SessionAt(B(host), hosted).info.id, SessionAt(B(other), joined).info.id, 8), 0);
  EXPECT_EQ(S(other).connect, joined);
  // The other's acknowledgement lets the new host end its side at once,
  // the other still its peer.
  ClientFrames(60, [&] { return S(host).online_phase == 0; });
  EXPECT_EQ(S(host).online_phase, 0u);
  EXPECT_EQ(S(host).host_migration, 0u);
  EXPECT_EQ(Peer(B(host), Record(host, other)).live_state, kPeerLive);
  EXPECT_EQ(S(host).connect, hosted);
}

// With players in the session the new host's membership list reaches the
// other client, which ends its change too.
TEST_F(HostMigrationWithPlayersTest, AKilledHostIsReplacedAndTheOthersMoveIntoTheNewSession) {
  JoinPlayers();
  Frames(30);
  ASSERT_TRUE(stopped_.empty());
  for (int i : {1, 2}) {
    network_->Impair(kHost, i, {.cut = true});
    network_->Impair(i, kHost, {.cut = true});
  }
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
  EXPECT_NE(CallGuest(M(host).ctx(), B(host), slots::NetSessionActiveGet, {}), 0u);
  EXPECT_EQ(CallGuest(M(other).ctx(), B(other), slots::NetSessionActiveGet, {}), 0u);
  // The same new session on both, the other's lobby owned by the new host.
  const uint32_t hosted = S(host).connect, joined = S(other).connect;
  EXPECT_EQ(SessionAt(B(host), hosted).state, kSessionHosting);
  EXPECT_EQ(SessionAt(B(other), joined).state, kSessionJoined);
  EXPECT_EQ(std::memcmp(SessionAt(B(host), hosted).info.id, SessionAt(B(other), joined).info.id, 8), 0);
  EXPECT_EQ(CallGuest(M(other).ctx(), B(other), slots::LobbyManagerGet, {}), Record(other, host));
  for (int i : {1, 2}) {
    EXPECT_EQ(S(i).mode, 4u) << i;
    EXPECT_EQ(S(i).online_phase, 0u) << i;
    EXPECT_EQ(S(i).pending, 0u) << i << " the membership list matched";
    for (uint32_t k = 0; k < kNetEventFlagCount; ++k) EXPECT_EQ(S(i).event_flags[k], 0) << i << " flag " << k;
    // The two stay each other's peers, their players in the session; the
    // lost host's player is gone.
    EXPECT_EQ(Peer(B(i), Record(i, 3 - i)).live_state, kPeerLive) << i;
    for (int j : {1, 2}) EXPECT_NE(Load8(B(i), players_of_[i][j] + netplayer::kInSession), 0) << i << " holds " << j;
    EXPECT_EQ(CallGuest(M(i).ctx(), B(i), slots::NetObjectMapFind, {kPlayerIndexBase + kHost}), 0u) << i;
    EXPECT_NE(CallGuest(M(i).ctx(), B(i), slots::NetObjectMapFind, {kPlayerIndexBase + static_cast<uint32_t>(3 - i)}), 0u) << i;
  }
  EXPECT_TRUE(stopped_.empty());
}

}  // namespace
}  // namespace tb::test
