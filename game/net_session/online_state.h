#pragma once
// The online state machine and its per-frame steps: the bandwidth probe and
// the peers' send budgets, the peer-drop vote, host migration, supervision
// and admission of peers.
#include "net_session/join_exchange.h"
#include "net_records/peer_table.h"
#include "net_records/peer_slots.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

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
// The online state machine's companion words (f32 seconds of the network
// clock). The election's time stamp is the session start's (`kPhaseStamp`),
// the join request's deadline the join's (`kJoinDeadline`), the leave
// deadline the leaving step's (`kLeaveDeadline`); the client's entry and
// sync deadlines are the join timers the join request leaves not started.
inline constexpr uint32_t kPhaseStartTime = kUnplacedBase + 0xF5A0A0;
inline constexpr uint32_t kSessionEntryDeadline = kJoinTimerA;
inline constexpr uint32_t kSessionSyncDeadline = kJoinTimerB;

// The game's values are not known: a few seconds for each hand-over wait,
// a minute to be introduced and synchronised, a deadline below 0 not started.
inline constexpr float kMigrationTimeoutSeconds = 5.0f;
inline constexpr float kDeadlineStartThreshold = 0.0f;
inline constexpr float kDeadlineUnstarted = -1.0f;
inline constexpr float kSessionEntrySeconds = 60.0f;
// Supervision limits (seconds): a silent record, a leave announcement's
// grace, a session's and an idle peer's length.
inline constexpr float kSilenceLimitSeconds = 10.0f;
inline constexpr float kLeaveNoticeGraceSeconds = 2.0f;
inline constexpr float kSessionTimeLimitSeconds = 1.0e9f;
inline constexpr float kIdleLimitSeconds = 30.0f;

// Peer properties of a host migration.
inline constexpr uint32_t kPeerMigrationProperty = 6, kPeerHostElectProperty = 7, kPeerHostAcceptProperty = 8;

// The hand-over states of a peer on a new host.
inline constexpr int32_t kHandOverKeySent = 2, kHandOverJoined = 4, kHandOverSwitchSent = 5, kHandOverSwitched = 6;
// Network event flags the state machine raises.
inline constexpr uint32_t kFlagJoinFailed = 2, kFlagDismissed = 9, kFlagHostGone = 14, kFlagNewSessionFailed = 15,
                          kFlagSessionChangeFailed = 16, kFlagLinkDown = 18;
inline constexpr uint32_t kFrontEndStage = 90;
inline constexpr uint32_t kFrontEndNetFailure = 27;
// The hand-over messages are the lobby link's classes: 0x0b the session
// key, 0x0c a peer's joined report (its join nonce), 0x0d the address
// switch, 0x0e its acknowledgement; 0x0f the membership list.
inline constexpr uint32_t kMembershipListSize = 560;
inline constexpr uint32_t kMembershipListMax = 64;
inline constexpr uint32_t kMembershipPeerCountAt = 40;
// The network player's operation that confirms it after a session change.
inline constexpr uint32_t kNetObjectConfirmSlot = 4 * 9;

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

// Lobby manager properties by their offset in the manager: the host-online
// option (S10), the dismissal (S25), the left property (S26) and the
// drop vote (S27, a peer id or -1).
inline constexpr uint32_t kLobbyHostOnlineProperty = 488, kLobbyDismissalProperty = 1328,
                          kLobbyLeftProperty = 1380, kLobbyDropVoteProperty = 1432;
inline constexpr uint32_t kDropVoteListMax = 64;
inline constexpr uint32_t kDropVoteHoldMs = 5000;
// A disputed vote is settled by the host's own link to each side, over the
// statistics' last ten seconds: a link is bad while it is retried, or when
// an acknowledged message took kDisputeBadSends sends on average (from
// kDisputeBadSamples of them) or the latency estimate reaches
// kDisputeBadLatencyMs; it is clean from kDisputeCleanSamples messages at
// kDisputeCleanSends sends at most and a latency under
// kDisputeCleanLatencyMs; between the two the host cannot tell.
inline constexpr uint32_t kDisputeSeconds = 10;
inline constexpr uint32_t kDisputeBadSamples = 3, kDisputeCleanSamples = 5;
inline constexpr float kDisputeBadSends = 1.5f, kDisputeCleanSends = 1.1f;
inline constexpr float kDisputeBadLatencyMs = 1000.0f, kDisputeCleanLatencyMs = 500.0f;

// A rate's class: the largest j with T[j] <= v, 0 below T[0].
uint32_t RateClassOf(const BandwidthProbe& probe, int32_t bits_per_second);
// Bits per second in units of 16384, at most 64.
uint32_t RateUnits(uint32_t bits_per_second);

}  // namespace tb

// Bandwidth probe and send budgets.
// () -> the probe.
TB_DECLARE_GUEST_SIGNED(BandwidthProbeGet, 0, uint32_t())
// (probe): class table, thresholds and the default rates; at start-up.
TB_DECLARE_GUEST_SIGNED(BandwidthProbeConstruct, 0, void(uint32_t))
// (probe, on, down, up).
TB_DECLARE_GUEST_SIGNED(BandwidthOverrideSet, 0, void(uint32_t, uint8_t, uint32_t, uint32_t))
// (probe): probe start and collection, the rates in use, their publishing
// and, at most once a second, the budgets.
TB_DECLARE_GUEST_SIGNED(BandwidthProbeUpdate, 0x8215BDE8, void(uint32_t))
// (probe): every peer's send budget from the rate classes.
TB_DECLARE_GUEST(PeerSendBudgetCompute, 0)
// (probe, flags) -> probe: a running probe's results released; bit 0 frees.
TB_DECLARE_GUEST_SIGNED(BandwidthProbeDelete, 0, uint32_t(uint32_t, uint32_t))

// Peer-drop vote.
// (): in mode 4 the host's count (phase 0), else a console's own vote
// while no migration runs.
TB_DECLARE_GUEST_SIGNED(DropVoteUpdate, 0, void())

// Host migration.
// (): the election step of every frame.
TB_DECLARE_GUEST_SIGNED(HostMigrationStep, 0x821621A8, void())
// () -> 1 to go on, 0 when too few usable peers are left (the game ended).
TB_DECLARE_GUEST_SIGNED(MigrationQuorumCheck, 0x82161D90, uint32_t())
// (sender connection): class 0x0e on the new host, 5 -> 6.
TB_DECLARE_GUEST_SIGNED(AddressSwitchAckApply, 0, void(int32_t))
// (): the session change ends on both sides.
TB_DECLARE_GUEST_SIGNED(MigrationCommit, 0x82162060, void())

// Supervision and upkeep.
// (): the host drops failed, silent and leaving peers; a client watches its host.
TB_DECLARE_GUEST_SIGNED(PeerSupervise, 0, void())
// (): every remote peer's link upkeep, the migration step, a joined client's
// request for each new local player, and the teardown of marked objects.
TB_DECLARE_GUEST(SessionUpkeep, 0)
// (): the per-user voice talker lists.
TB_DECLARE_GUEST(TalkerListsUpdate, 0)
// (): the host's admission of new peers (flags A, B, C).
TB_DECLARE_GUEST_SIGNED(PeerAdmissionStep, 0, void())

// (message, session id address, key address, address key id address) ->
// message: class 0x0b.
TB_DECLARE_GUEST_SIGNED(SessionKeyMessageInit, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (sender connection, session id, key, address key id addresses): from the
// chosen host only; the links re-keyed and the new session joined (phase 3).
TB_DECLARE_GUEST(HostSessionKeyApply, 0)
// (sender connection): from the chosen host in phase 4; links switched into
// the new session (phase 6) and acknowledged with class 0x0e.
TB_DECLARE_GUEST_SIGNED(SessionAddressSwitchApply, 0, void(int32_t))
// (peer id count, peer ids, object id count, object ids): a peer's apply of
// the membership list in phase 6.
TB_DECLARE_GUEST_SIGNED(MigrationMembershipApply, 0x821614C8, void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as PeerListUpdate
