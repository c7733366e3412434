#pragma once
// System link from the game's side: the search for hosted games on the
// local network (probe and reply, classes 3 and 4, and the found-games
// table), the join messages (classes 5 to 8), the leave announcement and
// the time alignment with the host (classes 80 and 81).
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// ---- Join messages --------------------------------------------------------
inline constexpr uint32_t kJoinNameMax = 15;
struct PlayerJoinRequestMessage {
  NetMessage header;
  be<uint64_t> user_id;       // +40
  uint8_t user_flag;          // +48
  char name[16];              // +49
  uint8_t pad65[3];
  be<uint32_t> network_id;    // +68
};
static_assert(sizeof(PlayerJoinRequestMessage) == 72);

struct PlayerJoinReplyMessage {
  NetMessage header;
  be<uint32_t> network_id;       // +40
  be<uint32_t> result;           // +44 0 admitted
  be<uint32_t> object_id;        // +48
  uint8_t joined_while_active;   // +52
  uint8_t pad53[3];
};
static_assert(sizeof(PlayerJoinReplyMessage) == 56);

inline constexpr uint32_t kPlayerJoinRequestClassId = 7, kPlayerJoinReplyClassId = 8;
inline constexpr uint32_t kJoinResultBits = 2, kPlayerJoinResultBits = 3, kJoinCountBits = 3;

// The network player's byte that tells it joined while the lobby state was
// active (the rest of its fields are net_records/net_player.h's).
inline constexpr uint32_t kNetPlayerJoinedActive = 801;
// The object-id setter of a network object: (object, id).
inline constexpr uint32_t kNetObjectIdSetterSlot = 7;

// ---- Time alignment -------------------------------------------------------
struct TimeSyncRecord {
  uint8_t synced;             // +0
  uint8_t pad1[3];
  be<int32_t> offset;         // +4 host time minus ours, ms
  be<uint32_t> pending;       // +8 the request in flight
};
static_assert(sizeof(TimeSyncRecord) == 12);
inline constexpr uint32_t kTimeRequestClassId = 80, kTimeReplyClassId = 81;

// ---- Leaving --------------------------------------------------------------
// Seconds a leaver waits for the other side before its teardown.
inline constexpr float kLeaveGraceSeconds = 3.0f;

// Words and class tables no image place is known for: the port's block.
inline constexpr uint32_t kSystemLinkBlock = kUnplacedBase + 0xF5B000;
inline constexpr uint32_t kTimeSyncRecord = kSystemLinkBlock;            // 12 bytes
inline constexpr uint32_t kLeaveDeadline = kSystemLinkBlock + 0x10;      // float seconds
inline constexpr uint32_t kPlayerJoinRequestClassWord = kSystemLinkBlock + 0x30;
inline constexpr uint32_t kPlayerJoinReplyClassWord = kSystemLinkBlock + 0x34;
inline constexpr uint32_t kTimeRequestClassWord = kSystemLinkBlock + 0x38;
inline constexpr uint32_t kTimeReplyClassWord = kSystemLinkBlock + 0x3C;
// The countdown a peer's announced player keeps its place for, seconds.
inline constexpr float kJoinCountdownStart = 10.0f;

inline TimeSyncRecord& TimeSync(uint8_t* base) { return View<TimeSyncRecord>(base, kTimeSyncRecord); }

// Control characters out of a name from the wire, in place (up to its end
// or `size` bytes): what is shown to the player is printable.
void StripControlCharacters(char* text, size_t size);

}  // namespace tb

// Time alignment.
// (): the frame's step.
TB_DECLARE_GUEST_SIGNED(TimeSyncUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(TimeRequestMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(TimeRequestMessageClassId, 0, uint32_t())
// (message, flags) -> message.
TB_DECLARE_GUEST_SIGNED(TimeRequestMessageDestroy, 0, uint32_t(uint32_t, uint32_t))
// (message) -> 1.
TB_DECLARE_GUEST_SIGNED(TimeRequestMessageHandle, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(TimeReplyMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(TimeReplyMessageClassId, 0, uint32_t())
// (message, stream): the class id, then our network time in 32 bits.
TB_DECLARE_GUEST_SIGNED(TimeReplyMessageWrite, 0, void(uint32_t, uint32_t))
// (message, stream): the time into the header's value word.
TB_DECLARE_GUEST_SIGNED(TimeReplyMessageRead, 0, void(uint32_t, uint32_t))
// (message) -> 1: the offset taken from the host's reply only.
TB_DECLARE_GUEST_SIGNED(TimeReplyMessageApply, 0, uint32_t(uint32_t))
// (): the synced byte cleared as hosting or joining starts.
TB_DECLARE_GUEST_SIGNED(TimeSyncReset, 0, void())

