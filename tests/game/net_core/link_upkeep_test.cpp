#include "net_core/link_upkeep.h"

#include <vector>

#include "consolelib/net_library.h"
#include "game/net_transport/system_link_bench.h"
#include "net_core/peer_status_messages.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"

namespace tb::test {
namespace {

class LinkUpkeepTest : public SystemLinkBench {
 protected:
  static constexpr uint32_t kRecord = 0x5E500000;
  void SetUp() override {
    SystemLinkBench::SetUp();
    Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    Double(slots::NetTimeElapsedMs, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    Double(slots::ConnectionIsLost, [this](PPCContext& c, uint8_t*) { c.r3.u64 = lost_; });
    Double(slots::ConnectionIsConnected, [this](PPCContext& c, uint8_t*) { c.r3.u64 = connected_; });
    Double(slots::NetFloatGet, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.25; });
    Double(slots::ConnectionStatsRead, [this](PPCContext& c, uint8_t*) { c.f1.f64 = ack_ms_; });
    DoubleReturning(slots::NetConnectWordGet, kRecord);
    Double(slots::__imp__XNetXnAddrToInAddr, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r5.u32, 0x7F000009);
      c.r3.u64 = 0;
    });
    connects_ = &Double(slots::__imp__XNetConnect);
    InstallFunctionTable();
    WriteU32(kRecord + 8, 2);
    connection_ = Open();
    peer_ = Join(connection_, 4);
    Peer(base(), peer_).seen_time = 0;
    Peer(base(), peer_).send_time = 0;
    HeardEverySecond();
  }
  // Datagrams from the peer in every second of the statistics' history.
  void HeardEverySecond() {
    for (uint32_t slot = 0; slot < kStatHistorySlots; ++slot) Received(slot) = 3;
  }
  be<uint32_t>& Received(uint32_t slot) {
    return Record(connection_).stats.first_history[kStatDatagramsReceived * kStatHistorySlots + slot];
  }
  uint32_t Step() { return Call(slots::PeerConnectStep, {peer_}).u32(); }
  PeerRecord& P() { return Peer(base(), peer_); }

  uint32_t now_ = 0, lost_ = 0, connected_ = 0;
  double ack_ms_ = 40.0;
  int32_t connection_ = -1;
  uint32_t peer_ = 0;
  CallRecorder* connects_ = nullptr;
};

TEST_F(LinkUpkeepTest, SilenceRetriesOncePastTheTimeoutAndFailsPastTheGrace) {
  struct Case {
    uint32_t now, result;
    int32_t retries;
    size_t connects;
  };
  for (const Case& c : {Case{8000, 0, 0, 0}, Case{8001, 0, 1, 1}, Case{9000, 0, 1, 1}, Case{14000, 0, 1, 1},
                        Case{14001, 1, 3, 1}, Case{20000, 1, 3, 1}}) {
    now_ = c.now;
    EXPECT_EQ(Step(), c.result) << c.now;
    EXPECT_EQ(P().connect_retries, c.retries) << c.now;
    EXPECT_EQ(connects_->count(), c.connects) << c.now;
  }
  EXPECT_EQ(connects_->last().r[0], 0x7F000009u);
  EXPECT_EQ(Connection(base(), connection_).address.address, 0x7F000009u) << "the retry connects the converted address";
}

TEST_F(LinkUpkeepTest, HearingAgainClearsNothingUntilTheLinkReportsConnected) {
  now_ = 8001;
  Step();
  P().seen_time = 8001;
  now_ = 9000;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(P().connect_retries, 1);
  EXPECT_EQ(Call(slots::PeerActiveTest, {peer_}).u32(), 1u);
  connected_ = 1;
  Step();
  EXPECT_EQ(P().connect_retries, 0);
  EXPECT_EQ(P().retry_started, 0);
  EXPECT_EQ(Call(slots::PeerActiveTest, {peer_}).u32(), 0u);
}

// A lost association opens a retry: counted once, and connected again at
// each report while heard, without counting (each reconnect first
// unregisters the in-address the connection holds, when it holds one: none
// before the first, the converted one before the second); only the
// silence's grace ends it.
TEST_F(LinkUpkeepTest, ALostAssociationIsCountedOncePerOutageAndEndsOnlyPastTheGrace) {
  auto& unregistered = Double(slots::__imp__XNetUnregisterInAddr);
  lost_ = 1;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(P().connect_retries, 1);
  EXPECT_EQ(P().retry_started, 1);
  EXPECT_EQ(unregistered.count(), 0u) << "a connection without an address unregisters nothing";
  for (int report = 0; report < 4; ++report) EXPECT_EQ(Step(), 0u) << report;
  EXPECT_EQ(P().connect_retries, 1) << "one outage, one attempt";
  EXPECT_EQ(connects_->count(), 5u) << "connected again at each report while heard";
  ASSERT_EQ(unregistered.count(), 4u);
  EXPECT_EQ(unregistered.last().r[0], 0x7F000009u);
  // Silent and still lost: no further connect, and the grace as a silence's.
  now_ = kConnectTimeoutMs + kConnectGraceMs;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(P().connect_retries, 1);
  EXPECT_EQ(connects_->count(), 5u);
  now_ = kConnectTimeoutMs + kConnectGraceMs + 1;
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(P().connect_retries, 3);
}

// With no session to connect through, the library's loss reads on every
// frame: still one attempt, and the silence's grace.
TEST_F(LinkUpkeepTest, ALossThatCannotBeConnectedAgainIsCountedOnce) {
  WriteU32(kRecord + 8, 0);
  now_ = kConnectTimeoutMs + 1;
  EXPECT_EQ(Step(), 0u);
  lost_ = 1;
  for (const uint32_t t : {kConnectTimeoutMs + 2, 10000u, kConnectTimeoutMs + kConnectGraceMs}) {
    now_ = t;
    EXPECT_EQ(Step(), 0u) << t;
  }
  EXPECT_EQ(P().connect_retries, 1);
  EXPECT_EQ(connects_->count(), 0u);
  now_ = kConnectTimeoutMs + kConnectGraceMs + 1;
  EXPECT_EQ(Step(), 1u);
}

TEST_F(LinkUpkeepTest, AHighLatencyOrNoConnectionFailsAtOnceAndThisConsoleNever) {
  P().latency = 8000.5f;
  EXPECT_EQ(Step(), 1u);
  P().connect_retries = 0;
  P().latency = 8000.0f;
  EXPECT_EQ(Step(), 0u);
  P().connection = -1;
  EXPECT_EQ(Step(), 1u);
  Peer(base(), Own()).connect_retries = 2;
  Peer(base(), Own()).retry_started = 1;
  EXPECT_EQ(Call(slots::PeerConnectStep, {Own()}).u32(), 0u);
  EXPECT_EQ(Call(slots::PeerActiveTest, {Own()}).u32(), 0u);
}

// Heard again after a silence retry, with what waited through the silence
// still in the estimate or still to come into it: the retry stays open
// instead of failing, and it closes once the estimate is back under the
// time-out on a connected link and nothing of the silence can raise it.
TEST_F(LinkUpkeepTest, AHighLatencyAfterASilenceRetryKeepsTheRetryOpenUntilItFalls) {
  now_ = 8001;
  Step();
  ASSERT_EQ(P().retry_started, 1);
  P().seen_time = 12000;
  now_ = 12001;
  connected_ = 1;
  P().latency = 11000.0f;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(P().retry_started, 1) << "still retried";
  EXPECT_EQ(P().connect_retries, 1);
  // An estimate made before the reliable messages that waited through the
  // silence were acknowledged leaves them out: the retry stays open while
  // one waits, sent and on the resend list or not yet sent on the send queue.
  P().latency = 40.0f;
  const uint32_t waiting = Message(0);
  Call(slots::NetMessageSetDelivery, {waiting, 300, 0xFFFFFFFF});
  struct Row {
    const rex::GuestFunctionSlot* list;
    uint32_t sends;
  };
  for (const Row& row : {Row{&slots::ConnectionResendListGet, 2}, Row{&slots::ConnectionSendQueueGet, 0}}) {
    View<NetDeliveryRecord>(base(), View<NetMessage>(base(), waiting).delivery).send_count = row.sends;
    const uint32_t at = Call(*row.list, {static_cast<uint64_t>(connection_)}).u32();
    WriteU32(at, waiting);
    for (const uint32_t waited : {kConnectTimeoutMs + 1, kConnectTimeoutMs}) {
      View<NetMessage>(base(), waiting).queued_ms = now_ - waited;
      EXPECT_EQ(Step(), 0u);
      EXPECT_EQ(P().retry_started, waited > kConnectTimeoutMs ? 1 : 0) << waited;
      P().retry_started = 1;
      P().connect_retries = 1;
    }
    WriteU32(at, 0);
  }
  // Acknowledgements that waited through the silence in a second of the
  // statistics' history (the current one included, which the estimate has
  // not taken in yet) keep it open until that second leaves the history.
  StatsBlock& stats = Record(connection_).stats;
  for (const uint32_t slot : {Block().history_slot.get(), (Block().history_slot + 5) % kStatHistorySlots}) {
    const uint32_t cell = kLatencyStatistic * kStatHistorySlots + slot;
    for (const uint32_t waited : {kConnectTimeoutMs + 1, kConnectTimeoutMs}) {
      stats.first_history[cell] = 3 * waited;
      stats.second_history[cell] = 3;
      EXPECT_EQ(Step(), 0u);
      EXPECT_EQ(P().retry_started, waited > kConnectTimeoutMs ? 1 : 0) << slot << " " << waited;
      P().retry_started = 1;
      P().connect_retries = 1;
    }
    stats.first_history[cell] = 0;
    stats.second_history[cell] = 0;
  }
  // The silence itself, two completed seconds in a row without a datagram
  // from the peer, keeps it open while it is in the last ten; one such
  // second is a pause, and the current second is still filling.
  const uint32_t current = Block().history_slot;
  auto back = [&](uint32_t n) { return (current + kStatHistorySlots - n) % kStatHistorySlots; };
  struct Gap {
    std::vector<uint32_t> seconds_back;
    int32_t open;
  };
  for (const Gap& gap : {Gap{{1, 2}, 1}, Gap{{9, 10}, 1}, Gap{{3}, 0}, Gap{{2, 4}, 0}, Gap{{10}, 0}, Gap{{0, 1}, 0}}) {
    for (uint32_t n : gap.seconds_back) Received(back(n)) = 0;
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(P().retry_started, gap.open) << testing::PrintToString(gap.seconds_back);
    P().retry_started = 1;
    P().connect_retries = 1;
    HeardEverySecond();
  }
  // Without statistics kept, no second tells of the silence.
  for (uint32_t n : {1u, 2u}) Received(back(n)) = 0;
  Block().stats_enabled = 0;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(P().retry_started, 0);
  Block().stats_enabled = 1;
  P().retry_started = 1;
  P().connect_retries = 1;
  HeardEverySecond();
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(P().retry_started, 0);
  EXPECT_EQ(P().connect_retries, 0);
  P().latency = 8000.5f;
  EXPECT_EQ(Step(), 1u) << "with no retry open a slow link fails";
}

TEST_F(LinkUpkeepTest, NoSessionCountsTheRetryButConnectsNothing) {
  WriteU32(kRecord + 8, 0);
  now_ = 8001;
  Step();
  EXPECT_EQ(P().connect_retries, 1);
  EXPECT_EQ(connects_->count(), 0u);
}

TEST_F(LinkUpkeepTest, AHeartbeatGoesOnALinkSilentForASecondOneAtATime) {
  now_ = 999;
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_EQ(queue_->count(), 0u);
  now_ = 1000;
  Call(slots::PeerLinkUpkeep, {peer_});
  ASSERT_EQ(QueuedMessages().size(), 1u);
  const uint32_t m = QueuedMessages()[0].message;
  EXPECT_EQ(QueuedMessages()[0].connection, connection_);
  EXPECT_EQ(View<PeerStatusMessage>(base(), m).status, 1);
  EXPECT_EQ(P().pending_heartbeat, m);
  now_ = 5000;
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_EQ(queue_->count(), 1u) << "one in flight";
}

TEST_F(LinkUpkeepTest, ATimeBaseGoesOutPastThirtySecondsBetweenReadyConsoles) {
  Peer(base(), Own()).flag_a = 1;
  P().flag_a = 1;
  P().pending_heartbeat = 1;  // keeps the heartbeat out of the count
  P().time_base_delivered = 0;
  now_ = 30000;
  Call(slots::PeerTimeBaseSend, {peer_});
  EXPECT_EQ(queue_->count(), 0u);
  now_ = 30001;
  Call(slots::PeerLinkUpkeep, {peer_});
  ASSERT_EQ(QueuedMessages().size(), 1u);
  const uint32_t m = QueuedMessages()[0].message;
  EXPECT_EQ(View<PeerTimeStampMessage>(base(), m).stamp, 30001u);
  EXPECT_EQ(P().pending_time_base, m);
  EXPECT_EQ(P().local_base_selector, 1u);
  EXPECT_EQ(P().local_bases[1], 30001u);
  EXPECT_EQ(P().time_base_flipped, 1);
  now_ = 70000;
  Call(slots::PeerTimeBaseSend, {peer_});
  EXPECT_EQ(queue_->count(), 1u) << "one in flight";
  P().pending_time_base = 0;
  P().flag_a = 0;
  Call(slots::PeerTimeBaseSend, {peer_});
  EXPECT_EQ(queue_->count(), 1u) << "only between ready consoles";
}

// A message that cannot be had leaves the selector and the bases as they
// were: the peer, which never hears of a flip, stays on the same base.
TEST_F(LinkUpkeepTest, ATimeBaseWithoutAMessageFlipsNothing) {
  Peer(base(), Own()).flag_a = 1;
  P().flag_a = 1;
  P().time_base_delivered = 0;
  P().local_bases[0] = 5, P().local_bases[1] = 6;
  DoubleReturning(slots::AllocFromPoolZero, 0);
  InstallFunctionTable();
  now_ = 30001;
  Call(slots::PeerTimeBaseSend, {peer_});
  EXPECT_EQ(P().local_base_selector, 0u);
  EXPECT_EQ(P().local_bases[0], 5u);
  EXPECT_EQ(P().local_bases[1], 6u);
  EXPECT_EQ(P().time_base_flipped, 0);
  EXPECT_EQ(P().pending_time_base, 0u);
  EXPECT_EQ(queue_->count(), 0u);
}

TEST_F(LinkUpkeepTest, WithoutAcknowledgementFiguresTheLatencyIsTheWaitOfSentMessages) {
  ack_ms_ = 0;
  now_ = 1000;
  P().pending_heartbeat = 1;
  const uint32_t list = Call(slots::ConnectionResendListGet, {static_cast<uint64_t>(connection_)}).u32();
  uint32_t previous = 0, slot = 0;
  for (uint32_t waited : {100u, 200u, 0u, 600u}) {
    const uint32_t m = Message(slot++);
    View<NetMessage>(base(), m).queued_ms = now_ - waited;
    if (waited != 0) {
      Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFF});
      View<NetDeliveryRecord>(base(), View<NetMessage>(base(), m).delivery).send_count = 1;
    }
    if (previous) View<NetMessage>(base(), previous).next = m;
    else WriteU32(list, m);
    previous = m;
  }
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_FLOAT_EQ(P().latency, 300.0f) << "the unsent message is not counted";
  // One sent and back on the send queue for its resend waits too.
  const uint32_t again = Message(slot);
  View<NetMessage>(base(), again).queued_ms = now_ - 900;
  Call(slots::NetMessageSetDelivery, {again, 300, 0xFFFFFFFF});
  View<NetDeliveryRecord>(base(), View<NetMessage>(base(), again).delivery).send_count = 1;
  WriteU32(Call(slots::ConnectionSendQueueGet, {static_cast<uint64_t>(connection_)}).u32(), again);
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_FLOAT_EQ(P().latency, 450.0f);
  ack_ms_ = 40;
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_FLOAT_EQ(P().latency, 40.0f);
}

TEST_F(LinkUpkeepTest, TimersRunTheCountdownAndTheIdleTimeOfAPeerNotYetReady) {
  P().pending_heartbeat = 1;
  P().countdown_active = 1;
  P().countdown = 0.3f;
  P().idle_time = 0;
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_FLOAT_EQ(P().countdown, 0.05f);
  EXPECT_EQ(P().countdown_active, 1);
  EXPECT_EQ(P().idle_time, 0.0f) << "a held place is not idle";
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_EQ(P().countdown_active, 0);
  EXPECT_FLOAT_EQ(P().idle_time, 0.25f);
  P().flag_a = 1;
  Call(slots::PeerLinkUpkeep, {peer_});
  EXPECT_FLOAT_EQ(P().session_time, 0.25f) << "the host times a ready peer's session";
  EXPECT_FLOAT_EQ(P().idle_time, 0.25f);
}

}  // namespace
}  // namespace tb::test
