// Voice messages on their connection's voice list: a talker's packets join
// the message that waits for that connection until it holds seven; the next
// starts a message that leaves a full message's worth of voice later.
#include "game_pools/pools.h"
#include "lobby_control/voice_messages.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/ordered_queue.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// The head of connection slot `slot`'s voice list.
uint32_t voice_head_at(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  return slots::ConnectionSlotAddr.Call(ctx, base, slot) + static_cast<uint32_t>(offsetof(ConnectionSlot, words));
}

uint32_t packet_at(uint32_t message, uint32_t i) {
  return message + static_cast<uint32_t>(offsetof(VoiceMessage, packets)) + kVoicePacketBytes * i;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(VoiceMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(VoiceMessage)));
  if (m != 0) {
    MessageHeaderDefaults(base, m, kVoiceMessageClass);
    auto& v = View<VoiceMessage>(base, m);
    v.count = 0;
    v.talker = Load32(base, kInvalidIdWord);
    v.talker_flag = 0;
    v.listed = 0;
    v.previous = 0;
    v.next = 0;
    v.consecutive = 0;
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(VoiceMessageQueueKey, uint32_t arg1, uint32_t arg2) {
  View<NetMessage>(base, arg1).queue_key = static_cast<int32_t>(arg2) + kVoiceBatchMs;
}

TB_GUEST_SIGNED_FUNCTION(VoicePacketsApply, uint32_t message) {
  const auto& m = View<VoiceMessage>(base, message);
  const uint32_t talker = m.talker, flag = m.talker_flag;
  const uint32_t count = std::min<uint32_t>(m.count, kVoicePacketsPerMessage);
  if (const uint32_t object = slots::NetObjectMapFind.Call(ctx, base, talker))
    for (uint32_t i = 0; i < count; ++i)
      slots::VoicePacketReceive.Call(ctx, base, object, packet_at(message, i), kVoicePacketBytes,
                                     static_cast<uint8_t>(flag));
  return 1;
}

// A newer message of a talker waits while an older one of the same talker
// is still on the list.
TB_GUEST_SIGNED_FUNCTION(VoiceMessageSuperseded, uint32_t m_address) {
  const auto& m = View<VoiceMessage>(base, m_address);
  uint32_t result = 1;
  for (uint32_t at = m.next, steps = 0; at != 0 && steps < 4096; at = View<VoiceMessage>(base, at).next, ++steps)
    if (View<VoiceMessage>(base, at).talker == m.talker) {
      result = 0;
      break;
    }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(VoiceMessageDestroy, uint32_t message) {
  auto& m = View<VoiceMessage>(base, message);
  View<NetMessage>(base, message).class_word = kVoiceMessageClass;
  if (m.listed) {
    if (m.header.connection >= 0) {
      const uint32_t head = voice_head_at(ctx, base, static_cast<uint32_t>(m.header.connection.get()));
      if (Load32(base, head) == message) Store32(base, head, m.next);
    }
    if (m.previous != 0) View<VoiceMessage>(base, m.previous).next = m.next;
    if (m.next != 0) View<VoiceMessage>(base, m.next).previous = m.previous;
    m.previous = 0;
    m.next = 0;
    m.listed = 0;
  }
  View<NetMessage>(base, message).class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, message);
  return message;
}

TB_GUEST_SIGNED_FUNCTION(VoiceMessageDelete, uint32_t message, uint32_t flags) {
  slots::VoiceMessageDestroy.Call(ctx, base, message);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, message);
  return message;
}

TB_GUEST_SIGNED_FUNCTION(VoicePacketBatch, uint32_t arg1, uint32_t arg2, uint8_t arg3, uint32_t arg4) {
  const uint32_t talker = arg1, packet = arg2, flag = arg3, slot = arg4;
  const uint32_t head = voice_head_at(ctx, base, slot);
  uint32_t found = 0;
  for (uint32_t at = Load32(base, head), steps = 0; at != 0 && steps < 4096; at = View<VoiceMessage>(base, at).next, ++steps)
    if (View<VoiceMessage>(base, at).talker == talker) {
      found = at;
      break;
    }
  if (found != 0) {
    auto& m = View<VoiceMessage>(base, found);
    if (m.count < kVoicePacketsPerMessage) {
      std::memmove(rex::GuestToHost(base, packet_at(found, m.count)), rex::GuestToHost(base, packet), kVoicePacketBytes);
      m.count = m.count + 1;
      return;
    }
  }
  const uint32_t fresh = slots::VoiceMessageCreate.Call(ctx, base);
  // No memory: the packet is dropped, as a lost datagram would be.
  if (fresh == 0) return;
  auto& m = View<VoiceMessage>(base, fresh);
  m.count = 1;
  m.talker = talker;
  m.talker_flag = static_cast<uint8_t>(flag);
  std::memmove(rex::GuestToHost(base, packet_at(fresh, 0)), rex::GuestToHost(base, packet), kVoicePacketBytes);
  const uint32_t old_head = Load32(base, head);
  m.listed = 1;
  m.previous = 0;
  m.next = old_head;
  if (old_head != 0) View<VoiceMessage>(base, old_head).previous = fresh;
  Store32(base, head, fresh);
  slots::NetMessageQueue.Call(ctx, base, fresh, slot);
  if (found == 0) return;
  // After a full message: leave a full message's worth of voice after it.
  const uint32_t queue = slots::ConnectionSendQueueGet.Call(ctx, base, static_cast<int32_t>(slot));
  slots::OrderedQueueRemove.Call(ctx, base, queue, fresh);
  m.header.queue_key = View<NetMessage>(base, found).queue_key + kVoiceFullMessageMs;
  slots::OrderedQueueInsert.Call(ctx, base, queue, fresh);
}

TB_GUEST_SIGNED_FUNCTION(VoiceClassRegister) {
  slots::NetClassRegister.Call(ctx, base, kVoiceClassRecord, kVoiceClassId, 0u,
                               slots::VoiceMessageCreate.guest_address(), 0u, 0u);
}
