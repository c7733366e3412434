/*
 * Tests the messages that tell lobby members about a leaving peer, a session to join, an address
 * change or an announced key, run through the program's function slots on guest memory. The calls
 * these messages lead to are replaced by recorders, set before InstallFunctionTable runs. One
 * fixture starts as lobby owner and follows leave notices from queueing to destruction, where the
 * clean-up hangs; the other is a client of the host on connection 3 and hands in messages stamped
 * with a sender. Checks then read recorder counts and arguments, message fields and stream
 * positions.
 */
#include "net_replication/lobby_link_messages.h"

#include <algorithm>
#include <cstring>

#include "game/net_transport/system_link_bench.h"
#include "net_records/net_player_table.h"
#include "net_session/join_exchange.h"
#include "net_session/online_state.h"
#include "net_session/net_setup.h"
#include "net_session/peer_removal.h"
#include "net_core/peer_records.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {
namespace {

class PeerLeaveTest : public SystemLinkBench {
 protected:
  static constexpr uint32_t kIndices = 0x5E600000;
  void SetUp() override {
    SystemLinkBench::SetUp();
    released_ = &Double(slots::PeerIdRelease);
    tracked_ = &Double(slots::TrackedIdAdd);
    removed_ = &Double(slots::PeerRemove);
    InstallFunctionTable();
    Host();
    // Object indices 100 to 103 lie in guest memory, where Notify passes their address; a test
    // that asks for fewer uses the first ones.
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kIndices + 4 * i, 100 + i);
  }
  void Notify(int32_t connection, uint32_t id, uint32_t count) {
    Call(slots::PeerLeaveNotify, {static_cast<uint64_t>(connection), id, count, kIndices, 1});
  }
  // Reads the flag from the connection's slot in guest memory. The clean-up sets it to 1 and
  // nothing here resets it, so a test that reuses a connection must clear it itself.
  uint8_t CloseRequest(int32_t connection) {
    const uint32_t slot = Call(slots::ConnectionSlotAddr, {static_cast<uint64_t>(connection)}).u32();
    return View<ConnectionSlot>(base(), slot).close_request;
  }
  // The release of the peer id stands for the whole clean-up, so this stays false for a leaver
  // with the invalid id even after its clean-up has run.
  bool CleanedUp() const { return released_->count() > 0; }
  CallRecorder *released_ = nullptr, *tracked_ = nullptr, *removed_ = nullptr;
};

// Two peers are told, so two notices are linked to each other and share one clean-up. Destroying
// either one first must only unlink it; the one left without neighbours releases id 7 and asks for
// connection 6 to be closed.
TEST_F(PeerLeaveTest, TheLastOfTheChainedNoticesReturnsTheIdWhicheverGoesFirst) {
  for (bool first_goes_first : {true, false}) {
    // These two recorders start empty on each pass so that their counts are per pass; tracked_ is
    // left to add up over both.
    released_->calls.clear();
    queue_->calls.clear();
    const uint32_t a = Join(2, 4), b = Join(3, 5), leaving = Join(6, 7);
    Notify(6, 7, 2);
    const auto queued = QueuedMessages();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].connection, 2);
    EXPECT_EQ(queued[1].connection, 3);
    EXPECT_EQ(View<PeerLeaveMessage>(base(), queued[0].message).next_notice, queued[1].message);
    EXPECT_EQ(View<PeerLeaveMessage>(base(), queued[1].message).prev_notice, queued[0].message);
    EXPECT_FALSE(CleanedUp());
    EXPECT_EQ(CloseRequest(6), 0);
    const uint32_t one = first_goes_first ? queued[0].message : queued[1].message;
    const uint32_t other = first_goes_first ? queued[1].message : queued[0].message;
    DestroyMessage(one);
    EXPECT_FALSE(CleanedUp()) << first_goes_first;
    DestroyMessage(other);
    ASSERT_EQ(released_->count(), 1u) << first_goes_first;
    EXPECT_EQ(released_->last().r[0], 7u);
    EXPECT_EQ(released_->last().r[1], 1u);
    EXPECT_EQ(CloseRequest(6), 1);
    // The second pass joins the same connections and ids again, so the records must be unlinked
    // and the close flag cleared, or its first checks would see leftovers.
    for (uint32_t r : {a, b, leaving}) Call(slots::SlotListUnlink, {r});
    View<ConnectionSlot>(base(), Call(slots::ConnectionSlotAddr, {6}).u32()).close_request = 0;
  }
  // Two indices per pass over two passes make 4 calls, in the order of the index list.
  ASSERT_EQ(tracked_->count(), 4u);
  EXPECT_EQ(tracked_->calls[0].r[0], 100u);
  EXPECT_EQ(tracked_->calls[1].r[0], 101u);
}

// The peer with connection -1 cannot be told, and the leaver is not told of itself. With no notice
// to wait for, the clean-up happens inside Notify, including all four indices.
TEST_F(PeerLeaveTest, WithNoOtherConnectedPeerTheCleanUpRunsAtOnce) {
  Join(6, 7);
  Join(-1, 8);
  Notify(6, 7, 4);
  EXPECT_EQ(queue_->count(), 0u);
  EXPECT_EQ(released_->count(), 1u);
  EXPECT_EQ(tracked_->count(), 4u);
  EXPECT_EQ(CloseRequest(6), 1);
}

TEST_F(PeerLeaveTest, ConnectionZeroIsAConnection) {
  // A peer on connection 0 is told.
  const uint32_t told = Join(0, 4), leaving = Join(6, 7);
  Notify(6, 7, 1);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 0);
  DestroyMessage(QueuedMessages()[0].message);
  EXPECT_EQ(CloseRequest(6), 1);
  // Without this the peers of the first half would still be in the list and the second half would
  // queue more than one notice.
  for (uint32_t r : {told, leaving}) Call(slots::SlotListUnlink, {r});
  queue_->calls.clear();
  // A leaver on connection 0 is not told of itself, and its connection is closed.
  Join(2, 4);
  Join(0, 7);
  Notify(0, 7, 0);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 2);
  EXPECT_EQ(CloseRequest(0), 0);
  DestroyMessage(QueuedMessages()[0].message);
  EXPECT_EQ(CloseRequest(0), 1);
}

TEST_F(PeerLeaveTest, ANoticeKeepsAtMostFourObjectIndices) {
  // A fifth index is supplied so that a count of 5 points at real data: keeping it would make the
  // last tracked index 104, while the limit leaves it at 103. A count of 3 ends at 102.
  WriteU32(kIndices + 16, 104);
  Join(2, 4);
  for (uint32_t count : {3u, 4u, 5u}) {
    queue_->calls.clear();
    tracked_->calls.clear();
    Notify(6, 7, count);
    ASSERT_EQ(QueuedMessages().size(), 1u) << count;
    const auto& n = View<PeerLeaveMessage>(base(), QueuedMessages()[0].message);
    EXPECT_EQ(n.object_index_count, static_cast<int32_t>(std::min(count, 4u))) << count;
    DestroyMessage(QueuedMessages()[0].message);
    ASSERT_EQ(tracked_->count(), std::min(count, 4u)) << count;
    EXPECT_EQ(tracked_->last().r[0], 100u + std::min(count, 4u) - 1) << count;
  }
}

TEST_F(PeerLeaveTest, AnInvalidIdIsNotReleasedAndAClientDoesNothing) {
  Join(2, 4);
  // An invalid id skips only the release; the notice still goes out and the connection is still
  // closed once it is destroyed.
  Notify(6, kPeerIdInvalid, 0);
  ASSERT_EQ(queue_->count(), 1u);
  DestroyMessage(QueuedMessages()[0].message);
  EXPECT_EQ(released_->count(), 0u);
  EXPECT_EQ(CloseRequest(6), 1);
  queue_->calls.clear();
  // Clearing the flag on our own record makes this console a client, for which Notify neither
  // queues a notice nor cleans up.
  Peer(base(), Own()).lobby_owner = 0;
  Notify(6, 7, 0);
  EXPECT_EQ(queue_->count(), 0u);
  EXPECT_EQ(released_->count(), 0u);
}

// 130 is 10000010 in binary; its low seven bits are 0000010, so 2 comes back. The position of 15
// is those 7 bits plus 8 others that the write adds.
TEST_F(PeerLeaveTest, TheIdTravelsInSevenBits) {
  const uint32_t m = Call(slots::PeerLeaveCreate).u32();
  View<PeerLeaveMessage>(base(), m).peer_id = 130;
  const uint32_t s = Stream();
  Call(slots::PeerLeaveWrite, {m, s});
  EXPECT_EQ(Position(), 15u);
  Stream();
  const uint32_t back = Call(slots::PeerLeaveCreate).u32();
  Call(slots::PeerLeaveRead, {back, kStream});
  EXPECT_EQ(View<PeerLeaveMessage>(base(), back).peer_id, 2u);
  // A received notice owns no clean-up.
  DestroyMessage(back);
  EXPECT_EQ(released_->count(), 0u);
}

TEST_F(PeerLeaveTest, ANoticeRemovesThePeerOnlyFromTheLobbyOwner) {
  BeClientOf(3);
  const uint32_t named = Join(4, 9);
  // Builds a notice as if received on connection `from`. The answer is 1 whether or not the notice
  // is acted on, so only the recorder tells a removal from a refusal.
  auto arrive = [&](int32_t from, uint32_t id) {
    const uint32_t m = Call(slots::PeerLeaveCreate).u32();
    View<NetMessage>(base(), m).connection = from;
    View<PeerLeaveMessage>(base(), m).peer_id = id;
    return Call(slots::PeerLeaveArrive, {m}).u32();
  };
  EXPECT_EQ(arrive(4, 9), 1u);
  EXPECT_EQ(arrive(3, 5), 1u) << "naming the owner itself";
  EXPECT_EQ(arrive(3, 1), 1u) << "naming no peer";
  EXPECT_EQ(removed_->count(), 0u);
  EXPECT_EQ(arrive(3, 9), 1u);
  ASSERT_EQ(removed_->count(), 1u);
  EXPECT_EQ(removed_->last().r[0], named);
  EXPECT_EQ(removed_->last().r[1], 0u);
}

class LobbyConnectionTest : public SystemLinkBench {
 protected:
  void SetUp() override {
    SystemLinkBench::SetUp();
    join_ = &Double(slots::HostSessionKeyApply);
    key_ = &Double(slots::PeerStateAdvance);
    address_ = &Double(slots::SessionAddressSwitchApply);
    address_reply_ = &Double(slots::AddressSwitchAckApply);
    InstallFunctionTable();
    BeClientOf(3);
    Join(4, 9);
  }
  // Makes a message with its own factory and stamps the connection it came from, which the apply
  // functions use as the sender.
  uint32_t Arrived(rex::GuestFunctionSlot& factory, int32_t from) {
    const uint32_t m = Call(factory).u32();
    View<NetMessage>(base(), m).connection = from;
    return m;
  }
  CallRecorder *join_ = nullptr, *key_ = nullptr, *address_ = nullptr, *address_reply_ = nullptr;
};

TEST_F(LobbyConnectionTest, JoinInformationOffAByteBoundaryComesBackByteForByte) {
  const uint32_t m = Call(slots::SessionJoinInfoCreate).u32();
  auto& info = View<SessionJoinInfoMessage>(base(), m);
  // The bytes run from 0xA0 to 0xBF, all different, so a lost, repeated or swapped byte shows in
  // the comparison.
  for (uint32_t i = 0; i < 32; ++i) (&info.session_id[0])[i] = static_cast<uint8_t>(0xA0 + i);
  const uint32_t s = Stream();
  // Three bits ahead of the message push each of its bytes across a byte boundary. The reader must
  // take the same three bits first, or everything after is shifted.
  bitstream::Write(base(), s, 5, 3);
  Call(slots::SessionJoinInfoWrite, {m, s});
  EXPECT_EQ(Position(), 3u + 8 + 32 * 8);
  Stream();
  bitstream::Read(base(), kStream, 3);
  const uint32_t back = Call(slots::SessionJoinInfoCreate).u32();
  Call(slots::SessionJoinInfoRead, {back, kStream});
  EXPECT_EQ(std::memcmp(View<SessionJoinInfoMessage>(base(), back).session_id, info.session_id, 32), 0);
}

// The chosen host's messages go on with their sender, which the session
// change checks; a peer's count only from one of our peers.
TEST_F(LobbyConnectionTest, HostsMessagesGoOnWithTheirSenderAndPeersOnlyFromAPeer) {
  // One row per message and sender: 3 is the host, 4 a joined peer and 7 a connection with no
  // peer. `handed` records the call that apply makes when the message counts.
  struct Case {
    rex::GuestFunctionSlot* factory;
    rex::GuestFunctionSlot* apply;
    CallRecorder* handed;
    int32_t from;
    bool counts;
  };
  const Case cases[] = {
      {&slots::SessionJoinInfoCreate, &slots::SessionJoinInfoApply, join_, 3, true},
      {&slots::SessionJoinInfoCreate, &slots::SessionJoinInfoApply, join_, 4, true},
      {&slots::PeerAddressRequestCreate, &slots::PeerAddressRequestApply, address_, 3, true},
      {&slots::PeerAddressRequestCreate, &slots::PeerAddressRequestApply, address_, 4, true},
      {&slots::PeerKeySetCreate, &slots::PeerKeySetApply, key_, 4, true},
      {&slots::PeerKeySetCreate, &slots::PeerKeySetApply, key_, 7, false},
      {&slots::PeerAddressReplyCreate, &slots::PeerAddressReplyApply, address_reply_, 4, true},
      {&slots::PeerAddressReplyCreate, &slots::PeerAddressReplyApply, address_reply_, 7, false},
  };
  for (const Case& c : cases) {
    // Rows share recorders whose counts keep growing, so each row is judged by the increase, 1 or
    // 0.
    const size_t before = c.handed->count();
    const uint32_t m = Arrived(*c.factory, c.from);
    EXPECT_EQ(Call(*c.apply, {m}).u32(), 1u);
    EXPECT_EQ(c.handed->count(), before + (c.counts ? 1 : 0)) << c.apply->name() << " from " << c.from;
    if (c.counts) {
      EXPECT_EQ(c.handed->last().r[0], static_cast<uint64_t>(c.from));
    }
  }
  // The last join call received addresses inside one message: the second lies 8 bytes after the
  // first and the third 16 bytes after the second.
  EXPECT_EQ(join_->last().r[1] + 8, join_->last().r[2]);
  EXPECT_EQ(join_->last().r[2] + 16, join_->last().r[3]);
}

TEST_F(LobbyConnectionTest, TheAnnouncedKeyTravelsWhole) {
  const uint32_t m = Arrived(slots::PeerKeySetCreate, 4);
  // Eight different bytes reveal a half that is dropped or swapped. The 64 bits plus 8 more give
  // the position of 72.
  View<PeerKeySetMessage>(base(), m).announced_key = 0x8877665544332211ull;
  const uint32_t s = Stream();
  Call(slots::PeerKeySetWrite, {m, s});
  EXPECT_EQ(Position(), 72u);
  Stream();
  // The receiving message also needs a joined peer as its sender, because apply ignores a key from
  // a connection without one.
  const uint32_t back = Arrived(slots::PeerKeySetCreate, 4);
  Call(slots::PeerKeySetRead, {back, kStream});
  Call(slots::PeerKeySetApply, {back});
  EXPECT_EQ(key_->last().r[1], 0x8877665544332211ull);
}

}  // namespace
}  // namespace tb::test
