// The statistics store: 46 counters per connection, per message class and
// in total, each with a history of the last eleven network seconds.
#include "net_transport/net_clock.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

uint32_t connection_stats(uint8_t* base, uint32_t i) {
  return ConnectionAddress(base, static_cast<int32_t>(i)) + uint32_t{offsetof(ConnectionRecord, stats)};
}

// Each counter is a pair, an amount and a second number that averages divide by. A counter's
// history slots lie side by side, so its cell is k times the slot count plus the slot. The caller
// has checked k and the slot.
void add(uint8_t* base, uint32_t block, uint32_t k, uint32_t first, uint32_t second, uint32_t slot) {
  StatsBlock& b = View<StatsBlock>(base, block);
  const uint32_t cell = k * kStatHistorySlots + slot;
  b.first[k] += first;
  b.second[k] += second;
  b.first_history[cell] += first;
  b.second_history[cell] += second;
}

// The running maximum and the current slot's maximum are kept apart: with a total of 9 and a
// freshly cleared slot, a value of 5 leaves the total alone and sets the slot to 5. The comparison
// is signed, so a negative value does not replace a cleared 0. The second number is zeroed so that
// averages return the maximum undivided.
void keep_max(uint8_t* base, uint32_t block, uint32_t k, int32_t value, uint32_t slot) {
  StatsBlock& b = View<StatsBlock>(base, block);
  const uint32_t cell = k * kStatHistorySlots + slot;
  if (value > static_cast<int32_t>(b.first[k].get())) {
    b.first[k] = static_cast<uint32_t>(value);
    b.second[k] = 0;
  }
  if (value > static_cast<int32_t>(b.first_history[cell].get())) {
    b.first_history[cell] = static_cast<uint32_t>(value);
    b.second_history[cell] = 0;
  }
}

// The slot about to be filled still holds its oldest use and must be emptied first, because add
// accumulates into it. Running totals are not touched.
void clear_slot(uint8_t* base, uint32_t block, uint32_t slot) {
  StatsBlock& b = View<StatsBlock>(base, block);
  for (uint32_t k = 0; k < kStatCounters; ++k) {
    b.first_history[k * kStatHistorySlots + slot] = 0;
    b.second_history[k * kStatHistorySlots + slot] = 0;
  }
}

// A counter index is the engines' own constant; a connection outside the
// table (there is none when the records could not be made) counts in the
// totals only.
bool counter_ok(uint32_t k) { return k < kStatCounters; }
bool connection_ok(uint8_t* base, uint32_t i) {
  const TransportBlock& t = Transport(base);
  return t.records != 0 && i < t.record_count;
}

// A divisor of 0 or 1 leaves the sum as it is: 30 over 4 gives 7.5, while 30 over 0 gives 30.
// Counters fed without a second number therefore read as sums over the period, not as per-second
// means.
float history_average(uint8_t* base, uint32_t block, uint32_t k, uint32_t seconds) {
  const StatSums sums = StatHistorySums(base, View<StatsBlock>(base, block), k, seconds);
  const int32_t a = static_cast<int32_t>(sums.first), c = static_cast<int32_t>(sums.second);
  return c > 1 ? static_cast<float>(a) / static_cast<float>(c) : static_cast<float>(a);
}

}  // namespace

StatSums tb::StatHistorySums(uint8_t* base, const StatsBlock& b, uint32_t k, uint32_t seconds) {
  StatSums sums;
  if (!counter_ok(k)) return sums;
  // Zero seconds reads one slot, and the request is capped at one less than the slot count, which
  // leaves out the current slot.
  const uint32_t reads = seconds == 0 ? 1 : (seconds < kStatHistorySlots - 1 ? seconds : kStatHistorySlots - 1);
  uint32_t slot = Transport(base).history_slot;
  for (uint32_t n = 0; n < reads; ++n) {
    // Stepping back before reading skips the current slot, which is still being filled. Adding the
    // slot count before subtracting keeps the unsigned value from wrapping: slot 0 goes to the
    // last slot.
    slot = (slot + kStatHistorySlots - 1) % kStatHistorySlots;
    sums.first += b.first_history[k * kStatHistorySlots + slot];
    sums.second += b.second_history[k * kStatHistorySlots + slot];
  }
  return sums;
}

// Arguments come straight from the registers: connection, counter, amount, second number. An
// unknown connection still counts in the totals; a bad counter index counts nowhere.
TB_GUEST_FUNCTION(NetStatAdd) {
  const TransportBlock& t = Transport(base);
  const uint32_t i = ctx.r3.u32, k = ctx.r4.u32;
  if (t.stats_enabled == 0 || !counter_ok(k)) return;
  if (connection_ok(base, i)) add(base, connection_stats(base, i), k, ctx.r5.u32, ctx.r6.u32, t.history_slot);
  add(base, kGlobalStats, k, ctx.r5.u32, ctx.r6.u32, t.history_slot);
}

TB_GUEST_FUNCTION(NetStatCount) {
  // Only the second number is replaced; the other registers pass through to NetStatAdd as the
  // caller set them.
  ctx.r6.u64 = 0;
  TB_CALL(NetStatAdd);
}

// Unlike a bad connection in NetStatAdd, a class outside the table drops the whole count. A class
// count is not added to the global totals either.
TB_GUEST_FUNCTION(ExtraStatAdd) {
  const TransportBlock& t = Transport(base);
  const uint32_t b = ctx.r3.u32, k = ctx.r4.u32;
  if (t.stats_enabled == 0 || b >= t.class_stat_count || !counter_ok(k)) return;
  add(base, t.class_stats + b * uint32_t{sizeof(StatsBlock)}, k, ctx.r5.u32, ctx.r6.u32, t.history_slot);
}

TB_GUEST_FUNCTION(ExtraStatCount) {
  ctx.r6.u64 = 0;
  TB_CALL(ExtraStatAdd);
}

TB_GUEST_SIGNED_FUNCTION(NetStatMax, uint32_t i, uint32_t k, int32_t arg3) {
  const TransportBlock& t = Transport(base);
  if (t.stats_enabled == 0 || !counter_ok(k)) return;
  if (connection_ok(base, i)) keep_max(base, connection_stats(base, i), k, arg3, t.history_slot);
  keep_max(base, kGlobalStats, k, arg3, t.history_slot);
}

// Moves the history on when the whole network second changes, and returns at once for further
// calls in the same second: 7,200 ms and 7,900 ms are both second 7. One slot is taken per change,
// however far the clock has moved.
TB_GUEST_SIGNED_FUNCTION(NetStatsTick) {
  const uint32_t second = slots::NetTimeElapsedMs.Call(ctx, base) / 1000;
  TransportBlock& t = Transport(base);
  if (second == t.history_second) return;
  t.history_second = second;
  const uint32_t slot = (t.history_slot + 1) % kStatHistorySlots;
  // All blocks share this slot index, so the global, connection and class blocks must all have the
  // new slot cleared in the same tick.
  t.history_slot = slot;
  clear_slot(base, kGlobalStats, slot);
  if (t.records != 0)
    for (uint32_t i = 0; i < t.record_count; ++i) clear_slot(base, connection_stats(base, i), slot);
  if (t.class_stats != 0)
    for (uint32_t b = 0; b < t.class_stat_count; ++b)
      clear_slot(base, t.class_stats + b * uint32_t{sizeof(StatsBlock)}, slot);
}

// Takes the guest address of any statistics block; a counter index out of range gives 0.
TB_GUEST_SIGNED_FUNCTION(StatsHistoryAverage, uint32_t arg1, uint32_t k, uint32_t arg3) {
  return counter_ok(k) ? history_average(base, arg1, k, arg3) : 0.0f;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionStatsRead, uint32_t arg1, uint32_t k, uint32_t arg3) {
  return counter_ok(k) ? history_average(base, connection_stats(base, arg1), k, arg3) : 0.0f;
}

TB_GUEST_SIGNED_FUNCTION(StatsBlockClear,
                         uint32_t arg1) { std::memset(rex::GuestToHost(base, arg1), 0, sizeof(StatsBlock)); }

TB_GUEST_SIGNED_FUNCTION(GlobalStatsClear) { slots::StatsBlockClear.Call(ctx, base, kGlobalStats); }
