#pragma once
// Joining a hosted game: the join request (class 5) and reply (class 6),
// the host's answer with its peer announcements (class 18) and the joining
// side's handling of the reply.
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kJoinReplyClassId = 6;
inline constexpr uint32_t kJoinPlayerCountBits = 3, kJoinCodeBits = 2, kJoinIdBits = 7;

struct JoinRequestMessage {
  NetMessage header;
  be<uint64_t> nonce;         // +40
  be<uint32_t> player_count;  // +48
  uint8_t pad52[4];
};
static_assert(sizeof(JoinRequestMessage) == 56);

struct JoinReplyMessage {
  NetMessage header;
  be<uint64_t> nonce;       // +40 the request's, echoed
  be<uint32_t> code;        // +48
  be<uint32_t> joiner_id;   // +52 only sent with code 0
  be<uint32_t> host_id;     // +56
  uint8_t pad60[4];
};
static_assert(sizeof(JoinReplyMessage) == 64);

// Reply codes.
inline constexpr uint32_t kJoinAccepted = 0, kJoinLobbyFull = 1, kJoinDuplicate = 2, kJoinGameRunning = 3;
// The status flags a refusal raises, by code; other codes raise the last.
inline constexpr uint32_t kJoinRefusalFlags[] = {0, 1, 6, 7};
inline constexpr uint32_t kJoinRefusalOtherFlag = 10;

// A peer record's join word (+28): no request seen, refused, joined.
inline constexpr uint32_t kJoinWordRefused = 1, kJoinWordJoined = 2;
inline constexpr uint32_t kNetModeJoining = 3, kNetModeJoined = 4;

// Join timers the online state machine reads.
inline constexpr uint32_t kJoinDeadline = 0x82ED6654;  // float seconds
inline constexpr uint32_t kJoinTimerA = 0x82ED665C, kJoinTimerB = 0x82ED6660;
// The current game record's session id and host title address.
inline constexpr uint32_t kGameRecordSessionId = 17, kGameRecordHostAddress = 25;

// The class words of classes 5 and 6: the port's tables (0 until the
// registrations set them); the factories read them.
inline constexpr uint32_t kJoinRequestClassWord = kUnplacedBase + 0xF5D008;
inline constexpr uint32_t kJoinReplyClassWord = kUnplacedBase + 0xF5D00C;

}  // namespace tb

// Class 5: () -> 5; () -> a request with nonce and count 0, or 0.
TB_DECLARE_GUEST_SIGNED(JoinRequestMessageClassId, 0x82164848, uint32_t())
TB_DECLARE_GUEST_SIGNED(JoinRequestMessageCreate, 0x82164898, uint32_t())
// (): a join request to the host of the current game record.
TB_DECLARE_GUEST(JoinRequestSend, 0x82160CE8)
// (message, stream).
TB_DECLARE_GUEST_SIGNED(JoinRequestRead, 0x82164998, void(uint32_t, uint32_t))
// (request) -> 1: on the host, answered with a reply and, when accepted,
// announcements both ways.
TB_DECLARE_GUEST(JoinRequestApply, 0x82165388)
// (message, stream): the two ids only for code 0.
TB_DECLARE_GUEST(JoinReplyWrite, 0x82164AA0)
// (reply) -> 1: on the joining side, mode 4 or a refusal flag.
TB_DECLARE_GUEST(JoinReplyApply, 0x82164BD0)
// (argument): the other local users that want to join are checked in.
TB_DECLARE_GUEST_SIGNED(LocalUsersJoinCheck, 0x82160C40, void(uint32_t))

// Built with the join exchange above; the list's apply calls it.
// (id, four arguments): passed to the peer-list update while the lobby's
// auxiliary record has the id and the phase is 6.
TB_DECLARE_GUEST_SIGNED(PeerListUpdateForward, 0x82164490, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
