// The sample history: a remote object's samples sorted by their u32 time
// key in two parallel arrays, and the playback clock that trails the newest
// samples by an adaptive delay. After the millisecond counter wraps, the
// newest keys are the small ones: a key 2^31 or more above the smallest is
// older than it.
#include <cmath>
#include <cstring>
#include <limits>

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_replication/player_motion.h"
#include "net_transport/net_clock.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Buffers incoming samples and turns the network clock into a playback time for reading them back.
// Adding a sample files it by key and, if it is the newest, notes in a ring how far its time stood
// from the clock on arrival. Advancing applies the step chosen by the previous call, uses the ring
// to choose the next, and hands passed samples to the release hook. Interpolating and the reached
// test only read, adding the stored offset to the clock, so their answers depend on the last
// advance. Keys stay unique and ascending, and both arrays must shift together, since one index
// addresses key and sample.
constexpr uint32_t kHalfRange = 0x80000000u;

void move_bytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  // memmove rather than memcpy, because opening or closing a gap of one entry shifts a block onto
  // itself. The destination comes before the source.
  if (bytes != 0) std::memmove(rex::GuestToHost(base, to), rex::GuestToHost(base, from), bytes);
}

uint32_t key_at(uint8_t* base, const SampleMap& m, int32_t i) {
  return Load32(base, m.keys + 4 * static_cast<uint32_t>(i));
}
// Neither this nor key_at checks the index; callers pass one that lies below the count.
uint32_t value_at(uint8_t* base, const SampleMap& m, int32_t i) {
  return Load32(base, m.values + 4 * static_cast<uint32_t>(i));
}
uint32_t sample_key(uint8_t* base, uint32_t sample) { return View<MotionSample>(base, sample).time; }

// Index of the largest key not above the given one, or -1 when the map is empty or every key is
// larger. With keys 10, 20, 30, key 25 gives 1 and key 5 gives -1. The order is plain unsigned;
// wrapping is left to the callers.
int32_t find_floor(uint8_t* base, const SampleMap& m, uint32_t key) {
  const int32_t n = m.count;
  if (n <= 0) return -1;
  int32_t low = 0, high = n - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const uint32_t k = key_at(base, m, mid);
    if (k == key) return mid;
    if (k < key) {
      if (mid == n - 1 || key_at(base, m, mid + 1) > key) return mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return -1;
}

// The mirror of find_floor: index of the smallest key not below the given one. With keys 10, 20,
// 30, key 25 gives 2 and key 31 gives -1.
int32_t find_ceil(uint8_t* base, const SampleMap& m, uint32_t key) {
  const int32_t n = m.count;
  if (n <= 0) return -1;
  int32_t low = 0, high = n - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const uint32_t k = key_at(base, m, mid);
    if (k == key) return mid;
    if (k > key) {
      if (mid == 0 || key_at(base, m, mid - 1) < key) return mid;
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return -1;
}

// Takes the total number of entries needed, not the number to add, and rounds it up to a whole
// multiple of the grow step. False means the map is unchanged.
bool grow(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t needed) {
  auto& m = View<SampleMap>(base, map);
  const uint32_t capacity = (needed + kSampleMapGrowStep - 1) / kSampleMapGrowStep * kSampleMapGrowStep;
  // The capacity is a 16-bit field: a map past it cannot be kept.
  if (capacity > 0xFFFF) return false;
  const uint32_t values = slots::GameAlloc.Call(ctx, base, 4 * capacity);
  const uint32_t keys = values != 0 ? slots::GameAlloc.Call(ctx, base, 4 * capacity) : 0;
  if (keys == 0) {
    // The map keeps its arrays, so a refused grow loses nothing.
    if (values != 0) slots::GameFree.Call(ctx, base, values);
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(std::max<int32_t>(m.count, 0));
  if (n != 0) {
    move_bytes(base, values, m.values, 4 * n);
    move_bytes(base, keys, m.keys, 4 * n);
  }
  // The old arrays go back only after both new ones exist and hold the copied entries. Either may
  // be 0, or present alone, when construction got less memory than it asked for.
  if (m.values != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(m.values));
  if (m.keys != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(m.keys));
  m.values = values;
  m.keys = keys;
  m.capacity = static_cast<uint16_t>(capacity);
  return true;
}

// Returns the index the sample took, or -1 if the key is already present or the map cannot grow.
// On -1 the map has not taken the sample.
int32_t insert(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t sample, uint32_t key) {
  int32_t at = 0;
  {
    const auto& m = View<SampleMap>(base, map);
    const int32_t n = m.count;
    if (n > 0) {
      int32_t low = 0, high = n - 1, mid = 0;
      while (low <= high) {
        mid = (low + high) / 2;
        const uint32_t k = key_at(base, m, mid);
        if (k == key) return -1;
        if (k < key) low = mid + 1;
        else high = mid - 1;
      }
      // The last probe lies next to the gap, so one comparison settles the side. For key 25 in 10,
      // 20, 30 the probes are 1 and then 2; 30 is not below 25, so the new entry goes in at 2.
      at = key_at(base, m, mid) < key ? mid + 1 : mid;
    }
    if (static_cast<uint32_t>(n + 1) > m.capacity && !grow(ctx, base, map, static_cast<uint32_t>(n + 1))) return -1;
  }
  // Growing replaces both arrays, so their addresses are read from the map again from here on.
  auto& m = View<SampleMap>(base, map);
  const uint32_t n = static_cast<uint32_t>(m.count);
  const uint32_t i = static_cast<uint32_t>(at);
  if (n > i) {
    move_bytes(base, m.values + 4 * (i + 1), m.values + 4 * i, 4 * (n - i));
    move_bytes(base, m.keys + 4 * (i + 1), m.keys + 4 * i, 4 * (n - i));
  }
  Store32(base, m.values + 4 * i, sample);
  Store32(base, m.keys + 4 * i, key);
  m.count = static_cast<int16_t>(n + 1);
  return at;
}

// Drops the entry only; the sample itself is not released. An index out of range is ignored.
void remove_at(uint8_t* base, uint32_t map, int32_t index) {
  auto& m = View<SampleMap>(base, map);
  const int32_t n = m.count;
  if (index < 0 || index >= n) return;
  const uint32_t i = static_cast<uint32_t>(index), above = static_cast<uint32_t>(n - 1 - index);
  if (above != 0) {
    move_bytes(base, m.values + 4 * i, m.values + 4 * (i + 1), 4 * above);
    move_bytes(base, m.keys + 4 * i, m.keys + 4 * (i + 1), 4 * above);
  }
  m.count = static_cast<int16_t>(n - 1);
}

// The console's 32-bit arithmetic: differences wrap instead of overflowing.
int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

uint32_t map_of(uint32_t history) { return history + uint32_t{offsetof(SampleHistory, map)}; }

// Index of the newest sample, or -1 when empty. With keys 10, 20, 0xFFFFFFF0 the limit is
// 0x8000000A, whose floor is 20, so index 1 is newest although index 2 holds the largest key. A
// smallest key in the upper half leaves no room for a key 2^31 above it, so the last entry is
// newest.
int32_t newest_index(uint8_t* base, uint32_t h) {
  const auto& m = History(base, h).map;
  if (m.count <= 0) return -1;
  const uint32_t k0 = key_at(base, m, 0);
  if (k0 >= kHalfRange) return m.count - 1;
  const int32_t i = find_floor(base, m, k0 + kHalfRange);
  return i < 0 ? m.count - 1 : i;
}

// With the same three keys, the first one at or above 0x8000000A is 0xFFFFFFF0, so index 2 is
// oldest. If no key lies that high, nothing has wrapped and index 0 is oldest.
int32_t oldest_index(uint8_t* base, uint32_t h) {
  const auto& m = History(base, h).map;
  if (m.count <= 0) return -1;
  const uint32_t k0 = key_at(base, m, 0);
  if (k0 >= kHalfRange) return 0;
  const int32_t i = find_ceil(base, m, k0 + kHalfRange);
  return i < 0 ? 0 : i;
}

// The index under playback time t; past the wrap of the largest keys when
// t is below every key.
int32_t current_index(uint8_t* base, uint32_t h, uint32_t t) {
  const auto& m = History(base, h).map;
  const int32_t i = find_floor(base, m, t);
  return i >= 0 ? i : find_floor(base, m, 0xFFFFFFFFu);
}

uint32_t net_now(PPCContext& ctx, uint8_t* base) { return slots::NetTimeCachedGet.Call(ctx, base); }

void release_at(PPCContext& ctx, uint8_t* base, uint32_t h, int32_t index) {
  // Read before the removal, which shifts another sample into this place. The hook then runs on a
  // map that no longer lists the sample. The index must be valid, as this read comes ahead of
  // remove_at's range check.
  const uint32_t sample = value_at(base, History(base, h).map, index);
  remove_at(base, map_of(h), index);
  CallVirtual(ctx, base, h, kHistoryReleaseSlot, {sample});
}

// Toward zero, the largest value when the result is that large or larger.
int32_t to_int(float v) {
  // Casting a NaN or an out-of-range float to an integer is undefined in C++, so these cases are
  // settled before the cast.
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void construct(PPCContext& ctx, uint8_t* base, uint32_t h) {
  slots::TrackedPositionConstruct.Call(ctx, base, h);
  // Written after the base set-up, so that this class's word is the one that stays and virtual
  // calls find its hooks.
  Store32(base, h, Load32(base, kSampleHistoryClassWord));
  auto& s = History(base, h);
  const uint32_t values = slots::GameAlloc.Call(ctx, base, 4u * kSampleMapStart);
  const uint32_t keys = slots::GameAlloc.Call(ctx, base, 4u * kSampleMapStart);
  s.map.values = values;
  s.map.keys = keys;
  // Without both arrays the map holds nothing until a grow succeeds.
  s.map.capacity = values != 0 && keys != 0 ? kSampleMapStart : 0;
  s.map.count = 0;
  s.started = 0;
  s.resync_pending = 0;
  s.playback_offset = 0;
  s.offset_step = 0;
  // -1 in the ring's tail marks it as empty; SampleHistoryAdd and SampleHistoryAdvance both test
  // for it.
  s.ring_head = -1;
  s.ring_tail = -1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SampleMapFindFloor, uint32_t arg1, uint32_t arg2) {
  return find_floor(base, View<SampleMap>(base, arg1), arg2);
}
TB_GUEST_SIGNED_FUNCTION(SampleMapFindCeil, uint32_t arg1, uint32_t arg2) {
  return find_ceil(base, View<SampleMap>(base, arg1), arg2);
}
TB_GUEST_SIGNED_FUNCTION(SampleMapInsert, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { return insert(ctx, base, arg1, arg2, arg3); }
TB_GUEST_SIGNED_FUNCTION(SampleMapRemoveAt, uint32_t arg1, int32_t arg2) { remove_at(base, arg1, arg2); }
TB_GUEST_SIGNED_FUNCTION(SampleMapGrow, uint32_t arg1, uint32_t arg2) { return grow(ctx, base, arg1, arg2) ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(SampleHistoryConstruct, uint32_t arg1) { construct(ctx, base, arg1); }

// Frees the two arrays but does not pass remaining samples to the release hook; SampleHistoryClear
// does that. The zeroed fields keep a second call from freeing the arrays again.
TB_GUEST_SIGNED_FUNCTION(SampleHistoryDestruct, uint32_t h) {
  auto& m = History(base, h).map;
  if (m.values != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(m.values));
  if (m.keys != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(m.keys));
  History(base, h).map.values = 0;
  History(base, h).map.keys = 0;
  History(base, h).map.capacity = 0;
  History(base, h).map.count = 0;
  slots::TrackedPositionDestruct.Call(ctx, base, h);
}

// Bit 0 of the flags also frees the object's own memory. The address is returned either way and
// must not be used as an object after that.
TB_GUEST_SIGNED_FUNCTION(SampleHistoryDestroy, uint32_t h, uint32_t flags) {
  slots::SampleHistoryDestruct.Call(ctx, base, h);
  if (flags & 1) slots::GameFree.Call(ctx, base, h);
  return h;
}

TB_GUEST_SIGNED_FUNCTION(SampleHistoryClear, uint32_t h) {
  while (History(base, h).map.count > 0) release_at(ctx, base, h, 0);
  auto& s = History(base, h);
  // The arrays keep their capacity for reuse. With started at 0 the next advance sets the playback
  // time afresh from the newest sample.
  s.started = 0;
  s.playback_offset = 0;
  s.offset_step = 0;
  s.ring_head = -1;
  s.ring_tail = -1;
}

TB_GUEST_FUNCTION(SampleHistoryAdd) {
  const uint32_t h = ctx.r3.u32, sample = ctx.r4.u32;
  // A pending resync runs before the insert, so whatever the hook does to the history cannot touch
  // the new sample.
  if (History(base, h).resync_pending != 0) {
    CallVirtual(ctx, base, h, kHistoryResyncSlot);
    History(base, h).resync_pending = 0;
  }
  const int32_t at = insert(ctx, base, map_of(h), sample, sample_key(base, sample));
  if (at < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // A sample that arrives late and sorts behind the newest says nothing about the current delay,
  // so it stays out of the ring.
  if (at == newest_index(base, h)) {
    const auto& m = History(base, h).map;
    uint32_t previous = 0;
    // The neighbour before index 0 is the last entry: just after the wrap the new sample sits at 0
    // and its predecessor has the largest key.
    if (m.count >= 2) previous = value_at(base, m, at > 0 ? at - 1 : m.count - 1);
    const uint32_t s = CallVirtual(ctx, base, h, kHistorySampleTimeSlot, {sample, previous});
    const uint32_t now = net_now(ctx, base);
    auto& r = History(base, h);
    if (r.ring_tail < 0) {
      r.lag_ring[0] = static_cast<int32_t>(s - now);
      r.arrival_ring[0] = now;
      r.ring_head = 0;
      r.ring_tail = 0;
    } else {
      const int32_t i = (r.ring_tail + 1) % static_cast<int32_t>(kLagRingEntries);
      r.ring_tail = i;
      r.lag_ring[i] = static_cast<int32_t>(s - now);
      r.arrival_ring[i] = now;
      // When the ring is full the tail lands on the head, and the head moves on, giving up the
      // oldest entry.
      if (r.ring_head == i) r.ring_head = (i + 1) % static_cast<int32_t>(kLagRingEntries);
    }
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(SampleHistoryCount, uint32_t history) { return History(base, history).map.count.get(); }
TB_GUEST_SIGNED_FUNCTION(SampleHistoryValueAt, uint32_t arg1, int32_t arg2) {
  return value_at(base, History(base, arg1).map, arg2);
}
TB_GUEST_SIGNED_FUNCTION(SampleHistoryRemoveAt, uint32_t arg1, int32_t arg2) { release_at(ctx, base, arg1, arg2); }
TB_GUEST_SIGNED_FUNCTION(SampleHistoryNewestIndex, uint32_t arg1) { return newest_index(base, arg1); }
TB_GUEST_SIGNED_FUNCTION(SampleHistoryOldestIndex, uint32_t arg1) { return oldest_index(base, arg1); }

TB_GUEST_SIGNED_FUNCTION(SampleHistoryAdvance, uint32_t h) {
  if (History(base, h).map.count <= 0) return;
  const uint32_t now = net_now(ctx, base);
  const int32_t newest = newest_index(base, h), oldest = oldest_index(base, h);
  int32_t offset;
  {
    auto& s = History(base, h);
    if (s.started == 0) {
      s.started = 1;
      // Playback starts exactly at the newest sample: with key 5000 and clock 5200 the offset is
      // -200.
      offset = static_cast<int32_t>(key_at(base, s.map, newest) - now);
    } else {
      offset = wrap_add(s.playback_offset, s.offset_step);
    }
    s.playback_offset = offset;
    s.offset_step = 0;
  }
  const int32_t current = current_index(base, h, now + static_cast<uint32_t>(offset));
  if (current == newest) {
    // Playback has caught up with the newest sample. If the hook allows it, the clock is set back
    // to that sample's key: at clock 1000 and key 860 an offset of -100 becomes -140, so playback
    // waits there and the delay grows. The indices found above are used again below, so the hook
    // must not change the map.
    if ((CallVirtual(ctx, base, h, kHistoryMayJumpSlot) & 0xFF) != 0)
      History(base, h).playback_offset = static_cast<int32_t>(key_at(base, History(base, h).map, current) - now);
  } else {
    auto& s = History(base, h);
    bool seen = false, stop = false;
    int32_t smallest = 0;
    if (s.ring_tail >= 0) {
      for (int32_t i = s.ring_head;; i = (i + 1) % static_cast<int32_t>(kLagRingEntries)) {
        if (now - s.arrival_ring[i] < kLagWindowMs) {
          // The spare delay when that sample arrived. With offset -200, lags of -150 and -120
          // leave 50 and 80; the smallest, 50, is what playback may gain without overtaking a
          // recent arrival. One entry with nothing to spare rules out any catch-up.
          const int32_t d = wrap_sub(s.lag_ring[i], offset);
          if (!seen || d < smallest) smallest = d;
          seen = true;
          if (smallest <= 0) {
            stop = true;
            break;
          }
        }
        if (i == s.ring_tail) break;
      }
    }
    if (seen && !stop) {
      slots::NetFloatGet.Call(ctx, base);
      const float per_frame = static_cast<float>(ctx.f1.f64);
      int32_t step =
          to_int(per_frame * ImageFloat(base, kPlaybackCatchUpRate) + ImageFloat(base, kPlaybackRounding));
      // A catch-up step of 0 would leave the playback behind for good: it
      // takes the whole spare delay at once instead.
      if (step <= 0 && !(ImageFloat(base, kPlaybackCatchUpRate) > 0.0f)) {
        NoteUnplacedZero(kPlaybackCatchUpRate, "kPlaybackCatchUpRate",
                         "remote players' playback catches up at once instead of over frames");
        step = smallest;
      }
      // Capped at the spare delay and only stored here; the next advance adds it to the offset.
      History(base, h).offset_step = std::min(step, smallest);
    }
  }
  // The samples playback has passed go back, oldest first.
  if (oldest < current) {
    // Each removal moves the next sample into the same index, so the index stays fixed. The
    // current sample is kept, as interpolation starts from it.
    for (int32_t k = 0; k < current - oldest; ++k) release_at(ctx, base, h, oldest);
  } else if (current < oldest) {
    while (History(base, h).map.count > oldest) release_at(ctx, base, h, oldest);
    // Reached when the passed samples span the wrap. With five entries, oldest 3 and current 1,
    // indices 3 and 4 go first and then index 0, which leaves the current sample at the front.
    for (int32_t k = 0; k < current; ++k) release_at(ctx, base, h, 0);
  }
}

TB_GUEST_SIGNED_FUNCTION(SampleHistoryInterpolate, uint32_t h, uint32_t from, uint32_t to, uint32_t fraction,
                         uint32_t at_newest) {
  // Outputs are set before any early return: an empty history gives no samples, and at the newest
  // one only the first is filled in, with the fraction left at its starting value.
  Store8(base, at_newest, 0);
  Store32(base, from, 0);
  Store32(base, to, 0);
  StoreF32(base, fraction, ImageFloat(base, kMotionZero));
  const auto& m = History(base, h).map;
  if (m.count <= 0) return;
  const int32_t newest = newest_index(base, h);
  const uint32_t t = net_now(ctx, base) + static_cast<uint32_t>(History(base, h).playback_offset);
  const int32_t current = current_index(base, h, t);
  if (current == newest) {
    Store8(base, at_newest, 1);
    Store32(base, from, value_at(base, m, current));
    return;
  }
  const int32_t next = current + 1 >= m.count ? 0 : current + 1;
  const uint32_t a = value_at(base, m, current), b = value_at(base, m, next);
  Store32(base, from, a);
  Store32(base, to, b);
  const uint32_t ka = sample_key(base, a), kb = sample_key(base, b);
  // Unsigned differences stay right across the wrap: from 0xFFFFFFF0 to 0x10 at time 0 gives 16 /
  // 32, or 0.5. Since the map refuses equal keys, the two samples' times differ.
  StoreF32(base, fraction, static_cast<float>(t - ka) / static_cast<float>(kb - ka));
}

// Tests the sample playback last passed, not the playback time itself. With samples at 100 and 200
// and playback at 180, time 150 is not yet reached. The signed difference keeps the order right
// across the wrap; an empty history answers 0.
TB_GUEST_SIGNED_FUNCTION(SampleHistoryReached, uint32_t h, uint32_t time) {
  uint32_t reached = 0;
  if (History(base, h).map.count > 0) {
    const uint32_t t = net_now(ctx, base) + static_cast<uint32_t>(History(base, h).playback_offset);
    const int32_t current = current_index(base, h, t);
    if (current >= 0)
      reached = static_cast<int32_t>(sample_key(base, value_at(base, History(base, h).map, current)) - time) >= 0 ? 1 : 0;
  }
  return reached;
}

// Measures from the previous sample where there is one, because playback can move on from that
// sample only once its successor has arrived.
TB_GUEST_SIGNED_FUNCTION(SampleHistorySampleTime, uint32_t, uint32_t sample, uint32_t previous) {
  return sample_key(base, previous != 0 ? previous : sample);
}
// As the answer to the advance's question, this lets the clock be set back whenever playback
// reaches the newest sample.
TB_GUEST_SIGNED_FUNCTION(SampleHistoryMayJump) { return 1; }
TB_GUEST_SIGNED_FUNCTION(SampleHistoryNoOp) {}
