/*
 * Checks how a remote peer is admitted and then kept in step, with the message, flag and cycle
 * calls replaced by recorders. Tests set what each peer reports about another through Sees, run
 * ReplicaCreateSend or ReplicaSyncPass, and look at the peer's fields and the recorded calls.
 * ReplicaCreateSend sets flag_a once the reports agree in both directions. ReplicaSyncPass works
 * on a peer that has flag_a: it advances a waiting cycle, confirms the peer or starts a new cycle.
 */
#include "game/net_transport/online_bench.h"
#include "lobby_control/lobby_control.h"
#include "net_core/lobby_manager.h"
#include "net_core/replica_handshake.h"
#include "net_replication/peer_flag_notify.h"
#include "net_replication/replica_messages.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"

namespace tb::test {
namespace {

class ReplicaHandshakeTest : public OnlineBench {
 protected:
  void SetUp() override {
    OnlineBench::SetUp();
    WriteU32(kInvalidIdWord, kPeerIdInvalid);
    objects_ = &Double(slots::PeerObjectsMessageInit);
    queued_ = &Double(slots::NetMessageQueue);
    cycles_ = &Double(slots::PeerSlotNumberSet);
    confirmed_ = &Double(slots::PeerFlagSetAndNotify);
    Double(slots::AllPeersPropertyTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // Only the low byte is kept, so a set of -1 reads back as 0xFF, the value that stands for no
    // cycle below.
    Double(slots::PropertySetInt8, [this](PPCContext& c, uint8_t*) { value_[c.r3.u32] = c.r4.u32 & 0xFF; });
    InstallFunctionTable();
    for (uint32_t k : {1u, 2u, 3u, 5u}) Bind(PeerProp(Own(), k));
  }
  uint32_t Member(int32_t connection, uint32_t id) {
    const uint32_t r = Remote(connection, id);
    for (uint32_t k : {1u, 2u, 3u, 5u}) Bind(PeerProp(r, k));
    return r;
  }
  // Reports have a direction: Sees(p, 1, Own(), 1) and Sees(Own(), 1, p, 1) fill separate entries,
  // and admission needs both.
  void Sees(uint32_t peer, uint32_t k, uint32_t other, uint32_t v) { reported_[{PeerProp(peer, k), other}] = v; }
  CallRecorder *objects_, *queued_, *cycles_, *confirmed_;
};

TEST_F(ReplicaHandshakeTest, APeerIsAdmittedOnceEveryMemberAgreesBothWays) {
  Peer(base(), Own()).flag_a = 1;
  const uint32_t p = Member(1, 1);
  Sees(p, 1, Own(), 1);
  Call(slots::ReplicaCreateSend, {p});
  EXPECT_EQ(Peer(base(), p).flag_a, 0) << "this console's view of the admission is still 0";
  Sees(Own(), 1, p, 1);
  // 77 is a mark that must turn up at offset 44 of the second queued message.
  Peer(base(), p).counter_word = 77;
  Call(slots::ReplicaCreateSend, {p});
  EXPECT_EQ(Peer(base(), p).flag_a, 1);
  // P itself passes the mode-1 walk: a description of P to P, and the
  // 52-byte message naming P to P.
  ASSERT_EQ(objects_->count(), 1u);
  EXPECT_EQ(objects_->last().r[1], p);
  ASSERT_EQ(queued_->count(), 2u);
  EXPECT_EQ(queued_->calls[0].r[1], 1u);
  const uint32_t resend = static_cast<uint32_t>(queued_->calls[1].r[0]);
  EXPECT_EQ(ReadU32(resend + 40), 1u);
  EXPECT_EQ(ReadU32(resend + 44), 77u) << "P's word";
  Call(slots::ReplicaCreateSend, {p});
  EXPECT_EQ(queued_->count(), 2u) << "already taking part";
}

TEST_F(ReplicaHandshakeTest, ACycleEndsConfirmedOrWithANewCycleWhenAMemberReports2) {
  Peer(base(), Own()).flag_a = 1;
  const uint32_t p = Member(1, 1);
  Peer(base(), p).flag_a = 1;
  Peer(base(), p).counter_advanced = 1;
  value_[PeerProp(p, 5)] = 0xFF;  // no cycle: phase A is skipped
  Sees(p, 2, Own(), 1);
  Sees(Own(), 3, p, 1);
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(confirmed_->count(), 1u);
  Peer(base(), p).flag_c = 0;
  Sees(p, 2, Own(), 2);
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(cycles_->count(), 1u);
  EXPECT_EQ(confirmed_->count(), 1u);

  // Phase A with a cycle: every member must report 0 both ways first.
  value_[PeerProp(p, 5)] = 3;
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(Peer(base(), p).counter_advanced, 1);
  Sees(p, 2, Own(), 0);
  Sees(Own(), 3, p, 0);
  // P has flag_a too, so it is one of the members walked and its reports on itself must also be 0.
  Sees(p, 2, p, 0);
  Sees(p, 3, p, 0);
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(Peer(base(), p).counter_advanced, 0);
  EXPECT_EQ(value_[PeerProp(p, 2)], 1u) << "this console's description went to P";
  EXPECT_EQ(objects_->last().r[1], Own());
  value_[PeerProp(p, 4)] = 1;
  const size_t before = objects_->count();
  // Set back to 1 so that the peer is waiting again and property 4 is what stops the pass.
  Peer(base(), p).counter_advanced = 1;
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(objects_->count(), before) << "an exempt peer is left alone";
}

// The pass that advances a cycle ends there: it neither confirms nor starts
// another, even where nothing else would hold the confirmation back.
TEST_F(ReplicaHandshakeTest, APassThatAdvancesACycleEndsThere) {
  // Own() is not given flag_a here, so P is the only member walked and nothing from this console
  // can hold it back.
  const uint32_t p = Member(1, 1);
  Peer(base(), p).flag_a = 1;
  Peer(base(), p).counter_advanced = 1;
  value_[PeerProp(p, 5)] = 3;
  Sees(p, 2, p, 0);
  Sees(p, 3, p, 0);
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(Peer(base(), p).counter_advanced, 0);
  EXPECT_EQ(objects_->count(), 1u);
  EXPECT_EQ(confirmed_->count(), 0u);
  EXPECT_EQ(cycles_->count(), 0u);
  // The next pass, with no other member taking part, confirms.
  Call(slots::ReplicaSyncPass, {p});
  EXPECT_EQ(confirmed_->count(), 1u);
}

}  // namespace
}  // namespace tb::test
