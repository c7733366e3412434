// Flag C of a peer and the class-26 notice built for it.
#include "game/net_transport/peer_bench.h"
#include "net_replication/peer_flag_notify.h"
#include "net_replication/replica_messages.h"
#include "net_replication/shared_objects.h"

namespace tb::test {
namespace {

// Two shared objects linked in guest memory and a double in place of the notice sender, so the
// tests see who would be told about which peer.
class PeerFlagNotifyTest : public PeerBench {
 protected:
  static constexpr uint32_t kObjectA = 0x5E800000, kObjectB = 0x5E801000;
  void SetUp() override {
    PeerBench::SetUp();
    told_ = &Double(slots::PeerFlagMessageSend);
    InstallFunctionTable();
    // The list head names A and A leads to B, which fixes the order in which the calls are
    // expected.
    WriteU32(kSharedObjectList, kObjectA);
    Shared(base(), kObjectA).next = kObjectB;
  }
  CallRecorder* told_ = nullptr;
};

TEST_F(PeerFlagNotifyTest, SettingFlagCTellsEverySharedObjectAndClearingItNone) {
  const uint32_t peer = Join(3, 6);
  // The flag is stored on the peer and then the list is walked, with one call per shared object.
  Call(slots::PeerFlagSetAndNotify, {peer, 1});
  EXPECT_EQ(Peer(base(), peer).flag_c, 1);
  ASSERT_EQ(told_->count(), 2u);
  EXPECT_EQ(told_->calls[0].r[0], kObjectA);
  EXPECT_EQ(told_->calls[1].r[0], kObjectB);
  for (const auto& call : told_->calls) EXPECT_EQ(call.r[1], peer);
  Call(slots::PeerFlagSetAndNotify, {peer, 0});
  EXPECT_EQ(Peer(base(), peer).flag_c, 0);
  EXPECT_EQ(told_->count(), 2u) << "a cleared flag sends nothing";
}

TEST_F(PeerFlagNotifyTest, TheNoticeCarriesTheClassAndThePeersId) {
  WriteU32(kPeerReadyClassWord, 0x5E810000);
  // The two numbers differ so that the id check below cannot pass with the connection number 3.
  const uint32_t peer = Join(3, 6);
  const uint32_t m = Call(slots::PeerReadyMessageCreate).u32();
  ASSERT_NE(m, 0u);
  EXPECT_EQ(Call(slots::PeerReadyMessageInit, {m, peer}).u32(), m);
  const auto& notice = View<PeerReadyMessage>(base(), m);
  EXPECT_EQ(notice.header.class_word, 0x5E810000u);
  // The notice starts with no connection chosen; -1 marks that.
  EXPECT_EQ(notice.header.connection, -1);
  EXPECT_EQ(notice.peer_id, 6u);
}

}  // namespace
}  // namespace tb::test
