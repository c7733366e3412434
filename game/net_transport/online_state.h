#pragma once
// The online state machine and its per-frame steps: the bandwidth probe and
// the peers' send budgets, the peer-drop vote, host migration, supervision
// and admission of peers.
#include "net_transport/peer_slots.h"
#include "tb_pch.h"

namespace tb {

// Ascending thresholds (bits per second) of the rate classes 0..9.
inline constexpr uint32_t kRateClasses = 10;

struct BandwidthProbe {
  be<uint32_t> class_word;        // +0 its first operation deletes it
  uint8_t probing;                // +4
  uint8_t pad5[3];
  be<uint32_t> results;           // +8 the console library's result block while probing
  uint8_t measured;               // +12
  uint8_t pad13[3];
  be<uint32_t> measured_down;     // +16 bits per second
  be<uint32_t> measured_up;       // +20
  be<uint32_t> connect_timeout;   // +24 ms; the peer connection step reads it
  uint8_t alternative_valid;      // +28
  uint8_t pad29[3];
  be<uint32_t> alternative_down;  // +32
  be<uint32_t> alternative_up;    // +36
  be<uint32_t> last_publish;      // +40 network ms, 0 = never
  be<uint32_t> last_budget;       // +44
  be<uint32_t> down_bits;         // +48 units × 16384
  be<uint32_t> up_bits;           // +52
  uint8_t override_on;            // +56
  uint8_t pad57[3];
  be<uint32_t> override_down;     // +60
  be<uint32_t> override_up;       // +64
  be<int32_t> rate_classes[kRateClasses];  // +68
};
static_assert(offsetof(BandwidthProbe, results) == 8 && offsetof(BandwidthProbe, connect_timeout) == 24);
static_assert(offsetof(BandwidthProbe, override_up) == 64 && sizeof(BandwidthProbe) == 108);

// No image place is known for the probe, its class table or the network
// layer's fixed-rate switch byte.
inline constexpr uint32_t kBandwidthProbe = kUnplacedBase + 0xF5A000;
inline constexpr uint32_t kBandwidthProbeClass = kUnplacedBase + 0xF5A080;
inline constexpr uint32_t kNetFixedRateSwitch = kUnplacedBase + 0xF5A090;

inline BandwidthProbe& Probe(uint8_t* base) { return View<BandwidthProbe>(base, kBandwidthProbe); }

// The game's values are not known. The classes double from 32 kbit/s; the
// bottom band is what is left above 24,000 bits per second.
inline constexpr int32_t kRateClassTable[kRateClasses] = {32768,  65536,  131072,  262144,  393216,
                                                          524288, 786432, 1048576, 1572864, 2097152};
inline constexpr int32_t kRateBandFloor = 24000;
inline constexpr uint32_t kRateUnitBits = 16384;
inline constexpr uint32_t kRateUnitsMax = 64;
inline constexpr uint32_t kRateUnitsDefault = 4;
inline constexpr uint32_t kFixedRateBits = 65536;
inline constexpr uint32_t kRatePublishMs = 10000;
inline constexpr uint32_t kBudgetIntervalMs = 1000;
inline constexpr uint32_t kPeerConnectTimeoutMs = 8000;
// Peer properties that carry a console's measured rates in units.
inline constexpr uint32_t kPeerDownRateProperty = 14, kPeerUpRateProperty = 15;

// Peer property 4: true once the peer is to be dropped.
inline constexpr uint32_t kPeerDropProperty = 4;
// Lobby manager properties by their offset in the manager: the host-online
// option (S10), the dismissal (S25), the left property (S26) and the
// drop vote (S27, a peer id or -1).
inline constexpr uint32_t kLobbyHostOnlineProperty = 488, kLobbyDismissalProperty = 1328,
                          kLobbyLeftProperty = 1380, kLobbyDropVoteProperty = 1432;
inline constexpr uint32_t kDropVoteListMax = 64;
inline constexpr uint32_t kDropVoteHoldMs = 5000;

// A rate's class: the largest j with T[j] <= v, 0 below T[0].
uint32_t RateClassOf(const BandwidthProbe& probe, int32_t bits_per_second);
// Bits per second in units of 16384, at most 64.
uint32_t RateUnits(uint32_t bits_per_second);

}  // namespace tb

// Bandwidth probe and send budgets.
// () -> the probe.
TB_DECLARE_GUEST(BandwidthProbeGet, 0)
// (probe): class table, thresholds and the default rates; at start-up.
TB_DECLARE_GUEST(BandwidthProbeConstruct, 0)
// (probe, on, down, up).
TB_DECLARE_GUEST(BandwidthOverrideSet, 0)
// (probe): probe start and collection, the rates in use, their publishing
// and, at most once a second, the budgets.
TB_DECLARE_GUEST(BandwidthProbeUpdate, 0x8215BDE8)
// (probe): every peer's send budget from the rate classes.
TB_DECLARE_GUEST(PeerSendBudgetCompute, 0)
// (probe, flags) -> probe: a running probe's results released; bit 0 frees.
TB_DECLARE_GUEST(BandwidthProbeDelete, 0)

// Peer-drop vote.
// (): in mode 4 the host's count (phase 0), else a console's own vote
// while no migration runs.
TB_DECLARE_GUEST(DropVoteUpdate, 0)
