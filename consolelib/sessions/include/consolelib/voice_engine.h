#pragma once
// The console voice library's engine, as a null engine: it keeps no sound,
// records every operation the game makes of it, and hands each registered
// local user the packets a test scripts, one 10-byte packet per 20 ms of the
// console's time base. No packaged codec makes 10-byte frames, so the PC
// captures and plays no voice.
#include <cstdint>
#include <array>
#include <deque>
#include <vector>

#include "tb_pch.h"

namespace tb::voice {

struct Operation {
  uint32_t offset;  // of the operation in the engine's table
  uint64_t args[4];
};

// Operations since the last Reset, in order; only the latest
// (kOperationLogLimit to twice that many) are kept.
inline constexpr size_t kOperationLogLimit = 1024;
std::vector<Operation> Operations();
// Packets user `user` produces from now on, one per 20 ms.
void ScriptPackets(uint32_t user, const std::vector<std::array<uint8_t, 10>>& packets);
void Reset();
// The engine's local data request and the record of any other operation.
void LocalData(PPCContext& ctx, uint8_t* base);
void Record(uint32_t offset, PPCContext& ctx);

inline constexpr uint32_t kPacketMs = 20, kPacketBytes = 10;

}  // namespace tb::voice

// (parameter block, address of the thread word, address of the engine word)
// -> 0: the engine made (its object in system heap memory).
TB_DECLARE_GUEST(VoiceEngineCreate, 0)
// The null engine's operations (engine first, then the arguments of each):
// local processing on and off, remote processing on and off, local and
// remote talkers registered and unregistered, the local data request, the
// playback priority and the submit of received data.
TB_DECLARE_GUEST(NullVoiceStartLocal, 0)
TB_DECLARE_GUEST(NullVoiceStopLocal, 0)
TB_DECLARE_GUEST(NullVoiceStartRemote, 0)
TB_DECLARE_GUEST(NullVoiceStopRemote, 0)
TB_DECLARE_GUEST(NullVoiceRegisterLocal, 0)
TB_DECLARE_GUEST(NullVoiceUnregisterLocal, 0)
TB_DECLARE_GUEST(NullVoiceRegisterRemote, 0)
TB_DECLARE_GUEST(NullVoiceUnregisterRemote, 0)
TB_DECLARE_GUEST(NullVoiceLocalData, 0)
TB_DECLARE_GUEST(NullVoicePriority, 0)
TB_DECLARE_GUEST(NullVoiceSubmit, 0)
// (setup record) -> 0: the audio engine's voice set-up.
TB_DECLARE_GUEST(AudioVoiceSetup, 0x82364E90)
// (thread handle, hardware thread) -> the previous one.
TB_DECLARE_GUEST(ThreadProcessorSet, 0x8235DD40)
