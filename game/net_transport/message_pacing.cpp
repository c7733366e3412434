/*
 * Works out when a message is due and how long to wait before it is sent again. Both results rest
 * on a send interval for the connection, taken from the number of candidate peers and the send
 * rate; the resend delay also weighs the measured wait for acknowledgements. Values are kept in
 * guest tables beside the clock update count they were made at. A change in the inputs is
 * therefore seen only after the next NetClockUpdate.
 */
#include "net_transport/message_pacing.h"

#include <cmath>
#include <limits>

#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

// Entries are 4 bytes wide, so connection 3 is at byte 12. There is no range check here: callers
// must have ruled out 64 and above.
uint32_t entry(uint32_t table, uint32_t connection) { return table + 4 * connection; }

// Truncation toward zero that saturates at the top, as the console's
// conversion does; NaN gives the bottom.
int32_t to_int_saturated(double v) {
  // NaN fails both comparisons below and would reach the cast, where the conversion is undefined.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint32_t clock_count(PPCContext& ctx, uint8_t* base) { return slots::NetClockUpdateCountGet.Call(ctx, base); }

template <typename Sig, typename... Args>
float float_result(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& slot, Args... args) {
  return static_cast<float>(slot.Call(ctx, base, args...));
}

int32_t send_interval(PPCContext& ctx, uint8_t* base, uint32_t conn) {
  const uint32_t now = clock_count(ctx, base);
  if (Load32(base, entry(kPacingSendIntervalStamp, conn)) == now) {
    return static_cast<int32_t>(Load32(base, entry(kPacingSendInterval, conn)));
  }
  Store32(base, entry(kPacingSendIntervalStamp, conn), now);
  const auto peers = static_cast<float>(static_cast<int32_t>(slots::NetSendCandidateCountGet.Call(ctx, base)));
  float f = peers / float_result(ctx, base, slots::NetTuningFloatGet);
  if (const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, conn)) {
    f = f * Peer(base, peer).send_interval_factor.get();
  }
  // No candidates at a rate of 0 (outside a network game): due at once.
  if (std::isnan(f)) f = 0.0f;
  // A positive count over a rate of 0 gives infinity, which ends here as 500 ms.
  if (f > kPacingIntervalLimit) f = kPacingIntervalLimit;
  const int32_t interval = to_int_saturated(kPacingIntervalScale * static_cast<double>(f));
  Store32(base, entry(kPacingSendInterval, conn), static_cast<uint32_t>(interval));
  return interval;
}

// The mean age of the first few sent messages still waiting for their
// acknowledgement, when the statistics hold no acknowledgement times.
float waiting_age(PPCContext& ctx, uint8_t* base, uint32_t conn) {
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  const uint32_t list = slots::ConnectionResendListGet.Call(ctx, base, static_cast<int32_t>(conn));
  float sum = kRateSumStart;
  uint32_t count = 0;
  for (uint32_t m = Load32(base, list); m != 0 && count < kRoundTripSamples; m = View<NetMessage>(base, m).next) {
    // Messages without a delivery record are passed over and do not use up one of the samples.
    if (slots::NetMessageDeliveryGet.Call(ctx, base, m) == 0) continue;
    sum += static_cast<float>(now - View<NetMessage>(base, m).queued_ms.get());
    ++count;
  }
  // With no sample the result is 0, not a division by zero, and the resend delay then falls back
  // to the send interval.
  return count != 0 ? sum / static_cast<float>(count) : kRateSumStart;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetTuningFloatGet) { return LoadF32(base, kNetSendRate); }
TB_GUEST_SIGNED_FUNCTION(NetSendCandidateCountGet) { return Load32(base, kNetSendCandidateCount); }

TB_GUEST_SIGNED_FUNCTION(MessageDueTimeSet, uint32_t m, int32_t now) {
  // The unsigned cast lets one comparison catch both -1 and numbers past the tables.
  const auto conn = static_cast<uint32_t>(View<NetMessage>(base, m).connection.get());
  if (conn >= kPacedConnections) {
    View<NetMessage>(base, m).queue_key = now;
    return;
  }
  const int32_t interval = send_interval(ctx, base, conn);
  View<NetMessage>(base, m).queue_key = interval + now;
}

TB_GUEST_SIGNED_FUNCTION(MessageResendDelayGet, uint32_t m) {
  const auto conn = static_cast<uint32_t>(View<NetMessage>(base, m).connection.get());
  if (conn >= kPacedConnections) return 0;
  const int32_t interval = send_interval(ctx, base, conn);
  const uint32_t now = clock_count(ctx, base);
  // The round trip has a stamp of its own because MessageDueTimeSet refreshes the interval alone;
  // a shared stamp would make an old round trip look current.
  if (Load32(base, entry(kPacingRoundTripStamp, conn)) != now) {
    Store32(base, entry(kPacingRoundTripStamp, conn), now);
    const float s = float_result(ctx, base, slots::ConnectionStatsRead, conn, kAckTimeCounter, kAckTimeSeconds);
    // Measured acknowledgement times win; only without them are the waiting messages used. Waits
    // of 100 and 200 ms average 150, stored as 225 after scaling.
    const float estimate = s > kRateSumStart ? s : waiting_age(ctx, base, conn);
    StoreF32(base, entry(kPacingRoundTrip, conn), estimate * kPacingRoundTripScale);
  }
  const float trip = LoadF32(base, entry(kPacingRoundTrip, conn));
  // The longer one wins: a trip of 225 against an interval of 400 gives 400, a trip of 600 gives
  // 600.
  return trip > static_cast<float>(interval) ? to_int_saturated(trip) : interval;
}
