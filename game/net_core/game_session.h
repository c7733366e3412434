#pragma once
// The game session: the one record that ties a networked match to the
// console's system session (members, registration for the match, start and
// end), and class 0x58, the message by which host and clients pass the
// session's identity, registration requests and results, start and refusal.
#include "net_records/session_record.h"
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kSessionMemberLimit = 64;
inline constexpr uint32_t kSessionRemovalLimit = 64;

struct SessionMemberEntry {
  be<uint64_t> id;       // the user id, unique in the list
  uint8_t local;         // +8
  uint8_t pad9[3];
  be<uint32_t> user;     // +12 local user index
  uint8_t leave_pending; // +16
  uint8_t pad17[7];
};
static_assert(sizeof(SessionMemberEntry) == 24);

// Begins with a session task record (the first 312 bytes of a SessionRecord).
struct GameSessionRecord {
  uint8_t task[312];
  be<int32_t> member_count;                          // +312
  uint8_t pad316[4];
  SessionMemberEntry members[kSessionMemberLimit];   // +320
  be<uint32_t> registration;                         // +1856 results buffer, pool 0
  OverlappedRecord request;                          // +1860
  uint8_t request_pending;                           // +1888
  uint8_t request_succeeded;                         // +1889
  uint8_t pad1890[6];
  be<uint64_t> nonce;                                // +1896
  be<int32_t> state;                                 // +1904 0..16
  uint8_t gather;                                    // +1908
  uint8_t pad1909[3];
  be<uint32_t> wait_start;                           // +1912 network ms
  be<int32_t> removal_count;                         // +1916
  be<uint32_t> removals[kSessionRemovalLimit];       // +1920 peer ids
};
static_assert(offsetof(GameSessionRecord, member_count) == 312 && offsetof(GameSessionRecord, registration) == 1856);
static_assert(offsetof(GameSessionRecord, request_pending) == 1888 && offsetof(GameSessionRecord, nonce) == 1896);
static_assert(offsetof(GameSessionRecord, removal_count) == 1916 && sizeof(GameSessionRecord) == 2176);

inline constexpr uint32_t kGameSessionRecordClass = 0x82018998;
inline GameSessionRecord& GameSessionAt(uint8_t* base, uint32_t record) { return View<GameSessionRecord>(base, record); }

// The registration results the platform writes: a registrant count, then
// a pointer to the registrants.
struct RegistrationResults {
  be<uint32_t> count;
  be<uint32_t> registrants;
};
struct Registrant {
  be<uint64_t> machine;
  be<uint32_t> word;
  be<int32_t> user_count;
  be<uint32_t> users;  // user_count u64 ids
  uint8_t pad20[4];
};
static_assert(sizeof(Registrant) == 24);
// The registration request's block: session object, flags, nonce, the size
// word's address and the buffer.
inline constexpr uint32_t kMsgRegistration = 0xB001A;
inline constexpr uint32_t kRegistrationBlock = 24;
inline constexpr uint32_t kSysBufferTooSmall = 122;
inline constexpr uint32_t kRegistrationBufferSize = 3592;
inline constexpr uint32_t kRegistrationAckWaitMs = 30000;

// Class 0x58.
struct SessionHelloMessage {
  NetMessage header;
  be<int32_t> kind;     // +40 0..4
  uint8_t id[8];        // +44
  uint8_t key[16];      // +52
  uint8_t pad68[4];
  be<uint64_t> nonce;   // +72
  uint8_t success;      // +80
  uint8_t pad81[7];
};
static_assert(offsetof(SessionHelloMessage, nonce) == 72 && sizeof(SessionHelloMessage) == 88);
inline constexpr uint32_t kSessionHelloClassId = 0x58;
inline constexpr uint32_t kSessionHelloClassWord = 0x82018948;
inline constexpr uint32_t kSessionHelloClassRecord = 0x83077194;
inline constexpr uint32_t kSessionHelloKindBits = 3;
enum SessionHelloKind : int32_t {
  kHelloSessionInfo = 0,
  kHelloRegister = 1,
  kHelloRegistrationResult = 2,
  kHelloStart = 3,
  kHelloNotRegistered = 4,
};
inline constexpr uint32_t kNetEventNotRegistered = 17;

// The port's translations bound at the entries of the class's image table
// that no known routine answers (write and apply).
void BindSessionHelloOperations(uint8_t* base);

}  // namespace tb

// The record and its members.
TB_DECLARE_GUEST_SIGNED(GameSessionRecordConstruct, 0x8214CD48, void(uint32_t))
// (record): the task record's class word back; (record, flags) -> record: bit 0 frees.
TB_DECLARE_GUEST_SIGNED(GameSessionRecordDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GameSessionRecordDelete, 0, uint32_t(uint32_t, uint32_t))
// (record, user id as r4, local, user index): once per id, at most 64,
// joined to the system session by user index or id.
TB_DECLARE_GUEST(SessionMemberJoin, 0x8214CDC0)
// (record, user id as r4): every entry of the id left and replaced by the last.
TB_DECLARE_GUEST_SIGNED(SessionMemberLeave, 0x8214CEA0, void(uint32_t, uint64_t))
TB_DECLARE_GUEST_SIGNED(GameSessionNoOp, 0x8214CE9C, void())
// (record, user id as r4): at once in states 0, 1, 2, 15, 16, else marked.
TB_DECLARE_GUEST_SIGNED(SessionLeaveIfActive, 0x8214D0A0, void(uint32_t, uint64_t))
// (record, index) -> the entry's leave-pending byte.
TB_DECLARE_GUEST_SIGNED(SessionEntryByteGet, 0x8214CF70, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionDirtyFlagSet, 0x8214D270, void(uint32_t))
// (record) -> the member count; (record, index) -> the entry's u64 user id.
TB_DECLARE_GUEST_SIGNED(SessionMemberCountGet, 0x8214CF50, uint32_t(uint32_t))  // also known as NetRecordWordGet
TB_DECLARE_GUEST_SIGNED(SessionEntryIdGet, 0x8214CF58, uint64_t(uint32_t, uint32_t))

// The session's steps.
// (record): one frame of the state machine.
TB_DECLARE_GUEST_SIGNED(SessionHandle, 0x8214DB38, void(uint32_t))
// (record, user index); (record, user index, id, key, host address, nonce as r8).
// The host's create is also known as NetRecordRelease (the lobby's match start).
TB_DECLARE_GUEST_SIGNED(SessionHostCreate, 0x8214D120, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(SessionClientCreate, 0)
// (record): the registration request, client and host.
TB_DECLARE_GUEST_SIGNED(SessionRegistrationStart, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionHostRegistrationStart, 0, void(uint32_t))
// (record, peer): kind 0 to one newly introduced peer.
TB_DECLARE_GUEST_SIGNED(PeerHelloSend, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionStateSetClosing, 0x8214D518, void(uint32_t))
// (record) -> 1 in states 0..2.
TB_DECLARE_GUEST_SIGNED(SessionStateBelow3Test, 0, uint32_t(uint32_t))
// (record, peer) -> 1 when every player of the peer is in the registration results.
TB_DECLARE_GUEST_SIGNED(PeerRegisteredTest, 0, uint32_t(uint32_t, uint32_t))
// (record, network player object) -> 1 when its user id is registered.
TB_DECLARE_GUEST_SIGNED(RegistrationResultsHasUser, 0, uint32_t(uint32_t, uint32_t))

// Class 0x58.
// (message, kind, id address, key address, nonce as r7) -> message.
TB_DECLARE_GUEST(SessionHelloMessageInit, 0x8214CC80)
TB_DECLARE_GUEST_SIGNED(SessionHelloMessageCreate, 0x8214D530, uint32_t())
TB_DECLARE_GUEST_SIGNED(SessionHelloMessageClassId, 0x8214CD40, uint32_t())
// (message, stream).
TB_DECLARE_GUEST_SIGNED(SessionHelloMessageRead, 0x8214D6B0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(SessionHelloMessageWrite, 0x8214D5B0)
// (message, flags) -> message.
TB_DECLARE_GUEST_SIGNED(SessionHelloMessageDelete, 0x8214CC30, uint32_t(uint32_t, uint32_t))
// (message) -> 1 done, 0 held for later.
TB_DECLARE_GUEST_SIGNED(SessionHelloMessageReceive, 0, uint32_t(uint32_t))
// (): class 0x58 registered; at start-up.
TB_DECLARE_GUEST_SIGNED(SessionHelloClassRegister, 0, void())
// (stream, destination, count, address of the enough byte or 0): reads at
// most what is left; the byte says whether all of it was there.
TB_DECLARE_GUEST_SIGNED(NetBlobRead, 0x8214CBC8, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (session information record, user id as r4, local byte, user index).
TB_DECLARE_GUEST(SessionJoinIfActive, 0x8214D088)
