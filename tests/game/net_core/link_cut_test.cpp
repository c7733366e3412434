// Two consoles' links cut and given back over the network library's
// loopback sockets, each console's link upkeep running on its record of the
// other every frame, at a high and a low frame rate: a silence up to the
// time-out and its grace keeps the link, a frame longer fails it.
#include "game/net_core/lobby_consoles.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_status_messages.h"
#include "net_records/peer_slots.h"
#include "net_records/session_record.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kLimitMs = kConnectTimeoutMs + kConnectGraceMs;

class LinkCutTest : public LobbyConsolesTest, public testing::WithParamInterface<uint32_t> {
 protected:
  static constexpr int kJoiner = 1;

  // Frames of GetParam() milliseconds; both consoles met, in a session
  // whose key each reconnect converts the other's address with.
  void SetUp() override {
    link_upkeep_ = true;
    Start(2, 2);
    for (int i = 0; i < 2; ++i) {
      NetState(B(i)).connect = kSessionRecordA;
      View<SessionRecord>(B(i), kSessionRecordA).state = 3;
      uint8_t id[8];
      rex::ReadBytes(B(i), netconsoles::kKeyId, id, sizeof id);
      rex::WriteBytes(B(i), kSessionRecordA + offsetof(SessionRecord, info), id, sizeof id);
    }
    Play(2000);
  }
  void BeforeNetwork(int i) override { SystemLinkConsoleSetUp(B(i), 0x5D000000); }

  uint32_t Of(int i) { return Record(i, 1 - i); }
  PeerRecord& Link(int i) { return Peer(B(i), Of(i)); }
  uint32_t Frames(uint32_t ms) const { return ms / GetParam(); }

  // A frame of both consoles: a match's unreliable update to the other (so
  // no heartbeat is needed), then the link upkeep; false once either
  // console's link has failed.
  bool Frame() {
    bool failed = false;
    netconsoles::Frame(*network_, now_us_, [&](PeerMachine& m, int i) {
      const uint32_t update = m.Call(slots::PeerStatusMessageCreate).u32();
      View<PeerStatusMessage>(m.base(), update).status = 1;
      m.Call(slots::NetMessageQueue, {update, static_cast<uint32_t>(Link(i).connection.get())});
      if (m.Call(slots::PeerConnectStep, {Of(i)}).u32() != 0) failed = true;
      m.Call(slots::PeerLinkUpkeep, {Of(i)});
    }, uint64_t{GetParam()} * 1000);
    return !failed;
  }
  // `ms` of frames; false at the first frame a link failed.
  bool Play(uint32_t ms) {
    for (uint32_t f = 0; f < Frames(ms); ++f)
      if (!Frame()) return false;
    return true;
  }
  // A reliable message from the host to the joiner.
  void HostQueuesReliable() {
    const uint32_t m = M(kHost).Call(slots::PeerStatusMessageCreate).u32();
    M(kHost).Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFF});
    M(kHost).Call(slots::NetMessageQueue, {m, static_cast<uint32_t>(Link(kHost).connection.get())});
  }
  // Both ways cut for `frames`, the host's sends a frame after the joiner's,
  // so that either console's longest silence is that many frames (each last
  // hears the other in the cut's first frame) and the host hears the joiner again
  // a frame before the joiner can answer anything the host sends; given
  // back when `back`. The host queues a reliable message that has waited
  // exactly the time-out when it hears the joiner again: its
  // acknowledgement comes past it. False at the first frame a link failed.
  bool Silence(uint32_t frames, bool back) {
    const uint32_t reliable_after = frames + 1 - Frames(kConnectTimeoutMs);
    network_->Impair(kJoiner, kHost, {.cut = true});
    for (uint32_t f = 0; f <= frames; ++f) {
      if (f == 1) network_->Impair(kHost, kJoiner, {.cut = true});
      if (back && f == frames) network_->Impair(kJoiner, kHost, {});
      if (!Frame()) return false;
      if (f == reliable_after) HostQueuesReliable();
    }
    if (back) network_->Impair(kHost, kJoiner, {});
    return true;
  }
  bool SilenceOf(uint32_t ms) { return Silence(Frames(ms), true); }
  void ExpectRetryClosed() {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Link(i).connect_retries, 0) << "console " << i;
      EXPECT_EQ(M(i).Call(slots::PeerActiveTest, {Of(i)}).u32(), 0u) << "console " << i;
    }
  }
};

// After the silence the retry stays open while the messages that waited
// through it count in the latency estimate, and closes once they are out.
TEST_P(LinkCutTest, ASilenceOfTheTimeOutAndItsGraceKeepsTheLink) {
  ASSERT_TRUE(SilenceOf(kLimitMs));
  EXPECT_TRUE(Play(25000));
  ExpectRetryClosed();
}

TEST_P(LinkCutTest, AFrameMoreOfSilenceFailsTheLink) {
  ASSERT_TRUE(Silence(Frames(kLimitMs), false));
  EXPECT_FALSE(Frame());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Link(i).connect_retries, kConnectAttempts) << "console " << i;
}

// Cuts two seconds apart, each while the retry of the one before is still
// open: the library's loss after its own ten seconds of each silence counts
// no further attempt and ends none of them short of the grace.
TEST_P(LinkCutTest, CutsWhileTheRetryIsOpenEachKeepTheirGrace) {
  for (int cut = 0; cut < 3; ++cut) {
    ASSERT_TRUE(SilenceOf(kLimitMs - 500)) << "cut " << cut;
    ASSERT_TRUE(Play(2000)) << "after cut " << cut;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Link(i).connect_retries, 1) << "console " << i;
  }
  EXPECT_TRUE(Play(25000));
  ExpectRetryClosed();
}

// Without a session to connect through, the silence's retry connects
// nothing and the library reads the link lost from its tenth second on, at
// every frame; the link still has its grace and is taken up again.
TEST_P(LinkCutTest, ALossThatCannotBeConnectedAgainKeepsTheGrace) {
  for (int i = 0; i < 2; ++i) View<SessionRecord>(B(i), kSessionRecordA).state = 0;
  ASSERT_TRUE(SilenceOf(kLimitMs));
  EXPECT_TRUE(Play(25000));
  ExpectRetryClosed();
}

// 62.5 and 8 frames a second.
INSTANTIATE_TEST_SUITE_P(FrameRates, LinkCutTest, testing::Values(16u, 125u),
                         [](const testing::TestParamInfo<uint32_t>& i) { return std::to_string(i.param) + "ms"; });

}  // namespace
}  // namespace tb::test
