#pragma once
// The users' online privileges and the context values the system shows to
// their friends (presence): nine values per user, at most one sent a frame.
#include "players/player_slots.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct UserContextEntry {
  be<uint32_t> value;    // +0
  uint8_t dirty;         // +4
  uint8_t force;         // +5
  uint8_t unused6[2];
  uint8_t completion[28];  // +8, first word 997 while the send runs
  uint8_t in_flight;     // +36
  uint8_t unused37[3];
};
static_assert(offsetof(UserContextEntry, completion) == 8 && sizeof(UserContextEntry) == 40);

// The 24-byte request of a context change.
struct SetContextRequest {
  be<uint32_t> user;
  uint8_t unused4[12];
  be<uint32_t> context_id;  // +16
  be<uint32_t> value;       // +20
};
static_assert(offsetof(SetContextRequest, context_id) == 16 && sizeof(SetContextRequest) == 24);

inline constexpr uint32_t kContextIds = 0x8201B030;  // nine context ids in the image
inline constexpr uint32_t kContextIdCount = 9;
inline constexpr uint32_t kPresenceModeContext = 0x8001;
inline constexpr uint32_t kStageContext = 4;
inline constexpr uint32_t kDifficultyContext = 5;
inline constexpr uint32_t kPresenceModeEntry = 6;
inline constexpr uint32_t kPresenceFrontEnd = 1, kPresenceOnlineFrontEnd = 2, kPresenceNetworkGame = 3,
                          kPresenceGame = 4;

inline constexpr uint32_t UserContextAddress(uint32_t user, uint32_t index) {
  return kUserContexts + 360 * user + kUserContextSize * index;
}
inline UserContextEntry& ContextEntry(uint8_t* base, uint32_t user, uint32_t index) {
  return View<UserContextEntry>(base, UserContextAddress(user, index));
}

}  // namespace tb

// (slot): the ten privilege answers.
TB_DECLARE_GUEST_SIGNED(ReadUserPrivileges, 0x82183B00, void(uint32_t))
// (user, context id, value): marks a changed value to be sent.
TB_DECLARE_GUEST_SIGNED(LookupIdTable, 0x82183C08, void(uint32_t, uint32_t, uint32_t))
// (slot, mode)
TB_DECLARE_GUEST_SIGNED(SetPresenceMode, 0x82183CA0, void(uint32_t, uint32_t))
// (slot): the presence values from the game's state.
TB_DECLARE_GUEST_SIGNED(UpdatePresence, 0x82184EA0, void(uint32_t))
// (value) -> the value when in 0..3 (0..19), else 0.
TB_DECLARE_GUEST_SIGNED(ClampContext4, 0x82183D58, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ClampContext20, 0x82183DC0, uint32_t(uint32_t))
// (): at most one changed value sent per user.
TB_DECLARE_GUEST_SIGNED(FlushUserContexts, 0x82183600, void())
