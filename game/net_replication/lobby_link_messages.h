#pragma once
// The notice that a peer left (class 0x11), whose last copy to be destroyed
// returns the leaver's id and object indices, and the four small classes of
// the lobby's connection protocol (0x0b to 0x0e), which hand their contents
// to the transport's step for them.
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kLeaveObjectIndicesMax = 4;

struct PeerLeaveMessage {
  NetMessage header;
  be<int32_t> leaving_connection;            // +40
  be<uint32_t> peer_id;                      // +44 7 bits on the wire
  be<int32_t> object_index_count;            // +48 0..4
  be<uint32_t> object_indices[kLeaveObjectIndicesMax];  // +52
  be<uint32_t> prev_notice;                  // +68
  be<uint32_t> next_notice;                  // +72
  uint8_t id_list_byte;                      // +76
  uint8_t owns_cleanup;                      // +77 1 on the sender's notices
  uint8_t pad78[2];
};
static_assert(sizeof(PeerLeaveMessage) == 80);

struct SessionJoinInfoMessage {
  NetMessage header;
  uint8_t session_id[8];         // +40
  uint8_t session_key[16];       // +48
  uint8_t second_session_id[8];  // +64
};
static_assert(sizeof(SessionJoinInfoMessage) == 72);

struct PeerKeySetMessage {
  NetMessage header;
  be<uint64_t> announced_key;  // +40
};
static_assert(sizeof(PeerKeySetMessage) == 48);

inline constexpr uint32_t kPeerLeaveClassId = 0x11;
inline constexpr uint32_t kSessionJoinInfoClassId = 0x0B, kPeerKeySetClassId = 0x0C;
inline constexpr uint32_t kPeerAddressRequestClassId = 0x0D, kPeerAddressReplyClassId = 0x0E;

// Class words and registration records no image place is known for.
inline constexpr uint32_t kLobbyLinkBlock = kUnplacedBase + 0xF5A800;
inline constexpr uint32_t kPeerLeaveClassWord = kLobbyLinkBlock;
inline constexpr uint32_t kSessionJoinInfoClassWord = kLobbyLinkBlock + 4;
inline constexpr uint32_t kPeerKeySetClassWord = kLobbyLinkBlock + 8;
inline constexpr uint32_t kPeerAddressRequestClassWord = kLobbyLinkBlock + 12;
inline constexpr uint32_t kPeerAddressReplyClassWord = kLobbyLinkBlock + 16;

}  // namespace tb

// Class 0x11.
// (leaving connection, peer id, index count, indices, id-list byte).
TB_DECLARE_GUEST_SIGNED(PeerLeaveNotify, 0, void(int32_t, uint32_t, int32_t, uint32_t, uint8_t))
// (message, connection, peer id, count, indices, id-list byte, previous notice).
TB_DECLARE_GUEST_SIGNED(PeerLeaveConstruct, 0, uint32_t(uint32_t, int32_t, uint32_t, int32_t, uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerLeaveCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerLeaveClassId, 0, uint32_t())
TB_DECLARE_GUEST(PeerLeaveWrite, 0)
TB_DECLARE_GUEST_SIGNED(PeerLeaveRead, 0, void(uint32_t, uint32_t))
// (message) -> 1: the named peer removed, from the lobby owner only.
TB_DECLARE_GUEST_SIGNED(PeerLeaveArrive, 0, uint32_t(uint32_t))
// (message): the chain's last notice cleans up; (message, flags) -> message.
TB_DECLARE_GUEST_SIGNED(PeerLeaveDestruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerLeaveDelete, 0, uint32_t(uint32_t, uint32_t))

// Classes 0x0b to 0x0e: () -> a message or 0; () -> the class id;
// (message, stream); (message) -> 1.
TB_DECLARE_GUEST_SIGNED(SessionJoinInfoCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SessionJoinInfoClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SessionJoinInfoWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionJoinInfoRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionJoinInfoApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerKeySetCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerKeySetClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerKeySetWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerKeySetRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(PeerKeySetApply, 0)
// (message, stream): the class id of 0x0d or 0x0e, nothing else.
TB_DECLARE_GUEST_SIGNED(LobbyLinkHeaderWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerAddressRequestCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerAddressRequestClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerAddressRequestApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerAddressReplyCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerAddressReplyClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerAddressReplyApply, 0, uint32_t(uint32_t))
// (): the five classes entered in the class list.
TB_DECLARE_GUEST_SIGNED(LobbyLinkClassesRegister, 0, void())

// Built with the join exchange above; the connection step's message calls it.
// (connection slot, u64 value in r4): a peer in connection state 2 takes the
// value as its nonce and moves to state 4.
TB_DECLARE_GUEST(PeerStateAdvance, 0x821601F8)
