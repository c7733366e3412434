#pragma once
// The 64 peer records and the peer ids: the table made at network start,
// taking and restarting a record, ids handed out from the free-id list and
// filed in the peer id map, the lobby owner record and the small per-peer
// operations.
#include "net_records/peer_slots.h"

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

// (): the 64 records made and put on the free list, the last first to be taken.
TB_DECLARE_GUEST(SlotTableCreate, 0x82153228)
// (record) -> record.
TB_DECLARE_GUEST(PeerRecordConstruct, 0x82151D40)
// (record): slot 1, every restart value set.
TB_DECLARE_GUEST(PeerRecordRestart, 0)
// (record, flags) -> record: slot 0; bit 1 tears a whole table down.
TB_DECLARE_GUEST(PeerRecordDelete, 0)
// (record) -> record.
TB_DECLARE_GUEST(PeerRecordDestroy, 0x82151E08)
// (record, flags) -> record.
TB_DECLARE_GUEST(PeerRecordBaseDelete, 0x82150E98)
// (local byte, connection) -> a restarted record or 0; the connection's slot
// holds it.
TB_DECLARE_GUEST(SlotAllocate, 0)
// (connection) -> its peer record, or 0.
TB_DECLARE_GUEST(SlotPeerGet, 0x82151C08)
// (record): SlotListLink's second entry.
TB_DECLARE_GUEST(SlotListLinkAlias, 0)
// (record, peer id); (record).
TB_DECLARE_GUEST(PeerActivate, 0)
TB_DECLARE_GUEST(PeerDeactivate, 0)
// (peer id, list selector): back at the end of the free or the parked list.
TB_DECLARE_GUEST(PeerIdRelease, 0x82152148)
// (record): inactive, properties reset, unlinked.
TB_DECLARE_GUEST(PeerRecordClear, 0x821533E8)
// (record): the record back on the free list.
TB_DECLARE_GUEST(SlotRelease, 0x82151C70)
TB_DECLARE_GUEST(LobbyManagerGet, 0x82151C30)
// (record, host flag).
TB_DECLARE_GUEST(LobbyManagerSetActive, 0x82151FE8)
TB_DECLARE_GUEST(LobbyAuxGet, 0x82151C40)
TB_DECLARE_GUEST(LobbyAuxSet, 0x82151C50)
// (record) -> s32: peer id + 128 x rank, -1 when it cannot stand.
TB_DECLARE_GUEST(PeerHostRankKey, 0)
// (record, out selector) -> the local time base outgoing times refer to.
TB_DECLARE_GUEST(PeerSlotSelect, 0)
// (record, i) -> remote time base i.
TB_DECLARE_GUEST(PeerSlotWordGet, 0)
TB_DECLARE_GUEST(PeerByteGet, 0)
TB_DECLARE_GUEST(PeerStateSetThree, 0)
TB_DECLARE_GUEST(PeerRecordStateWrite, 0x821528B8)
// (peer id) -> record or 0.
TB_DECLARE_GUEST(PeerFindById, 0x821520D8)
// () -> the first free peer id, the invalid id when none is.
TB_DECLARE_GUEST(FreePeerIdFirst, 0x82152138)
TB_DECLARE_GUEST(NetSessionObjectGetAlias, 0x82151C68)
// (record, byte) -> byte: flag A.
TB_DECLARE_GUEST(PeerFlagSet, 0x82152638)
// (peer, byte): flag C stored and the peer's item callbacks told.
TB_DECLARE_GUEST(PeerFlagSetAndNotify, 0x82152720)
// (record, message): the pending heartbeat cleared when it is that message.
TB_DECLARE_GUEST(PeerListFindWord, 0x82152458)
// (record, message): the pending time base cleared and its time stamped.
TB_DECLARE_GUEST(PeerMessageTimeStamp, 0x82152540)
// (record, sequence): kept in the two-slot window when newer.
TB_DECLARE_GUEST(PeerTimeStampRecord, 0x821525B8)
// (address of an IPv4 word, buffer, size): the address as text, else the
// fallback text; always terminated.
TB_DECLARE_GUEST(PeerAddressText, 0x82152788)
// (list) -> list: the peer's property list built (its properties are bound later).
TB_DECLARE_GUEST(PeerPropertyListConstruct, 0x821516E0)
TB_DECLARE_GUEST(PeerPropertyListDestroy, 0x821518C0)
// Passes over the local peer's property list (list; its owner at +1004):
// property 16 back to its default; () -> 1 unless the peers lack it.
TB_DECLARE_GUEST(LobbyPropertyFlagSet, 0x82152A50)
TB_DECLARE_GUEST(LobbyAgreementTest, 0x82152A78)
