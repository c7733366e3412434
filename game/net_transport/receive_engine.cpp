// The receive side: every datagram waiting at the two sockets, read into a
// bit stream over the bytes that arrived, its sender's record found or
// made, its messages made by class and read, acknowledgements answered and
// matched, sequence numbers checked, and each message handed to its class or
// filed on the connection's incoming list. Reads never pass the datagram:
// the header section ends at its count, which must lie inside what arrived.
#include "consolelib/net_library.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "rex/indirect_check.h"
#include "rex/logging.h"

using namespace tb;

namespace {

constexpr uint32_t kReceiveBudgetMs = 100;
constexpr uint32_t kStatReceiveDropped = 25, kStatNoFreeRecord = 26, kStatRefused = 27, kStatAccepted = 28;

// The engine's locals in its guest frame.
struct ReceiveFrame {
  uint8_t buffer[kDatagramBytes];
  BitStream stream;
  be<uint32_t> wsabuf[2];
  GuestSockaddrIn from;
  be<uint32_t> from_length;
  be<uint32_t> received;
  be<uint32_t> flags;
  MessageList pending;
  uint8_t xnaddr[kXnAddrSize];
  uint8_t key_id[8];
};
constexpr uint32_t kReceiveFrameSize = (sizeof(ReceiveFrame) + 15) & ~15u;

// Every drop is counted by cause in the network library, which reports the
// counts; the debug line says which datagram went.
void dropped(const uint8_t* base, netlib::DropCause cause, const char* why) {
  rex::GetLogger("net")->debug("A datagram is dropped: {}", why);
  netlib::CountDrop(base, cause);
}
// One dropped for a message of its own: the class and the connection named,
// so a reader that disagrees with its sender can be found.
void dropped_at(const uint8_t* base, netlib::DropCause cause, const char* why, uint32_t k, int32_t c) {
  rex::GetLogger("net")->debug("A datagram of connection {} is dropped: {} (class {})", c, why, k);
  netlib::CountDrop(base, cause);
}
// A message the dispatch made none of, while the stream still holds a class
// id: dropped, naming that class (read without moving on).
void drop_unread(PPCContext& ctx, uint8_t* base, uint32_t stream, int32_t c, const char* why) {
  if (bitstream::BitsLeft(View<BitStream>(base, stream)) >= kClassIdBits)
    dropped_at(base, netlib::DropCause::kNoReader, why, slots::BitStreamPeek.Call(ctx, base, stream, kClassIdBits), c);
}

// A message the dispatch made is read and handed on through its class's
// table. Outside input picks the class, so a class whose table is missing or
// holds an operation that reaches no function (the image leaves it to code
// not present) is refused here instead of stopping the guest at the call.
bool class_table_usable(const uint8_t* base, uint32_t m) {
  const uint32_t table = Load32(base, m);
  if (table == 0) return false;
  for (uint32_t slot = 0; slot <= kMessageOpIsReady; ++slot)
    if (!rex::IndirectTargetResolves(base, Load32(base, table + 4 * slot))) return false;
  return true;
}

void receive_count(PPCContext& ctx, uint8_t* base, int32_t c, uint32_t counter, uint32_t first, uint32_t second = 0) {
  CallGuest(ctx, base, slots::NetStatAdd, {static_cast<uint32_t>(c), counter, first, second});
}
void receive_count_class(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t counter, uint32_t first, uint32_t second = 0) {
  CallGuest(ctx, base, slots::ExtraStatAdd, {k, counter, first, second});
}

// A plain append: the incoming and pending lists keep arrival order.
void receive_append(uint8_t* base, uint32_t list_at, uint32_t m) {
  auto& list = View<MessageList>(base, list_at);
  auto& n = View<NetMessage>(base, m);
  n.next = 0;
  n.previous = list.last.get();
  if (list.last != 0) View<NetMessage>(base, list.last).next = m;
  else list.first = m;
  list.last = m;
  list.count = list.count + 1;
  n.list = list_at;
}

uint32_t receive_list_of(uint8_t* base, int32_t c, size_t offset) {
  return ConnectionAddress(base, c) + static_cast<uint32_t>(offset);
}

// An acknowledgement for datagram `number`: every message on the list that
// a datagram with that number carried is delivered.
void match_acknowledgement(PPCContext& ctx, uint8_t* base, int32_t c, uint32_t list, uint32_t number, uint32_t now) {
  uint32_t s = Load32(base, list);
  while (s != 0) {
    const uint32_t next = View<NetMessage>(base, s).next;
    const uint32_t sends = slots::NetMessageDeliveryGet.Call(ctx, base, s);
    if (sends == 0 || slots::DeliveryDatagramFind.Call(ctx, base, s, number) == 0) {
      s = next;
      continue;
    }
    const uint32_t k = CallMessageOp(ctx, base, s, kMessageOpClassId);
    if (CallMessageOp(ctx, base, s, kMessageOpIsAck) == 0 && CallMessageOp(ctx, base, s, kMessageOpWantsAck) == 0 &&
        CallMessageOp(ctx, base, s, kMessageOpIsFiller) == 0) {
      const uint32_t waited = now - View<NetMessage>(base, s).queued_ms;
      receive_count(ctx, base, c, kStatSendsPerAck, sends, 1);
      receive_count(ctx, base, c, 45, waited, 1);
      receive_count_class(ctx, base, k, kStatSendsPerAck, sends, 1);
      receive_count_class(ctx, base, k, 45, waited, 1);
    }
    if (slots::ClassIsSequenced.Call(ctx, base, k) != 0) {
      if (Transport(base).keep_sequenced == 0) {
        slots::SequenceAckApply.Call(ctx, base, static_cast<uint32_t>(Connection(base, c).sequence_windows), k,
                                     static_cast<uint32_t>(View<NetMessage>(base, s).sequence));
        slots::OrderedQueueRemove.Call(ctx, base, list, s);
        Transport(base).deleting = 1;
        DestroyMessage(ctx, base, s);
        Transport(base).deleting = 0;
      }
    } else {
      slots::OrderedQueueRemove.Call(ctx, base, list, s);
      DestroyMessage(ctx, base, s);
    }
    s = next;
  }
}

// A sender not seen before: a free record for it, if the console listens and
// the accept hook takes it. Answers the record or -1.
int32_t take_new_sender(PPCContext& ctx, uint8_t* base, uint32_t frame_at) {
  auto& f = View<ReceiveFrame>(base, frame_at);
  if (Load32(base, kListeningWord) == 0) {
    dropped(base, netlib::DropCause::kUnknownSender, "a new sender while nothing listens");
    receive_count(ctx, base, 0, kStatReceiveDropped, 1);
    return -1;
  }
  const TransportBlock& t = Transport(base);
  const int32_t records = t.records != 0 ? static_cast<int32_t>(t.record_count.get()) : 0;
  int32_t c = 0;
  while (c < records && Connection(base, c).in_use != 0) ++c;
  if (c == records) {
    dropped(base, netlib::DropCause::kUnknownSender, "no free connection record for a new sender");
    receive_count(ctx, base, 0, kStatNoFreeRecord, 1);
    return -1;
  }
  if (Load32(base, kDatagramSocket) == kInvalidSocket) OpenVdpSocket(ctx, base);
  const uint32_t windows = slots::SequenceWindowsCreate.Call(ctx, base);
  ConnectionRecord& r = Connection(base, c);
  r.sequence_windows = windows;
  r.address = f.from;
  std::memcpy(r.xnaddr, f.xnaddr, kXnAddrSize);
  r.opened_locally = 0;
  r.broadcast = 0;
  r.datagram_counter = 0;
  r.in_use = 1;
  r.address_known = 1;
  const uint32_t stream = frame_at + offsetof(ReceiveFrame, stream);
  const uint32_t hook = Transport(base).accept_hook;
  if (hook != 0) {
    slots::BitStreamRead.Call(ctx, base, stream, 16u);
    const uint32_t accepted = CallGuestAddress(ctx, base, hook, {static_cast<uint32_t>(c), stream});
    slots::BitStreamReset.Call(ctx, base, stream);
    if (accepted == 0) {
      dropped(base, netlib::DropCause::kUnknownSender, "the accept hook refused a new sender");
      receive_count(ctx, base, c, kStatRefused, 1);
      slots::ConnectionClose.Call(ctx, base, static_cast<int32_t>(c));
      return -1;
    }
  }
  receive_count(ctx, base, c, kStatAccepted, 1);
  return c;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ReceivePump) {
  TB_CALL(ReceiveDriver);
  TB_CALL(ReceivedListsMerge);
}

TB_GUEST_SIGNED_FUNCTION(ReceiveDriver) {
  const uint32_t start = slots::NetTimeElapsedMs.Call(ctx, base);
  auto within_budget = [&] { return slots::NetTimeElapsedMs.Call(ctx, base) - start < kReceiveBudgetMs; };
  const uint32_t vdp = Load32(base, kDatagramSocket);
  if (vdp != kInvalidSocket) {
    while (CallGuest(ctx, base, slots::NetReceiveEngine, {vdp, 0xFFFFFFFF}) != 0 && within_budget()) {
    }
  }
  const uint32_t broadcast = Load32(base, kBroadcastSocket);
  if (broadcast == kInvalidSocket) return;
  const int32_t record = static_cast<int32_t>(static_cast<uint32_t>(slots::FirstActiveConnection.Call(ctx, base)));
  if (record < 0) return;
  while (CallGuest(ctx, base, slots::NetReceiveEngine, {broadcast, static_cast<uint32_t>(record)}) != 0 &&
         within_budget()) {
  }
}

TB_GUEST_FUNCTION(NetReceiveEngine) {
  const uint32_t socket = ctx.r3.u32;
  int32_t c = ctx.r4.s32;
  GuestFrame frame(ctx, kReceiveFrameSize, 9);
  const uint32_t at = frame.locals();
  const uint32_t stream = at + offsetof(ReceiveFrame, stream);
  const uint32_t pending = at + offsetof(ReceiveFrame, pending);
  {
    auto& f = View<ReceiveFrame>(base, at);
    f.wsabuf[0] = kDatagramBytes;
    f.wsabuf[1] = at + offsetof(ReceiveFrame, buffer);
    f.from_length = 16;
    f.received = 0;
    f.flags = 0;
    f.pending = {};
  }
  slots::BitStreamInit.Call(ctx, base, stream, at + uint32_t{offsetof(ReceiveFrame, buffer)}, kDatagramBytes);
  SetArguments(ctx, {socket, at + uint32_t{offsetof(ReceiveFrame, wsabuf)}, 1, at + uint32_t{offsetof(ReceiveFrame, received)},
                     at + uint32_t{offsetof(ReceiveFrame, flags)}, at + uint32_t{offsetof(ReceiveFrame, from)},
                     at + uint32_t{offsetof(ReceiveFrame, from_length)}, 0});
  SetStackArgument(base, ctx, 9, 0);
  TB_CALL(__imp__WSARecvFrom);
  if (ctx.r3.u32 != 0) {
    const uint32_t error = CallGuest(ctx, base, slots::__imp__WSAGetLastError, {});
    if (error == netlib::kWsaEMsgSize) {
      dropped(base, netlib::DropCause::kOversized, "larger than a datagram");
      receive_count(ctx, base, 0, kStatReceiveDropped, 1);
      const uint32_t hook = Transport(base).error_hook;
      if (hook != 0) CallGuestAddress(ctx, base, hook, {static_cast<uint32_t>(c), 0xFFFFFFFF});
    }
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t bytes = View<ReceiveFrame>(base, at).received;
  if (bytes == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  slots::BitStreamSetCapacity.Call(ctx, base, stream, bytes);
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  if (c < 0) {
    const uint32_t sender = View<ReceiveFrame>(base, at).from.address;
    if (CallGuest(ctx, base, slots::__imp__XNetInAddrToXnAddr,
                  {sender, at + uint32_t{offsetof(ReceiveFrame, xnaddr)}, at + uint32_t{offsetof(ReceiveFrame, key_id)}}) != 0) {
      dropped(base, netlib::DropCause::kUnknownSender, "a sender without a secure address");
      receive_count(ctx, base, 0, kStatReceiveDropped, 1);
      ctx.r3.u64 = 1;
      return;
    }
    c = static_cast<int32_t>(static_cast<uint32_t>(slots::ConnectionFindByXnAddr.Call(ctx, base,
                                                                                      at + uint32_t{offsetof(ReceiveFrame, xnaddr)})));
    if (c < 0) c = take_new_sender(ctx, base, at);
    if (c < 0) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  const bool vdp = Connection(base, c).broadcast == 0;
  const uint32_t seen = Transport(base).seen_hook;
  if (seen != 0) {
    if (vdp) slots::BitStreamRead.Call(ctx, base, stream, 16u);
    CallGuestAddress(ctx, base, seen, {static_cast<uint32_t>(c), stream});
    slots::BitStreamReset.Call(ctx, base, stream);
  }
  // The header section's end. A count that reaches past the bytes that
  // arrived names bytes that are not there: the datagram is dropped.
  uint32_t end_bits = bytes * 8;
  if (vdp) {
    const uint32_t game_bytes = uint32_t{Load8(base, at + offsetof(ReceiveFrame, buffer))} << 8 |
                                Load8(base, at + offsetof(ReceiveFrame, buffer) + 1);
    if (bytes < 2 || game_bytes + 2 > bytes) {
      dropped(base, netlib::DropCause::kBadCount, "its game data count reaches past its end");
      receive_count(ctx, base, 0, kStatReceiveDropped, 1);
      ctx.r3.u64 = 1;
      return;
    }
    slots::BitStreamSeekByte.Call(ctx, base, stream, 2u);
    end_bits = (game_bytes + 2) * 8;
  }
  // Header fields are read against the section's end, payloads against the datagram's.
  slots::BitStreamSetCapacity.Call(ctx, base, stream, end_bits / 8);
  const TransportBlock& t = Transport(base);
  const uint32_t minimum = t.filler_maker != 0 ? t.filler_min_bits.get() : kClassIdBits;
  uint32_t position = slots::BitStreamBitPosition.Call(ctx, base, stream);
  uint32_t m = CallGuest(ctx, base, slots::NetMessageDispatch, {stream, static_cast<uint32_t>(c)});
  bool failed = false;
  if (m == 0) drop_unread(ctx, base, stream, c, "its first message's class has no reader here");
  while (m != 0) {
    if (!class_table_usable(base, m)) {
      // Its length is unknown, so the rest of the datagram goes with it.
      dropped(base, netlib::DropCause::kNoReader, "a message class without a usable table");
      slots::NetMessageDestroy.Call(ctx, base, m, 1u);
      failed = true;
      break;
    }
    View<NetMessage>(base, m).connection = c;
    CallMessageOp(ctx, base, m, kMessageOpRead, {stream});
    const uint32_t k = CallMessageOp(ctx, base, m, kMessageOpClassId);
    if (slots::ClassIsSequenced.Call(ctx, base, k) != 0) {
      const uint32_t width = slots::ClassSequenceBits.Call(ctx, base, k);
      const uint32_t s = slots::BitStreamRead.Call(ctx, base, stream, width);
      View<NetMessage>(base, m).sequenced = 1;
      View<NetMessage>(base, m).sequence = static_cast<uint16_t>(s);
      receive_count(ctx, base, c, 39, 1);
      receive_count(ctx, base, c, 40, width);
      receive_count_class(ctx, base, k, 39, 1);
      receive_count_class(ctx, base, k, 40, width);
    }
    const uint32_t after = slots::BitStreamBitPosition.Call(ctx, base, stream);
    receive_count_class(ctx, base, k, 21, after - position);
    // A read short of bits fails the stream; the message says so and ends
    // the datagram, the ones before it still count.
    const bool refused = bitstream::Failed(View<BitStream>(base, stream));
    if (refused || CallMessageOp(ctx, base, m, kMessageOpIsFiller) != 0) {
      if (refused) dropped_at(base, netlib::DropCause::kRefusedBody, "a message its reader refused", k, c);
      DestroyMessage(ctx, base, m);
      failed = true;
      break;
    }
    receive_append(base, pending, m);
    if (end_bits - after < minimum || after > end_bits) break;
    position = after;
    m = CallGuest(ctx, base, slots::NetMessageDispatch, {stream, static_cast<uint32_t>(c)});
    if (m == 0) drop_unread(ctx, base, stream, c, "a message whose class has no reader here");
  }
  if (!failed && Transport(base).error_hook != 0) {
    const uint32_t last = View<MessageList>(base, pending).last;
    const uint32_t last_class = last != 0 ? CallMessageOp(ctx, base, last, kMessageOpClassId) : 0xFFFFFFFF;
    CallGuestAddress(ctx, base, Transport(base).error_hook, {static_cast<uint32_t>(c), last_class});
  }
  slots::BitStreamSetCapacity.Call(ctx, base, stream, bytes);
  const uint32_t header_end = slots::BitStreamBitPosition.Call(ctx, base, stream);
  const uint32_t pad = header_end < end_bits ? end_bits - header_end : 0;
  uint32_t secondary_bits = 0;
  if (vdp) {
    // The secondary parts start behind the game data, whatever stopped the
    // header loop.
    slots::BitStreamSeekByte.Call(ctx, base, stream, end_bits / 8);
    for (uint32_t p = View<MessageList>(base, pending).first; p != 0; p = View<NetMessage>(base, p).next) {
      const uint32_t before = slots::BitStreamBitPosition.Call(ctx, base, stream);
      CallMessageOp(ctx, base, p, kMessageOpReadSecondary, {stream});
      const uint32_t read = slots::BitStreamBitPosition.Call(ctx, base, stream) - before;
      receive_count_class(ctx, base, CallMessageOp(ctx, base, p, kMessageOpClassId), 22, read);
      secondary_bits += read;
    }
  }
  const uint32_t payload_bytes = vdp ? bytes - 2 : bytes;
  const uint32_t q = (8 - payload_bytes % 8) % 8;
  receive_count(ctx, base, c, kStatDatagramsReceived, 1);
  receive_count(ctx, base, c, 20, payload_bytes + q);
  receive_count(ctx, base, c, 21, (vdp ? end_bits - 16 : end_bits) - pad);
  receive_count(ctx, base, c, 22, secondary_bits);
  receive_count(ctx, base, c, 23, 8 * q + pad);

  // Delivery, in reading order.
  while (View<MessageList>(base, pending).first != 0) {
    const uint32_t p = View<MessageList>(base, pending).first;
    slots::OrderedQueueRemove.Call(ctx, base, pending, p);
    const uint32_t k = CallMessageOp(ctx, base, p, kMessageOpClassId);
    if (CallMessageOp(ctx, base, p, kMessageOpWantsAck) != 0) {
      const uint32_t maker = Transport(base).value_maker_b;
      const uint32_t ack = maker != 0 ? CallGuestAddress(ctx, base, maker, {View<NetMessage>(base, p).value}) : 0;
      if (ack != 0) {
        View<NetMessage>(base, ack).connection = c;
        CallMessageOp(ctx, base, ack, kMessageOpOnQueued, {now});
        slots::OrderedQueueInsert.Call(ctx, base, receive_list_of(base, c, offsetof(ConnectionRecord, send_queue)),
                                       ack);
      }
    }
    if (CallMessageOp(ctx, base, p, kMessageOpIsAck) != 0 && Transport(base).ack_ignore == 0) {
      const uint32_t number = View<NetMessage>(base, p).value;
      match_acknowledgement(ctx, base, c, receive_list_of(base, c, offsetof(ConnectionRecord, resend_list)), number, now);
      match_acknowledgement(ctx, base, c, receive_list_of(base, c, offsetof(ConnectionRecord, send_queue)), number, now);
    }
    receive_count(ctx, base, c, 24, 1);
    receive_count_class(ctx, base, k, 24, 1);
    if (slots::ClassIsSequenced.Call(ctx, base, k) != 0) {
      slots::ReceiveConnectionSet.Call(ctx, base, static_cast<uint32_t>(c));
      if (slots::SequenceReceiveCheck.Call(ctx, base, static_cast<uint32_t>(Connection(base, c).sequence_windows), k,
                                           static_cast<uint32_t>(View<NetMessage>(base, p).sequence)) == 0) {
        DestroyMessage(ctx, base, p);
        continue;
      }
    }
    if (CallMessageOp(ctx, base, p, kMessageOpOnReceived) != 0) DestroyMessage(ctx, base, p);
    else receive_append(base, receive_list_of(base, c, offsetof(ConnectionRecord, incoming)), p);
  }
  ctx.r3.u64 = 1;
}
