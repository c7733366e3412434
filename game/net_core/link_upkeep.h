#pragma once
// Each remote peer's link, once a frame: the secure connection kept alive
// and retried (one attempt counted per outage), a heartbeat on a link
// silent for a second, a new time base every 30 seconds, the peer's timers
// and its latency estimate.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Silence a peer may keep before its link is retried; after a retry it has
// kConnectGraceMs more before the link fails.
inline constexpr uint32_t kConnectTimeoutMs = 8000;
inline constexpr uint32_t kConnectGraceMs = 6000;
// The retry count of a failed link; each outage counts one attempt.
inline constexpr int32_t kConnectAttempts = 3;
inline constexpr uint32_t kHeartbeatAfterMs = 1000;
inline constexpr uint32_t kTimeBaseEveryMs = 30000;
// The mean acknowledgement time statistic and the seconds it is averaged over.
inline constexpr uint32_t kLatencyStatistic = 45, kLatencySeconds = 10;
inline constexpr uint32_t kLatencySamples = 10;
// A connection's lists are walked this far at most for its waiting messages.
inline constexpr uint32_t kUnacknowledgedWalkLimit = 512;
// The floats' start value (the peer record's Z).
inline constexpr float kPeerFloatStart = 0.0f;

}  // namespace tb

// (peer) -> 1 once the link failed for good; 0 for this console's record.
TB_DECLARE_GUEST_SIGNED(PeerConnectStep, 0x821521D0, uint32_t(uint32_t))
// (peer) -> 1 while a retry is under way.
TB_DECLARE_GUEST_SIGNED(PeerActiveTest, 0, uint32_t(uint32_t))
// (peer): time base, heartbeat, timers and latency.
TB_DECLARE_GUEST_SIGNED(PeerLinkUpkeep, 0, void(uint32_t))
// (peer): a new time base when the last is 30 s old.
TB_DECLARE_GUEST_SIGNED(PeerTimeBaseSend, 0, void(uint32_t))
