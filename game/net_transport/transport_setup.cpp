// The transport's start-up: the connection records, the network core's
// slots, the per-class tables and the statistics; and the setters of the
// transport block.
#include "game_pools/pools.h"
#include "net_transport/net_clock.h"
#include "net_transport/transport_state.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// Builds the tables that the transport block points to and keeps each count in step with its
// table, so that a failed allocation leaves a count of 0 for the walks that test it. The allocate
// routine has to be set before TransportInit and MessageTableInit, because both call through it.
// MessageTableInit also makes the per-class statistics and names, and MessageClassSet and
// MessageClassSetName then fill single entries. The setters at the end write single words that the
// rest of the transport reads from the same block.
constexpr uint32_t kLargestRecordCount = 946028;  // more and n x 4540 + 4 passes 32 bits

// Goes straight to the first allocate routine, whereas TransportAlloc prefers the second one when
// it is set.
uint32_t transport_alloc(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return CallRoutine(ctx, base, Transport(base).alloc, {size});
}

// Accepts address 0, so callers can pass on the result of an allocation without testing it first.
void clear_bytes(uint8_t* base, uint32_t at, uint32_t size) {
  if (at != 0 && size != 0) std::memset(rex::GuestToHost(base, at), 0, size);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TransportInit, uint32_t n, uint32_t slot_size) {
  // 64 records take 64 x 4540 + 4 = 290564 bytes. One record above the limit would wrap to a size
  // of 4368, far too small for the loop below, so the largest size is requested instead.
  const uint32_t size = n > kLargestRecordCount ? 0xFFFFFFFFu : n * kConnectionRecordSize + 4;
  const uint32_t block = slots::GameAlloc.Call(ctx, base, size);
  TransportBlock& t = Transport(base);
  if (block != 0) {
    // The count word sits in front of the array, so the allocated block starts 4 bytes before
    // records.
    Store32(base, block, n);
    // Has to be set before the loop, because Connection() computes its addresses from it.
    t.records = block + 4;
    for (uint32_t i = 0; i < n; ++i) {
      ConnectionRecord& r = Connection(base, static_cast<int32_t>(i));
      // Only the list headers and the in-use word are prepared here; the statistics are cleared by
      // TransportStatsReset at the end.
      r.send_queue = {};
      r.resend_list = {};
      r.incoming = {};
      r.received = {};
      r.in_use = 0;
    }
    t.record_count = n;
  } else {
    // Without records there are no connections: a count of 0 keeps every
    // walk over the table from reading records that do not exist.
    t.records = 0;
    t.record_count = 0;
    rex::GetLogger("net")->error("The network's {} connection records could not be allocated; network play is off", n);
  }
  t.slot_size = slot_size;
  if (slot_size > 0) {
    // With 64 records and 44-byte slots this is 2816 bytes.
    const uint32_t bytes = n * slot_size;
    const uint32_t slots_at = transport_alloc(ctx, base, bytes);
    t.slots = slots_at;
    clear_bytes(base, slots_at, bytes);
  }
  // Comes last because the reset walks the record table by the address and count set above.
  TB_CALL(TransportStatsReset);
}

TB_GUEST_SIGNED_FUNCTION(TransportStatsReset) {
  TB_CALL(NetStatsResetAll);
  TransportBlock& t = Transport(base);
  t.history_slot = 0;
  TB_CALL(NetTimeElapsedMs);
  // The elapsed milliseconds are left in r3 by the call just before, so nothing may come between
  // the two. 12345 ms gives second 12.
  t.history_second = ctx.r3.u32 / 1000;
  slots::NetStatsEnableSet.Call(ctx, base, 1u);
}

TB_GUEST_SIGNED_FUNCTION(NetStatsResetAll) {
  TB_CALL(GlobalStatsClear);
  const TransportBlock& t = Transport(base);
  // The two null tests let this run from TransportInit before the class tables have been made.
  if (t.records != 0)
    for (uint32_t i = 0; i < t.record_count; ++i) slots::ConnectionStatsClear.Call(ctx, base, static_cast<int32_t>(i));
  if (t.class_stats != 0)
    for (uint32_t k = 0; k < t.class_stat_count; ++k)
      slots::StatsBlockClear.Call(ctx, base, t.class_stats + k * uint32_t{sizeof(StatsBlock)});
}

TB_GUEST_SIGNED_FUNCTION(MessageTableInit, uint32_t n, uint32_t width) {
  TransportBlock& t = Transport(base);
  t.class_count = n;
  t.class_id_width = width;
  // For 94 classes the three tables take 376, 376 and 94 bytes. Cleared entries mean no factory,
  // not sequenced and not accepted on the broadcast record until MessageClassSet fills them.
  const uint32_t factories = transport_alloc(ctx, base, n * 4);
  const uint32_t widths = transport_alloc(ctx, base, n * 4);
  const uint32_t broadcast = transport_alloc(ctx, base, n);
  t.factories = factories;
  t.sequence_widths = widths;
  t.broadcast_bytes = broadcast;
  clear_bytes(base, factories, n * 4);
  clear_bytes(base, widths, n * 4);
  clear_bytes(base, broadcast, n);
  if (factories == 0 || widths == 0 || broadcast == 0) {
    // No class ids then: a dispatch refuses every id instead of reading a
    // table that was never made.
    t.class_count = 0;
    rex::GetLogger("net")->error("The network's message class tables could not be allocated; no message is read");
  }
  t.class_tables_in_use = 0;
  // The statistics tables have a count of their own, so they are made even when the class tables
  // failed.
  slots::ClassStatTablesInit.Call(ctx, base, n);
}

TB_GUEST_SIGNED_FUNCTION(ClassStatTablesInit, uint32_t n) {
  TransportBlock& t = Transport(base);
  t.class_stat_count = n;
  const uint32_t blocks = CallGuest(ctx, base, slots::TransportAlloc, {n * uint32_t{sizeof(StatsBlock)}});
  const uint32_t names = CallGuest(ctx, base, slots::TransportAlloc, {n * kClassNameSize});
  t.class_stats = blocks;
  t.class_names = names;
  if (blocks == 0 || names == 0) {
    // Either table missing drops the count to 0, which stops both NetStatsResetAll and
    // MessageClassSetName from touching them.
    t.class_stat_count = 0;
    return;
  }
  for (uint32_t k = 0; k < n; ++k) {
    slots::StatsBlockClear.Call(ctx, base, blocks + k * uint32_t{sizeof(StatsBlock)});
    // A zero first byte is enough for an empty name; the other 11 bytes are left as allocated.
    Store8(base, names + k * kClassNameSize, 0);
  }
}

// Needs the tables from MessageTableInit and a k below the count they were made for. Class 5 has
// its factory and width at byte 20 of their tables and its broadcast byte at 5.
TB_GUEST_SIGNED_FUNCTION(MessageClassSet, uint32_t k, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const TransportBlock& t = Transport(base);
  Store32(base, t.factories + 4 * k, arg2);
  Store32(base, t.sequence_widths + 4 * k, arg3);
  Store8(base, t.broadcast_bytes + k, static_cast<uint8_t>(arg4));
}

TB_GUEST_SIGNED_FUNCTION(ClassIsSequenced, uint32_t arg1) {
  // The width is compared as signed, so a word with the top bit set counts as not sequenced.
  return static_cast<int32_t>(Load32(base, Transport(base).sequence_widths + 4 * arg1)) > 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(MessageClassSetName, int32_t k, uint32_t text) {
  const TransportBlock& t = Transport(base);
  // The sign is tested before the cast, so a negative id is refused and never becomes a large
  // index.
  if (k < 0 || static_cast<uint32_t>(k) >= t.class_stat_count) return;
  const uint32_t name = t.class_names + static_cast<uint32_t>(k) * kClassNameSize;
  if (text == 0) {  // a registration without a name keeps an empty one
    Store8(base, name, 0);
    return;
  }
  uint32_t i = 0;
  // Copies at most 11 bytes and stops after the terminator. A 15-character text is cut to its
  // first 11, with the zero in byte 11 written after the loop.
  for (; i < kClassNameSize - 1; ++i) {
    const uint8_t c = Load8(base, text + i);
    Store8(base, name + i, c);
    if (c == 0) break;
  }
  Store8(base, name + kClassNameSize - 1, 0);
  if (i < kClassNameSize - 1) Store8(base, name + i, 0);
}

TB_GUEST_SIGNED_FUNCTION(MessageClassName, uint32_t arg1) {
  // The id is not checked here; class 3 gives the table's address plus 36.
  return Transport(base).class_names + arg1 * kClassNameSize;
}

TB_GUEST_FUNCTION(TransportAlloc) {
  const TransportBlock& t = Transport(base);
  // The size arrives in r3 and the routine's own result stays there for the caller.
  CallRoutine(ctx, base, t.alloc_b != 0 ? t.alloc_b.get() : t.alloc.get(), {ctx.r3.u32});
}

TB_GUEST_SIGNED_FUNCTION(TransportFree, uint32_t arg1) { CallRoutine(ctx, base, Transport(base).free, {arg1}); }

// Each setter stores its argument and leaves it in r3.

TB_GUEST_SIGNED_FUNCTION(TransportAcceptHookSet, uint32_t value) { Transport(base).accept_hook = value; }
TB_GUEST_SIGNED_FUNCTION(TransportErrorHookSet, uint32_t value) { Transport(base).error_hook = value; }
TB_GUEST_SIGNED_FUNCTION(TransportAfterReceiveHookSet, uint32_t value) { Transport(base).after_receive_hook = value; }
TB_GUEST_SIGNED_FUNCTION(TransportValueMakerSetA, uint32_t value) { Transport(base).value_maker_a = value; }
TB_GUEST_SIGNED_FUNCTION(TransportValueMakerSetB, uint32_t value) { Transport(base).value_maker_b = value; }
TB_GUEST_SIGNED_FUNCTION(TransportSendHookSet, uint32_t value) { Transport(base).send_hook = value; }
TB_GUEST_SIGNED_FUNCTION(TransportSeenHookSet, uint32_t value) { Transport(base).seen_hook = value; }
TB_GUEST_SIGNED_FUNCTION(TransportWordSetA, uint32_t value) { Transport(base).word_a = value; }
TB_GUEST_SIGNED_FUNCTION(TransportWordSetB, uint32_t value) { Transport(base).trace = value; }
TB_GUEST_SIGNED_FUNCTION(TransportWordSetC, uint32_t value) { Transport(base).ack_ignore = value; }
TB_GUEST_SIGNED_FUNCTION(TransportWordSetD, uint32_t value) { Transport(base).keep_sequenced = value; }
TB_GUEST_SIGNED_FUNCTION(TransportCallbackSetA, uint32_t value) { Transport(base).callback_a = value; }
TB_GUEST_SIGNED_FUNCTION(TransportCallbackSetB, uint32_t value) { Transport(base).callback_b = value; }
TB_GUEST_SIGNED_FUNCTION(TransportCallbackSetC, uint32_t value) { Transport(base).callback_c = value; }
TB_GUEST_SIGNED_FUNCTION(TransportAllocSet, uint32_t value) { Transport(base).alloc = value; }
TB_GUEST_SIGNED_FUNCTION(TransportFreeSet, uint32_t value) { Transport(base).free = value; }
// A value of 0 sends TransportAlloc back to the first routine.
TB_GUEST_SIGNED_FUNCTION(TransportAllocSetB, uint32_t value) { Transport(base).alloc_b = value; }
TB_GUEST_SIGNED_FUNCTION(TransportFreeSetB, uint32_t value) { Transport(base).free_b = value; }
TB_GUEST_SIGNED_FUNCTION(NetStatsEnableSet, uint32_t value) { Transport(base).stats_enabled = value; }
// The field is signed, so 0xFFFFFFFF reads back as -1.
TB_GUEST_SIGNED_FUNCTION(ReceiveConnectionSet, uint32_t value) { Transport(base).receive_connection = value; }

TB_GUEST_SIGNED_FUNCTION(TransportFillerMakerSet, uint32_t maker, uint32_t min_bits) {
  Transport(base).filler_maker = maker;
  Transport(base).filler_min_bits = min_bits;
}

TB_GUEST_SIGNED_FUNCTION(ReceiveConnectionGet) { return Transport(base).receive_connection; }
// Only the low byte is kept, so 256 would store 0.
TB_GUEST_SIGNED_FUNCTION(TransportDeletingSet, uint32_t value) { Transport(base).deleting = static_cast<uint8_t>(value); }
