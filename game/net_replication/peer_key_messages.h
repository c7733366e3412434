#pragma once
// Classes 9 and 10: a leaving console's key to every peer, and the peer's
// echo of it, which tells the leaver its leave was heard.
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct PeerKeyMessage {
  NetMessage header;
  be<uint64_t> key;  // +40
};
static_assert(sizeof(PeerKeyMessage) == 48);

inline constexpr uint32_t kPeerKeyClassId = 9, kPeerKeyAckClassId = 10;
// Class words no image address is known for (0 until set).
inline constexpr uint32_t kPeerKeyClassWord = kUnplacedBase + 0xF3ECC8;
inline constexpr uint32_t kPeerKeyAckClassWord = kUnplacedBase + 0xF3ECCC;
// Their two registration records (no image place known).
inline constexpr uint32_t kPeerKeyClassRecords = kUnplacedBase + 0xF4D580;
inline constexpr uint32_t kPeerKeyClassNames = kUnplacedBase + 0xF4D5B0;  // 12 bytes each

}  // namespace tb

// () -> 9, 10.
TB_DECLARE_GUEST_SIGNED(PeerKeyMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerKeyAckMessageClassId, 0, uint32_t())
// () -> a message with key 0, or 0.
TB_DECLARE_GUEST_SIGNED(PeerKeyMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerKeyAckMessageCreate, 0, uint32_t())
// (message, stream): the class id, then the key, high half first; both classes.
TB_DECLARE_GUEST(PeerKeyMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(PeerKeyMessageRead, 0, void(uint32_t, uint32_t))
// (message) -> 1.
TB_DECLARE_GUEST_SIGNED(PeerKeyMessageApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerKeyAckMessageApply, 0, uint32_t(uint32_t))
