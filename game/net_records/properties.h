#pragma once
// Network properties: the 52-byte property record embedded in its owner, its
// typed value and static definition, the sync state objects that record what
// each peer holds, the definition blocks and the owners' property lists, the
// value (0x37) and announcement (0x38) messages, and the four lobby handlers
// that name an owner domain on the wire.
#include "net_records/net_message.h"
#include "net_records/peer_table.h"
#include "tb_pch.h"

namespace tb {

// ---- Values and definitions -------------------------------------------------

enum PropertyValueKind : uint32_t {
  kValueBool = 0,
  kValueInt8 = 1,
  kValueUInt8 = 2,
  kValueInt32 = 3,
  kValueUInt32 = 4,
  kValueFloat = 5,
  kValueWord = 6,
  kValueNone = 7,
};

struct PropertyValue {
  be<uint32_t> class_word;  // kPropertyValueClass
  be<uint32_t> kind;
  union {
    uint8_t bytes[4];       // byte kinds in the first byte
    be<uint32_t> word;      // the word kinds
  };
};
static_assert(sizeof(PropertyValue) == 12);

struct Property {
  be<uint32_t> class_word;     // +0
  PropertyValue value;         // +4
  be<uint32_t> owner_ref;      // +16
  be<uint32_t> definition;     // +20
  be<uint32_t> scope;          // +24 owner object; its slot +4 answers "peer in scope"
  be<uint32_t> sync_state;     // +28
  uint8_t early;               // +32 synchronised while the sync bytes are clear
  uint8_t suspended;           // +33
  uint8_t spare34;
  uint8_t announce_pending;    // +35
  be<uint32_t> announcement;   // +36 outstanding announcement message
  be<uint32_t> dirty_next;     // +40
  be<uint32_t> dirty_previous; // +44
  be<uint32_t> spare48;
};
static_assert(sizeof(Property) == 52 && offsetof(Property, sync_state) == 28 && offsetof(Property, dirty_next) == 40);

struct PropertyDefinition {
  be<uint32_t> class_word;
  be<uint32_t> domain;     // 4 until appended to a block
  be<int32_t> index;       // -1 until appended
  be<uint32_t> sync_mode;  // 1, 2 or 3
  PropertyValue default_value;
};
static_assert(sizeof(PropertyDefinition) == 28);

struct ByteDefinition {
  PropertyDefinition header;
  uint8_t minimum;  // +28 signed or unsigned by the class
  uint8_t maximum;  // +29
  uint8_t pad30[2];
  be<uint32_t> bits;  // +32
};
static_assert(sizeof(ByteDefinition) == 36);

struct WordDefinition {
  PropertyDefinition header;
  uint8_t variable;  // +28 length-coded form
  uint8_t pad29[3];
  be<uint32_t> minimum;  // +32
  be<uint32_t> maximum;  // +36
  be<uint32_t> bits;     // +40
};
static_assert(sizeof(WordDefinition) == 44);

inline constexpr uint32_t kPropertyBaseClass = 0x8201A378;
inline constexpr uint32_t kBytePropertyClass = 0x82018C84;
inline constexpr uint32_t kWordPropertyClass = 0x82018A10;
inline constexpr uint32_t kDefinitionBaseClass = 0x820189D4;
inline constexpr uint32_t kBoolDefinitionClass = 0x820189E0;
inline constexpr uint32_t kInt8DefinitionClass = 0x82018AF0;
inline constexpr uint32_t kUInt8DefinitionClass = 0x820189EC;
inline constexpr uint32_t kInt32DefinitionClass = 0x820189F8;
inline constexpr uint32_t kUInt32DefinitionClass = 0x82018A04;

// Property class slots (bytes into the class table).
inline constexpr uint32_t kPropertyPeerReceivedSlot = 4;
inline constexpr uint32_t kPropertyReceivedSlot = 8;
inline constexpr uint32_t kPropertyPeerChangedSlot = 12;
inline constexpr uint32_t kPropertyChangedSlot = 16;
inline constexpr uint32_t kPropertyValueForPeerSlot = 20;
inline constexpr uint32_t kPropertyValueSlot = 24;
// Definition class slots.
inline constexpr uint32_t kDefinitionWriteSlot = 4;
inline constexpr uint32_t kDefinitionReadSlot = 8;
// Scope object slot: (scope, property, peer) -> peer in scope.
inline constexpr uint32_t kScopeTestSlot = 4;

// Field offsets as guest address arithmetic takes them.
inline constexpr uint32_t kPropertyValueAt = 4;
inline constexpr uint32_t kValueBytesAt = 8;
inline constexpr uint32_t kDefinitionDefaultAt = 16;

inline constexpr uint32_t kPropertyDirtyHead = 0x8307EC34;
inline constexpr uint32_t kPeerIndexLimit = 64;

// ---- Sync states ------------------------------------------------------------

enum class SyncKind : uint32_t {
  kToAll = 0,        // query slot +0
  kFromOwner = 4,    // +4
  kToOne = 8,        // +8
  kFromEachPeer = 12,
  kToEachPeer = 16,
  kFromOwnerAlt = 20,
};

struct SyncToAllState {
  be<uint32_t> class_word;
  uint8_t outstanding[8];  // +4 one bit per peer index
  uint8_t sequence[64];    // +12
  // +76: the per-peer values, laid out by the class (bits, bytes or words).
};
inline constexpr uint32_t kSyncValues = 76;
inline constexpr uint32_t kSyncToAllBoolSize = 84, kSyncToAllByteSize = 140, kSyncToAllWordSize = 332;

struct SyncOwnerState {
  be<uint32_t> class_word;
  be<uint32_t> owner;  // peer record
  uint8_t sequence;    // last accepted
  uint8_t pad9[3];
};
static_assert(sizeof(SyncOwnerState) == 12);

struct SyncToOneState {
  be<uint32_t> class_word;
  be<uint32_t> destination;  // peer record
  uint8_t outstanding;
  uint8_t sequence;  // send counter
  uint8_t pad10[2];
  uint8_t sent[4];   // last value sent
};
static_assert(sizeof(SyncToOneState) == 16);

struct SyncFromEachPeerState {
  be<uint32_t> class_word;
  uint8_t sequence[64];    // +4 last accepted per peer index
  uint8_t values[64][4];   // +68
};
static_assert(sizeof(SyncFromEachPeerState) == 324 && offsetof(SyncFromEachPeerState, values) == 68);

struct SyncToEachPeerState {
  be<uint32_t> class_word;
  uint8_t outstanding[8];   // +4
  uint8_t sequence[64];     // +12
  uint8_t values[64][4];    // +76
  uint8_t held[64][4];      // +332 what each peer is taken to hold
  be<uint32_t> default_word;  // +588
};
static_assert(sizeof(SyncToEachPeerState) == 592 && offsetof(SyncToEachPeerState, held) == 332);

inline constexpr uint32_t kSyncToAllBoolClass = 0x8201A550;
inline constexpr uint32_t kSyncToAllInt8Class = 0x8201A5B0;
inline constexpr uint32_t kSyncToAllUInt8Class = 0x8201A610;
inline constexpr uint32_t kSyncToAllWordClass = 0x8201A4F0;
inline constexpr uint32_t kSyncOwnerClass = 0x8201A478;      // family A
inline constexpr uint32_t kSyncOwnerTableClass = 0x8201A4D8; // family C
inline constexpr uint32_t kSyncToOneClass = 0x8201A490;
inline constexpr uint32_t kSyncFromEachPeerClass = 0x8201A4A8;
inline constexpr uint32_t kSyncToEachPeerClass = 0x8201A4C0;

// The SyncToAll classes' operation slots.
inline constexpr uint32_t kSyncSeqGetSlot = 24, kSyncSeqClearSlot = 28, kSyncSeqBumpSlot = 32;
inline constexpr uint32_t kSyncStoreSlot = 36, kSyncBoolSetSlot = 40, kSyncInt8SetSlot = 44, kSyncUInt8SetSlot = 48;
inline constexpr uint32_t kSyncBoolGetSlot = 64, kSyncInt8GetSlot = 68, kSyncUInt8GetSlot = 72;
inline constexpr uint32_t kSyncEqualsSlot = 88;

// The state seen as `kind`, or 0: what the classes' kind queries answer. The
// set of state classes is closed, so the class word tells the kind.
inline uint32_t SyncStateAs(const uint8_t* base, uint32_t state, SyncKind kind) {
  if (state == 0) return 0;
  SyncKind k;
  switch (Load32(base, state)) {
    case kSyncToAllBoolClass:
    case kSyncToAllInt8Class:
    case kSyncToAllUInt8Class:
    case kSyncToAllWordClass: k = SyncKind::kToAll; break;
    case kSyncOwnerClass: k = SyncKind::kFromOwner; break;
    case kSyncOwnerTableClass: k = SyncKind::kFromOwnerAlt; break;
    case kSyncToOneClass: k = SyncKind::kToOne; break;
    case kSyncFromEachPeerClass: k = SyncKind::kFromEachPeer; break;
    case kSyncToEachPeerClass: k = SyncKind::kToEachPeer; break;
    default: return 0;
  }
  return k == kind ? state : 0;
}
inline uint32_t PropertySyncAs(const uint8_t* base, uint32_t property, SyncKind kind) {
  return SyncStateAs(base, View<Property>(const_cast<uint8_t*>(base), property).sync_state, kind);
}

inline bool PeerBit(const uint8_t* bits, uint32_t i) { return (bits[i / 8] >> (i % 8)) & 1; }
inline void SetPeerBit(uint8_t* bits, uint32_t i, bool on) {
  if (on) bits[i / 8] = static_cast<uint8_t>(bits[i / 8] | (1u << (i % 8)));
  else bits[i / 8] = static_cast<uint8_t>(bits[i / 8] & ~(1u << (i % 8)));
}

// ---- Blocks and lists -------------------------------------------------------

struct PropertyBlock {
  be<uint32_t> class_word;
  be<uint32_t> domain;    // 0..3
  be<uint32_t> count;
  be<uint32_t> capacity;  // words
  be<uint32_t> buffer;    // definition addresses
  be<uint32_t> second;
};
static_assert(sizeof(PropertyBlock) == 24);

struct PropertyList {
  be<uint32_t> class_word;  // the owner's; slot +8 creates its properties
  be<uint32_t> block;
  be<uint32_t> context;
  be<uint32_t> array;       // one property address per definition
};
static_assert(sizeof(PropertyList) == 16);

inline constexpr uint32_t kPropertyBlockClass = 0x8201A3C4;
inline constexpr uint32_t kPropertyListBaseClass = 0x8201A3CC;
inline constexpr uint32_t kLobbyDefinitionBlock = 0x830771BC;
inline constexpr uint32_t kLobbyManagerContext = 0x82ED6584;
inline constexpr uint32_t kListCreateSlot = 8;

// ---- Messages ---------------------------------------------------------------

struct OwnerReference {
  be<uint32_t> class_word;
  be<uint32_t> first;
  be<uint32_t> second;
  be<uint32_t> domain;  // 0..3, 4 none
};
static_assert(sizeof(OwnerReference) == 16);

struct PropertyAnnounceMessage {
  NetMessage header;
  be<uint32_t> definition;  // +40
  be<uint32_t> property;    // +44 sender side only
  PropertyValue value;      // +48
  OwnerReference owner;     // +60
};
static_assert(sizeof(PropertyAnnounceMessage) == 76);

struct PropertyValueMessage {
  NetMessage header;
  be<uint32_t> definition;  // +40
  be<uint32_t> property;    // +44
  PropertyValue value;      // +48
  OwnerReference owner;     // +60
  uint8_t sequence;         // +76
  uint8_t pad77[3];
  be<uint32_t> peer_index;  // +80
};
static_assert(sizeof(PropertyValueMessage) == 84 && offsetof(PropertyValueMessage, peer_index) == 80);

inline constexpr uint32_t kMessageDefinitionAt = 40, kMessageValueAt = 48, kMessageOwnerAt = 60;
inline constexpr uint32_t kEachPeerValuesAt = 68, kToEachValuesAt = 76, kToEachHeldAt = 332;

inline constexpr uint32_t kPropertyValueClassId = 0x37, kPropertyAnnounceClassId = 0x38;
inline constexpr uint32_t kPropertyValueMessageClass = 0x8201A3D8;
inline constexpr uint32_t kPropertyAnnounceMessageClass = 0x8201A428;
inline constexpr uint32_t kPropertyValueClassRecord = 0x8307EC40;
inline constexpr uint32_t kPropertyAnnounceClassRecord = 0x8307EC58;
inline constexpr uint32_t kDomainBits = 2;
inline constexpr uint32_t kPropertyResendMs = 300;

static_assert(offsetof(Property, value) == kPropertyValueAt && offsetof(PropertyValue, bytes) == kValueBytesAt);
static_assert(offsetof(PropertyValueMessage, value) == kMessageValueAt && offsetof(PropertyValueMessage, owner) == kMessageOwnerAt);
static_assert(offsetof(SyncToEachPeerState, values) == kToEachValuesAt && offsetof(SyncFromEachPeerState, values) == kEachPeerValuesAt);

// ---- Lobby handlers ---------------------------------------------------------

struct LobbyHandler {
  be<uint32_t> class_word;
  be<uint32_t> domain;
  be<int32_t> index_bits;
};
static_assert(sizeof(LobbyHandler) == 12);

inline constexpr uint32_t kLobbyHandlerTable = 0x8307EC70;
inline constexpr uint32_t kLobbyHandlersPending = 0x8307EC30;
inline constexpr uint32_t kLobbyHandlerBaseClass = 0x8201A38C;
inline constexpr uint32_t kLobbyDomains = 4;
// The lobby manager's word (the one the presence code reads too).
inline constexpr uint32_t kLobbyManagerInstance = 0x830771AC;
// Its three properties the main step reads.
inline constexpr uint32_t kLobbyHandlersReadyProperty = 1172;
inline constexpr uint32_t kLobbySyncPhaseProperty = 1224;
inline constexpr uint32_t kLobbyStepDoneProperty = 1276;
// The lobby manager's copy of the session options, one byte each.
inline constexpr uint32_t kLobbySnapshot = 1156;
// A peer's property that excuses it from waiting.
inline constexpr uint32_t kPeerExemptProperty = 468;
// The network objects' handler (domain 1), which the network players' code
// links its definitions into.
inline constexpr uint32_t kObjectDomainHandler = 0x8307716C;
// The match bytes that freeze the options at their snapshot.
inline constexpr uint32_t kMatchEndedByte = 0x830878ED;
inline constexpr uint32_t kMatchStartedByte = 0x830878EE;

// Handler slots.
inline constexpr uint32_t kHandlerPrepareSlot = 4, kHandlerRebuildSlot = 8, kHandlerStartSlot = 12;
inline constexpr uint32_t kHandlerCallASlot = 16, kHandlerCallBSlot = 20, kHandlerReadySlot = 24;
inline constexpr uint32_t kHandlerDiscardSlot = 28, kHandlerResetPeerSlot = 32, kHandlerForgetPeerSlot = 36;
inline constexpr uint32_t kHandlerApplyValueSlot = 40, kHandlerFindSlot = 44, kHandlerWriteRefSlot = 48;
inline constexpr uint32_t kHandlerReadRefSlot = 52;

// Received values that fell outside their definition's limits, or named a
// domain, definition or peer that does not exist: dropped and counted here.
struct PropertyDropCounts {
  uint64_t out_of_limits = 0;
  uint64_t bad_reference = 0;
};
PropertyDropCounts& PropertyDrops();

// Calls virtual slot `slot` (bytes) of a guest object with the object first.
inline uint32_t CallVirtual(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                            std::initializer_list<uint32_t> rest = {},
                            rex::SourceLocation where = rex::SourceLocation::current()) {
  SetArguments(ctx, {object});
  uint32_t r = 4;
  for (uint32_t v : rest) ctx.gpr(r++).u64 = v;
  rex::CallIndirect(ctx, base, Load32(base, Load32(base, object) + slot), where);
  return ctx.r3.u32;
}

}  // namespace tb

