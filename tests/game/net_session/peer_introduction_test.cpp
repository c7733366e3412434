/*
 * Feeds hand-made introduction messages to the handler of a console that plays as a client, and
 * checks what each one leaves behind. The setup makes connection 3 the host's and puts the session
 * in mode 4, where an introduction is accepted; address lookup and connection opening are doubles,
 * so no real link is needed. A test then looks at three places: the peer record found by id, the
 * calls recorded by the doubles, and the queue of outgoing messages.
 */
#include "game/net_transport/system_link_bench.h"
#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_core/replica_handshake.h"
#include "net_core/peer_status_messages.h"
#include "net_core/peer_records.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_replication/peer_flag_notify.h"
#include "net_session/net_setup.h"
#include "net_session/transport_classes.h"
#include "net_session/peer_introduction.h"
#include "net_transport/property_core.h"
#include "net_transport/transport_state.h"

namespace tb::test {
namespace {

class PeerIntroductionTest : public SystemLinkBench {
 protected:
  void SetUp() override {
    SystemLinkBench::SetUp();
    DoubleReturning(slots::NetTitleWordGet, 0x5E800000);
    // The lookup hands its result back through the third argument, so the double has to store an
    // address there besides answering 0 for success.
    Double(slots::__imp__XNetXnAddrToInAddr, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r5.u32, 0x7F000007);
      c.r3.u64 = 0;
    });
    DoubleReturning(slots::ConnectionOpenForInAddr, 6);
    told_ = &Double(slots::LobbyHandlersCallC);
    walked_ = &Double(slots::SendScheduleWalk);
    // Flag C goes through a doubled call, so its effect is read from this recorder and not from
    // the peer record.
    flag_c_ = &Double(slots::PeerFlagSetAndNotify);
    first_property_ = &Double(slots::PropertySetBool);
    Double(slots::PeerAddressText);
    InstallFunctionTable();
    host_ = BeClientOf(3);
    State().mode = 4;
  }
  // The flags default to set. `from` becomes the connection the message seems to arrive on, which
  // decides whether it counts as the host's: 3 does, 4 does not.
  uint32_t Intro(int32_t from, uint32_t id, uint8_t a = 1, uint8_t b = 1, uint8_t c = 1) {
    const uint32_t m = Call(slots::PeerIntroMessageCreate).u32();
    auto& i = View<PeerIntroMessage>(base(), m);
    i.header.connection = from;
    i.peer_id = id;
    i.peer_key = 0x77;
    i.flag_a = a;
    i.flag_b = b;
    i.flag_c = c;
    return m;
  }
  uint32_t host_ = 0;
  CallRecorder *told_ = nullptr, *walked_ = nullptr, *flag_c_ = nullptr, *first_property_ = nullptr;
};

TEST_F(PeerIntroductionTest, TheNewPeerGetsARecordAConnectionAndAHeartbeat) {
  EXPECT_EQ(Call(slots::PeerIntroMessageHandle, {Intro(3, 12)}).u32(), 1u);
  const uint32_t peer = Call(slots::PeerFindById, {12}).u32();
  ASSERT_NE(peer, 0u);
  EXPECT_EQ(Peer(base(), peer).connection, 6);
  EXPECT_EQ(Peer(base(), peer).peer_key, 0x77u);
  EXPECT_EQ(Peer(base(), peer).flag_a, 1);
  EXPECT_EQ(Peer(base(), peer).flag_b, 1);
  EXPECT_EQ(flag_c_->last().r[0], peer);
  EXPECT_EQ(told_->last().r[0], peer);
  EXPECT_EQ(walked_->last().r[0], peer);
  // Its first property, then its admission on this side.
  ASSERT_EQ(first_property_->count(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(first_property_->calls[k].r[0], PeerProperty(peer, k == 0 ? 0 : kPeerAdmitProperty)) << k;
    EXPECT_EQ(first_property_->calls[k].r[1], 1u) << k;
  }
  // Our id is still unknown: the heartbeat alone (no objects are flagged).
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 6);
  EXPECT_EQ(ReadU32(QueuedMessages()[0].message), kPeerStatusMessageClass);
}

// Zero is a valid connection number here, not a failed open. The slot is filled with junk first,
// so the zeros found afterwards prove that the handler cleared it, close request included.
TEST_F(PeerIntroductionTest, ANewPeerOnConnectionZeroGetsItsSlotClearedAndAHeartbeat) {
  DoubleReturning(slots::ConnectionOpenForInAddr, 0);
  auto& slot = View<ConnectionSlot>(base(), Call(slots::ConnectionSlotAddr, {0}).u32());
  for (auto& w : slot.words) w = 0xABCD;
  slot.close_request = 1;
  Call(slots::PeerIntroMessageHandle, {Intro(3, 12)});
  const uint32_t peer = Call(slots::PeerFindById, {12}).u32();
  ASSERT_NE(peer, 0u);
  EXPECT_EQ(Peer(base(), peer).connection, 0);
  for (const auto& w : slot.words) EXPECT_EQ(w, 0u);
  EXPECT_EQ(slot.close_request, 0);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 0);
  EXPECT_EQ(ReadU32(QueuedMessages()[0].message), kPeerStatusMessageClass);
}

TEST_F(PeerIntroductionTest, WithAnIdOurFlagsFollowTheHeartbeat) {
  // Activation gives this console id 1, which the flag notices carry. Three messages follow:
  // heartbeat, flag A, flag B.
  Call(slots::PeerActivate, {Own(), 1});
  Peer(base(), Own()).flag_a = 1;
  Peer(base(), Own()).flag_b = 1;
  Call(slots::PeerIntroMessageHandle, {Intro(3, 12)});
  ASSERT_EQ(QueuedMessages().size(), 3u);
  EXPECT_EQ(ReadU32(QueuedMessages()[1].message), ReadU32(kPeerFlagAClassWord));
  EXPECT_EQ(ReadU32(QueuedMessages()[2].message), ReadU32(kPeerFlagBClassWord));
  EXPECT_EQ(View<IdMessage>(base(), QueuedMessages()[1].message).id, 1u);
}

TEST_F(PeerIntroductionTest, AnIntroductionWaitsForTheJoinAndASecondOneIsDropped) {
  State().mode = 3;
  // One message is offered twice: the 0 in mode 3 leaves it unhandled and makes no record, the 1
  // in mode 4 accepts it.
  const uint32_t m = Intro(3, 12);
  EXPECT_EQ(Call(slots::PeerIntroMessageHandle, {m}).u32(), 0u);
  EXPECT_EQ(Call(slots::PeerFindById, {12}).u32(), 0u);
  State().mode = 4;
  EXPECT_EQ(Call(slots::PeerIntroMessageHandle, {m}).u32(), 1u);
  const size_t sent = queue_->count();
  // Id 12 has a record by now, so the repeat still answers 1 but queues nothing.
  EXPECT_EQ(Call(slots::PeerIntroMessageHandle, {Intro(3, 12)}).u32(), 1u);
  EXPECT_EQ(queue_->count(), sent);
  EXPECT_EQ(told_->count(), 1u);
}

TEST_F(PeerIntroductionTest, OnlyAClientTakesAnIntroductionAndOnlyFromTheHostOutsideAMigration) {
  // Each refusal has its own id, so a record that slips through names the broken condition: 12
  // came from connection 4, 13 arrived during a host migration, 14 reached a lobby owner.
  Call(slots::PeerIntroMessageHandle, {Intro(4, 12)});
  State().host_migration = 1;
  Call(slots::PeerIntroMessageHandle, {Intro(3, 13)});
  State().host_migration = 0;
  Peer(base(), Own()).lobby_owner = 1;
  Call(slots::PeerIntroMessageHandle, {Intro(3, 14)});
  for (uint32_t id : {12u, 13u, 14u}) EXPECT_EQ(Call(slots::PeerFindById, {id}).u32(), 0u) << id;
  EXPECT_EQ(told_->count(), 0u);
}

TEST_F(PeerIntroductionTest, NoFreePeerRecordDropsTheIntroductionWithALogLine) {
  // Uses up the free records; Take answers 0 once none is left.
  while (Take(0, -1) != 0) {
  }
  LogCapture log;
  // The answer is 1, as for a handled message, not the 0 of one that has to wait for the join.
  EXPECT_EQ(Call(slots::PeerIntroMessageHandle, {Intro(3, 12)}).u32(), 1u);
  EXPECT_TRUE(log.Contains("no free peer record"));
  EXPECT_EQ(told_->count(), 0u);
  EXPECT_EQ(queue_->count(), 0u);
}

}  // namespace
}  // namespace tb::test
