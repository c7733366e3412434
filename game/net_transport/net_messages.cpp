/*
 * Gives messages the state that resending needs, and makes incoming messages from the class id in
 * a stream. NetMessageSetDelivery hangs a delivery record on a message; scheduling, datagram
 * lookup and the getters then work on that record until release frees it. On the class side,
 * NetClassRegister links static records into a list and NetClassListInstall hands them to the
 * class tables, from which dispatch picks a factory. Registration therefore comes before
 * installation, and installation before the first dispatch that relies on it.
 */
#include "game_pools/pools.h"
#include "rex/indirect_check.h"
#include "rex/logging.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {
// The message must already have a delivery record, since nothing here tests for 0. Callers that
// cannot be sure of one read the delivery field themselves first.
NetDeliveryRecord& delivery_of(uint8_t* base, uint32_t message) {
  return View<NetDeliveryRecord>(base, View<NetMessage>(base, message).delivery);
}

// No timer drives this: a minute is closed by the first scheduling at or after its end. A minute
// opened at 1000 ms is still open at 60999 and is logged by a call at 61000.
void note_resend_delay(uint8_t* base, int32_t interval, int32_t now) {
  const auto start = static_cast<int32_t>(Load32(base, kResendMinuteStart));
  if (Load32(base, kResendMinuteOpen) == 0 || now - start >= static_cast<int32_t>(kResendFigureMs)) {
    if (Load32(base, kResendMinuteOpen) != 0)
      rex::GetLogger("net")->info("TBLINK the longest resend delay of the last minute: {} ms",
                                  static_cast<int32_t>(Load32(base, kResendLongest)));
    Store32(base, kResendMinuteOpen, 1);
    Store32(base, kResendMinuteStart, static_cast<uint32_t>(now));
    // The interval that closed the old minute is the first figure of the new one, so it is not
    // part of the logged maximum.
    Store32(base, kResendLongest, static_cast<uint32_t>(interval));
  } else if (interval > static_cast<int32_t>(Load32(base, kResendLongest))) {
    Store32(base, kResendLongest, static_cast<uint32_t>(interval));
  }
}
}  // namespace

// An answer of 0 means either no record or a record not counted as sent yet.
TB_GUEST_SIGNED_FUNCTION(NetMessageDeliveryGet, uint32_t arg1) {
  const uint32_t delivery = View<NetMessage>(base, arg1).delivery;
  return delivery ? static_cast<uint32_t>(View<NetDeliveryRecord>(base, delivery).send_count.get()) : 0;
}

// Answers -1 until DeliveryScheduleNext sets a deadline, which it does not do while the lifetime
// is negative.
TB_GUEST_SIGNED_FUNCTION(DeliveryDeadlineGet, uint32_t arg1) {
  return delivery_of(base, arg1).deadline;
}

TB_GUEST_SIGNED_FUNCTION(DeliveryNextSendTimeGet, uint32_t arg1) {
  return delivery_of(base, arg1).next_send;
}

// The block is cleared: a message's fields beyond those its factory sets
// never carry what the pool held before.
TB_GUEST_SIGNED_FUNCTION(AllocFromPoolZero, uint32_t size) {
  const uint32_t block = slots::PoolAllocRaw.Call(ctx, base, size, kPoolGeneral);
  if (block != 0 && size != 0) std::memset(rex::GuestToHost(base, block), 0, size);
  return block;
}

namespace {

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetClassRegister, uint32_t record, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         uint32_t arg6) {
  auto& info = View<NetClassInfo>(base, record);
  info.class_id = arg2;
  info.name = arg3;
  info.factory = arg4;
  info.sequence_width = arg5;
  info.broadcast = static_cast<uint8_t>(arg6);
  // Records go in at the head, so the list runs from the last registered to the first. A record
  // must not be registered twice, as its link would then close a circle.
  info.next = Load32(base, kClassListHead);
  Store32(base, kClassListHead, record);
}

TB_GUEST_SIGNED_FUNCTION(NetMessageSetDelivery, uint32_t m, int32_t interval, int32_t lifetime) {
  auto& message = View<NetMessage>(base, m);
  if (message.delivery == 0) {
    const uint32_t d = CallGuest(ctx, base, slots::TransportAlloc, {uint32_t{sizeof(NetDeliveryRecord)}});
    if (d == 0) return;  // sent once, like an unreliable message
    auto& r = View<NetDeliveryRecord>(base, d);
    // These starting values are set only when the record is made. A later call changes just the
    // interval and lifetime, keeping the schedule, send count and ring. The ring's words need no
    // clearing, because lookups stay between oldest and newest.
    r.next_send = -1;
    r.deadline = -1;
    r.send_count = 0;
    r.oldest = -1;
    r.newest = -1;
    View<NetMessage>(base, m).delivery = d;
  }
  auto& r = delivery_of(base, m);
  r.resend_interval = interval;
  r.lifetime = lifetime;
}

TB_GUEST_SIGNED_FUNCTION(NetMessageQueue, uint32_t m, uint32_t connection) {
  View<NetMessage>(base, m).connection = static_cast<int32_t>(connection);
  slots::NetMessageQueueAt.Call(ctx, base, static_cast<int32_t>(connection), m);
}

TB_GUEST_SIGNED_FUNCTION(NetMessageIsReliable, uint32_t arg1) {
  const uint32_t d = View<NetMessage>(base, arg1).delivery;
  // An interval of 0 still counts as reliable; a record with -1 does not.
  return d != 0 && View<NetDeliveryRecord>(base, d).resend_interval >= 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(DeliveryResendIntervalGet, uint32_t arg1) {
  const uint32_t d = View<NetMessage>(base, arg1).delivery;
  return d != 0 ? View<NetDeliveryRecord>(base, d).resend_interval.get() : 0;
}

TB_GUEST_SIGNED_FUNCTION(DeliverySendCountIncrement, uint32_t arg1) { delivery_of(base, arg1).send_count += 1; }

TB_GUEST_FUNCTION(DeliveryScheduleNext) {
  // Both arguments are copied out first, because the class operation below reuses the argument
  // registers.
  const uint32_t m = ctx.r3.u32;
  const int32_t now = ctx.r4.s32;
  // The interval comes from the message's class table, not straight from the record, so a class
  // can supply its own.
  const int32_t interval = static_cast<int32_t>(CallMessageOp(ctx, base, m, kMessageOpResendInterval));
  note_resend_delay(base, interval, now);
  auto& r = delivery_of(base, m);
  r.next_send = now + interval;
  // The deadline is fixed at the first scheduling and resends do not move it. With a lifetime of
  // 5000, a first call at 1000 sets 6000, and a call at 1200 leaves it there.
  if (r.lifetime >= 0 && r.deadline == -1) r.deadline = now + r.lifetime;
}

TB_GUEST_SIGNED_FUNCTION(DeliveryDatagramRecord, uint32_t r_address, uint32_t arg2) {
  auto& r = delivery_of(base, r_address);
  const int32_t ring = static_cast<int32_t>(kDeliveryRingSize);
  const int32_t newest = (r.newest + 1) % ring;
  // The first entry moves both ends from -1 to 0. After 20 entries oldest is 0 and newest 19; the
  // 21st lands in slot 0, so oldest moves to 1 and the ring still holds 20.
  if (r.oldest == -1 || newest == r.oldest) r.oldest = (r.oldest + 1) % ring;
  r.newest = newest;
  r.ring[newest] = arg2;
}

TB_GUEST_SIGNED_FUNCTION(DeliveryDatagramFind, uint32_t arg1, uint32_t arg2) {
  const uint32_t d = View<NetMessage>(base, arg1).delivery, number = arg2;
  uint32_t result = 0;
  if (d == 0) return result;
  const auto& r = View<NetDeliveryRecord>(base, d);
  if (r.oldest < 0 || r.newest < 0) return result;
  // Walks from oldest to newest inclusive, with n limiting it to one round. The wrap at 20 has to
  // stay equal to kDeliveryRingSize.
  for (int32_t i = r.oldest, n = 0; n < static_cast<int32_t>(kDeliveryRingSize); i = (i + 1) % 20, ++n) {
    if (r.ring[i] == number) {
      return 1;
    }
    if (i == r.newest) return result;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(NetMessageRelease, uint32_t m) {
  auto& message = View<NetMessage>(base, m);
  message.class_word = kMessageBaseClass;
  message.sequenced = 0;
  message.sequence = 0;
  const uint32_t d = message.delivery;
  if (d != 0) {
    slots::TransportFree.Call(ctx, base, d);
    // Clearing the field keeps a second release from freeing the same record again.
    View<NetMessage>(base, m).delivery = 0;
  }
  const uint32_t list = View<NetMessage>(base, m).list;
  if (list != 0) slots::OrderedQueueRemove.Call(ctx, base, list, m);
}

TB_GUEST_SIGNED_FUNCTION(NetMessageDestroy, uint32_t m, uint32_t flags) {
  View<NetMessage>(base, m).class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  // Only bit 0 of the flags gives the memory back; without it the message is torn down but its
  // block stays with the caller.
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

TB_GUEST_FUNCTION(NetMessageDispatch) {
  const uint32_t stream = ctx.r3.u32;
  const int32_t connection = ctx.r4.s32;
  const TransportBlock& t = Transport(base);
  ctx.r3.u64 = 0;
  if (bitstream::BitsLeft(View<BitStream>(base, stream)) < kClassIdBits) return;
  const uint32_t id = slots::BitStreamPeek.Call(ctx, base, stream, kClassIdBits);
  // An 8-bit id can reach 255, so it is checked before it indexes the broadcast bytes here and the
  // factories in NetHandlerCall.
  if (id >= t.class_count) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t broadcast = static_cast<int32_t>(static_cast<uint32_t>(slots::FirstActiveConnection.Call(ctx, base)));
  // On the first active connection only classes with a non-zero broadcast byte are made. The test
  // for 0 or more keeps a negative connection from matching a negative answer.
  if (connection == broadcast && connection >= 0 && Load8(base, t.broadcast_bytes + id) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  slots::NetHandlerCall.Call(ctx, base, id);
}

// The id must be below the class count; the range check is in NetMessageDispatch, not here.
TB_GUEST_SIGNED_FUNCTION(NetHandlerCall, uint32_t class_id) {
  const uint32_t factory = Load32(base, Transport(base).factories + 4 * class_id);
  // The class id comes off the wire: a factory word that reaches no function
  // makes no message rather than stopping the guest.
  if (factory != 0 && !rex::IndirectTargetResolves(base, factory)) return 0;
  return CallRoutine(ctx, base, factory, {});
}

TB_GUEST_SIGNED_FUNCTION(TransportFreeIfSet, uint32_t arg1) {
  if (arg1 != 0) slots::TransportFree.Call(ctx, base, arg1);
}

TB_GUEST_SIGNED_FUNCTION(NetClassListInstall) {
  // The list is the image's own static records, each registered once; a walk
  // longer than the class count has met a circle and stops.
  uint32_t record = Load32(base, kClassListHead);
  // With a class count of 3 the walk visits at most 4 records.
  for (uint32_t n = 0; record != 0 && n <= Transport(base).class_count; ++n) {
    const NetClassInfo& info = View<NetClassInfo>(base, record);
    const uint32_t id = info.class_id, name = info.name, next = info.next;
    // A record whose id lies outside the tables is passed over, and the walk goes on with the
    // next.
    if (id < Transport(base).class_count) {
      slots::MessageClassSet.Call(ctx, base, id, static_cast<uint32_t>(info.factory),
                                  static_cast<uint32_t>(info.sequence_width), info.broadcast);
      slots::MessageClassSetName.Call(ctx, base, static_cast<int32_t>(id), name);
    }
    record = next;
  }
}
