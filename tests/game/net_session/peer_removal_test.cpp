/*
 * Removes a peer and checks that its players, ids and connection are given up in the right way.
 * Players are plain memory blocks linked to a peer's child list, and the calls that would clear or
 * free the record are doubles, so the record can still be inspected afterwards. The second
 * argument of PeerRemove picks the path for the ids: 0 returns them on this console, 1 passes them
 * to the leave notice instead. The last test covers the unique id derived from a player's network
 * id.
 */
#include "lobby_control/lobby_cycle.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_session/peer_removal.h"

#include "game/net_transport/system_link_bench.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/lobby_handlers.h"
#include "net_transport/net_objects.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_replication/lobby_link_messages.h"
#include "net_replication/net_replication.h"
#include "net_session/net_setup.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/game_session.h"
#include "net_core/peer_records.h"
#include "net_session/online_state.h"

namespace tb::test {
namespace {

using namespace tb::netplayer;

class PeerRemovalTest : public SystemLinkBench {
 protected:
  static constexpr uint32_t kObjects = 0x5E700000, kObjectTable = 0x5E7F0000;
  void SetUp() override {
    SystemLinkBench::SetUp();
    // A player's first word points at this table, through which the removal reaches its
    // operations. Entries +12 and +16 share one counter, so a full teardown adds two for each
    // player.
    WriteU32(kObjectTable + kNetRecordClassIdSlot, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }));
    const uint32_t release = StandIn([this](PPCContext&, uint8_t*) { ++releases_; });
    WriteU32(kObjectTable + 12, release);
    WriteU32(kObjectTable + 16, release);
    hits_ = &Double(slots::RemotePlayerHitApply);
    handlers_ = &Double(slots::LobbyHandlersPeerRemoved);
    replicas_ = &Double(slots::TrackedObjectsForgetPeer);
    owners_ = &Double(slots::SharedObjectPeerRemoved);
    // With the clearing and the release doubled, a first_player of zero after a removal can only
    // come from taking the players off the list.
    cleared_ = &Double(slots::PeerRecordClear);
    freed_ = &Double(slots::SlotRelease);
    notified_ = &Double(slots::PeerLeaveNotify);
    id_released_ = &Double(slots::PeerIdRelease);
    tracked_ = &Double(slots::TrackedIdAdd);
    session_leave_ = &Double(slots::SessionLeaveIfActive);
    // Answers that no object is local, so the players count as remote ones.
    DoubleReturning(slots::NetObjectIsLocal, 0);
    Double(slots::UserListIdRemove);
    Double(slots::UserListIdRemoveB);
    Double(slots::UserListsClear);
    InstallFunctionTable();
  }
  // A remote player of the peer with that network id.
  uint32_t Player(uint32_t peer, uint32_t i, uint32_t network_id) {
    // Blocks lie 0x1000 apart: player 5 sits at 0x5E705000, well below the shared objects one test
    // places from 0x5E710000 on.
    const uint32_t o = kObjects + i * 0x1000;
    WriteU32(o, kObjectTable);
    WriteU32(o + kNetworkId, network_id);
    WriteU32(o + kUserWord, 0xFFFFFFFF);
    rex::Store64(base(), o + kUserId, 0x9000 + i);
    // Appending links the player to the peer and makes that peer its owner; the removal finds its
    // players through this list.
    Call(slots::ChildListAppend, {peer, o});
    return o;
  }
  uint32_t releases_ = 0;
  CallRecorder *hits_ = nullptr, *handlers_ = nullptr, *replicas_ = nullptr,
               *owners_ = nullptr, *cleared_ = nullptr, *freed_ = nullptr, *notified_ = nullptr,
               *id_released_ = nullptr, *tracked_ = nullptr, *session_leave_ = nullptr;
};

TEST_F(PeerRemovalTest, SixPlayersAreTornDownAndTheFirstFourIdsGoBack) {
  const uint32_t peer = Join(2, 9);
  // A non-default selector, so that the id release below can be seen to pass it on as its second
  // argument.
  Peer(base(), peer).id_list_selector = 1;
  for (uint32_t i = 0; i < 6; ++i) Player(peer, i, 90001 + i);
  // Two shared objects own lobby properties too.
  const uint32_t shared_a = kObjects + 0x10000, shared_b = kObjects + 0x11000;
  // The list head names the first object and its next word the second; both must hear of the
  // removal, in list order.
  WriteU32(kSharedObjectList, shared_a);
  Shared(base(), shared_a).next = shared_b;
  Call(slots::PeerRemove, {peer, 0});
  EXPECT_EQ(hits_->count(), 6u);
  EXPECT_EQ(releases_, 12u) << "both release steps of each";
  EXPECT_EQ(Peer(base(), peer).first_player, 0u);
  for (CallRecorder* told : {handlers_, replicas_, cleared_, freed_}) {
    ASSERT_EQ(told->count(), 1u);
    EXPECT_EQ(told->last().r[0], peer);
  }
  ASSERT_EQ(owners_->count(), 2u);
  for (uint32_t i : {0u, 1u}) {
    EXPECT_EQ(owners_->calls[i].r[0], i == 0 ? shared_a : shared_b);
    EXPECT_EQ(owners_->calls[i].r[1], peer);
  }
  EXPECT_EQ(notified_->count(), 0u);
  ASSERT_EQ(id_released_->count(), 1u);
  EXPECT_EQ(id_released_->last().r[0], 9u);
  EXPECT_EQ(id_released_->last().r[1], 1u);
  // Six players leave but just four ids are tracked, 90001 to 90004; the ids of the fifth and
  // sixth are not handed back.
  ASSERT_EQ(tracked_->count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tracked_->calls[i].r[0], 90001u + i);
  const uint32_t slot = Call(slots::ConnectionSlotAddr, {2}).u32();
  // The connection is not closed on the spot: the removal leaves a close request in the slot of
  // connection 2.
  EXPECT_EQ(View<ConnectionSlot>(base(), slot).close_request, 1);
  EXPECT_EQ(session_leave_->count(), 6u) << "an online game takes the members out of its session";
}

// A player a host change handed to another peer is that peer's now: removing
// the first peer tears down only the players still on its own list.
TEST_F(PeerRemovalTest, APlayerHandedToAnotherPeerOutlivesTheFirstsRemoval) {
  const uint32_t first = Join(2, 9), second = Join(3, 10);
  const uint32_t kept = Player(first, 0, 90001), handed = Player(first, 1, 90002);
  // No separate unlinking is done. The append alone must take the player off the first peer's
  // list, or the removal would tear it down too.
  Call(slots::ChildListAppend, {second, handed});
  Call(slots::PeerRemove, {first, 0});
  ASSERT_EQ(hits_->count(), 1u);
  EXPECT_EQ(hits_->last().r[0], kept);
  EXPECT_EQ(Peer(base(), first).first_player, 0u);
  EXPECT_EQ(Peer(base(), second).first_player, handed);
  EXPECT_EQ(ReadU32(handed + kOwner), second);
}

TEST_F(PeerRemovalTest, AnAnnouncedRemovalHandsTheIdsToTheLeaveNotice) {
  const uint32_t peer = Join(3, 12);
  State().system_link = 1;
  Player(peer, 0, kPeerIdInvalid);
  Player(peer, 1, 120002);
  Call(slots::PeerRemove, {peer, 1});
  ASSERT_EQ(notified_->count(), 1u);
  const RecordedCall& n = notified_->last();
  EXPECT_EQ(n.r[0], 3u);
  EXPECT_EQ(n.r[1], 12u);
  // Two players give 2, although the first of them has no network id.
  EXPECT_EQ(n.r[2], 2u);
  EXPECT_EQ(id_released_->count(), 0u);
  EXPECT_EQ(tracked_->count(), 0u);
  EXPECT_EQ(session_leave_->count(), 0u) << "a system-link game has no session members to drop";
}

TEST_F(PeerRemovalTest, AQuietRemovalOfAPeerWithoutAnIdStillClosesItsConnection) {
  // Take gives a record on connection 4 without an id, so the live state and the list link that
  // the removal relies on are set by hand.
  const uint32_t peer = Take(0, 4);
  Peer(base(), peer).live_state = kPeerLive;
  Call(slots::SlotListLink, {peer});
  Call(slots::PeerRemove, {peer, 0});
  EXPECT_EQ(id_released_->count(), 0u);
  const uint32_t slot = Call(slots::ConnectionSlotAddr, {4}).u32();
  EXPECT_EQ(View<ConnectionSlot>(base(), slot).close_request, 1);
}

TEST_F(PeerRemovalTest, APlayersUniqueIdIsItsNetworkIdPlusOneAndNoneWithoutOne) {
  const uint32_t peer = Join(2, 9);
  const uint32_t none = Player(peer, 0, kPeerIdInvalid), some = Player(peer, 1, 41);
  // Zero means no id, which the added one keeps apart from real ids: 41 becomes 42.
  EXPECT_EQ(Call(slots::NetPlayerUniqueId, {none}).r3, 0u);
  EXPECT_EQ(Call(slots::NetPlayerUniqueId, {some}).r3, 42u);
}

}  // namespace
}  // namespace tb::test
