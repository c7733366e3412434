#pragma once
// The message side of the transport that the connection records rely on:
// a message's delivery record and the connection's sequence window table.
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kDeliveryRingSize = 20;

// What makes a message reliable: resent every interval until a datagram that
// carried it is acknowledged.
struct NetDeliveryRecord {
  be<int32_t> resend_interval;  // +0 ms; -1: sent once
  be<int32_t> next_send;        // +4 network ms of the next send, -1 none
  be<int32_t> lifetime;         // +8 ms from the first scheduling, -1 no limit
  be<int32_t> deadline;         // +12 -1 until set
  be<int32_t> send_count;       // +16 datagrams that carried it
  be<uint32_t> ring[kDeliveryRingSize];  // +20 numbers of the last 20 of them
  be<int32_t> oldest;           // +100 -1 while empty
  be<int32_t> newest;           // +104
};
static_assert(sizeof(NetDeliveryRecord) == 108 && offsetof(NetDeliveryRecord, oldest) == 100);

// The operations of a message class's table, by slot.
inline constexpr uint32_t kMessageOpDestroy = 0;
inline constexpr uint32_t kMessageOpOnQueued = 12;

// A message's operation `slot` from its class table.
inline uint32_t MessageOperation(const uint8_t* base, uint32_t message, uint32_t slot) {
  return Load32(base, Load32(base, message) + 4 * slot);
}

}  // namespace tb

// (message) -> the send count of its delivery record, 0 without one.
TB_DECLARE_GUEST(NetMessageDeliveryGet, 0x823B7320)
// (message) -> the deadline of its delivery record (it must have one).
TB_DECLARE_GUEST(DeliveryDeadlineGet, 0x823B7258)
// (message) -> the next send time of its delivery record (it must have one).
TB_DECLARE_GUEST(DeliveryNextSendTimeGet, 0)
// (size) -> a zero-filled block of game heap pool 0, or 0: the allocator of
// every network message.
TB_DECLARE_GUEST(AllocFromPoolZero, 0x8215C528)
// (message): the base step of every message destructor.
TB_DECLARE_GUEST(NetMessageRelease, 0x823B7118)
// (message, now): the on-queued operation of the paced classes: the queue
// key from the connection's sending rate.
TB_DECLARE_GUEST(MessageDueTimeSet, 0x8215C580)
// () -> a connection's new sequence window table.
TB_DECLARE_GUEST(SequenceWindowsCreate, 0x823B7530)
