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
#include "game/net_transport/online_consoles.h"
#include "game/net_replication/shared_object_bench.h"
#include "game_menus/menu_hooks.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/replica_messages.h"
#include "net_replication/player_motion.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_replication/shared_objects.h"
#include "stage_words/stage_words.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/lobby_handlers.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "matchmaking/session_search.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_core/replica_handshake.h"
#include "net_core/peer_records.h"
#include "net_session/join_exchange.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "matchmaking/voice_talkers.h"
#include "net_session/session_start.h"
#include "net_transport/system_link.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"

namespace tb::test {
namespace {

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
  EXPECT_NE(slots::NetSessionActiveGet.Call(M(host).ctx(), B(host)), 0u) << "the new host hosts";
  const uint32_t chosen = Record(other, host);
  EXPECT_EQ(slots::LobbyAuxGet.Call(M(other).ctx(), B(other)), chosen);
  EXPECT_EQ(slots::LobbyManagerGet.Call(M(other).ctx(), B(other)), chosen) << "the new host owns the lobby";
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
  ExpectClientsMoveIntoNewSession();
}

}  // namespace
}  // namespace tb::test
