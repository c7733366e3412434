/*
 * Drives the host's per-frame admission step and the talker list update over doubles that the
 * tests script through sets of peers and players. A peer moves on when a pass sets one of its
 * flags, and the step answers the change by queuing messages, which are recorded with their
 * connection and address. The tests therefore call the step repeatedly, add a peer to a set
 * between calls, and check that a change is announced in the frame it happens and not again. The
 * talker tests reuse the same peers and players with a scripted object query.
 */
#include <set>
#include <vector>

#include "game/net_transport/online_bench.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_core/game_session.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player.h"
#include "net_core/replica_handshake.h"
#include "net_core/peer_records.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/replica_messages.h"
#include "net_session/transport_classes.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_objects.h"

namespace tb::test {
namespace {

// The host's admission over doubles of its three passes: each sets its
// flag on the peers the test names.
class PeerAdmissionTest : public OnlineBench {
 protected:
  static constexpr uint32_t kObjects = 0x5EE00000;
  void SetUp() override {
    OnlineBench::SetUp();
    // The sets are consulted on every call, so a test can let a pass succeed between two steps. A
    // peer that is not in the set keeps its flag at 0, which plays the part of a pass that has not
    // finished yet.
    Double(slots::ReplicaCreateSend, [this](PPCContext& c, uint8_t* b) {
      if (introduce_.contains(c.r3.u32)) Peer(b, c.r3.u32).flag_a = 1;
    });
    Double(slots::PeerListUpdateStep, [this](PPCContext& c, uint8_t* b) {
      if (listed_.contains(c.r3.u32)) Peer(b, c.r3.u32).flag_b = 1;
    });
    Double(slots::ReplicaSyncPass, [this](PPCContext& c, uint8_t* b) {
      if (synced_.contains(c.r3.u32)) Peer(b, c.r3.u32).flag_c = 1;
    });
    // Players are activated through a byte in their own record, not through a peer flag. The step
    // has to notice that the byte changed from 0 to 1 during this call.
    Double(slots::NetPlayerReadinessCheck, [this](PPCContext& c, uint8_t* b) {
      if (activate_.contains(c.r3.u32)) Store8(b, c.r3.u32 + netplayer::kInSession, 1);
    });
    Double(slots::ConnectionInUseGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::ConnectionIsLost, [this](PPCContext& c, uint8_t*) { c.r3.u64 = lost_.contains(c.r3.s32) ? 1 : 0; });
    Double(slots::PeerReadyMessageCreate, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = slots::AllocFromPoolZero.Call(c, b, static_cast<uint32_t>(sizeof(IdMessage)));
    });
    // The number stored at offset 40 lets a test recognise this notice among the queued messages
    // by reading the word back.
    Double(slots::PeerReadyMessageInit, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32 + 40, 26); });
    hello_ = &Double(slots::PeerHelloSend);
    numbered_ = &Double(slots::PeerSlotNumberSet);
    // The address is kept beside the connection so that a test can look into a message after the
    // step. Order is kept too, since some tests check who is served first.
    queued_ = &Double(slots::NetMessageQueue, [this](PPCContext& c, uint8_t* b) {
      sent_.push_back({c.r4.s32, c.r3.u32});
    });
    InstallFunctionTable();
    Host();
  }
  // Creates a player record in its own 0x1000 bytes and appends it to the peer's child list, which
  // is how the step finds a peer's players.
  uint32_t Player(uint32_t peer, bool activated) {
    const uint32_t o = kObjects + 0x1000 * next_object_++;
    WriteU8(o + netplayer::kInSession, activated ? 1 : 0);
    Call(slots::ChildListAppend, {peer, o});
    return o;
  }
  // The connections each message went to, in order.
  std::vector<int32_t> To() const {
    std::vector<int32_t> out;
    for (auto [c, m] : sent_) out.push_back(c);
    return out;
  }
  std::set<uint32_t> introduce_, listed_, synced_, activate_;
  std::set<int32_t> lost_;
  std::vector<std::pair<int32_t, uint32_t>> sent_;
  uint32_t next_object_ = 0;
  CallRecorder *hello_ = nullptr, *numbered_ = nullptr, *queued_ = nullptr;
};

TEST_F(PeerAdmissionTest, ANewPeerIsIntroducedWithEveryReachablePlayerButItsOwn) {
  // Marks the host's own peer as already introduced, so that the newcomer is the one left to
  // handle.
  Peer(base(), Own()).flag_a = 1;
  const uint32_t old = Remote(1, 1), lost = Remote(2, 2), fresh = Remote(3, 3);
  for (uint32_t p : {old, lost}) Peer(base(), p).flag_a = 1;
  lost_ = {2};
  Player(Own(), true);
  // This player is not activated yet, and it must be announced to the newcomer all the same.
  Player(old, false);
  Player(lost, true);
  Player(fresh, true);
  Call(slots::PeerAdmissionStep);
  EXPECT_TRUE(sent_.empty()) << "not introduced yet: nothing, offered again next frame";
  EXPECT_EQ(hello_->count(), 0u);

  // Of the four players, the one behind the lost connection 2 and the newcomer's own are left out.
  // Two announcements remain, which with the introduction make three messages to connection 3.
  introduce_ = {fresh};
  Call(slots::PeerAdmissionStep);
  // Class 20, then one class 21 for the host's player and the old peer's.
  EXPECT_EQ(To(), (std::vector<int32_t>{3, 3, 3}));
  ASSERT_EQ(hello_->count(), 1u);
  EXPECT_EQ(hello_->last().r[0], kGameSessionRecord);
  EXPECT_EQ(hello_->last().r[1], fresh);
}

// Connection 0 is a connection: a new peer there is introduced, and a peer
// there is reachable, so its players are announced to a new peer.
TEST_F(PeerAdmissionTest, APeerOnConnectionZeroIsIntroducedAndItsPlayersAnnounced) {
  Peer(base(), Own()).flag_a = 1;
  const uint32_t fresh = Remote(0, 1);
  Player(Own(), true);
  introduce_ = {fresh};
  Call(slots::PeerAdmissionStep);
  // One introduction and one announcement of the host's player. A test for a connection greater
  // than 0 would leave this list empty.
  EXPECT_EQ(To(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(hello_->count(), 1u);
}

TEST_F(PeerAdmissionTest, APlayerOfAPeerOnConnectionZeroIsAnnouncedToANewPeer) {
  Peer(base(), Own()).flag_a = 1;
  const uint32_t old = Remote(0, 1), fresh = Remote(3, 3);
  Peer(base(), old).flag_a = 1;
  Player(old, true);
  introduce_ = {fresh};
  Call(slots::PeerAdmissionStep);
  EXPECT_EQ(To(), (std::vector<int32_t>{3, 3})) << "class 20, then the old peer's player";
}

TEST_F(PeerAdmissionTest, FlagsBAndCAreEachAcknowledgedOnceTheFrameTheyAreSet) {
  const uint32_t p = Remote(1, 1);
  Peer(base(), p).flag_a = 1;
  // The host's peer has all three flags from the start, so any message seen here must come from p.
  Peer(base(), Own()).flag_a = 1;
  Peer(base(), Own()).flag_b = 1;
  Peer(base(), Own()).flag_c = 1;
  Call(slots::PeerAdmissionStep);
  EXPECT_TRUE(sent_.empty());
  listed_ = {p};
  Call(slots::PeerAdmissionStep);
  ASSERT_EQ(sent_.size(), 1u) << "class 23";
  ASSERT_EQ(numbered_->count(), 1u);
  EXPECT_EQ(numbered_->last().r[0], p);
  // Flag B is still set but did not change in this frame, so the notice must not be repeated.
  Call(slots::PeerAdmissionStep);
  EXPECT_EQ(sent_.size(), 1u) << "flag C not yet";
  synced_ = {p};
  Call(slots::PeerAdmissionStep);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(Load32(base(), sent_.back().second + 40), 26u) << "the flag-C notice";
  Call(slots::PeerAdmissionStep);
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(numbered_->count(), 1u);
}

TEST_F(PeerAdmissionTest, ALocalPlayersActivationGoesToEveryPeerARemoteOnesToItsOwner) {
  Peer(base(), Own()).flag_a = 1;
  const uint32_t a = Remote(1, 1), b = Remote(2, 2);
  for (uint32_t p : {a, b}) Peer(base(), p).flag_a = 1;
  const uint32_t mine = Player(Own(), false), theirs = Player(a, false);
  activate_ = {mine, theirs};
  Call(slots::PeerAdmissionStep);
  // The walk takes the host first (its player to both peers), then a.
  EXPECT_EQ(To(), (std::vector<int32_t>{1, 2, 1}));
  sent_.clear();
  Call(slots::PeerAdmissionStep);
  EXPECT_TRUE(sent_.empty()) << "an activated player is not announced again";
}

TEST_F(PeerAdmissionTest, OnlyAHostInMode4OutsideASessionChangeAdmits) {
  const uint32_t p = Remote(1, 1);
  introduce_ = {p};
  // The peer would be introduced if the step reached it, so a flag A that stays 0 shows the step
  // stopped early. One condition is broken at a time: the phase is put back to 0 before the mode
  // becomes 3, and the mode is back at 4 when the host role is taken away.
  State().online_phase = 2;
  Call(slots::PeerAdmissionStep);
  State().online_phase = 0;
  State().mode = 3;
  Call(slots::PeerAdmissionStep);
  EXPECT_EQ(Peer(base(), p).flag_a, 0);
  State().mode = 4;
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {p, 1});
  Call(slots::PeerAdmissionStep);
  EXPECT_EQ(Peer(base(), p).flag_a, 0) << "a client";
  EXPECT_TRUE(sent_.empty());
}

// The talker lists over doubles of the voice chat's lists.
class TalkerListsTest : public PeerAdmissionTest {
 protected:
  void SetUp() override {
    PeerAdmissionTest::SetUp();
    // User 1 alone has a player object, so the list of user 1 is the one that gets polled and
    // scanned.
    Double(slots::NetObjectFindByUserWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? user_object_ : 0; });
    polls_ = &Double(slots::UserListTablePoll);
    scans_ = &Double(slots::UserListEntryScan);
    Double(slots::UserListEntryWordA, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 2 ? 1 : 0; });
    updates_ = &Double(slots::UserListEntryUpdate);
    InstallFunctionTable();
  }
  uint32_t user_object_ = 0x5EF80000;
  std::vector<uint32_t> objects_;
  CallRecorder *polls_ = nullptr, *scans_ = nullptr, *updates_ = nullptr;
};

TEST_F(TalkerListsTest, TalkersAreOfferedByUserIdOnlineAndByMapIdPlusOneElsewhere) {
  // The query is replaced by a walk over objects_: the first call gives element 0, and each
  // following call finds the current element and gives its successor, or 0 after the last. A
  // result of 0 ends the walk.
  Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
    auto& q = View<NetObjectQuery>(b, c.r3.u32);
    q.filter = 0;
    q.current = objects_.empty() ? 0 : objects_[0];
    q.mode = 0;
  });
  Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
    auto& q = View<NetObjectQuery>(b, c.r3.u32);
    uint32_t next = 0;
    for (size_t i = 0; i + 1 < objects_.size(); ++i)
      if (objects_[i] == q.current) next = objects_[i + 1];
    q.current = next;
  });
  InstallFunctionTable();
  const uint32_t peer = Remote(1, 1);
  objects_ = {Player(peer, true), Player(peer, true)};
  // One player has map id 6 and the other has none. By map id only the first can be offered, as 6
  // + 1 = 7, while by user id both can.
  WriteU32(objects_[0] + kNetObjectMapId, 6);
  WriteU32(objects_[1] + kNetObjectMapId, kPeerIdInvalid);
  Store64(base(), objects_[0] + netplayer::kUserId, 0x1122334455667788ull);
  Store64(base(), objects_[1] + netplayer::kUserId, 0x99);
  for (uint32_t flag : {1u, 2u}) {
    State().multiplayer = flag;
    scans_->calls.clear();
    Call(slots::TalkerListsUpdate);
    // The poll count is not cleared between passes, so it stands at 1 after the first and 2 after
    // the second, which happens to equal the flag. The scans are cleared, so their counts belong
    // to a single pass.
    ASSERT_EQ(polls_->count(), flag) << "user 1 only";
    if (flag == 2) {
      ASSERT_EQ(scans_->count(), 2u);
      EXPECT_EQ(scans_->calls[0].r[1], 0x1122334455667788ull);
      EXPECT_EQ(scans_->calls[1].r[1], 0x99u);
    } else {
      ASSERT_EQ(scans_->count(), 1u) << "no map id: nothing offered";
      EXPECT_EQ(scans_->last().r[0], 1u);
      EXPECT_EQ(scans_->last().r[1], 7u);
    }
  }
  EXPECT_EQ(updates_->count(), 2u) << "user 2's entry, once a frame";
  EXPECT_EQ(updates_->last().r[0], 2u);
}

}  // namespace
}  // namespace tb::test
