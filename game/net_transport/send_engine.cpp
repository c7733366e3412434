// The send side: each connection's due messages turned into datagrams. A
// message is written once into a staging stream twice a datagram's size;
// the bit positions decide whether it fits, and only fitting messages are
// copied into the datagram. Reliable messages carry the datagram's number
// and wait on the resend list until an acknowledgement of a datagram that
// carried them comes back.
#include "consolelib/net_library.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "rex/logging.h"

using namespace tb;

namespace {

constexpr uint32_t kStagingBytes = 2048;
constexpr uint32_t kDatagramBits = kDatagramBytes * 8;

// The engine's streams live in its guest frame: one connection at a time
// uses them, and nothing outside the pass looks at them.
struct SendFrame {
  uint8_t game[kStagingBytes];
  uint8_t secondary[kStagingBytes];
  uint8_t datagram[kDatagramBytes];
  BitStream game_stream;
  BitStream secondary_stream;
  BitStream datagram_stream;
  MessageList list;
  be<uint32_t> wsabuf[2];
  be<uint32_t> sent;
};
// Rounded up to a multiple of 16, so that 4100 bytes become 4112 and whatever lies below the frame
// keeps its alignment.
constexpr uint32_t kSendFrameSize = (sizeof(SendFrame) + 15) & ~15u;

void send_count(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t counter, uint32_t first, uint32_t second = 0) {
  CallGuest(ctx, base, slots::NetStatAdd, {c, counter, first, second});
}
// One event goes to two tables under the same counter number: the connection's and that of the
// message class `k`.
void send_count_both(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t k, uint32_t counter, uint32_t first) {
  send_count(ctx, base, c, counter, first);
  CallGuest(ctx, base, slots::ExtraStatAdd, {k, counter, first, 0});
}
// For counters whose connection side is booked elsewhere. Counters 2 and 3 are charged to the
// class while packing, but to the connection only after the socket call, when the outcome is
// known.
void send_count_class(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t counter, uint32_t first) {
  CallGuest(ctx, base, slots::ExtraStatAdd, {k, counter, first, 0});
}

uint32_t position(PPCContext& ctx, uint8_t* base, uint32_t stream) {
  return slots::BitStreamBitPosition.Call(ctx, base, stream);
}

// Bits the datagram needs for game data up to `game` bits and secondary data
// up to `secondary` bits.
uint32_t need(uint32_t game, uint32_t secondary, bool vdp) {
  // Secondary data starts on a byte boundary, so game bits are rounded up; the 16 are the length
  // prefix. With 13 game bits and 5 secondary bits the result is 16 + 5 + 16 = 37. The secondary
  // tail needs no rounding, because the limit is a multiple of 8: a total within it still fits
  // once filled to a whole byte.
  return ((game + 7) & ~7u) + (vdp ? secondary + 16 : 0);
}

// The whole bytes of a staging stream up to `bits`, then the last 1..7 bits.
void copy_stream(PPCContext& ctx, uint8_t* base, uint32_t datagram, uint32_t stream, uint32_t storage, uint32_t bits) {
  // For 29 bits, 3 bytes are copied straight from storage, then the stream is moved to byte 3 and
  // its last 5 bits go through a read and a write. This moves the staging stream's position, so it
  // must come after the last message has been written there.
  const uint32_t whole = bits / 8, rest = bits % 8;
  slots::BitStreamWriteBytes.Call(ctx, base, datagram, storage, whole);
  if (rest) {
    slots::BitStreamSeekByte.Call(ctx, base, stream, whole);
    const uint32_t v = slots::BitStreamRead.Call(ctx, base, stream, rest);
    slots::BitStreamWrite.Call(ctx, base, datagram, v, rest);
  }
}

// Handles a message whose sequence number is refused. A reliable one moves to the resend list,
// from where a later pass queues it again once it is due; an unreliable one is lost here. Either
// way `m` has left the send queue, so the caller must have read its successor before.
void park_or_drop(PPCContext& ctx, uint8_t* base, int32_t c, uint32_t m, uint32_t now) {
  const uint32_t queue = ConnectionAddress(base, c) + uint32_t{offsetof(ConnectionRecord, send_queue)};
  slots::OrderedQueueRemove.Call(ctx, base, queue, m);
  if (slots::NetMessageIsReliable.Call(ctx, base, m) != 0) {
    CallGuest(ctx, base, slots::DeliveryScheduleNext, {m, now});
    slots::ResendListInsert.Call(ctx, base,
                                 ConnectionAddress(base, c) + uint32_t{offsetof(ConnectionRecord, resend_list)}, m);
  } else {
    DestroyMessage(ctx, base, m);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SendPump) {
  TB_CALL(NetStatsTick);
  TB_CALL(NetSendAll);
}

TB_GUEST_SIGNED_FUNCTION(NetSendAll) {
  const TransportBlock& t = Transport(base);
  // Without a record table the count is taken as 0, so no connection is looked at.
  const uint32_t count = t.records != 0 ? t.record_count.get() : 0;
  for (uint32_t i = 0; i < count; ++i)
    if (slots::ConnectionIsActive.Call(ctx, base,
                                       static_cast<int32_t>(i)) != 0) CallGuest(ctx, base, slots::NetSendEngine, {i});
}

// Runs one pass for the connection in r3: due resends are queued again, then datagrams are built
// and sent until the queue's head is not due or nothing can be packed. The time is read once, so
// every decision in the pass is measured against the same `now`.
TB_GUEST_FUNCTION(NetSendEngine) {
  const int32_t c = ctx.r3.s32;
  const uint32_t ci = static_cast<uint32_t>(c);
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  const uint32_t record = ConnectionAddress(base, c);
  const uint32_t queue = record + uint32_t{offsetof(ConnectionRecord, send_queue)};
  const uint32_t resend = record + uint32_t{offsetof(ConnectionRecord, resend_list)};

  // Due resends go back into the send queue.
  while (true) {
    const uint32_t m = Load32(base, resend);
    if (m == 0) break;
    // The walk ends at the first message not yet due, so it relies on the list being ordered by
    // next send time.
    if (static_cast<int32_t>(static_cast<uint32_t>(slots::DeliveryNextSendTimeGet.Call(ctx, base,
                                                                                       m))) > static_cast<int32_t>(now)) break;
    slots::OrderedQueueRemove.Call(ctx, base, resend, m);
    const int32_t deadline = static_cast<int32_t>(static_cast<uint32_t>(slots::DeliveryDeadlineGet.Call(ctx, base, m)));
    // A negative deadline means none. Once a deadline has passed, the message's own handler
    // decides: nonzero destroys it, zero lets it be sent again.
    if (deadline >= 0 && deadline <= static_cast<int32_t>(now) && CallMessageOp(ctx, base, m, kMessageOpOnExpired) != 0) {
      DestroyMessage(ctx, base, m);
      continue;
    }
    // Restarts the waiting time that is booked after packing; without this it would include the
    // time spent on the resend list.
    if (slots::NetMessageDeliveryGet.Call(ctx, base, m) == 0) View<NetMessage>(base, m).queued_ms = now;
    CallMessageOp(ctx, base, m, kMessageOpOnQueued, {now});
    slots::OrderedQueueInsert.Call(ctx, base, queue, m);
  }

  GuestFrame frame(ctx, kSendFrameSize, 9);
  const uint32_t at = frame.locals();
  const uint32_t game = at + offsetof(SendFrame, game_stream), secondary = at + offsetof(SendFrame, secondary_stream);
  const uint32_t datagram = at + offsetof(SendFrame, datagram_stream), list = at + offsetof(SendFrame, list);
  // Chooses the layout and the socket. Non-broadcast connections send a 16-bit length, the game
  // bytes and then the secondary bits; broadcast ones send game bits alone.
  const bool vdp = Connection(base, c).broadcast == 0;

  // Each turn builds and sends at most one datagram.
  while (true) {
    const uint32_t head = Load32(base, queue);
    if (head == 0 || View<NetMessage>(base, head).queue_key > static_cast<int32_t>(now)) break;
    slots::BitStreamInit.Call(ctx, base, datagram, at + uint32_t{offsetof(SendFrame, datagram)}, kDatagramBytes);
    slots::BitStreamInit.Call(ctx, base, game, at + uint32_t{offsetof(SendFrame, game)}, kStagingBytes);
    slots::BitStreamInit.Call(ctx, base, secondary, at + uint32_t{offsetof(SendFrame, secondary)}, kStagingBytes);
    View<MessageList>(base, list) = {};
    // `game_at` and `secondary_at` mark the end of the accepted bits. They move only when a
    // message is taken, so anything written past them counts as discarded.
    uint32_t game_at = 0, secondary_at = 0, number_message = 0, number = 0;
    bool recalculated = false;
    uint32_t oversized = 0;  // the message that did not fit an empty datagram
    if (Transport(base).trace != 0) rex::GetLogger("net")->trace("Datagram for connection {} at {} ms", c, now);

    uint32_t m = head;
    // The due time is tested for the head alone. Messages behind it ride along even if their own
    // time has not come, as long as they are ready and fit.
    while (m != 0) {
      // Read now because `m` may be destroyed or linked into another list below, which overwrites
      // its `next`.
      const uint32_t successor = View<NetMessage>(base, m).next;
      // Only the low byte of the answer counts. A message that is not ready keeps its place in the
      // queue and does not block those behind it.
      if ((CallMessageOp(ctx, base, m, kMessageOpIsReady) & 0xFF) == 0) {
        m = successor;
        continue;
      }
      const uint32_t k = CallMessageOp(ctx, base, m, kMessageOpClassId);
      const uint32_t width = slots::ClassSequenceBits.Call(ctx, base, k);
      const uint32_t windows = Connection(base, c).sequence_windows;
      // True only if this attempt gave the message its number. A resend keeps the number it
      // already has and must not lose it when it fails to fit.
      bool assigned = false;
      // What an earlier, refused message wrote beyond the recorded positions goes.
      slots::BitStreamSeekByte.Call(ctx, base, game, game_at / 8);
      // Seeking reaches whole bytes only, so the remaining bits are stepped over by reading. For
      // position 21 the stream goes to byte 2 and reads 5 bits, and the next write starts at bit
      // 21.
      if (game_at % 8) slots::BitStreamRead.Call(ctx, base, game, game_at % 8);
      slots::BitStreamSeekByte.Call(ctx, base, secondary, secondary_at / 8);
      if (secondary_at % 8) slots::BitStreamRead.Call(ctx, base, secondary, secondary_at % 8);
      if (width > 0) {
        // Done once per datagram, and only when a message with a sequence number turns up, before
        // the window is asked whether a new number may be used.
        if (!recalculated) {
          slots::SequenceOldestRecalc.Call(ctx, base, windows, queue, resend);
          recalculated = true;
        }
        if (!View<NetMessage>(base, m).sequenced) {
          const uint32_t s = slots::SequenceNextGet.Call(ctx, base, windows, k);
          // The window refuses this number, so the message leaves the queue and the scan goes on
          // with the next one.
          if (slots::SequenceSendAllowed.Call(ctx, base, windows, k, s) == 0) {
            send_count_both(ctx, base, ci, k, 34, 1);
            park_or_drop(ctx, base, c, m, now);
            m = successor;
            continue;
          }
          View<NetMessage>(base, m).sequence = static_cast<uint16_t>(s);
          View<NetMessage>(base, m).sequenced = 1;
          assigned = true;
        }
      }
      CallMessageOp(ctx, base, m, kMessageOpWrite, {game});
      if (vdp) CallMessageOp(ctx, base, m, kMessageOpWriteSecondary, {secondary});
      // The sequence number follows the message's own game bits and counts towards its size.
      if (width > 0) slots::BitStreamWrite.Call(ctx, base, game,
                                                static_cast<uint32_t>(View<NetMessage>(base, m).sequence), width);
      // The window advances only after a message is accepted, so a refused message's number is
      // offered again to the next one of its class. If the mark stayed, two messages would carry
      // the same number.
      auto give_back = [&] {
        if (assigned) {
          View<NetMessage>(base, m).sequenced = 0;
          View<NetMessage>(base, m).sequence = 0;
        }
      };
      uint32_t game_end = position(ctx, base, game), secondary_end = position(ctx, base, secondary);
      // Measured before a datagram number is added, so the class statistics show the message's own
      // size.
      const uint32_t own_game_bits = game_end - game_at, own_secondary_bits = secondary_end - secondary_at;
      // Packing stops here instead of trying smaller messages further back, so those do not
      // overtake this one.
      if (need(game_end, secondary_end, vdp) > kDatagramBits) {
        give_back();
        oversized = m;
        break;
      }
      // The first reliable message brings in the datagram number, written right behind it; later
      // reliable messages share it. A datagram without reliable messages carries none and uses up
      // no counter value.
      if (number_message == 0 && slots::NetMessageIsReliable.Call(ctx, base, m) != 0) {
        const uint32_t maker = Transport(base).value_maker_a;
        const uint32_t counter = Connection(base, c).datagram_counter;
        const uint32_t n = maker != 0 ? CallGuestAddress(ctx, base, maker, {counter}) : 0;
        if (n == 0) {
          // No datagram number: the reliable message waits for the next
          // datagram instead of going out unacknowledgeable.
          give_back();
          m = successor;
          continue;
        }
        View<NetMessage>(base, n).connection = c;
        CallMessageOp(ctx, base, n, kMessageOpWrite, {game});
        if (vdp) CallMessageOp(ctx, base, n, kMessageOpWriteSecondary, {secondary});
        const uint32_t g = position(ctx, base, game), s2 = position(ctx, base, secondary);
        // The message fits but its number does not, so both are given up. `number_message` stays
        // 0, the counter does not advance, and the next attempt uses the same value.
        if (need(g, s2, vdp) > kDatagramBits) {
          give_back();
          DestroyMessage(ctx, base, n);
          oversized = m;
          break;
        }
        const uint32_t nk = CallMessageOp(ctx, base, n, kMessageOpClassId);
        send_count(ctx, base, ci, 15, 1);
        send_count_class(ctx, base, nk, 15, 1);
        send_count_class(ctx, base, nk, 2, g - game_end);
        send_count_class(ctx, base, nk, 3, s2 - secondary_end);
        number_message = n;
        number = counter;
        // The number's bits belong to the datagram, not to the message before it.
        game_end = g;
        secondary_end = s2;
      }
      send_count(ctx, base, ci, 15, 1);
      send_count_class(ctx, base, k, 15, 1);
      send_count_class(ctx, base, k, 2, own_game_bits);
      send_count_class(ctx, base, k, 3, own_secondary_bits);
      // The message must leave the queue before it is linked below, since both lists use the same
      // `next` and `previous` fields.
      slots::OrderedQueueRemove.Call(ctx, base, queue, m);
      {
        // Appended in order: the datagram's list keeps the order of writing.
        auto& l = View<MessageList>(base, list);
        auto& node = View<NetMessage>(base, m);
        node.next = 0;
        node.previous = l.last.get();
        if (l.last != 0) View<NetMessage>(base, l.last).next = m;
        else l.first = m;
        l.last = m;
        l.count = l.count + 1;
        node.list = list;
      }
      if (slots::NetMessageDeliveryGet.Call(ctx, base, m) > 0) {
        send_count_both(ctx, base, ci, k, 16, 1);
        send_count_both(ctx, base, ci, k, 17, own_game_bits);
        send_count_both(ctx, base, ci, k, 18, own_secondary_bits);
        if (width > 0) {
          send_count_both(ctx, base, ci, k, 37, 1);
          send_count_both(ctx, base, ci, k, 38, width);
        }
      }
      if (width > 0) {
        send_count_both(ctx, base, ci, k, 35, 1);
        send_count_both(ctx, base, ci, k, 36, width);
      }
      // Uses up the number only now that nothing can refuse the message any more; this is the
      // counterpart of `give_back`.
      if (assigned) slots::SequenceNextAdvance.Call(ctx, base, windows, k);
      // Includes the datagram number if one was just added. From position 0, a 100-bit message and
      // a 20-bit number give `game_at` 120, while the message is booked with 100.
      game_at = game_end;
      secondary_at = secondary_end;
      // Runs when the message has been accepted into staging, before the datagram reaches the
      // socket, so it says nothing about the outcome of the send.
      CallMessageOp(ctx, base, m, kMessageOpOnSent, {game});
      m = successor;
    }
    // The number's bits are already in staging and `number` keeps its value, so the message object
    // can go. The counter advances before the send, so a failed send uses up its number too.
    if (number_message != 0) {
      DestroyMessage(ctx, base, number_message);
      Connection(base, c).datagram_counter += 1;
    }
    const uint32_t first = View<MessageList>(base, list).first;
    if (first == 0) {
      // The head message did not fit even an empty datagram: it can never
      // leave, and would hold every message behind it for good. A head that
      // only waits for a datagram number is not that message, and stays.
      const uint32_t stuck = Load32(base, queue);
      if (oversized == head && stuck == head && need(game_at, secondary_at, vdp) <= kDatagramBits &&
          (CallMessageOp(ctx, base, stuck, kMessageOpIsReady) & 0xFF) != 0) {
        rex::GetLogger("net")->warn("A network message of class {} is larger than a datagram; it is dropped",
                                    CallMessageOp(ctx, base, stuck, kMessageOpClassId));
        slots::OrderedQueueRemove.Call(ctx, base, queue, stuck);
        DestroyMessage(ctx, base, stuck);
        continue;
      }
      // Ending the pass also prevents an endless loop: a due head that is not ready would
      // otherwise be met again on every turn.
      break;
    }
    // Assembly.
    const uint32_t game_bytes = (game_at + 7) / 8;
    if (vdp) {
      // The length goes out high byte first and tells where the secondary data begins. With
      // `game_at` 2405 there are 301 game bytes, written as 1 and 45.
      slots::BitStreamWrite.Call(ctx, base, datagram, game_bytes >> 8, 8u);
      slots::BitStreamWrite.Call(ctx, base, datagram, game_bytes & 0xFF, 8u);
    }
    copy_stream(ctx, base, datagram, game, at + uint32_t{offsetof(SendFrame, game)}, game_at);
    const TransportBlock& t = Transport(base);
    const uint32_t offset = View<BitStream>(base, datagram).bit_offset;
    // A filler message is used only if the last byte is partly filled and has enough free bits. At
    // offset 5 there are 3 free, so a minimum of 4 leaves them to the zero padding.
    if (t.filler_maker != 0 && offset != 0 && 8 - offset >= t.filler_min_bits) {
      const uint32_t filler = CallGuestAddress(ctx, base, t.filler_maker, {});
      if (filler != 0) {
        View<NetMessage>(base, filler).connection = c;
        CallMessageOp(ctx, base, filler, kMessageOpWrite, {datagram});
        DestroyMessage(ctx, base, filler);
      }
    }
    // Computed after the filler, which may have moved the offset. Offset 5 gives 3 bits, and
    // offset 0 gives none thanks to the outer modulo.
    const uint32_t padding = (8 - View<BitStream>(base, datagram).bit_offset) % 8;
    if (padding) slots::BitStreamWrite.Call(ctx, base, datagram, 0u, padding);
    if (vdp) copy_stream(ctx, base, datagram, secondary, at + uint32_t{offsetof(SendFrame, secondary)}, secondary_at);
    while (const uint32_t d = View<MessageList>(base, list).first) {
      const uint32_t k = CallMessageOp(ctx, base, d, kMessageOpClassId);
      // Waiting time is booked only for ordinary messages with a delivery value of 0;
      // acknowledgements, messages that want one and fillers are left out.
      if (slots::NetMessageDeliveryGet.Call(ctx, base,
                                            d) == 0 && CallMessageOp(ctx, base, d, kMessageOpWantsAck) == 0 &&
          CallMessageOp(ctx, base, d, kMessageOpIsAck) == 0 && CallMessageOp(ctx, base, d, kMessageOpIsFiller) == 0) {
        const uint32_t waited = now - View<NetMessage>(base, d).queued_ms;
        send_count(ctx, base, ci, 43, waited, 1);
        CallGuest(ctx, base, slots::ExtraStatAdd, {k, 43, waited, 1});
      }
      slots::OrderedQueueRemove.Call(ctx, base, list, d);
      if (slots::NetMessageIsReliable.Call(ctx, base, d) != 0) {
        // `number` is valid here, because no reliable message enters the list before the datagram
        // has its number.
        slots::DeliveryDatagramRecord.Call(ctx, base, d, number);
        slots::DeliverySendCountIncrement.Call(ctx, base, d);
        CallGuest(ctx, base, slots::DeliveryScheduleNext, {d, now});
        // Happens before the socket call and regardless of its result, so a failed send is treated
        // like a lost datagram and the message is sent again later.
        slots::ResendListInsert.Call(ctx, base, resend, d);
      } else {
        DestroyMessage(ctx, base, d);
      }
    }
    // The hook sees the finished datagram before its length is taken, so a change it makes to the
    // stream's length is reflected in what is sent.
    if (t.send_hook != 0) CallGuestAddress(ctx, base, t.send_hook, {ci, datagram});

    // Sending.
    const uint32_t bytes = slots::BitStreamBytesUsed.Call(ctx, base, datagram);
    // The length prefix is not payload. `fill` rounds the payload up to a multiple of 8 for the
    // statistics only: 45 bytes give 3. The socket is still handed `bytes`.
    const uint32_t payload = vdp ? bytes - 2 : bytes, fill = (8 - payload % 8) % 8;
    auto& f = View<SendFrame>(base, at);
    f.wsabuf[0] = bytes;
    f.wsabuf[1] = at + offsetof(SendFrame, datagram);
    const uint32_t socket = Load32(base, vdp ? kDatagramSocket : kBroadcastSocket);
    const uint32_t to = record + uint32_t{offsetof(ConnectionRecord, address)};
    // One buffer, no flags, a 16-byte address and no overlapped structure. The ninth argument, the
    // completion routine, does not fit the registers and is set to null on the stack.
    SetArguments(ctx, {socket, at + uint32_t{offsetof(SendFrame, wsabuf)}, 1, at + uint32_t{offsetof(SendFrame, sent)}, 0, to, 16, 0});
    SetStackArgument(base, ctx, 9, 0);
    TB_CALL(__imp__WSASendTo);
    uint32_t first_stat = 0;
    // WSASendTo returns 0 on success. The five counters start at 0 for a sent datagram, at 5 for
    // an unreachable host and at 10 for any other error; the pass goes on in each case.
    if (ctx.r3.u32 != 0) {
      const uint32_t error = CallGuest(ctx, base, slots::__imp__WSAGetLastError, {});
      first_stat = error == netlib::kWsaEHostUnreach ? 5 : 10;
    }
    send_count(ctx, base, ci, first_stat + 0, 1);
    send_count(ctx, base, ci, first_stat + 1, payload + fill);
    send_count(ctx, base, ci, first_stat + 2, game_at);
    send_count(ctx, base, ci, first_stat + 3, secondary_at);
    // Bits that carry no message data: with `fill` 3 and `padding` 3 this is 27.
    send_count(ctx, base, ci, first_stat + 4, fill * 8 + padding);
    if (first_stat == 0) {
      slots::NetStatMax.Call(ctx, base, ci, 41u, static_cast<int32_t>(payload));
      send_count(ctx, base, ci, 42, payload, 1);
    }
  }
}
