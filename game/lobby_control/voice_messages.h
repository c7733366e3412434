#pragma once
// Voice messages (class 0x22): up to seven 10-byte voice packets of one
// talker, batched per connection while they wait to be sent.
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kVoiceClassId = 0x22, kVoiceMessageClass = 0x8201A688, kVoiceClassRecord = 0x830850CC;
inline constexpr uint32_t kVoicePacketBytes = 10, kVoicePacketsPerMessage = 7;
// Targets of one engine packet read at most: one per remote talker it knows.
inline constexpr uint32_t kVoiceTargetsMost = 64;
// Packets collect this long before their message leaves; a full message
// holds this much voice.
inline constexpr int32_t kVoiceBatchMs = 100, kVoiceFullMessageMs = 140;

struct VoiceMessage {
  NetMessage header;
  uint8_t packets[kVoicePacketsPerMessage][kVoicePacketBytes];  // +40
  uint8_t pad110[2];
  be<uint32_t> count;   // +112
  be<uint32_t> talker;  // +116: network object id, 7 bits on the wire
  uint8_t talker_flag;  // +120
  uint8_t listed;       // +121: on its connection's voice list
  uint8_t pad122[2];
  be<uint32_t> previous;  // +124
  be<uint32_t> next;      // +128
  uint8_t consecutive;    // +132
  uint8_t pad133[3];
};
static_assert(offsetof(VoiceMessage, count) == 112 && offsetof(VoiceMessage, previous) == 124);
static_assert(offsetof(VoiceMessage, consecutive) == 132 && sizeof(VoiceMessage) == 136);

// Whether each sequence number is the previous one plus 1 (modulo 65536).
bool VoicePacketsConsecutive(const uint8_t* base, uint32_t message);

}  // namespace tb

// The class's operations: () -> 34; (message, now): the key now + 100;
// (message, stream): header then body written or read; (message) -> 1;
// (message) -> 0 while a message linked before it carries the same talker.
TB_DECLARE_GUEST_SIGNED(VoiceMessageCreate, 0x8217AF08, uint32_t())
TB_DECLARE_GUEST_SIGNED(VoiceMessageClassId, 0x8217AB88, uint32_t())
TB_DECLARE_GUEST_SIGNED(VoiceMessageQueueKey, 0x8217AB90, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageWriteHeader, 0x8217ABF0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageWriteBody, 0x8217AD10, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageReadHeader, 0x8217AD88, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageReadBody, 0x8217AE28, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(VoicePacketsApply, 0x8217BC38, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageSuperseded, 0x8217B1E8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageDestroy, 0x8217AAD8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(VoiceMessageDelete, 0x8217ABA0, uint32_t(uint32_t, uint32_t))
// (talker id, address of a 10-byte packet, talker flag, connection slot).
TB_DECLARE_GUEST_SIGNED(VoicePacketBatch, 0x8217AFA8, void(uint32_t, uint32_t, uint8_t, uint32_t))
// (local user, target count, address of the u64 keys, packet, size): the
// engine's callback for a packet it made.
TB_DECLARE_GUEST_SIGNED(VoicePacketCallback, 0x8217B520, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (talker's network player, packet, size, flag): each local listener allowed
// or denied the talker, then the packet to the engine.
TB_DECLARE_GUEST_SIGNED(VoicePacketReceive, 0x8217B228, void(uint32_t, uint32_t, uint32_t, uint8_t))
// (network player) -> its talker key (u64): the online user id in an online
// game, else its network id + 1, 0 for none.
TB_DECLARE_GUEST_SIGNED(TalkerKeyGet, 0x821606B8, uint64_t(uint32_t))
// (): class 0x22 entered in the transport's class list.
TB_DECLARE_GUEST_SIGNED(VoiceClassRegister, 0, void())

namespace tb {

// The outgoing voice ring of each local user: 400 records of {packet, pad,
// u32 time stamp}, the next to send, the next to write, the hold-back and
// whether packets wait.
inline constexpr uint32_t kVoiceRing = 0x8307EC98, kVoiceRingSend = 0x83085098, kVoiceRingWrite = 0x830850A8,
                          kVoiceRingHoldBack = 0x830850B8, kVoiceRingPending = 0x830850C8;
inline constexpr uint32_t kVoiceRingRecords = 400, kVoiceRingRecordBytes = 16, kVoiceRingUsers = 4;
// A network player's four blocked-talker properties (Int8, one value per peer).
inline constexpr uint32_t kBlockedTalkers = 2324, kBlockedTalkerCount = 4, kBlockedTalkerStride = 52;
inline constexpr int32_t kVoiceHoldBackSlackMs = 60;
// The word of the game image the audio engine's voice set-up names.
inline constexpr uint32_t kVoiceSetupWord = 0x82060000;

}  // namespace tb
