#pragma once
// The 64 peer records and the peer ids: the table made at network start,
// taking and restarting a record, ids handed out from the free-id list and
// filed in the peer id map, the lobby owner record and the small per-peer
// operations.
#include "net_records/peer_slots.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kPeerRecords = 64;
inline constexpr uint32_t kPeerIds = 128;
inline constexpr uint32_t kParkedPeerIds = 8;
inline constexpr uint32_t kPeerTableBytes = 8 + kPeerRecords * sizeof(PeerRecord);

inline constexpr uint32_t kPeerRecordClass = 0x82018BD0;
// The record class's operation that SlotTake runs on a record it takes.
inline constexpr uint32_t kPeerRecordRestartSlot = 4;
inline constexpr uint32_t kPeerRecordBaseClass = 0x82018AE8;
inline constexpr uint32_t kPropertyValueClass = 0x820187FC;
inline constexpr uint32_t kPeerPropertyListClass = 0x82018B74;
// The float start value of the countdown, idle and session times.
inline constexpr uint32_t kPeerStartFloat = kConstA80;
inline constexpr uint32_t kPeerAddressFallbackText = 0x82018BD8;

inline constexpr uint32_t kLobbyManagerPtr = 0x830789E8;
inline constexpr uint32_t kLobbyAuxWord = 0x830789EC;
inline constexpr uint32_t kFreePeerIdList = 0x830789F4;
inline constexpr uint32_t kPeerIdMap = 0x83078A10;
// Words no image address is known for, in the network core's stretch.
inline constexpr uint32_t kPeerTableWord = kUnplacedBase + 0xF3EC80;
inline constexpr uint32_t kParkedPeerIdList = kUnplacedBase + 0xF3EC84;

// Start values of the game data whose values are not known: the upper send
// interval factor and the supervision time.
inline constexpr float kPeerSendFactorStart = 1.0f;
inline constexpr float kPeerFloatAStart = 0.0f;
inline constexpr int32_t kPeerSendBudgetStart = 659;

// Peer property k of a record, and the fields of a property the records read.
inline constexpr uint32_t PeerProperty(uint32_t record, uint32_t k) { return record + kPeerProperties + 16 + 52 * k; }
inline constexpr uint32_t kPropertySyncState = 28;
// Properties of the peer's list the replica handshake uses, and the drop
// mark (true once the peer is to be dropped).
inline constexpr uint32_t kPeerAdmitProperty = 1, kPeerSeenProperty = 2, kPeerHeldProperty = 3, kPeerExemptIndex = 4,
                          kPeerCycleProperty = 5;
inline constexpr uint32_t kPeerDropProperty = 4;
inline constexpr uint32_t kPropertyValueByte = 12;
inline constexpr uint32_t kPropertyGetValueSlot = 24;

}  // namespace tb

// () -> the lobby manager, 0 while none is made.
TB_DECLARE_GUEST_SIGNED(LobbyManagerGet, 0x82151C30, uint32_t())
// (record, out selector) -> the local time base outgoing times refer to.
TB_DECLARE_GUEST_SIGNED(PeerSlotSelect, 0, uint32_t(uint32_t, uint32_t))
// (record, i) -> remote time base i.
TB_DECLARE_GUEST_SIGNED(PeerSlotWordGet, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerStateSetThree, 0, void(uint32_t))
// (peer id) -> record or 0.
TB_DECLARE_GUEST_SIGNED(PeerFindById, 0x821520D8, uint32_t(uint32_t))
// (record, byte) -> byte: flag A.
TB_DECLARE_GUEST_SIGNED(PeerFlagSet, 0x82152638, uint32_t(uint32_t, uint8_t))
