#include "game/net_core/lobby_consoles.h"
#include "game_main/game_main.h"
#include "lobby_control/lobby_control.h"
#include "local_players/player_slots.h"
#include "matchmaking/session_record.h"
#include "net_core/peer_records.h"
#include "net_replication/player_motion.h"
#include "net_transport/net_state.h"
#include "net_transport/peer_slots.h"
#include "net_transport/system_link.h"

namespace tb::test {
namespace {

// Consoles over the loopback link: one hosts a system-link lobby, the others
// find it, join and leave.
class SystemLinkConsolesTest : public LobbyConsolesTest {
 protected:
  static constexpr uint32_t kSlot = 0x5D000000;
  SystemLinkConsolesTest() { net_players_ = true; }
  // User 0 signed in on each console, with a name; the network players' class
  // tables as the image holds them.
  void BeforeNetwork(int i) override {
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
    // The front end, in the multiplayer menus, with the first session record current.
    Store32(b, game_main::kCurrentStage, static_cast<uint32_t>(game_main::kFrontEndStage));
    NetState(b).multiplayer = 1;
    Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
  }
  int FramesUntil(const std::function<bool()>& done, int limit = 60) {
    int f = 0;
    for (; f < limit && !done(); ++f) Frame();
    return f;
  }
  // Console 0 hosts a system-link lobby of eight players, its own address
  // known and the session up, as the online state machine leaves it.
  void Host() {
    M(kHost).Call(slots::__imp__XNetGetTitleXnAddr, {kNetStateBlock + uint32_t{offsetof(NetStateBlock, title_address)}});
    NetState(B(kHost)).title_address_known = 1;
    M(kHost).Call(slots::LobbyHostStart, {1, 0});
    ASSERT_EQ(NetState(B(kHost)).mode, 1);
    NetState(B(kHost)).mode = 4;
    M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + kMatchPlayerLimitProperty, 8});
  }
  // Console i searches, finds the host and joins it.
  void FindAndJoin(int i) {
    M(i).Call(slots::FoundGamesClear);
    M(i).Call(slots::DiscoveryProbeSend);
    FramesUntil([&] { return M(i).Call(slots::FoundGamesCount).u32() > 0; });
    ASSERT_EQ(M(i).Call(slots::FoundGamesCount).u32(), 1u) << "console " << i;
    const uint32_t entry = M(i).Call(slots::FoundGameEntry, {0}).u32();
    const FoundGameRecord& found = View<FoundGameRecord>(B(i), entry);
    M(i).Call(slots::SessionJoinStart, {entry + 8, entry + 16, entry + 32, found.config, 1});
    FramesUntil([&] { return NetState(B(i)).mode == 4; }, 120);
    ASSERT_EQ(NetState(B(i)).mode, 4) << "console " << i;
  }
  uint32_t OwnId(int i) { return Peer(B(i), M(i).Call(slots::NetSessionObjectGet).u32()).id_entry.key; }
  // Console i's record of the peer with that id, or 0.
  uint32_t PeerWithId(int i, uint32_t id) { return M(i).Call(slots::PeerFindById, {id}).u32(); }
};

TEST_F(SystemLinkConsolesTest, AHostIsFoundJoinedAndLeft) {
  Start(2, 0);
  Host();
  FindAndJoin(1);
  const uint32_t id = OwnId(1);
  ASSERT_NE(id, kPeerIdInvalid);
  EXPECT_NE(id, OwnId(kHost));
  const uint32_t on_host = PeerWithId(kHost, id);
  ASSERT_NE(on_host, 0u) << "the host keeps a record of the joiner under the id it gave";
  EXPECT_EQ(Peer(B(kHost), on_host).local, 0);
  EXPECT_EQ(Peer(B(1), M(1).Call(slots::LobbyManagerGet).u32()).id_entry.key, OwnId(kHost));
  M(1).Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(NetState(B(1)).mode, 5);
  FramesUntil([&] { return NetState(B(1)).pending != 0; });
  EXPECT_NE(NetState(B(1)).pending, 0u) << "the host's echo of the leave";
}

}  // namespace
}  // namespace tb::test
