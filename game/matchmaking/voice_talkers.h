#pragma once
// The voice state around the console's voice engine: the remote talkers the
// engine knows, and for each of the four local users the ids its voice goes
// to (send list) and the ids it may hear (hear list).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kVoiceTalkerCount = 0x830CAE88, kVoiceTalkers = 0x830CAE8C, kVoiceUsers = 0x830CAE90;
inline constexpr uint32_t kVoiceAllocate = 0x830CAEE0, kVoiceFree = 0x830CAEE4, kVoiceThread = 0x830CAEFC;
inline constexpr uint32_t kVoiceSendCallback = 0x830CAEE8, kVoiceSendCapacity = 0x830CAEEC,
                          kVoiceHearCapacity = 0x830CAEF0, kVoiceTalkerCapacity = 0x830CAEF4, kVoiceEngine = 0x830CAEF8;
// The processing mode handed to the engine, a word of the game data.
inline constexpr uint32_t kVoiceProcessingMode = 0x8206ADE8;
inline constexpr uint32_t kVoiceLocalUsers = 4, kVoiceTalkerBytes = 16;
// One remote talker: who, and when they were last heard.
struct VoiceTalker {
  be<uint64_t> id;
  be<uint32_t> heard_ms;  // +8
  uint8_t unknown12[4];
};
static_assert(sizeof(VoiceTalker) == kVoiceTalkerBytes);
// The voice engine's set-up block.
struct VoiceEngineSetup {
  be<uint32_t> talkers;
  be<uint32_t> local_users;   // +4
  be<uint32_t> local_modes;   // +8
  be<uint32_t> local_mode_count;
  be<uint32_t> remote_modes;  // +16
  be<uint32_t> remote_mode_count;
};
static_assert(sizeof(VoiceEngineSetup) == 24);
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
inline constexpr uint32_t kEngineStartLocal = 12, kEngineStopLocal = 16, kEngineStartRemote = 20,
                          kEngineStopRemote = 24, kEngineRegisterLocal = 32, kEngineUnregisterLocal = 36,
                          kEngineRegisterRemote = 40, kEngineUnregisterRemote = 44,
                          kEngineLocalData = 76, kEnginePriority = 80, kEngineSubmit = 84;
// A user's outgoing voice of one frame: ten packets of 10 bytes at most.
inline constexpr uint32_t kVoiceLocalDataBytes = 100, kVoiceLocalPacketBytes = 10;

}  // namespace tb

// (u64 id in r3) -> its talker index or -1; appended (and registered with the
// engine) when there is room.
TB_DECLARE_GUEST(VoiceTalkerFindOrAdd, 0)
TB_DECLARE_GUEST(VoiceTalkerAdd, 0)
// (index): unregistered and removed, the last talker moved into its place.
TB_DECLARE_GUEST_SIGNED(VoiceTalkerRemoveAt, 0, void(int32_t))
// (u64 id in r3, data, size): a received packet for the engine when a local user hears its talker.
TB_DECLARE_GUEST(VoiceChatDataSubmit, 0x823B84B0)
// (user, u64 id in r4) -> 1 when the user hears it; (user, u64 id in r4): no
// longer (the talker dropped when no local user hears it any more).
TB_DECLARE_GUEST_SIGNED(VoiceHearListContains, 0, uint32_t(uint32_t, uint64_t))
TB_DECLARE_GUEST_SIGNED(VoiceHearListRemove, 0x823B8B30, void(uint32_t, uint64_t))
// (user, u64 id in r4): the user hears it, audible at once when the engine
// knows the talker; a full list or a known id changes nothing.
TB_DECLARE_GUEST_SIGNED(UserListIdAddB, 0x823B8810, void(uint32_t, uint64_t))
// (user, u64 id in r4): the user's voice goes to it too.
TB_DECLARE_GUEST_SIGNED(VoiceSendListAdd, 0, void(uint32_t, uint64_t))
// (user): registered with the engine as a local talker once, each known
// talker's priority set from the user's hear list.
TB_DECLARE_GUEST_SIGNED(VoiceLocalTalkerRegister, 0, void(uint32_t))
// (): each registered user's packets of the frame to the send callback,
// with the user's send list.
TB_DECLARE_GUEST_SIGNED(VoiceLocalDataPoll, 0, void())
// (user, u64 id in r4): the id out of the user's send list; (user, position)
// -> the id there, 0 without an engine.
TB_DECLARE_GUEST_SIGNED(UserListIdRemove, 0, void(uint32_t, uint64_t))
TB_DECLARE_GUEST_SIGNED(UserListIdAtA, 0, uint64_t(uint32_t, uint32_t))
// (user) -> the number of ids on the user's hear list / send list.
TB_DECLARE_GUEST_SIGNED(VoiceHearListCountGet, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceSendListCountGet, 0, uint32_t(uint32_t))
// (user): both of the user's lists emptied, first entry first.
TB_DECLARE_GUEST_SIGNED(UserListsClear, 0, void(uint32_t))
// (user) -> the user's registered byte; (user): a registered user's local
// talker stopped and unregistered, the byte cleared.
TB_DECLARE_GUEST_SIGNED(VoiceUserRegisteredGet, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(UserListEntryUpdate, 0, void(uint32_t))
// (send capacity, hear capacity, talker capacity, allocate, free): the
// voice state's lists allocated and the engine asked for.
TB_DECLARE_GUEST_SIGNED(CreateVoiceEngine, 0x823B7F50, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (routine): the engine's packet callback; () -> the engine's worker thread.
TB_DECLARE_GUEST_SIGNED(VoiceWordSet, 0x823B83A8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceWordGet, 0x823B8398, uint32_t())

// The same routines under the names the voice receive and the player
// teardown use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& VoicePacketSubmit = VoiceChatDataSubmit;
inline ::rex::GuestFunctionSlot& VoiceTalkerAllow = UserListIdAddB;
inline ::rex::GuestFunctionSlot& VoiceTalkerDeny = VoiceHearListRemove;
inline ::rex::GuestFunctionSlot& UserListIdRemoveB = VoiceHearListRemove;
inline ::rex::GuestFunctionSlot& UserListTablePoll = VoiceLocalTalkerRegister;
// The admission's talker step offers each session player to the user's
// send list and, once the user leaves the session, asks whether the user
// is still registered.
inline ::rex::GuestFunctionSlot& UserListEntryScan = VoiceSendListAdd;
inline ::rex::GuestFunctionSlot& UserListEntryWordA = VoiceUserRegisteredGet;
}  // namespace tb::slots
