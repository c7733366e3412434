// Peer link upkeep: the connection's retries and failure, heartbeats, time
// bases, the peer's timers and its latency estimate.
#include "net_core/link_upkeep.h"

#include "consolelib/net_library.h"
#include "net_records/peer_table.h"
#include "net_core/peer_status_messages.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_records/net_object_records.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

constexpr uint32_t kSessionStateWord = 8, kSessionIdAt = 17;

void reconnect(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  const uint32_t record = slots::NetConnectWordGet.Call(ctx, base);
  if (record == 0 || Load32(base, record + kSessionStateWord) == 0) return;
  const uint32_t c = static_cast<uint32_t>(Peer(base, peer).connection.get());
  if (slots::ConnectionInUseGet.Call(ctx, base, static_cast<int32_t>(c)) != 0) {
    const uint32_t at = slots::ConnectionInAddrGet.Call(ctx, base, static_cast<int32_t>(c));
    if (at != 0 && Load32(base, at) != 0) CallGuest(ctx, base, slots::__imp__XNetUnregisterInAddr, {Load32(base, at)});
  }
  GuestFrame frame(ctx, 16);
  const uint32_t address = frame.locals();
  const uint32_t xnaddr = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(c));
  if (xnaddr == 0) return;
  if (CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr, {xnaddr, record + kSessionIdAt, address}) != 0) return;
  slots::ConnectionInAddrSet.Call(ctx, base, static_cast<int32_t>(c), address);
  CallGuest(ctx, base, slots::__imp__XNetConnect, {Load32(base, address)});
}

// Each reliable message still waiting for its acknowledgement, on the
// resend list or on the send queue (for its first send or its next), with
// the count of its sends; f answers false to stop. The walk stops past
// kUnacknowledgedWalkLimit messages of a list.
template <typename F>
void each_unacknowledged(PPCContext& ctx, uint8_t* base, uint32_t c, F&& f) {
  using ListGet = SignedGuestSlot<GuestFn<uint32_t(int32_t)>>;
  for (const ListGet* get : {&slots::ConnectionResendListGet, &slots::ConnectionSendQueueGet}) {
    const uint32_t list = get->Call(ctx, base, static_cast<int32_t>(c));
    uint32_t walked = 0;
    for (uint32_t m = list != 0 ? Load32(base, list) : 0; m != 0 && walked < kUnacknowledgedWalkLimit;
         m = View<NetMessage>(base, m).next, ++walked) {
      if (View<NetMessage>(base, m).delivery == 0) continue;
      if (!f(m, slots::NetMessageDeliveryGet.Call(ctx, base, m))) return;
    }
  }
}

// What waited through a silence and may still come into the latency
// estimate: a reliable message queued before or during it and not yet
// acknowledged (sent or not), or a second of the statistics' history whose
// acknowledgements waited longer than the time-out on average (the
// estimate averages the last ten seconds; the current one comes in when it
// is over). And the silence itself while it is in the history: two
// completed seconds in a row that brought nothing from the peer mean it was
// heard again less than ten seconds ago, so a message queued in the silence
// may still be waiting short of the time-out and be acknowledged past it
// (a single such second is a quiet link's pause between heartbeats).
bool waits_from_silence(PPCContext& ctx, uint8_t* base, uint32_t c) {
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  bool found = false;
  each_unacknowledged(ctx, base, c, [&](uint32_t m, uint32_t) {
    found = now - View<NetMessage>(base, m).queued_ms > kConnectTimeoutMs;
    return !found;
  });
  if (found || !ConnectionIndexValid(base, static_cast<int32_t>(c))) return found;
  const StatsBlock& stats = Connection(base, static_cast<int32_t>(c)).stats;
  for (uint32_t slot = 0; slot < kStatHistorySlots; ++slot) {
    const uint32_t cell = kLatencyStatistic * kStatHistorySlots + slot;
    const uint32_t waited = stats.first_history[cell], acknowledged = stats.second_history[cell];
    if (acknowledged != 0 && waited / acknowledged > kConnectTimeoutMs) return true;
  }
  // Without statistics nothing tells the silence's seconds.
  if (Transport(base).stats_enabled == 0) return false;
  const uint32_t current = Transport(base).history_slot;
  bool empty_before = false;
  for (uint32_t back = 1; back < kStatHistorySlots; ++back) {
    const uint32_t slot = (current + kStatHistorySlots - back) % kStatHistorySlots;
    const bool empty = stats.first_history[kStatDatagramsReceived * kStatHistorySlots + slot] == 0;
    if (empty && empty_before) return true;
    empty_before = empty;
  }
  return false;
}

uint32_t fail(PeerRecord& p) {
  p.connect_retries = kConnectAttempts;
  return 1;
}

// One attempt is counted per outage, whether the silence or the library's
// lost association told of it first: while a retry is open, the library's
// loss (after its own ten seconds of silence, or frame after frame when no
// connect could be asked for) is the same outage, which only the silence's
// grace ends.
uint32_t connect_step(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  PeerRecord& p = Peer(base, peer);
  if (p.local != 0) return 0;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  if (p.connect_retries >= kConnectAttempts) return 1;
  if (p.connection < 0) return fail(p);
  const uint32_t c = static_cast<uint32_t>(p.connection.get());
  const bool lost = slots::ConnectionIsLost.Call(ctx, base, static_cast<int32_t>(c)) != 0;
  if (lost && p.retry_started == 0) {
    p.connect_retries = p.connect_retries + 1;
    if (p.connect_retries > kConnectAttempts - 1) return 1;
    p.retry_started = 1;
    reconnect(ctx, base, peer);
    return 0;
  }
  const uint32_t silent = now - p.seen_time;
  if (silent > kConnectTimeoutMs) {
    if (p.retry_started == 0) {
      p.connect_retries = p.connect_retries + 1;
      p.retry_started = 1;
      reconnect(ctx, base, peer);
      return 0;
    }
    return now - Peer(base, peer).seen_time > kConnectTimeoutMs + kConnectGraceMs ? fail(p) : 0;
  }
  // Heard, but its association still reads lost: connected again within the
  // retry that counted the outage.
  if (lost) {
    reconnect(ctx, base, peer);
    return 0;
  }
  // A link heard again after a silence retry: what waited through the silence
  // counts in the latency estimate until it is acknowledged and averaged out,
  // so the retry stays open (the link is not failed for it) until all of it
  // is acknowledged and the estimate is back under the time-out.
  if (p.latency > static_cast<float>(kConnectTimeoutMs)) return p.retry_started != 0 ? 0 : fail(p);
  if (p.retry_started != 0 && waits_from_silence(ctx, base, c)) return 0;
  if (slots::ConnectionIsConnected.Call(ctx, base, static_cast<int32_t>(c)) != 0) {
    if (p.connect_retries != 0) p.connect_retries = 0;
    if (p.retry_started != 0) p.retry_started = 0;
  }
  return 0;
}

void send(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

float step_seconds(PPCContext& ctx, uint8_t* base) {
  slots::NetFloatGet.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

void timers(PPCContext& ctx, uint8_t* base, PeerRecord& p) {
  const float dt = step_seconds(ctx, base);
  if (p.flag_a != 0) {
    if (slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) p.session_time = p.session_time + dt;
    return;
  }
  if (p.countdown_active > 0 && !(p.countdown < kPeerFloatStart)) {
    p.countdown = p.countdown - dt;
    if (p.countdown < kPeerFloatStart) p.countdown_active = 0;
  }
  if (p.first_player == 0 && p.countdown_active == 0) p.idle_time = p.idle_time + dt;
  else if (p.idle_time != kPeerFloatStart) p.idle_time = kPeerFloatStart;
}

void latency(PPCContext& ctx, uint8_t* base, PeerRecord& p) {
  if (p.connection < 0) return;
  const uint32_t c = static_cast<uint32_t>(p.connection.get());
  slots::ConnectionStatsRead.Call(ctx, base, c, kLatencyStatistic, kLatencySeconds);
  const float s = static_cast<float>(ctx.f1.f64);
  p.latency = s;
  if (s > kPeerFloatStart) return;
  // The sent messages still waiting, wherever they wait: one back on the send
  // queue for its resend waits as much as one on the resend list.
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  float sum = kPeerFloatStart;
  uint32_t counted = 0;
  each_unacknowledged(ctx, base, c, [&](uint32_t m, uint32_t sends) {
    if (sends == 0) return true;
    ++counted;
    sum += static_cast<float>(now - View<NetMessage>(base, m).queued_ms.get());
    return counted < kLatencySamples;
  });
  p.latency = counted > 0 ? sum / static_cast<float>(counted) : kPeerFloatStart;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerConnectStep, uint32_t arg1) { return connect_step(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(PeerActiveTest, uint32_t arg1) {
  const PeerRecord& p = Peer(base, arg1);
  return p.local == 0 && (p.connect_retries > 0 || p.retry_started > 0) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PeerTimeBaseSend, uint32_t peer) {
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  PeerRecord& p = Peer(base, peer);
  if (own == 0 || Peer(base, own).flag_a == 0 || p.flag_a == 0 || p.pending_time_base != 0) return;
  // No connection, no record to queue on.
  if (p.connection < 0) return;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  if (now - p.time_base_delivered <= kTimeBaseEveryMs) return;
  // The message first: a base flipped without one would leave the peer a
  // base behind for good.
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PeerTimeStampMessage)));
  if (m == 0) return;
  PeerRecord& q = Peer(base, peer);
  const uint32_t selector = q.local_base_selector;
  q.time_base_flipped = 1;
  q.local_base_selector = 1 - selector;
  q.local_bases[(1 - selector) & 1] = now;
  slots::PeerTimeStampMessageInit.Call(ctx, base, m, now);
  q.pending_time_base = m;
  send(ctx, base, m, Peer(base, peer).connection);
}

TB_GUEST_SIGNED_FUNCTION(PeerLinkUpkeep, uint32_t peer) {
  slots::PeerTimeBaseSend.Call(ctx, base, peer);
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  PeerRecord& p = Peer(base, peer);
  if (p.pending_heartbeat == 0 && now - p.send_time >= kHeartbeatAfterMs && p.connection >= 0) {
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PeerStatusMessage)));
    if (m != 0) {
      MessageHeaderDefaults(base, m, kPeerStatusMessageClass);
      View<PeerStatusMessage>(base, m).status = 1;
      Peer(base, peer).pending_heartbeat = m;
      send(ctx, base, m, Peer(base, peer).connection);
    }
  }
  timers(ctx, base, Peer(base, peer));
  latency(ctx, base, Peer(base, peer));
}
