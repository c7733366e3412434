#pragma once
// Shared objects: objects whose state and owner stay in step between the
// peers of a session. The record fields the ownership protocol uses, the
// object reference every shared-object message carries, the eight message
// classes (ownership request, reply, announcement, take and its reply,
// presence query, pin, notification) and the owner domain 3 handler that
// names shared objects inside property messages.
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The object reference, one record wherever it travels (the shared-object
// messages, player motion, the property domain): kind 0 names an object by
// id, in the shared objects or the replicated-object map; any other kind
// names none.
struct SharedObjectRef {
  be<uint32_t> kind;
  be<uint32_t> id;
  uint8_t flag;  // never sent, never compared, carried along (player motion's "extra byte")
  uint8_t pad9[3];
};
static_assert(sizeof(SharedObjectRef) == 12);

inline constexpr uint32_t kRefKindBits = 5, kRefIdBits = 11;

struct SharedObject {
  be<uint32_t> class_word;      // +0
  uint8_t pad4[16];
  be<uint32_t> property_list;   // +20 0: none
  uint8_t pad24[12];
  uint8_t pinned;               // +36
  uint8_t pad37[3];
  be<uint32_t> owner;           // +40 peer record, 0: none
  be<uint32_t> sequence;        // +44 0 or 1..255
  uint8_t pad48[16];
  be<uint32_t> next;            // +64 on the shared-object list
  uint8_t pad68[5];
  uint8_t lock;                 // +73 requests refused while set
  uint8_t announce[8];          // +74 per-peer bit sets, by peer index
  uint8_t present[8];           // +82
  uint8_t query[8];             // +90
  uint8_t pad98[2];
  be<uint32_t> state;           // +100
  be<uint32_t> asked_peer;      // +104 state 2
  be<uint32_t> asked_sequence;  // +108 states 2 and 5
  uint8_t pad112[4];
  uint8_t answered[8];          // +116 take answers (state 5)
  uint8_t refused;              // +124
  uint8_t pad125[3];
  be<uint32_t> reported;        // +128 latest differing sequence of take replies
  uint8_t pad132[5];
  uint8_t wait_on_leave;        // +137 state 3 when the owner leaves
  uint8_t pad138[2];
  be<uint32_t> messages;        // +140 newest owned message
  be<uint32_t> pins;            // +144 newest pin message
  uint8_t pad148[4];
  be<uint32_t> announced_word;  // +152 carried in announcements
};
static_assert(offsetof(SharedObject, lock) == 73 && offsetof(SharedObject, state) == 100);
static_assert(offsetof(SharedObject, answered) == 116 && offsetof(SharedObject, wait_on_leave) == 137);
static_assert(offsetof(SharedObject, announced_word) == 152);

enum SharedObjectState : uint32_t {
  kSharedIdle = 0,
  kSharedPendingOther = 1,
  kSharedRequestOut = 2,
  kSharedOwnerGone = 3,
  kSharedWaiting = 4,
  kSharedTakeOut = 5,
};

// Object class slots (bytes): (object, flags); (result, object) -> its
// reference; (object, peer or 0, sequence); (object, mode, value address or 0).
inline constexpr uint32_t kSharedObjectRefSlot = 4;
inline constexpr uint32_t kSharedObjectSetOwnerSlot = 8;
inline constexpr uint32_t kSharedObjectNotifySlot = 16;

// ---- Messages ---------------------------------------------------------------

struct OwnedMessageBase {
  NetMessage header;
  be<uint32_t> owner;  // +40 the shared object, 0 when received
  be<uint32_t> older;  // +44
  be<uint32_t> newer;  // +48
};
static_assert(sizeof(OwnedMessageBase) == 52);

struct SharedObjectPinMessage {
  NetMessage header;
  SharedObjectRef ref;  // +40
  be<int32_t> value;    // +52 0..31 on the wire
  be<uint32_t> owner;   // +56
  be<uint32_t> older;   // +60
  be<uint32_t> newer;   // +64
};
static_assert(sizeof(SharedObjectPinMessage) == 68);

struct OwnershipRequestMessage {
  OwnedMessageBase base;
  SharedObjectRef ref;    // +52
  be<uint32_t> sequence;  // +64 held by the requester
};
static_assert(sizeof(OwnershipRequestMessage) == 68);

struct OwnershipReplyMessage {
  NetMessage header;
  SharedObjectRef ref;    // +40
  be<uint32_t> sequence;  // +52 of the request answered
  be<uint32_t> result;    // +56 0 granted, 1 locked, 2 not owner, 3 no object
};
static_assert(sizeof(OwnershipReplyMessage) == 60);

struct OwnershipAnnounceMessage {
  OwnedMessageBase base;
  SharedObjectRef ref;       // +52
  be<int32_t> word;          // +64 the object's +152, 0..31 on the wire
  be<uint32_t> owner_id;     // +68 7 bits on the wire
  be<uint32_t> sequence;     // +72
  be<uint32_t> block;        // +76 game-heap block it owns, or 0
  uint8_t cleared_bit;       // +80 the receiver's announce bit was cleared
  uint8_t pad81[3];
};
static_assert(sizeof(OwnershipAnnounceMessage) == 84);

struct OwnershipTakeMessage {
  NetMessage header;
  SharedObjectRef ref;    // +40
  be<uint32_t> sequence;  // +52 held by the sender
  uint8_t flag;           // +56
  uint8_t counted;        // +57 counted in its connection slot's word +16
  uint8_t pad58[2];
};
static_assert(sizeof(OwnershipTakeMessage) == 60);

struct OwnershipTakeReplyMessage {
  NetMessage header;
  SharedObjectRef ref;    // +40
  be<uint32_t> sequence;  // +52 of the take answered
  uint8_t accepted;       // +56
  uint8_t pad57[3];
  be<uint32_t> held;      // +60 the answering peer's sequence
};
static_assert(sizeof(OwnershipTakeReplyMessage) == 64);

struct PresenceQueryMessage {
  NetMessage header;
  uint8_t query;        // +40 1 query, 0 answer
  uint8_t pad41[3];
  SharedObjectRef ref;  // +44
  uint8_t present;      // +56
  uint8_t pad57[3];
  be<float> waited;     // +60 not sent
};
static_assert(sizeof(PresenceQueryMessage) == 64);

struct SharedObjectNotifyMessage {
  NetMessage header;
  SharedObjectRef ref;  // +40
  be<uint32_t> mode;    // +52 1 bit on the wire
  uint8_t value;        // +56 sent when the mode is 1
  uint8_t pad57[3];
};
static_assert(sizeof(SharedObjectNotifyMessage) == 60);

inline constexpr uint32_t kPinClassId = 0x1C, kRequestClassId = 0x3D, kReplyClassId = 0x3E, kAnnounceClassId = 0x3F;
inline constexpr uint32_t kTakeClassId = 0x40, kTakeReplyClassId = 0x41, kPresenceClassId = 0x53, kNotifyClassId = 0x57;

inline constexpr uint32_t kOwnedMessageClass = 0x8201A080;
inline constexpr uint32_t kPinMessageClass = 0x8201A030;
inline constexpr uint32_t kRequestMessageClass = 0x8201A0D0;
inline constexpr uint32_t kReplyMessageClass = 0x8201A120;
inline constexpr uint32_t kAnnounceMessageClass = 0x8201A170;
inline constexpr uint32_t kTakeMessageClass = 0x8201A1C0;
inline constexpr uint32_t kTakeReplyMessageClass = 0x8201A210;
inline constexpr uint32_t kPresenceMessageClass = 0x8201A260;
inline constexpr uint32_t kNotifyMessageClass = 0x82019FE0;
inline constexpr uint32_t kLinkedMessageClass = 0x82019E38;

inline constexpr uint32_t kPinClassRecord = 0x8307EB38, kRequestClassRecord = 0x8307EBEC;
inline constexpr uint32_t kReplyClassRecord = 0x8307EB74, kAnnounceClassRecord = 0x8307EBBC;
inline constexpr uint32_t kTakeClassRecord = 0x8307EBD4, kTakeReplyClassRecord = 0x8307EBA4;
inline constexpr uint32_t kPresenceClassRecord = 0x8307EB8C, kNotifyClassRecord = 0x8307EB5C;
inline constexpr uint32_t kPinClassName = 0x8201A2BC, kRequestClassName = 0x8201A2C8;
inline constexpr uint32_t kReplyClassName = 0x8201A2D4, kAnnounceClassName = 0x8201A2E4;
inline constexpr uint32_t kTakeClassName = 0x8201A2F0, kTakeReplyClassName = 0x8201A2FC;
inline constexpr uint32_t kPresenceClassName = 0x8201A30C, kNotifyClassName = 0x8201A2B0;
// The take class is registered with this word.
inline constexpr uint32_t kTakeClassFlags = 8;

inline constexpr uint32_t kNotifyDefaultMode = 2;
inline constexpr uint32_t kReplyDefaultResult = 4;
// Waiting times of a presence answer (image floats): the start, the hold
// threshold and the hold end.
inline constexpr uint32_t kPresenceWaitStart = kImageMinusOne;
inline constexpr uint32_t kPresenceHoldThreshold = kConstA80;
inline constexpr uint32_t kPresenceHoldEnd = kImageTwo;

// ---- Globals ----------------------------------------------------------------

inline constexpr uint32_t kSharedObjectMap = 0x8307EAFC;
inline constexpr uint32_t kSharedObjectList = 0x8307EC04;
inline constexpr uint32_t kSharedObjectsWaitingCount = 0x8307EADC;
inline constexpr uint32_t kEmptySharedObjectRef = 0x8307EC08;
inline constexpr uint32_t kEmptySharedObjectRefGuard = 0x8307EC14;
inline constexpr uint32_t kSharedObjectHandler = 0x8307EB50;
inline constexpr uint32_t kSharedObjectHandlerClass = 0x82019FA4;
inline constexpr uint32_t kSharedObjectDomain = 3;
inline constexpr uint32_t kSharedObjectIdCount = 4097;

// The owner reference of domain 3 as property messages embed it.
inline constexpr uint32_t kDomainRefId = 4;    // u16
inline constexpr uint32_t kDomainRefKind = 6;  // u16
inline constexpr uint32_t kDomainRefByte = 8;
inline constexpr uint32_t kDomainRefDomain = 12;
struct SharedObjectDomainRef {
  uint8_t unknown0[4];
  be<uint16_t> id;      // +4
  be<uint16_t> kind;    // +6, 0 names a shared object by id
  uint8_t byte8;        // +8
  uint8_t pad9[3];
  be<uint32_t> domain;  // +12
};
static_assert(offsetof(SharedObjectDomainRef, id) == kDomainRefId && offsetof(SharedObjectDomainRef, kind) == kDomainRefKind);
static_assert(offsetof(SharedObjectDomainRef, byte8) == kDomainRefByte && offsetof(SharedObjectDomainRef, domain) == kDomainRefDomain);

// Ownership sequences: 8 bits, 0 never produced by a step.
inline constexpr uint32_t SequenceStep(uint32_t s) { return s + 1 == 256 ? 1 : s + 1; }
inline constexpr int32_t SequenceDifference(uint32_t a, uint32_t b) {
  const int32_t d = static_cast<int32_t>(a) - static_cast<int32_t>(b);
  return static_cast<int32_t>(a) >= static_cast<int32_t>(b) ? d : d + 255;
}
inline constexpr bool SequenceNewer(uint32_t a, uint32_t b) {
  const int32_t d = SequenceDifference(a, b);
  return d >= 1 && d <= 126;
}

inline SharedObject& Shared(uint8_t* base, uint32_t object) { return View<SharedObject>(base, object); }

}  // namespace tb

// Format layer.
// (ref address, stream) -> the last write's result; (words to fill, stream).
TB_DECLARE_GUEST_SIGNED(IndexValuePairWrite, 0x82172260, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(IndexValuePairRead, 0x821722C0, void(uint32_t, uint32_t))
// (ref address) -> the shared object it names, or 0.
TB_DECLARE_GUEST_SIGNED(ObjectIdMapLookup, 0x821723E8, uint32_t(uint32_t))
// () -> the static reference that names no object, built on first use.
TB_DECLARE_GUEST_SIGNED(EmptySharedObjectRefGet, 0x82173D10, uint32_t())
// () -> the shared-object list's head word; () -> 4097.
TB_DECLARE_GUEST_SIGNED(SharedObjectListAddr, 0x821724A0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SharedObjectIdLimit, 0x82172258, uint32_t())
// (record, owner or 0): the owned-message base, linked as the owner's newest.
TB_DECLARE_GUEST_SIGNED(SharedObjectMessageInit, 0x82172988, uint32_t(uint32_t, uint32_t))
// (message): unlinked from its owner's list and released.
TB_DECLARE_GUEST_SIGNED(SharedObjectMessageDestroy, 0x82172A00, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectMessageDelete, 0x821744F8, uint32_t(uint32_t, uint32_t))
// (message, flags): the replicated state's linked message base.
TB_DECLARE_GUEST_SIGNED(LinkedMessageDelete, 0x82171C20, uint32_t(uint32_t, uint32_t))

// Per class: factory () -> message or 0; (message) -> class id;
// (message, stream) write -> last write's result; read; apply -> 1 done;
// destructors (message[, flags]).
TB_DECLARE_GUEST_SIGNED(SharedObjectPinMessageCreate, 0x82172798, uint32_t())
TB_DECLARE_GUEST_SIGNED(SharedObjectPinMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SharedObjectPinMessageWrite, 0x82172838, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectPinMessageRead, 0x821728D8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectPinApply, 0x82172948, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectPinMessageDestroy, 0x82172720, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectPinMessageDelete, 0x821744A8, uint32_t(uint32_t, uint32_t))

TB_DECLARE_GUEST_SIGNED(OwnershipRequestMessageCreate, 0x82172A80, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipRequestMessageClassId, 0x82172A78, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipRequestMessageWrite, 0x82172B20, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipRequestMessageRead, 0x82172BB0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipRequestApply, 0x82174548, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipRequestMessageDelete, 0x82173CB0, uint32_t(uint32_t, uint32_t))

TB_DECLARE_GUEST_SIGNED(OwnershipReplyMessageCreate, 0x82172C28, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipReplyMessageClassId, 0x82172C20, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipReplyMessageWrite, 0x82172CC8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipReplyMessageRead, 0x82172D68, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(OwnershipReplyApply, 0x82174758)

TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceMessageCreate, 0x82172FA8, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceMessageClassId, 0x82172DE8, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceMessageWrite, 0x82173060, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceMessageRead, 0x82173120, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(OwnershipAnnounceApply, 0x821731B8)
// (record, shared object with an owner, peer or 0) -> record.
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceInit, 0x82172DF0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceDestroy, 0x82172ED0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceMessageDelete, 0x82174BC8, uint32_t(uint32_t, uint32_t))

TB_DECLARE_GUEST_SIGNED(OwnershipTakeMessageCreate, 0x82173368, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipTakeMessageClassId, 0x821732E8, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipTakeMessageWrite, 0x82173408, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipTakeMessageRead, 0x821734B8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipTakeApply, 0x82174C68, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipTakeMessageDestroy, 0x821732F0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipTakeMessageDelete, 0x82174C18, uint32_t(uint32_t, uint32_t))

TB_DECLARE_GUEST_SIGNED(OwnershipTakeReplyMessageCreate, 0x82173550, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipTakeReplyMessageClassId, 0x82173548, uint32_t())
TB_DECLARE_GUEST_SIGNED(OwnershipTakeReplyMessageWrite, 0x821735F0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipTakeReplyMessageRead, 0x821736B0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(OwnershipTakeReplyApply, 0x82173750, uint32_t(uint32_t))

TB_DECLARE_GUEST_SIGNED(PresenceQueryMessageCreate, 0x82173910, uint32_t())
TB_DECLARE_GUEST_SIGNED(PresenceQueryMessageClassId, 0x82173860, uint32_t())
TB_DECLARE_GUEST_SIGNED(PresenceQueryMessageWrite, 0x821739B8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PresenceQueryMessageRead, 0x82173A70, void(uint32_t, uint32_t))
// -> 1 done, 0 to be applied again later.
TB_DECLARE_GUEST_SIGNED(PresenceQueryApply, 0x82173B08, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PresenceQueryDestroy, 0x82173868, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PresenceQueryMessageDelete, 0x821750B0, uint32_t(uint32_t, uint32_t))

TB_DECLARE_GUEST_SIGNED(SharedObjectNotifyMessageCreate, 0x821724B0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SharedObjectNotifyMessageClassId, 0x82172718, uint32_t())
TB_DECLARE_GUEST_SIGNED(SharedObjectNotifyMessageWrite, 0x82172550, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectNotifyMessageRead, 0x82172608, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectNotifyApply, 0x82172698, uint32_t(uint32_t))

// The static start-up of the family: the object map, the eight classes'
// registrations, and the port's grouping of them with the domain handler.
TB_DECLARE_GUEST_SIGNED(SharedObjectMapInit, 0x8240E360, void())
TB_DECLARE_GUEST_SIGNED(SharedObjectNotifyClassRegister, 0x8240E428, void())
TB_DECLARE_GUEST_SIGNED(SharedObjectPinClassRegister, 0x8240E478, void())
TB_DECLARE_GUEST_SIGNED(OwnershipRequestClassRegister, 0x8240E4C8, void())
TB_DECLARE_GUEST_SIGNED(OwnershipReplyClassRegister, 0x8240E518, void())
TB_DECLARE_GUEST_SIGNED(OwnershipAnnounceClassRegister, 0x8240E568, void())
TB_DECLARE_GUEST_SIGNED(OwnershipTakeClassRegister, 0x8240E5B8, void())
TB_DECLARE_GUEST_SIGNED(OwnershipTakeReplyClassRegister, 0x8240E608, void())
TB_DECLARE_GUEST_SIGNED(PresenceQueryClassRegister, 0x8240E658, void())
TB_DECLARE_GUEST_SIGNED(SharedObjectStaticInit, 0, void())

// Ownership.
// (object, peer): an announcement to a peer that just took part.
TB_DECLARE_GUEST_SIGNED(PeerFlagMessageSend, 0x82174258, void(uint32_t, uint32_t))
// (object, leaving peer).
TB_DECLARE_GUEST_SIGNED(SharedObjectPeerRemoved, 0x82174358, void(uint32_t, uint32_t))
// (object, byte) -> the byte stored (1 while owned here and pinned).
TB_DECLARE_GUEST_SIGNED(SharedObjectLockSet, 0x82172450, uint32_t(uint32_t, uint8_t))

// The domain-3 handler's slots and the deletion of every shared object.
TB_DECLARE_GUEST_SIGNED(SharedObjectHandlerDelete, 0x821721F8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectsRebuild, 0x82173DA0, void())
TB_DECLARE_GUEST_SIGNED(SharedObjectsStart, 0x82173E10, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectsCallA, 0x82173E80, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectsCallB, 0x82173EF0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectsReady, 0x82173F60, uint32_t())
TB_DECLARE_GUEST_SIGNED(SharedObjectsDiscardPending, 0x82173FD8, void())
TB_DECLARE_GUEST_SIGNED(SharedObjectsResetForPeer, 0x82174028, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectsForgetPeer, 0x82174088, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectPropertyValueApply, 0x82174168, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectPropertyFind, 0x821740E8, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectRefWrite, 0x82172310, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectRefRead, 0x82172378, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SharedObjectsDeleteAll, 0x82175100, void())
