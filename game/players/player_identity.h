#pragma once
// The local players' identities: name and online id in step with the signed-in
// user, the online-status queries of a slot, and the player-name message that
// tells every peer about a renamed player.
#include "net_records/net_player.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// A player's name on the network: at most 15 characters.
struct PlayerNameMessage {
  be<uint32_t> methods;     // +0, the class's method table
  be<uint32_t> header4;     // +4
  be<int32_t> connection;   // +8, -1 when created
  be<uint32_t> header12;    // +12
  uint8_t header16;         // +16
  uint8_t unused17;
  be<uint16_t> header18;    // +18
  be<uint32_t> header20[5];  // +20
  be<uint32_t> object_id;   // +40, 7 bits on the wire
  char name[16];            // +44
};
static_assert(offsetof(PlayerNameMessage, object_id) == 40 && sizeof(PlayerNameMessage) == 60);

inline constexpr uint32_t kPlayerNameClassId = 19;
inline constexpr uint32_t kLiveConnected = 1380592;
inline constexpr int32_t kSignedInOnline = 2;
// The network mode of an online session.
inline constexpr uint32_t kOnlineNetMode = 4;

// Image data of the identities and the message class.
inline constexpr uint32_t kPlayerNameMethods = 0x8201B088;
inline constexpr uint32_t kReceivedObjectIdWord = kInvalidIdWord;
inline constexpr uint32_t kPlayerNameClassName = 0x8201B0F8;
inline constexpr uint32_t kSaveFileName = 0x82ED6788;  // narrow, 42 bytes at most
inline constexpr uint32_t kPlayerNameClassRecord = 0x8308838C;

// Bits 48..51 hold 9 and bits 54..55 are not both 0.
inline bool IdKindTest(uint64_t id) { return ((id >> 48) & 0xF) == 9 && ((id >> 54) & 3) != 0; }

}  // namespace tb

// (local user 0..3) -> 1 when the user's slot was set up anew, else 0.
TB_DECLARE_GUEST(UpdatePlayerIdentities, 0x82185298)
// (slot) -> 1 when its local user is signed in online and the service is up.
TB_DECLARE_GUEST_SIGNED(IsPlayerSlotOnline, 0x82183990, uint32_t(uint32_t))
// () -> the slot of user 0 when online, else 0.
TB_DECLARE_GUEST_SIGNED(FindOnlinePlayerSlot, 0x82184A40, uint32_t())
// () -> 1 when user 0 is online and not refused presence.
TB_DECLARE_GUEST_SIGNED(PlayerSlotOnlineFlag, 0x82185020, uint32_t())
// (slot) -> its 64-bit online id.
TB_DECLARE_GUEST_SIGNED(PlayerSlotUserId, 0x82183858, uint64_t(uint32_t))
// (string, destination, size) -> 1 when the whole name fitted.
TB_DECLARE_GUEST_SIGNED(NarrowNameCopy, 0x82182938, uint32_t(uint32_t, uint32_t, uint32_t))
// (destination, UTF-16 source, size)
TB_DECLARE_GUEST_SIGNED(NarrowNameChars, 0x82183588, void(uint32_t, uint32_t, uint32_t))
// The player-name message class: factory, class id, set-up for sending,
// wire writer and reader, and the receiver's step.
TB_DECLARE_GUEST_SIGNED(CreatePlayerNameMessage, 0x82184280, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerNameMessageClassId, 0x821841E0, uint32_t())
TB_DECLARE_GUEST_SIGNED(InitPlayerNameMessage, 0x821841E8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(WritePlayerNameMessage, 0x82184310, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ReadPlayerNameMessage, 0x821843A8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ApplyPlayerNameMessage, 0x82184410, uint32_t(uint32_t))
