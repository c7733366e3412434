#include "net_core/net_core.h"
#include "net_records/peer_table.h"
#include "net_transport/message_pacing.h"
#include "transport_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kPeer = 0x5E000000;
constexpr int32_t kPeeredConnection = 5;

class MessagePacingTest : public TransportBench {
 protected:
  void SetUp() override {
    TransportBench::SetUp();
    rex::ClearDouble(slots::MessageDueTimeSet);
    Double(slots::NetSendCandidateCountGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(peers_); });
    Double(slots::NetTuningFloatGet, [this](PPCContext& c, uint8_t*) { c.f1.f64 = rate_; });
    Double(slots::SlotPeerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.s32 == kPeeredConnection ? kPeer : 0; });
    Double(slots::ConnectionStatsRead, [this](PPCContext& c, uint8_t*) { c.f1.f64 = ack_ms_; });
    Peer(base(), kPeer).send_interval_factor = 1.0f;
    NextUpdate();
  }
  void NextUpdate() { NetClockRecord(base()).update_count = NetClockRecord(base()).update_count + 1; }
  uint32_t OnConnection(uint32_t n, int32_t connection) {
    const uint32_t m = Message(n);
    View<NetMessage>(base(), m).connection = connection;
    return m;
  }
  int32_t DueAt(uint32_t m, int32_t now) {
    Call(slots::MessageDueTimeSet, {m, static_cast<uint32_t>(now)});
    return View<NetMessage>(base(), m).queue_key;
  }
  int32_t Delay(uint32_t m) { return Call(slots::MessageResendDelayGet, {m}).s32(); }
  // A message waiting on the connection's resend list (one connection per
  // test), queued at `at`.
  void Waiting(uint32_t n, int32_t connection, uint32_t at, uint32_t sends = 1) {
    const uint32_t m = OnConnection(n, connection);
    const uint32_t d = Alloc(sizeof(NetDeliveryRecord));
    View<NetDeliveryRecord>(base(), d).send_count = static_cast<int32_t>(sends);
    auto& message = View<NetMessage>(base(), m);
    message.delivery = d;
    message.queued_ms = at;
    if (last_waiting_ != 0) {
      View<NetMessage>(base(), last_waiting_).next = m;
    } else {
      WriteU32(ListAt(connection, offsetof(ConnectionRecord, resend_list)), m);
    }
    last_waiting_ = m;
  }

  int32_t peers_ = 3;
  double rate_ = 30.0;
  double ack_ms_ = 0.0;
  uint32_t last_waiting_ = 0;
};

TEST_F(MessagePacingTest, UnboundConnectionsAreDueNowWithoutDelay) {
  for (int32_t connection : {-1, 64}) {
    const uint32_t m = OnConnection(0, connection);
    EXPECT_EQ(DueAt(m, 7000), 7000) << connection;
    EXPECT_EQ(Delay(m), 0) << connection;
  }
  // The last connection is paced: 3 peers at 30 turns a second, 100 ms.
  EXPECT_EQ(DueAt(OnConnection(1, 63), 7000), 7100);
}

TEST_F(MessagePacingTest, IntervalFollowsPeersRateFactorAndLimit) {
  struct Case {
    int32_t peers;
    double rate;
    float factor;
    int32_t connection, interval;
  };
  const Case cases[] = {
      {3, 30.0, 4.0f, 2, 100},                   // no peer on the connection: no factor
      {3, 30.0, 2.0f, kPeeredConnection, 200},   // the peer's factor
      {100, 1.0, 1.0f, 2, 500},                  // held to half a second
      {0, 0.0, 1.0f, 2, 0},                      // outside a network game
  };
  for (const Case& k : cases) {
    peers_ = k.peers;
    rate_ = k.rate;
    Peer(base(), kPeer).send_interval_factor = k.factor;
    NextUpdate();
    EXPECT_EQ(DueAt(OnConnection(0, k.connection), 1000), 1000 + k.interval) << k.peers << " " << k.factor;
  }
}

TEST_F(MessagePacingTest, OneWorkingOutPerClockUpdate) {
  const uint32_t m = OnConnection(0, 2);
  EXPECT_EQ(DueAt(m, 0), 100);
  peers_ = 6;
  EXPECT_EQ(DueAt(m, 0), 100);
  EXPECT_EQ(Delay(m), 100);
  NextUpdate();
  EXPECT_EQ(DueAt(m, 0), 200);
}

TEST_F(MessagePacingTest, ResendDelayTakesTheLongerOfIntervalAndRoundTrip) {
  const uint32_t m = OnConnection(0, 2);
  // Nothing measured and nothing waiting: the interval.
  EXPECT_EQ(Delay(m), 100);

  // Measured acknowledgement times: 1.5 x 400 ms.
  ack_ms_ = 400.0;
  NextUpdate();
  EXPECT_EQ(Delay(m), 600);

  // No measurements: the mean wait of the first five sent messages; one
  // never sent does not count.
  ack_ms_ = 0.0;
  SetTime(20000000);  // network time 15,000 ms after the clock's start
  const uint32_t now = Call(slots::NetTimeElapsedMs).u32();
  Waiting(10, 2, now - 100, 0);
  for (uint32_t i = 0; i < 5; ++i) Waiting(11 + i, 2, now - 200);
  Waiting(16, 2, now - 10000);
  NextUpdate();
  EXPECT_EQ(Delay(m), 300);
}

}  // namespace
}  // namespace tb::test
