#pragma once
// Classes 0x18 to 0x1a, which bring a joining or lagging peer into step
// with the replicated state: the host's set-up of the objects (0x18), the
// order number a peer expects its ordered messages from (0x19), and a
// peer's readiness for ordered replication (0x1a).
#include "net_records/net_object_records.h"
#include "net_records/peer_table.h"
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct ReplicaSetupEntry {
  NetRef ref;               // +0
  be<int32_t> values[3];    // +20
  uint8_t flag;             // +32
  uint8_t pad33[3];
  be<uint32_t> generation;  // +36 0..15
};
static_assert(sizeof(ReplicaSetupEntry) == 40);

struct ReplicaSetupMessage {
  NetMessage header;
  be<uint32_t> peer_id;       // +40
  uint8_t peer_ready;         // +44
  uint8_t pad45[3];
  be<uint32_t> order;         // +48
  be<uint32_t> entry_count;   // +52
  be<uint32_t> entries;       // +56 the first entry; a game-heap block with the count before it
  uint8_t has_time;           // +60
  uint8_t pad61[3];
  be<uint32_t> time;          // +64
  be<uint32_t> sync;          // +68
};
static_assert(sizeof(ReplicaSetupMessage) == 72);

struct HistoryResendMessage {
  NetMessage header;
  be<uint32_t> peer_id;  // +40
  be<uint32_t> order;    // +44
  be<uint32_t> sync;     // +48
};
static_assert(sizeof(HistoryResendMessage) == 52);

struct PeerReadyMessage {
  NetMessage header;
  be<uint32_t> peer_id;  // +40
};
static_assert(sizeof(PeerReadyMessage) == 44);

inline constexpr uint32_t kReplicaSetupClassId = 0x18, kHistoryResendClassId = 0x19, kPeerReadyClassId = 0x1A;
inline constexpr uint32_t kReplicaSetupClassWord = 0x82019E90, kHistoryResendClassWord = 0x82019EE0;
// The embedded value object of an entry carries the property value class.
inline constexpr uint32_t kReplicaEntryValueClass = kPropertyValueClass;
// No image place is known for the ready message's class word, its table
// or its registration.
inline constexpr uint32_t kPeerReadyClassWord = kUnplacedBase + 0xF5A0E8;
inline constexpr uint32_t kPeerReadyClassRecord = kUnplacedBase + 0xF5A400;  // 24 bytes
inline constexpr uint32_t kPeerReadyClassName = kUnplacedBase + 0xF5A420;    // 12 bytes
inline constexpr uint32_t kPeerReadyClassTable = kUnplacedBase + 0xF5A440;   // 72 bytes
inline constexpr uint32_t kSyncBits = 5, kReplicaPeerIdBits = 7, kOrderBits = 10, kEntryCountBits = 8, kWidthBits = 5,
                          kEntryGenerationBits = 4, kTimeWidthBits = 5;
// Where the set-up message reads this console's own order number.
inline constexpr uint32_t kLocalOrderWord = 0x8307EA78;
// A network object's fields an entry describes.
inline constexpr uint32_t kEntryObjectX = 132, kEntryObjectY = 128, kEntryObjectZ = 136, kEntryObjectFlag = 140,
                          kEntryObjectGeneration = 152;
// A network player's byte the set-up marks.
inline constexpr uint32_t kEntryObjectSetUp = 148;
// The peer's byte that marks a set-up applied in the current cycle, and the
// property the set-up and the resend answer with (setupState, resendState).
// The cycle's reset clears the set-up's byte, property and expected order
// number together, and the resend's byte and property together; the host's
// sync pass waits for each console's answers to both.
inline uint8_t& PeerSetupApplied(uint8_t* base, uint32_t peer) { return Peer(base, peer).counter_byte; }
inline constexpr uint32_t kPeerSetupStateProperty = 3, kPeerResendStateProperty = 2;
inline constexpr uint32_t kReplicaSequenceBits = 0;
// Registration records and names of classes 0x18 and 0x19; no image place
// is known for them.
inline constexpr uint32_t kReplicaClassRecords = kUnplacedBase + 0xF5A300;  // 2 x 24
inline constexpr uint32_t kReplicaClassNames = kUnplacedBase + 0xF5A340;    // 2 x 12
// The most entries the 8-bit count carries.
inline constexpr uint32_t kReplicaSetupMaxEntries = 255;

// Whether a resend from order number u can be made when the history holds
// first..last (wrapping past 1023) and the next number to be given is next.
bool HistoryResendCanBeMade(uint32_t u, uint32_t next, uint32_t first, uint32_t last);

}  // namespace tb

// Class 0x18: () -> 24; () -> a message or 0; (message, flags) -> message.
TB_DECLARE_GUEST_SIGNED(ReplicaSetupMessageClassId, 0x82170F00, uint32_t())
TB_DECLARE_GUEST_SIGNED(ReplicaSetupMessageCreate, 0x82170F08, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerObjectsMessageDelete, 0x82172170, uint32_t(uint32_t, uint32_t))
// (first entry, flags) -> the block (first entry - 4) for an array, else the entry.
TB_DECLARE_GUEST_SIGNED(PeerObjectEntryArrayDelete, 0x821720A8, uint32_t(uint32_t, uint32_t))
// (message, stream).
TB_DECLARE_GUEST_SIGNED(ReplicaSetupMessageWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ReplicaSetupMessageRead, 0, void(uint32_t, uint32_t))
// (message) -> 1: from the lobby's owner only; the described peer's
// set-up, its players' states and the match clock taken over.
TB_DECLARE_GUEST(ReplicaSetupMessageApply, 0)

// (72-byte message, peer record, cycle value) -> message: the peer's id,
// flags and in-play network players with their positions quantised.
TB_DECLARE_GUEST_SIGNED(PeerObjectsMessageInit, 0x82171CC0, uint32_t(uint32_t, uint32_t, uint32_t))

// Class 0x19: (message, peer record, sync number, order number) -> message.
TB_DECLARE_GUEST_SIGNED(NetObjectBaseInit, 0x82171600, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HistoryResendMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(HistoryResendMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(HistoryResendMessageWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HistoryResendMessageRead, 0, void(uint32_t, uint32_t))
// (message) -> 1, or 0 to be offered again while the named peer's cycle
// is unknown: this console's order history resent to that peer.
TB_DECLARE_GUEST(HistoryResendMessageApply, 0)
// (): classes 0x18 to 0x1a entered in the class list; at start-up.
TB_DECLARE_GUEST_SIGNED(ReplicaClassesRegister, 0, void())

// Class 0x1a, a peer's flag-C notice.
TB_DECLARE_GUEST_SIGNED(PeerReadyMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerReadyMessageCreate, 0, uint32_t())
// (message, peer record) -> message: the class's header and the peer's id.
TB_DECLARE_GUEST_SIGNED(PeerReadyMessageInit, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerReadyMessageWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerReadyMessageRead, 0, void(uint32_t, uint32_t))
// (message) -> 1: the named peer's flag C set, from the host or that peer
// only; when it names this console, its own readiness goes to every other
// peer but the sender.
TB_DECLARE_GUEST_SIGNED(PeerReadyMessageApply, 0, uint32_t(uint32_t))
