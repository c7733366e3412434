#pragma once
// The message side of the transport that the connection records rely on:
// a message's delivery record and the connection's sequence window table.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kDeliveryRingSize = 20;

// The longest resend delay a console gave in a minute of the network clock,
// logged once the minute is over: the figure that tells a lossy link's
// resends stay within their limits.
inline constexpr uint32_t kResendFigureMs = 60000;
inline constexpr uint32_t kResendLongest = kUnplacedBase + 0xF3ECDC;  // s32 ms
inline constexpr uint32_t kResendMinuteStart = kUnplacedBase + 0xF3ECE0;
inline constexpr uint32_t kResendMinuteOpen = kUnplacedBase + 0xF3ECE4;  // 1 once a minute began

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
inline constexpr uint32_t kMessageOpDestroy = 0;       // (message, flags: 1 frees)
inline constexpr uint32_t kMessageOpClassId = 1;
inline constexpr uint32_t kMessageOpWrite = 2;         // (message, stream)
inline constexpr uint32_t kMessageOpRead = 3;          // (message, stream)
inline constexpr uint32_t kMessageOpWriteSecondary = 4;
inline constexpr uint32_t kMessageOpReadSecondary = 5;
inline constexpr uint32_t kMessageOpOnSent = 6;        // (message, stream)
inline constexpr uint32_t kMessageOpOnReceived = 7;    // -> non-zero: done, destroyed
inline constexpr uint32_t kMessageOpApply = 8;
inline constexpr uint32_t kMessageOpWantsAck = 9;      // the datagram-number message
inline constexpr uint32_t kMessageOpIsAck = 10;        // the acknowledgement
inline constexpr uint32_t kMessageOpIsFiller = 11;     // also: its reading failed; ends the datagram
inline constexpr uint32_t kMessageOpOnQueued = 12;     // (message, now): sets the queue key
inline constexpr uint32_t kMessageOpResendInterval = 13;
inline constexpr uint32_t kMessageOpOnExpired = 14;    // -> non-zero: drop
inline constexpr uint32_t kMessageOpIsReady = 15;      // -> byte, non-zero: may go now

// The registration record of a message class, one per class in the image.
struct NetClassInfo {
  be<uint32_t> class_id;
  be<uint32_t> name;
  be<uint32_t> factory;
  be<uint32_t> sequence_width;
  uint8_t broadcast;
  uint8_t pad17[3];
  be<uint32_t> next;
};
static_assert(sizeof(NetClassInfo) == 24);

inline constexpr uint32_t kClassListHead = 0x830796A0;
inline constexpr uint32_t kMessageBaseClass = 0x820188F8;
inline constexpr uint32_t kClassIdBits = 8;
inline constexpr uint32_t kDatagramBytes = 1024;

// A message's operation `slot` from its class table.
inline uint32_t MessageOperation(const uint8_t* base, uint32_t message, uint32_t slot) {
  return Load32(base, Load32(base, message) + 4 * slot);
}

// Calls operation `slot` of a message's class with the message and `rest`;
// answers r3.
inline uint32_t CallMessageOp(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t slot,
                              std::initializer_list<uint32_t> rest = {},
                              rex::SourceLocation where = rex::SourceLocation::current()) {
  SetArguments(ctx, {message});
  uint32_t i = 4;
  for (uint32_t v : rest) ctx.gpr(i++).u64 = v;
  rex::CallIndirect(ctx, base, MessageOperation(base, message, slot), where);
  return ctx.r3.u32;
}
// The class's deleting destructor, freeing the message.
inline void DestroyMessage(PPCContext& ctx, uint8_t* base, uint32_t message) {
  CallMessageOp(ctx, base, message, kMessageOpDestroy, {1});
}

}  // namespace tb

// (message) -> the send count of its delivery record, 0 without one.
TB_DECLARE_GUEST_SIGNED(NetMessageDeliveryGet, 0x823B7320, uint32_t(uint32_t))
// (message) -> the deadline of its delivery record (it must have one).
TB_DECLARE_GUEST_SIGNED(DeliveryDeadlineGet, 0x823B7258, int32_t(uint32_t))
// (message) -> the next send time of its delivery record (it must have one).
TB_DECLARE_GUEST_SIGNED(DeliveryNextSendTimeGet, 0, int32_t(uint32_t))
// (size) -> a zero-filled block of game heap pool 0, or 0: the allocator of
// every network message.
TB_DECLARE_GUEST_SIGNED(AllocFromPoolZero, 0x8215C528, uint32_t(uint32_t))
// (message): the base step of every message destructor.
TB_DECLARE_GUEST_SIGNED(NetMessageRelease, 0x823B7118, void(uint32_t))
// (message, now): the on-queued operation of the paced classes: the queue
// key from the connection's sending rate.
TB_DECLARE_GUEST_SIGNED(MessageDueTimeSet, 0x8215C580, void(uint32_t, int32_t))  // also known as SlotRecordUpdate
// (record, class id, name, factory, sequence width, broadcast byte): the
// record filled and put at the head of the class list.
TB_DECLARE_GUEST_SIGNED(NetClassRegister, 0x8215C868, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (): every registered class's factory, sequence width, broadcast byte and
// name copied into the class tables.
TB_DECLARE_GUEST_SIGNED(NetClassListInstall, 0x8215C890, void())  // also known as NetClassTableInstall
// (message, resend interval, lifetime): its delivery record, made on first use.
TB_DECLARE_GUEST_SIGNED(NetMessageSetDelivery, 0x823B7198, void(uint32_t, int32_t, int32_t))
// (message, connection): stamped and put in the connection's send queue.
TB_DECLARE_GUEST_SIGNED(NetMessageQueue, 0x823B7430, void(uint32_t, uint32_t))
// (message) -> 1 when it has a delivery record with an interval of 0 or more.
TB_DECLARE_GUEST_SIGNED(NetMessageIsReliable, 0, uint32_t(uint32_t))
// (message) -> the resend interval, 0 without a delivery record.
TB_DECLARE_GUEST_SIGNED(DeliveryResendIntervalGet, 0, int32_t(uint32_t))
// (message): send count + 1.
TB_DECLARE_GUEST_SIGNED(DeliverySendCountIncrement, 0, void(uint32_t))
// (message, now): next send time and, once, the deadline.
TB_DECLARE_GUEST(DeliveryScheduleNext, 0)
// (message, datagram number): into the ring of the last 20.
TB_DECLARE_GUEST_SIGNED(DeliveryDatagramRecord, 0, void(uint32_t, uint32_t))
// (message, datagram number) -> 1 when the ring holds it.
TB_DECLARE_GUEST_SIGNED(DeliveryDatagramFind, 0x823B73D0, uint32_t(uint32_t, uint32_t))  // also known as NetMessageAckMatches
// (stream, connection) -> a new message of the class whose id comes next, or 0.
TB_DECLARE_GUEST(NetMessageDispatch, 0x823B7E28)
// (class id) -> a new message from the class's factory, or 0.
TB_DECLARE_GUEST_SIGNED(NetHandlerCall, 0, uint32_t(uint32_t))
// (block): freed unless 0.
TB_DECLARE_GUEST_SIGNED(TransportFreeIfSet, 0, void(uint32_t))
// (message, flags): the base class's deleting destructor.
TB_DECLARE_GUEST_SIGNED(NetMessageDestroy, 0x8215F470, void(uint32_t, uint32_t))

// Sequence windows, one per sequenced class and connection.
// () -> a connection's new sequence window table.
TB_DECLARE_GUEST_SIGNED(SequenceWindowsCreate, 0x823B7530, uint32_t())  // also known as ClassSequenceStateCreate
// (class id) -> its sequence width; (class id) -> 2^width.
TB_DECLARE_GUEST_SIGNED(ClassSequenceBits, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ClassSequenceSpace, 0, uint32_t(uint32_t))
// (table, class id) -> a window field.
TB_DECLARE_GUEST_SIGNED(SequenceNextGet, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SequenceAckedGet, 0x823B79D8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SequenceOldestGet, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SequenceReceivedHighGet, 0, uint32_t(uint32_t, uint32_t))
// (table, class id, value).
TB_DECLARE_GUEST_SIGNED(SequenceAckedSet, 0, void(uint32_t, uint32_t, uint32_t))
// (table, class id): next + 1, wrapping.
TB_DECLARE_GUEST_SIGNED(SequenceNextAdvance, 0, void(uint32_t, uint32_t))
// (table, class id, number) -> 1 when the number may be handed out now.
TB_DECLARE_GUEST_SIGNED(SequenceSendAllowed, 0, uint32_t(uint32_t, uint32_t, uint32_t))
// (table, send queue, resend list): the oldest outstanding numbers; (table, list).
TB_DECLARE_GUEST_SIGNED(SequenceOldestRecalc, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SequenceOldestScan, 0, void(uint32_t, uint32_t))
// (table, class id, number): its received bit set; -> the bit.
TB_DECLARE_GUEST_SIGNED(SequenceMarkReceived, 0x823B76B0, void(uint32_t, uint32_t, uint32_t))  // also known as ReceiveWindowMark
TB_DECLARE_GUEST_SIGNED(SequenceReceivedTest, 0x823B76E0, uint32_t(uint32_t, uint32_t, uint32_t))
// (table, class id, number): the window's top moved to the number.
TB_DECLARE_GUEST_SIGNED(SequenceReceiveAdvance, 0x823B77F8, void(uint32_t, uint32_t, uint32_t))  // also known as ReceiveWindowAdvance
// (connection, class id, byte): one lost number per set bit.
TB_DECLARE_GUEST_SIGNED(SequenceLostCount, 0, void(uint32_t, uint32_t, uint32_t))
// (table, class id, number) -> 1 accepted, 0 a duplicate or outside the window.
TB_DECLARE_GUEST_SIGNED(SequenceReceiveCheck, 0x823B7CF0, uint32_t(uint32_t, uint32_t, uint32_t))
// (table, class id, number): acknowledged := number inside (acknowledged, next).
TB_DECLARE_GUEST_SIGNED(SequenceAckApply, 0x823B7C90, void(uint32_t, uint32_t, uint32_t))

// The transport hooks the network start-up installs for the control classes.
// (value) -> a class-0 message carrying it: the datagram number.
TB_DECLARE_GUEST_SIGNED(TransportValueMessageMakeA, 0x8215F778, uint32_t(uint32_t))
// (value) -> a class-1 message carrying it: the acknowledgement.
TB_DECLARE_GUEST_SIGNED(TransportValueMessageMakeB, 0x8215F808, uint32_t(uint32_t))
// () -> a class-2 message: the filler.
TB_DECLARE_GUEST_SIGNED(TransportEmptyMessageMake, 0x8215F898, uint32_t())

// The same routines under the names the transport's other callers use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& SequenceAccept = SequenceReceiveCheck;
inline ::rex::GuestFunctionSlot& SendWindowAck = SequenceAckApply;
inline ::rex::GuestFunctionSlot& ReceiveWindowBitTest = SequenceReceivedTest;
inline ::rex::GuestFunctionSlot& SendWindowAckedGet = SequenceAckedGet;
inline ::rex::GuestFunctionSlot& NetMessageDeliveryWord12Get = DeliveryDeadlineGet;
inline ::rex::GuestFunctionSlot& ReferenceMessageCreate = TransportValueMessageMakeA;
}  // namespace tb::slots
