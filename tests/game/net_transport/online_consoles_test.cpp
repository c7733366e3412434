// Three consoles started as the game starts its network run the online
// state machine every frame over the loopback network: the lobby's host and
// two clients, each with its own link, stage and front end.
#include <map>
#include <set>

#include "consolelib/net_qos.h"
#include "front_end_setup/front_end_setup.h"
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game/net_replication/shared_object_bench.h"
#include "game_hooks/menu_hooks.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/net_replication.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_replication/shared_objects.h"
#include "game_main/game_main.h"
#include "local_players/player_identity.h"
#include "local_players/player_slots.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/net_players.h"
#include "matchmaking/session_record.h"
#include "matchmaking/session_search.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_transport/join_exchange.h"
#include "net_transport/net_state.h"
#include "net_transport/online_state.h"
#include "net_transport/pending_stats2.h"
#include "net_transport/session_start.h"
#include "net_transport/system_link.h"

namespace tb::test {
namespace {

class OnlineConsolesTest : public LobbyConsolesTest {
 protected:
  void SetUp() override {
    Start(3, 3);
    // The services beside the session and the front end stand aside; the
    // stage each console runs is its own.
    for (auto* s : {&slots::TimeSyncUpdate, &slots::SessionOptionsRefresh, &slots::QosListenUpdate,
                    &slots::QosSearchUpdate, &slots::QosHostProbeUpdate, &slots::SessionHandle,
                    &slots::BandwidthProbeUpdate, &slots::UserListTablePoll, &slots::UserListEntryScan,
                    &slots::UserListEntryUpdate, &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState,
                    &slots::PropertyOwnersPeerRemoved, &slots::NetObjectListClear, &slots::StampMatchStarting})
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
        for (uint32_t op = 0; op < kMessageClassSlots + 2; ++op)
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

}  // namespace
}  // namespace tb::test
