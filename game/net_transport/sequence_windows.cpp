// Sequence windows: per connection and sequenced class, the numbers the
// sender may hand out (at most a quarter of the space past the last
// acknowledged one) and the numbers the receiver takes (once each, up to a
// quarter of the space ahead of the highest received). All arithmetic wraps
// at the class's space K = 2^width.
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

// Builds one guest memory block that starts with a table of window addresses, one entry per class,
// followed by the windows with their four counters and bitmap. On the sending side
// SequenceSendAllowed judges a number against acknowledged and oldest, SequenceNextAdvance steps
// next, and SequenceAckApply and SequenceOldestRecalc move the two limits. On the receiving side
// SequenceReceiveCheck decides, has the bit marked and lets SequenceReceiveAdvance open new
// numbers above the highest. SequenceWindowsCreate has to succeed first, because a window is
// reached only through the table address it returns.
struct SequenceWindow {
  be<uint32_t> next;
  be<uint32_t> acknowledged;
  // Lowest number a listed message still carries, counted back from next; a recalculation that
  // finds no such message leaves it equal to next.
  be<uint32_t> oldest;
  be<uint32_t> highest;
  // A set bit means the number is refused: it was taken already or is not awaited yet.
  uint8_t bitmap[1];  // K bits
};
constexpr uint32_t kWindowHeader = 16;
// Wider sequence numbers than this are no class's; such a width counts as none.
constexpr uint32_t kLargestWidth = 16;

// Gives 0 for a class index past the count, a missing width list or a width above 16. Callers that
// shift by it then get a space of 1 and a mask of 0.
uint32_t width_of(uint8_t* base, uint32_t k) {
  const TransportBlock& t = Transport(base);
  if (k >= t.class_count || t.sequence_widths == 0) return 0;
  const uint32_t w = Load32(base, t.sequence_widths + 4 * k);
  return w <= kLargestWidth ? w : 0;
}

uint32_t window_at(uint8_t* base, uint32_t table, uint32_t k) { return Load32(base, table + 4 * k); }
SequenceWindow& window(uint8_t* base, uint32_t table, uint32_t k) {
  return View<SequenceWindow>(base, window_at(base, table, k));
}

// Distance from a up to x, walking upward and wrapping at K.
uint32_t up(uint32_t a, uint32_t x, uint32_t space) { return (x - a) & (space - 1); }
// With K = 16, a = 14 and b = 2 the span is 4, so x = 0 (distance 2) is inside and x = 5 (distance
// 7) is not. Equal ends hold just a here, and nothing in the half-open form.
bool in_closed(uint32_t a, uint32_t b, uint32_t x, uint32_t k) { return up(a, x, k) <= up(a, b, k); }
bool in_half_open(uint32_t a, uint32_t b, uint32_t x, uint32_t k) { return up(a, x, k) < up(a, b, k); }  // [a, b)
bool in_open_closed(uint32_t a, uint32_t b, uint32_t x, uint32_t k) {                                    // (a, b]
  // x == a has distance 0 and would pass the second test, so it is ruled out by itself.
  return x != a && up(a, x, k) <= up(a, b, k);
}
bool in_open(uint32_t a, uint32_t b, uint32_t x, uint32_t k) { return x != a && up(a, x, k) < up(a, b, k); }

bool bit(const SequenceWindow& w, uint32_t x) { return (w.bitmap[x / 8] >> (x % 8)) & 1; }

// One event goes to two tallies, the receiving connection's and the class's.
void count_stat(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t counter, uint32_t amount) {
  const uint32_t c = static_cast<uint32_t>(Transport(base).receive_connection.get());
  CallGuest(ctx, base, slots::NetStatCount, {c, counter, amount});
  CallGuest(ctx, base, slots::ExtraStatCount, {k, counter, amount});
}

void scan_list(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t list) {
  for (uint32_t m = Load32(base, list); m != 0; m = View<NetMessage>(base, m).next) {
    const NetMessage& message = View<NetMessage>(base, m);
    if (!message.sequenced) continue;
    SetArguments(ctx, {m});
    rex::CallIndirect(ctx, base, MessageOperation(base, m, kMessageOpClassId));
    const uint32_t k = ctx.r3.u32, w = width_of(base, k);
    if (w == 0 || window_at(base, table, k) == 0) continue;
    const uint32_t space = 1u << w;
    SequenceWindow& win = window(base, table, k);
    // Only numbers in the half space behind next can lower oldest. With K = 16 and next = 5, low
    // is 13: a message numbered 14 moves oldest from 5 to 14, and a later one numbered 3 leaves
    // it, being nearer to next.
    const uint32_t s = message.sequence, low = (win.next - space / 2) & (space - 1);
    if (in_half_open(low, win.oldest, s, space)) win.oldest = s;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SequenceWindowsCreate) {
  const uint32_t count = Transport(base).class_count;
  uint32_t size = 4 * count;
  // The sizing pass and the placing pass below must agree on each class's width, or the windows
  // run past the block. A width of 8 adds 16 + 32 = 48 bytes.
  for (uint32_t k = 0; k < count; ++k)
    if (const uint32_t w = width_of(base, k)) size += kWindowHeader + ((1u << w) + 7) / 8;
  const uint32_t table = CallGuest(ctx, base, slots::TransportAlloc, {size});
  uint32_t result = table;
  if (table == 0) return result;
  uint32_t at = table + 4 * count;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t w = width_of(base, k);
    if (w == 0) {
      // The zero entry is what later routines test to tell that a class has no window.
      Store32(base, table + 4 * k, 0);
      continue;
    }
    const uint32_t space = 1u << w, bytes = (space + 7) / 8;
    Store32(base, table + 4 * k, at);
    auto& win = View<SequenceWindow>(base, at);
    win.next = 0;
    win.acknowledged = space - 1;
    win.oldest = 0;
    win.highest = space - 1;
    // The numbers of the first quarter are awaited; everything above counts
    // as received already.
    const uint32_t awaited = (space / 4 - 1) & (space - 1);
    for (uint32_t x = 0; x < bytes * 8; ++x) {
      uint8_t& b = win.bitmap[x / 8];
      // The byte is cleared when its first bit is reached, so nothing depends on what the
      // allocation held. With K = 16 bits 0 to 3 end up clear and 4 to 15 set.
      if (x % 8 == 0) b = 0;
      if (x > awaited) b = static_cast<uint8_t>(b | (1u << (x % 8)));
    }
    at += kWindowHeader + bytes;
  }
  Transport(base).class_tables_in_use = 1;
  return table;
}

TB_GUEST_SIGNED_FUNCTION(ClassSequenceBits, uint32_t arg1) { return width_of(base, arg1); }
TB_GUEST_SIGNED_FUNCTION(ClassSequenceSpace, uint32_t arg1) { return 1u << width_of(base, arg1); }

// The getters and the setter below use the table entry unchecked, so the class must have a window.
TB_GUEST_SIGNED_FUNCTION(SequenceNextGet, uint32_t arg1, uint32_t arg2) { return window(base, arg1, arg2).next; }
TB_GUEST_SIGNED_FUNCTION(SequenceAckedGet, uint32_t arg1,
                         uint32_t arg2) { return window(base, arg1, arg2).acknowledged; }
TB_GUEST_SIGNED_FUNCTION(SequenceOldestGet, uint32_t arg1, uint32_t arg2) { return window(base, arg1, arg2).oldest; }
TB_GUEST_SIGNED_FUNCTION(SequenceReceivedHighGet, uint32_t arg1,
                         uint32_t arg2) { return window(base, arg1, arg2).highest; }
TB_GUEST_SIGNED_FUNCTION(SequenceAckedSet, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { window(base, arg1, arg2).acknowledged = arg3; }

TB_GUEST_SIGNED_FUNCTION(SequenceNextAdvance, uint32_t arg1, uint32_t arg2) {
  const uint32_t space = 1u << width_of(base, arg2);
  SequenceWindow& w = window(base, arg1, arg2);
  w.next = (w.next + 1) & (space - 1);
}

TB_GUEST_SIGNED_FUNCTION(SequenceSendAllowed, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t space = 1u << width_of(base, arg2), s = arg3;
  const SequenceWindow& w = window(base, arg1, arg2);
  const uint32_t mask = space - 1;
  // Both limits must hold. In a fresh window with K = 16 the first allows 15 to 3 and the second 0
  // to 7, which leaves 0 to 3, the same numbers a fresh receiver awaits.
  return in_closed(w.acknowledged, (w.acknowledged + space / 4) & mask, s, space) &&
                 in_half_open(w.oldest, (w.oldest + space / 2) & mask, s, space)
             ? 1
             : 0;
}

TB_GUEST_SIGNED_FUNCTION(SequenceOldestRecalc, uint32_t table, uint32_t queue, uint32_t resend) {
  const uint32_t count = Transport(base).class_count;
  // Starting from next lets the scans only move oldest back. Both lists have to be scanned after
  // this reset, or a number still held in one of them would be overlooked.
  for (uint32_t k = 0; k < count; ++k)
    if (window_at(base, table, k) != 0) window(base, table, k).oldest = window(base, table, k).next.get();
  slots::SequenceOldestScan.Call(ctx, base, table, queue);
  slots::SequenceOldestScan.Call(ctx, base, table, resend);
}

TB_GUEST_SIGNED_FUNCTION(SequenceOldestScan, uint32_t arg1, uint32_t arg2) { scan_list(ctx, base, arg1, arg2); }

TB_GUEST_SIGNED_FUNCTION(SequenceMarkReceived, uint32_t arg1, uint32_t arg2, uint32_t s) {
  SequenceWindow& w = window(base, arg1, arg2);
  w.bitmap[s / 8] = static_cast<uint8_t>(w.bitmap[s / 8] | (1u << (s % 8)));
}

TB_GUEST_SIGNED_FUNCTION(SequenceReceivedTest, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { return bit(window(base, arg1, arg2), arg3); }

TB_GUEST_SIGNED_FUNCTION(SequenceReceiveAdvance, uint32_t table, uint32_t k, uint32_t s) {
  const uint32_t space = 1u << width_of(base, k), mask = space - 1;
  SequenceWindow& w = window(base, table, k);
  const uint32_t old = w.highest;
  w.highest = s;
  // The numbers that just entered the window's top still hold the state of
  // the previous turn: a clear bit there is a number that never arrived.
  const uint32_t from = (old + space / 4) & mask, to = (s + space / 4) & mask;
  const uint32_t connection = static_cast<uint32_t>(Transport(base).receive_connection.get());
  uint32_t x = (from + 1) & mask;
  // Works through the new numbers one bitmap byte at a time. With K = 16, old = 15 and s = 1, from
  // is 3 and to is 5, so bits 4 and 5 form the range 0x30. They were set at creation, so none is
  // lost, and clearing them makes both numbers awaited.
  for (uint32_t n = up(from, to, space); n > 0;) {
    const uint32_t byte = x / 8;
    uint8_t range = 0;
    while (n > 0 && x / 8 == byte) {
      range = static_cast<uint8_t>(range | (1u << (x % 8)));
      x = (x + 1) & mask;
      --n;
    }
    SequenceWindow& now = window(base, table, k);
    const uint8_t lost = static_cast<uint8_t>(range & ~now.bitmap[byte]);
    if (lost) slots::SequenceLostCount.Call(ctx, base, connection, k, lost);
    SequenceWindow& after = window(base, table, k);
    after.bitmap[byte] = static_cast<uint8_t>(after.bitmap[byte] & ~range);
  }
}

TB_GUEST_SIGNED_FUNCTION(SequenceLostCount, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  // The third argument is a mask of lost numbers within one bitmap byte, and every set bit is
  // counted as its own event.
  const uint32_t connection = arg1, k = arg2, bits = static_cast<uint32_t>(__builtin_popcount(arg3 & 0xFF));
  for (uint32_t i = 0; i < bits; ++i) {
    CallGuest(ctx, base, slots::NetStatCount, {connection, 31, 1});
    CallGuest(ctx, base, slots::ExtraStatCount, {k, 31, 1});
  }
}

TB_GUEST_SIGNED_FUNCTION(SequenceReceiveCheck, uint32_t table, uint32_t k, uint32_t s) {
  const uint32_t space = 1u << width_of(base, k), mask = space - 1;
  // A number above K - 1 would index past the bitmap, so it is refused before the window is
  // touched.
  if (window_at(base, table, k) == 0 || s > mask) {
    count_stat(ctx, base, k, 33, 1);
    return 0;
  }
  const SequenceWindow& w = window(base, table, k);
  const uint32_t high = w.highest;
  // This test comes before the range test, so a number too far ahead whose bit is still set is
  // counted here: 4 in a fresh window with K = 16.
  if (bit(w, s)) {
    count_stat(ctx, base, k, 32, 1);
    return 0;
  }
  const uint32_t top = (high + space / 4) & mask;
  // With K = 16 and highest = 3 the numbers 12 up to 7 pass, wrapping through 0.
  if (!in_open_closed((high - space / 2) & mask, top, s, space)) {
    count_stat(ctx, base, k, 33, 1);
    return 0;
  }
  slots::SequenceMarkReceived.Call(ctx, base, table, k, s);
  // A late number behind the highest is only marked; moving the highest back to it would reopen
  // numbers already settled.
  if (in_open_closed(high, top, s, space)) slots::SequenceReceiveAdvance.Call(ctx, base, table, k, s);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(SequenceAckApply, uint32_t table, uint32_t k, uint32_t s) {
  const uint32_t space = 1u << width_of(base, k);
  SequenceWindow& w = window(base, table, k);
  // Repeated, outdated and never issued numbers fall outside the open range and change nothing.
  // With K = 16, acknowledged = 15 and next = 3, only 0, 1 and 2 are taken.
  if (in_open(w.acknowledged, w.next, s, space)) w.acknowledged = s;
}
