#pragma once
// The console's session service (service 251 of XMsgStartIORequest) and its
// handles, answered by the port over a session directory: in the process, or
// the service program's at tb_online_server:tb_online_port. A request with an
// overlapped record answers 997 and completes after the set number of polls
// (one a frame); without one it completes before it returns. Every count and
// size in a message block is checked against the block before guest memory
// is read past it.
#include <cstdint>
#include <memory>

#include "consolelib/session_directory.h"
#include "tb_pch.h"

namespace tb::sessions {

inline constexpr uint32_t kSessionService = 251;
inline constexpr uint32_t kMsgContext = 0xB0006, kMsgProperty = 0xB0007;
inline constexpr uint32_t kMsgCreate = 0xB0010, kMsgDelete = 0xB0011, kMsgJoin = 0xB0012, kMsgLeave = 0xB0013;
inline constexpr uint32_t kMsgStart = 0xB0014, kMsgEnd = 0xB0015, kMsgModify = 0xB0018, kMsgRegister = 0xB001A,
                          kMsgSearch = 0xB001C, kMsgStatsRead = 0xB0021, kMsgStatsWrite = 0xB0025;

inline constexpr uint32_t kSuccess = 0, kInvalidHandle = 6, kBadParameter = 87, kBufferTooSmall = 122,
                          kIncomplete = 996, kPending = 997, kNotStarted = 1627;
// The extended errors of a failed completion.
inline constexpr uint32_t kErrorNoSession = 0x80155200, kErrorFull = 0x80155201, kErrorRefused = 0x80155202,
                          kErrorUnreachable = 0x80155203, kErrorInjected = 0x801552FF;

// Block sizes the messages need.
inline constexpr uint32_t kCreateBlock = 28, kDeleteBlock = 16, kMemberBlock = 20, kStartBlock = 8, kEndBlock = 4,
                          kModifyBlock = 16, kPropertyBlock = 32, kStatsBlock = 24, kRegistrationBlock = 24,
                          kSearchBlock = 36;
// The registration's results: count, registrant pointer, 24-byte
// registrants, their user ids; the size a first call is told.
inline constexpr uint32_t kRegistrationResultsSize = 3592;
inline constexpr uint32_t kMostRegistrants = (kRegistrationResultsSize - 8) / 32;
// A search for n results needs n x kSearchResultRoom + 8 bytes; each
// result takes 92 of its room.
inline constexpr uint32_t kSearchResultRoom = 1326, kSearchResultBytes = 92, kMostSearchResults = 64;
// A statistics read: users, specifications of 136 bytes, columns each.
inline constexpr uint32_t kStatsReadBlock = 28, kStatsSpecBytes = 136, kMostStatsUsers = 101, kMostStatsSpecs = 14,
                          kMostStatsColumns = 64;

// The directory the service uses: the in-process one, or the service
// program's while the online settings turn it on; tests put their own.
Directory& CurrentDirectory();
void UseDirectory(std::shared_ptr<Directory> directory);

// Polls a request with a record takes to complete (latency); 0 completes it
// at once.
void SetCompletionPolls(uint32_t polls);
// The next request of this message is refused when started (1627), or
// completes with this extended error.
void FailNextStart(uint32_t message);
void FailNextCompletion(uint32_t message, uint32_t extended = kErrorInjected);
// Members whose user the registration leaves out of its results.
void LeaveOutOfRegistration(uint64_t xuid);
// One poll of the console's running requests and quality-of-service lookups.
void Pump(uint8_t* base);
size_t RunningRequests();
// Requests the service took, per message, since the last Reset.
uint32_t Requests(uint32_t message);
size_t OpenHandles();
// The session a handle stands for, when it has one.
std::optional<SessionId> SessionOfHandle(uint32_t handle);
// The console's CloseHandle for a session handle; false for any other.
bool CloseSessionHandle(uint32_t handle);
// Forgets handles, requests, counters and failures, and goes back to a
// fresh in-process directory.
void Reset();

// XMsgStartIORequest of service 251 (other than a context with a record).
uint32_t StartIo(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t record, uint32_t block, uint32_t size);
// A user context value set through the users' context service.
void NoteContext(uint32_t user, uint32_t context, uint32_t value);

// Quality-of-service probes: hosts listen with up to kQosMostData bytes per
// session; a lookup of at most kQosMostHosts hosts completes at the next
// Pump with the link's figures for every host that listens.
inline constexpr uint32_t kQosMostData = 64, kQosMostHosts = 64, kOutOfMemory = 14;
struct QosLink {
  uint32_t round_trip_ms = 20;
  uint32_t up_bits = 1000000;
  uint32_t down_bits = 1000000;
};
void SetQosLink(const QosLink& link);
void PumpQos(uint8_t* base);
void ResetQos();

// Leaderboard enumerations: around a user (kind 0) or from a rank (kind 1),
// at most kMostStatsRows rows a page; each enumeration step returns the next
// page, and 18 once every board is past its end. kStatsEnumerateStep is the
// step's key for FailNextStart, FailNextCompletion and Requests.
inline constexpr uint32_t kStatsEnumerateAroundUser = 0, kStatsEnumerateFromRank = 1, kMostStatsRows = 100,
                          kNoMoreItems = 18, kStatsEnumerateStep = 0xFFFF0021;
bool IsStatsEnumerator(uint32_t handle);
size_t OpenStatsEnumerators();
// XamEnumerate of a statistics enumerator (handle, buffer, size, address of
// the count word or 0, overlapped record or 0).
uint32_t EnumerateStats(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t size, uint32_t count_word,
                        uint32_t record);

// A user id the statistics service does not take: answered 0 without a send.
inline bool StatsExcludedUser(uint64_t xuid) { return ((xuid >> 48) & 0xF) == 9 && ((xuid >> 54) & 3) != 0; }

}  // namespace tb::sessions

// (address of the handle word) -> 0: a new session handle.
TB_DECLARE_GUEST(__imp__XamSessionCreateHandle, 0)
// (handle, address of the object word) -> 0, or 6 for a handle that is not a session's.
TB_DECLARE_GUEST(__imp__XamSessionRefObjByHandle, 0)
// (object): the reference RefObjByHandle took.
TB_DECLARE_GUEST(__imp__ObDereferenceObject, 0)
// (overlapped record) -> its extended error, 996 while it runs.
TB_DECLARE_GUEST(__imp__XGetOverlappedExtendedError, 0)
// (session id address, data, size, rate, flags) -> 0: a host's probe answers.
TB_DECLARE_GUEST(__imp__XNetQosListen, 0)
// (hosts, host addresses, session ids, keys, services, service ids, probes,
// bits per second at position 9, flags, event, address of the result
// record's word) -> 0 when the lookup started; the network library's
// XNetQosRelease frees the record.
TB_DECLARE_GUEST(__imp__XNetQosLookup, 0)
// (title id, kind, u64 pivot in r5: the user, or the first rank in its low
// word, rows, specification count, specifications, address of the size
// word, address of the handle word) -> 0 with the size one page needs, or 87.
TB_DECLARE_GUEST(__imp__XamUserCreateStatsEnumerator, 0)
// (listener user, u64 talker id in r4, address of the result word) -> 0: the
// result non-zero when the user keeps that talker muted; no profile of the
// PC mutes anyone.
TB_DECLARE_GUEST(VoiceMuteQuery, 0x823BD058)
