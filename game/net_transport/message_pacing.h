#pragma once
// Pacing of the messages that are sent again: a due time after a re-queue
// and a resend delay that follows the connection's round trip, each worked
// out at most once per connection and network clock update.
#include "net_transport/net_messages.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kPacedConnections = 64;
// The send step's rate in effect and its frame's candidate count, which the
// send step above writes once a frame.
inline constexpr uint32_t kNetSendRate = 0x82ED6580;  // f32
inline constexpr uint32_t kNetSendCandidateCount = 0x83077188;

// Four tables of 64 entries; no image place is known for them.
inline constexpr uint32_t kPacingSendInterval = kUnplacedBase + 0xF4D000;       // s32 ms
inline constexpr uint32_t kPacingSendIntervalStamp = kUnplacedBase + 0xF4D100;  // u32 clock update
inline constexpr uint32_t kPacingRoundTrip = kUnplacedBase + 0xF4D200;          // f32 ms, scaled
inline constexpr uint32_t kPacingRoundTripStamp = kUnplacedBase + 0xF4D300;     // u32 clock update

// The game's values are not known; these keep a connection's messages
// spread over one round of peer turns and never more than half a second
// apart, and resend after one and a half times the measured wait.
inline constexpr double kPacingIntervalScale = 1000.0;  // seconds to ms
inline constexpr float kPacingIntervalLimit = 0.5f;     // seconds
inline constexpr float kPacingRoundTripScale = 1.5f;
// The start of the rate and wait sums of the transport: nothing measured.
inline constexpr float kRateSumStart = 0.0f;

inline constexpr uint32_t kAckTimeCounter = 45;
inline constexpr uint32_t kAckTimeSeconds = 5;
inline constexpr uint32_t kRoundTripSamples = 5;

}  // namespace tb

// (message) -> the ms after which a message waiting for its acknowledgement
// goes again: the connection's interval or its scaled round trip, whichever
// is longer; 0 for a message without a connection.
TB_DECLARE_GUEST_SIGNED(MessageResendDelayGet, 0x8215C658, int32_t(uint32_t))  // also known as ConnectionRateUpdate

// () -> f1 the send-rate tuning value of this frame's send step.
TB_DECLARE_GUEST_SIGNED(NetTuningFloatGet, 0x8214C2B8, double())
// () -> the number of peers that were candidates in this frame's send step.
TB_DECLARE_GUEST_SIGNED(NetSendCandidateCountGet, 0x8214C2C8, uint32_t())
