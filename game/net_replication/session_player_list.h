#pragma once
// Class 0x0f: the peers that take part in the game and the object indices
// of their players in the online session, sent by the lobby's console to a
// peer at the end of a session change; and the count of such lists alive.
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kSessionListEntries = 64;
struct SessionPlayerListMessage {
  NetMessage header;
  be<int32_t> peer_count;                         // +40
  be<uint32_t> peer_ids[kSessionListEntries];     // +44
  be<int32_t> player_count;                       // +300
  be<uint32_t> player_indices[kSessionListEntries];  // +304
};
static_assert(offsetof(SessionPlayerListMessage, player_count) == 300 && sizeof(SessionPlayerListMessage) == 560);

inline constexpr uint32_t kSessionListClassId = 0x0F;
inline constexpr uint32_t kSessionListSequenceBits = 6;
inline constexpr uint32_t kSessionListCountBits = 6, kSessionListEntryBits = 7;
// No image place is known for the class word, its record, name and the count.
inline constexpr uint32_t kSessionListClassWord = kUnplacedBase + 0xF5A0E0;
inline constexpr uint32_t kSessionListCount = kUnplacedBase + 0xF5A0E4;
inline constexpr uint32_t kSessionListClassRecord = kUnplacedBase + 0xF5A0F0;  // 24 bytes
inline constexpr uint32_t kSessionListClassTable = kUnplacedBase + 0xF5A200;   // 64 bytes

}  // namespace tb

// () -> a list with no entries, or 0; (message, flags) -> message.
TB_DECLARE_GUEST_SIGNED(SessionPlayerListCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SessionPlayerListDestroy, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionPlayerListClassId, 0, uint32_t())
// (message, stream): an empty list travels as one entry of id 127, which
// names no peer and no player and is dropped on reading.
TB_DECLARE_GUEST(SessionPlayerListWrite, 0)
TB_DECLARE_GUEST_SIGNED(SessionPlayerListRead, 0, void(uint32_t, uint32_t))
// (message) -> 1: the lists handed to the transport (from the chosen host
// in phase 6 only).
TB_DECLARE_GUEST_SIGNED(SessionPlayerListApply, 0, uint32_t(uint32_t))
// (message, online step) -> message: class 15 with the peers and players in the game.
TB_DECLARE_GUEST_SIGNED(SessionPlayerListBuild, 0, uint32_t(uint32_t))
// () -> the lists alive on this console.
TB_DECLARE_GUEST_SIGNED(SessionPlayerListCountGet, 0, uint32_t())
// (): class 0x0f registered; at start-up.
TB_DECLARE_GUEST_SIGNED(SessionPlayerListClassRegister, 0, void())

