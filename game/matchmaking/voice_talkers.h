#pragma once
// The voice state around the console's voice engine: the remote talkers the
// engine knows, and for each of the four local users the ids its voice goes
// to (send list) and the ids it may hear (hear list).
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kVoiceTalkerCount = 0x830CAE88, kVoiceTalkers = 0x830CAE8C, kVoiceUsers = 0x830CAE90;
inline constexpr uint32_t kVoiceAllocate = 0x830CAEE0, kVoiceFree = 0x830CAEE4, kVoiceThread = 0x830CAEFC;
inline constexpr uint32_t kVoiceSendCallback = 0x830CAEE8, kVoiceSendCapacity = 0x830CAEEC,
                          kVoiceHearCapacity = 0x830CAEF0, kVoiceTalkerCapacity = 0x830CAEF4, kVoiceEngine = 0x830CAEF8;
// The processing mode handed to the engine, a word of the game data.
inline constexpr uint32_t kVoiceProcessingMode = 0x8206ADE8;
inline constexpr uint32_t kVoiceLocalUsers = 4, kVoiceTalkerBytes = 16;
// A talker silent longer than this may make room for a new one.
inline constexpr uint32_t kVoiceEvictMs = 2000;
inline constexpr uint32_t kVoicePriorityHear = 0xFFFF, kVoicePriorityNever = 0xFFFFFFFF;

struct VoiceUserEntry {
  be<uint32_t> send;  // u64 ids
  be<uint32_t> send_count;
  be<uint32_t> hear;
  be<uint32_t> hear_count;
  uint8_t registered;
  uint8_t spare;
  uint8_t pad[2];
};
static_assert(sizeof(VoiceUserEntry) == 20);

inline VoiceUserEntry& VoiceUser(uint8_t* base, uint32_t user) {
  return View<VoiceUserEntry>(base, kVoiceUsers + sizeof(VoiceUserEntry) * user);
}

// The engine's operations by their offset in its table.
inline constexpr uint32_t kEngineStartRemote = 20, kEngineStopRemote = 24, kEngineRegisterRemote = 40,
                          kEngineUnregisterRemote = 44, kEnginePriority = 80, kEngineSubmit = 84;

}  // namespace tb

// (u64 id in r3) -> its talker index or -1; appended (and registered with the
// engine) when there is room.
TB_DECLARE_GUEST(VoiceTalkerFindOrAdd, 0)
TB_DECLARE_GUEST(VoiceTalkerAdd, 0)
// (index): unregistered and removed, the last talker moved into its place.
TB_DECLARE_GUEST(VoiceTalkerRemoveAt, 0)
// (u64 id in r3, data, size): a received packet for the engine when a local user hears its talker.
TB_DECLARE_GUEST(VoiceChatDataSubmit, 0)
// (user, u64 id in r4) -> 1 when the user hears it; (user, u64 id in r4): no longer.
TB_DECLARE_GUEST(VoiceHearListContains, 0)
TB_DECLARE_GUEST(VoiceHearListRemove, 0)
// (user, u64 id in r4): the user's voice goes to it too.
TB_DECLARE_GUEST(VoiceSendListAdd, 0)
// (send capacity, hear capacity, talker capacity, allocate, free): the
// voice state's lists allocated and the engine asked for.
TB_DECLARE_GUEST(CreateVoiceEngine, 0x823B7F50)
// (routine): the engine's packet callback; () -> the engine's worker thread.
TB_DECLARE_GUEST(VoiceWordSet, 0x823B83A8)
TB_DECLARE_GUEST(VoiceWordGet, 0x823B8398)
