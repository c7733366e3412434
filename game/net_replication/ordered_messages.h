#pragma once
// Ordered object messages: changes to network objects that every console
// applies once, in the order their owner made them (hits, state changes,
// amounts, generation waits). Each console numbers what it sends with one
// 10-bit counter and keeps the last masters in a history; one copy per peer
// goes out, linked to its master. The replication switch starts and stops
// the stream with the lobby's wish.
#include "net_records/peer_table.h"
#include "net_records/net_object_records.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct OrderedMessage {
  NetMessage header;
  be<uint32_t> order_number;   // +40 0..1023; 0xFFFFFFFF until numbered
  be<uint32_t> next_copy;      // +44 copy chain: master, then its live copies
  be<uint32_t> previous_copy;  // +48
};
static_assert(sizeof(OrderedMessage) == 52);

inline constexpr uint32_t kOrderNumberBits = 10;
inline constexpr uint32_t kOrderNumbers = 1024;
inline constexpr uint32_t kOrderWindow = 512;        // d 1..512 early, above stale
inline constexpr int32_t kOrderHistoryKeep = 512;    // evict while above this
inline constexpr uint32_t kGenerations = 16;
inline constexpr uint32_t kGenerationBits = 4;
// The operation the ordered classes add after the base's eighteen (the
// dispatch's two apply tests are 16 and 17): (message, source of the same
// class).
inline constexpr uint32_t kMessageOpCopyFrom = 18;
// Words in each table of this subsystem's classes (the ordered ones use 19).
inline constexpr uint32_t kSharedWorldTableWords = 20;

// The ordered stream's globals; the image places are not known.
inline constexpr uint32_t kOrderNext = kUnplacedBase + 0xF4E680;
inline constexpr uint32_t kOrderHistoryCount = kUnplacedBase + 0xF4E684;
inline constexpr uint32_t kOrderHistory = kUnplacedBase + 0xF4E688;       // MessageList
inline constexpr uint32_t kReplicationActive = kUnplacedBase + 0xF4E694;  // u8

// The peer record's fields of the ordered stream.
// Ready for ordered replication is flag C, which PeerFlagSetAndNotify sets.
inline uint8_t& PeerReplicationReady(uint8_t* base, uint32_t peer) { return Peer(base, peer).flag_c; }
inline uint8_t& PeerHistorySynced(uint8_t* base, uint32_t peer) { return Peer(base, peer).counter_clear; }
inline be<uint32_t>& PeerExpectedOrder(uint8_t* base, uint32_t peer) { return Peer(base, peer).counter_word; }

// Fields of a network object these messages use.
namespace netobject {
inline constexpr uint32_t kSelf = 96;             // NetRef
inline constexpr uint32_t kLastWeaponFire = 124;  // u32 network ms
inline constexpr uint32_t kAmountValue = 136;     // f32
inline constexpr uint32_t kGeneration = 152;      // u32 0..15
}  // namespace netobject

// The lobby manager's two switches of the stream.
inline constexpr uint32_t kReplicationWantedProperty = 332;   // property 6
inline constexpr uint32_t kReplicationRunningProperty = 384;  // property 7

// ---- The classes ------------------------------------------------------------

struct PlayerHitMessage {
  OrderedMessage ordered;
  NetRef attacker;               // +52
  NetRef target;                 // +72
  be<uint32_t> target_generation;  // +92
  be<float> amount_a;            // +96
  be<float> amount_b;            // +100
  uint8_t final_hit;             // +104
  uint8_t pass_a;                // +105
  uint8_t pass_b;                // +106
  uint8_t chained;               // +107
  be<uint32_t> chain_next;       // +108
  be<uint32_t> chain_previous;   // +112
};
static_assert(sizeof(PlayerHitMessage) == 116 && offsetof(PlayerHitMessage, amount_a) == 96);

struct ObjectStateChangeMessage {
  OrderedMessage ordered;
  NetRef subject;                // +52
  be<uint32_t> change_time;      // +72
  be<uint32_t> new_generation;   // +76
  uint8_t select_flag;           // +80
  uint8_t pad81[3];
  be<uint32_t> state_value;      // +84 0..255 on the wire
  uint8_t state_flag;            // +88
  uint8_t pad89[3];
  be<uint32_t> created_time;     // +92 kept here only
};
static_assert(sizeof(ObjectStateChangeMessage) == 96);

// Classes 0x33, 0x34 and 0x4c share this layout.
struct ObjectAmountMessage {
  OrderedMessage ordered;
  NetRef subject;                // +52
  be<uint32_t> generation;       // +72
  be<uint32_t> amount;           // +76 0..255; the wait's two flags for 0x4c
};
static_assert(sizeof(ObjectAmountMessage) == 80);
inline constexpr uint32_t kWaitFlagA = 76, kWaitFlagB = 77;

inline constexpr uint32_t kPlayerHitClassId = 0x30, kObjectStateChangeClassId = 0x32;
inline constexpr uint32_t kAmountAddClassId = 0x33, kAmountSubtractClassId = 0x34;
inline constexpr uint32_t kGenerationWaitClassId = 0x4C;
inline constexpr uint32_t kObjectStateChangeSequenceBits = 6;

// The class words, registration records, names and tables of this
// subsystem's classes, in the port's block (no image places known), by
// class index.
inline constexpr uint32_t kSharedWorldClassWords = kUnplacedBase + 0xF4E400;   // 16 words
inline constexpr uint32_t kSharedWorldClassRecords = kUnplacedBase + 0xF4E440; // 16 x 24
inline constexpr uint32_t kSharedWorldClassNames = kUnplacedBase + 0xF4E5C0;   // 16 x 12
inline constexpr uint32_t kSharedWorldClassTables = kUnplacedBase + 0xF4E700;  // 16 x 80
enum SharedWorldClass : uint32_t {
  kClassOrderedBase = 0,
  kClassPlayerHit,
  kClassStateChange,
  kClassAmountAdd,
  kClassAmountSubtract,
  kClassGenerationWait,
  kClassThingPresence,
  kClassEffectEvent,
  kClassWeaponFire,
  kSharedWorldClasses,
};
inline constexpr uint32_t SharedWorldClassWordAt(uint32_t index) { return kSharedWorldClassWords + 4 * index; }

// A fresh reference: no object.
void NetRefClear(uint8_t* base, uint32_t ref);
// A reference to `object` as the senders build it: its type, its object
// index, target 0 and last word -1.
void NetRefToObject(PPCContext& ctx, uint8_t* base, uint32_t ref, uint32_t object);
// A copy of `object`'s self reference.
void NetRefCopySelf(uint8_t* base, uint32_t ref, uint32_t object);
// kind, index, target and last word; not the handle class word.
void NetRefCopy(uint8_t* base, uint32_t to, uint32_t from);

}  // namespace tb

// (message): the ordered header, order number 0xFFFFFFFF, no copies.
TB_DECLARE_GUEST_SIGNED(OrderedMessageConstruct, 0, void(uint32_t))
// (message): out of its copy chain, then the base destruction.
TB_DECLARE_GUEST_SIGNED(OrderedMessageDestruct, 0, void(uint32_t))
// (message, flags): destructed, freed when bit 0 is set.
TB_DECLARE_GUEST_SIGNED(OrderedMessageDestroy, 0, void(uint32_t, uint32_t))
// (message, stream): the order number in 10 bits.
TB_DECLARE_GUEST_SIGNED(OrderNumberWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OrderNumberRead, 0, void(uint32_t, uint32_t))
// (message, source): the order number.
TB_DECLARE_GUEST_SIGNED(OrderedCopyFrom, 0, void(uint32_t, uint32_t))
// (message): numbered and appended to the history, the oldest evicted past 513.
TB_DECLARE_GUEST_SIGNED(OrderHistoryAppend, 0, void(uint32_t))
// (master) -> a new copy linked after the master, or 0.
TB_DECLARE_GUEST(OrderedMessageClone, 0)
// (master): one reliable copy to each connected peer taking part.
TB_DECLARE_GUEST(OrderedSendToPeers, 0)
// (message) -> 0 due, 1 early (hold), 2 stale (drop), 3 no peer (drop).
TB_DECLARE_GUEST_SIGNED(OrderCheck, 0, uint32_t(uint32_t))
// (message): its peer's expected order number moved on.
TB_DECLARE_GUEST_SIGNED(OrderAdvance, 0, void(uint32_t))
// (message generation, object) -> (generation - object's) mod 16.
TB_DECLARE_GUEST_SIGNED(GenerationCompare, 0, uint32_t(uint32_t, uint32_t))
// (): the history emptied and replication stopped.
TB_DECLARE_GUEST_SIGNED(OrderHistoryClear, 0, void())
// (): numbering back to 0, then cleared.
TB_DECLARE_GUEST_SIGNED(OrderHistoryReset, 0, void())

// The replication switch.
TB_DECLARE_GUEST_SIGNED(BoolPropertySetOn, 0x82170868, void())
TB_DECLARE_GUEST_SIGNED(BoolPropertySetOff, 0x821708C8, void())
// () -> 1 while every peer agrees and all taking part run (A) / stopped (B).
TB_DECLARE_GUEST_SIGNED(LobbyAgreementStepA, 0x82170928, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyAgreementStepB, 0x82170A18, uint32_t())

// Player hits (0x30).
// (attacker's network player state, victim's, -, -, final hit, pass A,
// pass B, forced; f1 health loss, f2 armour loss): the hit message to every
// peer. The player's hits reach it through player_control/upper_calls.h
// (PlayerHitNotice: eight integer positions beside two floats).
TB_DECLARE_GUEST(PlayerHitSend, 0x8216FA70)
// () -> a new message, or 0.
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageCreate, 0, uint32_t())
// (message, attacker, target, final, pass A, pass B; f1, f2 amounts).
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageBuild, 0, void(uint32_t, uint32_t, uint32_t, uint8_t, uint8_t, uint8_t, float, float))
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageDestruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageDestroy, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST(PlayerHitMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerHitMessageCopyFrom, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerHitApply, 0, uint32_t(uint32_t))
// (attacker, target, f1 amount A, f2 amount B, final): the hit handed to the player code.
TB_DECLARE_GUEST_SIGNED(PlayerHitDirectionApply, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t, double, double))

// Object state changes (0x32).
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeCreate, 0, uint32_t())
// (message, object, time, select flag, state value, state flag).
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeBuild, 0, void(uint32_t, uint32_t, uint32_t, uint8_t, uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeDestroy, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeClassId, 0, uint32_t())
TB_DECLARE_GUEST(ObjectStateChangeWrite, 0)
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeCopyFrom, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectStateChangeApply, 0, uint32_t(uint32_t))

// Object amounts (0x33, 0x34) and generation waits (0x4c).
TB_DECLARE_GUEST_SIGNED(ObjectAmountAddCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ObjectAmountSubtractCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ObjectAmountDestroy, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectAmountAddClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ObjectAmountSubtractClassId, 0, uint32_t())
TB_DECLARE_GUEST(ObjectAmountWrite, 0)
TB_DECLARE_GUEST_SIGNED(ObjectAmountRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectAmountCopyFrom, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectAmountAddApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectAmountSubtractApply, 0, uint32_t(uint32_t))
// (object, -, flags: two bytes, -): a wait for the object's generation to every peer.
TB_DECLARE_GUEST(ObjectGenerationWaitSend, 0)
TB_DECLARE_GUEST_SIGNED(ObjectGenerationWaitCreate, 0, uint32_t())
// (message, object, flags).
TB_DECLARE_GUEST_SIGNED(ObjectGenerationWaitBuild, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectGenerationWaitClassId, 0, uint32_t())
TB_DECLARE_GUEST(ObjectGenerationWaitWrite, 0)
TB_DECLARE_GUEST_SIGNED(ObjectGenerationWaitRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectGenerationWaitCopyFrom, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectGenerationWaitApply, 0, uint32_t(uint32_t))
