// The growable system heaps over the guest heap range.
//
// Range control (first 64 KiB of the range):
//   +0 magic, +4 first unreserved address, +8 free segment list (by address),
//   +12 default heap. A free segment holds +0 its size, +4 the next one.
// Segment: +0 next segment of its heap, +4 size, +8 heap, +12 reserved, then
//   blocks, then an 8-byte end tag that reads as a live block of size 0.
// Heap control (the handle; right after its first segment's header):
//   +0 magic, +4 options, +8 size limit (0 none), +12 segment bytes,
//   +16 first segment, +20 live blocks, +24 live bytes, +28 parked blocks,
//   +32 bin bitmap (8 words), +64 bin heads (256 words), +1088 parked list
//   heads (one per block size up to kParkMax, by size / 8), +1608 the heap's
//   stamp (a number no earlier heap of the process had).
// Block: +0 size of the previous block while that one is free, +4 size with
//   bit 1 live, bit 2 previous live and bit 4 parked; user bytes from +8. A
//   free block links +8 next and +12 previous in its bin.
// A freed small block is parked: it keeps its live tag (its neighbours do not
// merge with it), gets the parked bit and goes on its size's list (+8 next),
// and the next request of that size takes it back whole. Parked blocks are
// freed for real when a request finds no room, before the heap grows.
// Before that, each thread holds the small block it freed last without the
// lock: the block stays live in the heap's counts, its user words +0 and +4
// hold a mark made from its address and the heap's stamp, and the thread's next
// request of that size takes it back, again without the lock. Everything
// else (a second free, its size, a check) reads the mark and treats the
// block as free; the next free of that thread, in the lock, parks it.
#include "consolelib/system_heap.h"

#include "rex/diagnostics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace tb::sysheap {
namespace {

using rex::FillBytes;
using rex::GuestToHost;

constexpr uint32_t kRangeMagic = 0x53485231;
constexpr uint32_t kHeapMagic = 0x53485031;
constexpr uint32_t kFirstSegment = kRangeBase + kSegmentGranularity;

constexpr uint32_t kSegNext = 0, kSegSize = 4, kSegHeap = 8, kSegHeader = 16;
constexpr uint32_t kHMagic = 0, kHOptions = 4, kHLimit = 8, kHReserved = 12, kHFirstSeg = 16,
                   kHLiveBlocks = 20, kHLiveBytes = 24, kHParked = 28, kHBitmap = 32, kHBins = 64;
constexpr uint32_t kBinCount = 256;
constexpr uint32_t kHParkLists = kHBins + 4 * kBinCount;  // 1088
// Blocks up to this size are parked when freed: requests up to 1 KiB.
constexpr uint32_t kParkMax = 1032;
constexpr uint32_t kHStamp = kHParkLists + 4 * (kParkMax / 8 + 1);  // 1608
constexpr uint32_t kHeapControlSize = kHStamp + 8;
constexpr uint32_t kBlockHeader = 8;
constexpr uint32_t kMinBlock = 16;
constexpr uint32_t kEndTag = 8;
constexpr uint32_t kLive = 1, kPrevLive = 2, kParked = 4, kSizeMask = ~7u;
constexpr uint64_t kMaxGrowStep = 16u << 20;

// One lock for every heap. Its sections are short: taking it free is one
// exchange, a waiter spins, then yields, and the release is a plain store.
class HeapLock {
 public:
  void lock() {
    if (!held_.exchange(true, std::memory_order_acquire)) [[likely]]
      return;
    wait();
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  [[gnu::noinline, gnu::cold]] void wait() {
    unsigned spins = 0;
    do {
      while (held_.load(std::memory_order_relaxed)) {
        if (++spins > 64) std::this_thread::yield();
      }
    } while (held_.exchange(true, std::memory_order_acquire));
  }
  std::atomic<bool> held_{false};
};

HeapLock g_lock;
uint32_t g_stamp = 0;  // the last heap's stamp, under the lock

// The small block a thread freed last, held for its next request of that
// size (header address; 0 none), and the heap it belongs to.
struct HeldBlock {
  uint8_t* base = nullptr;
  uint32_t heap = 0, stamp = 0, block = 0, size = 0;
};
thread_local HeldBlock t_held;

// A held block's first two user words hold a mark made from its address and
// its heap's stamp: 64 bits, so live data that reads as a mark is as good as
// never met.
uint32_t held_mark(uint32_t b, uint32_t stamp) { return (b * 0x9E3779B1u) ^ stamp ^ 0x5EA1ED00u; }
uint32_t held_mark_high(uint32_t b, uint32_t stamp) { return ((b ^ stamp) * 0x85EBCA77u) ^ 0xC2B2AE3Du; }

// Passed by value, so the base stays in a register across guest stores.
struct Ctx {
  uint8_t* m;
  // Everything read and written here lies in the heap range, below the
  // shifted high range: the host address is base + guest address.
  uint32_t ld(uint32_t a) const {
    uint32_t v;
    std::memcpy(&v, m + a, 4);
    return rex::ByteSwap(v);
  }
  void st(uint32_t a, uint32_t v) const {
    v = rex::ByteSwap(v);
    std::memcpy(m + a, &v, 4);
  }
  // The word as stored, for tests against 0 and copies.
  uint32_t raw(uint32_t a) const {
    uint32_t v;
    std::memcpy(&v, m + a, 4);
    return v;
  }
  void set_raw(uint32_t a, uint32_t v) const { std::memcpy(m + a, &v, 4); }
  uint32_t size_of(uint32_t b) const { return ld(b + 4) & kSizeMask; }
  uint32_t tag(uint32_t b) const { return ld(b + 4); }
  void set_tag(uint32_t b, uint32_t size, uint32_t bits) const { st(b + 4, size | bits); }
  // The flag bits sit in the tag's last byte.
  void tag_or(uint32_t b, uint32_t bits) const { m[b + 7] |= static_cast<uint8_t>(bits); }
  void tag_and(uint32_t b, uint32_t bits) const { m[b + 7] &= static_cast<uint8_t>(bits); }
  // Bin i's bit lies in byte (i / 8) ^ 3 of the big-endian bitmap words.
  void set_bin_bit(uint32_t heap, uint32_t i) const {
    m[heap + kHBitmap + ((i >> 3) ^ 3)] |= static_cast<uint8_t>(1u << (i & 7));
  }
  void clear_bin_bit(uint32_t heap, uint32_t i) const {
    m[heap + kHBitmap + ((i >> 3) ^ 3)] &= static_cast<uint8_t>(~(1u << (i & 7)));
  }
  // The heap's live block and byte counts.
  void count_live(uint32_t heap, uint32_t blocks, uint32_t bytes) const {
    st(heap + kHLiveBlocks, ld(heap + kHLiveBlocks) + blocks);
    st(heap + kHLiveBytes, ld(heap + kHLiveBytes) + bytes);
  }
};

uint64_t round_up(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

uint32_t bin_index(uint32_t size) {
  if (size < 1024) return size >> 3;
  uint32_t lg = 31 - static_cast<uint32_t>(__builtin_clz(size));
  return 128 + (lg - 10) * 4 + ((size >> (lg - 2)) & 3);
}

// The smallest size of each bin (and one past the last): a block that grows
// or shrinks keeps its bin while it stays within [floor(i), floor(i + 1)).
constexpr auto kBinFloor = [] {
  std::array<uint64_t, kBinCount + 1> floors{};
  for (uint32_t i = 0; i <= kBinCount; ++i) {
    uint32_t step = (i - 128) / 4;
    floors[i] = i < 128 ? i * 8ull : (1024ull << step) + ((i - 128) % 4) * (256ull << step);
  }
  return floors;
}();
static_assert(kBinFloor[128] == 1024 && kBinFloor[133] == 2560);

// --- range of segments ---------------------------------------------------

// The runtime's region list holds the range up to its bump pointer, so
// scans of guest memory pass over the part no heap took.
void set_bump(Ctx c, uint32_t bump) {
  c.st(kRangeBase + 4, bump);
  rex::RegisterGuestRegion(kRangeBase, bump - kRangeBase);
}

void ensure_range(Ctx c) {
  if (c.ld(kRangeBase) == kRangeMagic) return;
  c.st(kRangeBase, kRangeMagic);
  set_bump(c, kFirstSegment);
  c.st(kRangeBase + 8, 0);
  c.st(kRangeBase + 12, 0);
}

uint32_t reserve_segment(Ctx c, uint64_t size) {
  ensure_range(c);
  uint32_t prev = 0, seg = c.ld(kRangeBase + 8);
  while (seg) {
    uint32_t seg_size = c.ld(seg);
    uint32_t next = c.ld(seg + 4);
    if (seg_size >= size) {
      uint32_t rest = seg_size - static_cast<uint32_t>(size);
      uint32_t after = next;
      if (rest) {
        after = seg + static_cast<uint32_t>(size);
        c.st(after, rest);
        c.st(after + 4, next);
      }
      c.st(prev ? prev + 4 : kRangeBase + 8, after);
      return seg;
    }
    prev = seg;
    seg = next;
  }
  uint32_t bump = c.ld(kRangeBase + 4);
  if (uint64_t(bump) + size > kRangeEnd) return 0;
  set_bump(c, bump + static_cast<uint32_t>(size));
  return bump;
}

void release_segment(Ctx c, uint32_t seg, uint32_t size) {
  uint32_t prev = 0, cur = c.ld(kRangeBase + 8);
  while (cur && cur < seg) {
    prev = cur;
    cur = c.ld(cur + 4);
  }
  // Merge with the following free segment, then with the preceding one.
  if (cur && seg + size == cur) {
    size += c.ld(cur);
    cur = c.ld(cur + 4);
  }
  if (prev && prev + c.ld(prev) == seg) {
    seg = prev;
    size += c.ld(prev);
    prev = 0;
    // find the node before the merged one again
    for (uint32_t p = c.ld(kRangeBase + 8); p && p != seg; p = c.ld(p + 4)) prev = p;
  }
  if (seg + size == c.ld(kRangeBase + 4)) {
    // The top of the used range comes back to the bump pointer.
    set_bump(c, seg);
    c.st(prev ? prev + 4 : kRangeBase + 8, cur);
    return;
  }
  c.st(seg, size);
  c.st(seg + 4, cur);
  c.st(prev ? prev + 4 : kRangeBase + 8, seg);
}

// --- bins ----------------------------------------------------------------

uint32_t bin_head(uint32_t heap, uint32_t i) { return heap + kHBins + 4 * i; }

void bin_insert(Ctx c, uint32_t heap, uint32_t b, uint32_t i) {
  uint32_t head_word = bin_head(heap, i);
  uint32_t head = c.raw(head_word);
  c.set_raw(b + 8, head);
  c.set_raw(b + 12, 0);
  if (head)
    c.st(rex::ByteSwap(head) + 12, b);
  else
    c.set_bin_bit(heap, i);
  c.st(head_word, b);
}

void bin_unlink(Ctx c, uint32_t heap, uint32_t b, uint32_t i) {
  uint32_t next = c.raw(b + 8), prev = c.raw(b + 12);
  if (prev) {
    c.set_raw(rex::ByteSwap(prev) + 8, next);
  } else {
    c.set_raw(bin_head(heap, i), next);
    if (!next) c.clear_bin_bit(heap, i);
  }
  if (next) c.set_raw(rex::ByteSwap(next) + 12, prev);
}

// Files b where old stood in bin i (old leaves the bin): a block that moves
// or grows without changing bins costs no bin work.
void bin_replace(Ctx c, uint32_t heap, uint32_t old, uint32_t b, uint32_t i) {
  uint64_t links;
  std::memcpy(&links, c.m + old + 8, 8);
  std::memcpy(c.m + b + 8, &links, 8);
  auto next = static_cast<uint32_t>(links), prev = static_cast<uint32_t>(links >> 32);
  c.st(prev ? rex::ByteSwap(prev) + 8 : bin_head(heap, i), b);
  if (next) c.st(rex::ByteSwap(next) + 12, b);
}

// The head of the first non-empty bin from i on, its bin in *bin; 0 when none.
uint32_t find_above(Ctx c, uint32_t heap, uint32_t i, uint32_t* bin) {
  // Two bitmap words at a time: bins 64k..64k+31 in the low half.
  uint32_t pair = i >> 6;
  if (pair >= kBinCount / 64) return 0;
  uint64_t bits;
  std::memcpy(&bits, c.m + heap + kHBitmap + 8 * pair, 8);
  bits = rex::ByteSwap(bits);
  bits = (bits >> 32 | bits << 32) & (~0ull << (i & 63));
  while (!bits) {
    if (++pair == kBinCount / 64) return 0;
    std::memcpy(&bits, c.m + heap + kHBitmap + 8 * pair, 8);
    if (bits) {
      bits = rex::ByteSwap(bits);
      bits = bits >> 32 | bits << 32;
    }
  }
  *bin = pair * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
  return c.ld(bin_head(heap, *bin));
}

// First free block of at least `size` bytes, left filed; its bin in *bin.
// 0 when none.
uint32_t find_fit(Ctx c, uint32_t heap, uint32_t size, uint32_t* bin) {
  uint32_t i = bin_index(size);
  if (i >= 128) {
    for (uint32_t b = c.ld(bin_head(heap, i)); b; b = c.ld(b + 8)) {
      if (c.size_of(b) >= size) {
        *bin = i;
        return b;
      }
    }
  } else if (uint32_t head = c.ld(bin_head(heap, i))) {
    // Every block of a small bin fits its sizes.
    *bin = i;
    return head;
  }
  return find_above(c, heap, i + 1, bin);
}

// --- blocks --------------------------------------------------------------

// Makes block b (its tag holding its size) free, merging with free
// neighbours, and files it. A free block's previous block is always live.
void make_free(Ctx c, uint32_t heap, uint32_t b) {
  uint32_t t = c.tag(b);
  uint32_t size = t & kSizeMask;
  uint32_t next = b + size;
  uint32_t next_tag = c.tag(next);
  bool next_free = !(next_tag & kLive);
  uint32_t next_size = next_tag & kSizeMask;
  if (!(t & kPrevLive)) {
    // Joins the free block before it, which keeps its bin when its size
    // class holds.
    c.set_tag(b, size, 0);  // a stale header never reads live
    uint32_t prev = b - c.ld(b);
    uint32_t prev_size = c.size_of(prev);
    uint32_t merged = prev_size + size;
    if (next_free) {
      bin_unlink(c, heap, next, bin_index(next_size));
      merged += next_size;
    } else {
      c.tag_and(next, ~kPrevLive);
    }
    c.set_tag(prev, merged, kPrevLive);
    c.st(prev + merged, merged);
    uint32_t from = bin_index(prev_size);
    if (merged >= kBinFloor[from + 1]) {
      bin_unlink(c, heap, prev, from);
      bin_insert(c, heap, prev, bin_index(merged));
    }
    return;
  }
  if (next_free) {
    // Takes in the free block after it, in its place when the bin holds.
    uint32_t merged = size + next_size;
    uint32_t from = bin_index(next_size);
    c.set_tag(b, merged, kPrevLive);
    c.st(b + merged, merged);
    if (merged < kBinFloor[from + 1]) {
      bin_replace(c, heap, next, b, from);
    } else {
      bin_unlink(c, heap, next, from);
      bin_insert(c, heap, b, bin_index(merged));
    }
    return;
  }
  c.set_tag(b, size, kPrevLive);
  c.st(next, size);
  c.tag_and(next, ~kPrevLive);
  bin_insert(c, heap, b, bin_index(size));
}

// Marks b, of `size` bytes, live (b taken from a bin).
void mark_live(Ctx c, uint32_t b, uint32_t size) {
  c.set_tag(b, size, kLive | kPrevLive);
  c.tag_or(b + size, kPrevLive);
}

// Hands out `size` bytes of the filed free block b of bin `bin`: the rest,
// when it can stand as a block, stays free after it, in b's place when its
// bin holds. Returns the size b has now.
uint32_t carve(Ctx c, uint32_t heap, uint32_t b, uint32_t bin, uint32_t size) {
  uint32_t whole = c.size_of(b);
  uint32_t rest = whole - size;
  if (rest < kMinBlock) {
    bin_unlink(c, heap, b, bin);
    mark_live(c, b, whole);
    return whole;
  }
  uint32_t tail = b + size;
  if (rest >= kBinFloor[bin]) {
    bin_replace(c, heap, b, tail, bin);
  } else {
    bin_unlink(c, heap, b, bin);
    bin_insert(c, heap, tail, bin_index(rest));
  }
  c.set_tag(b, size, kLive | kPrevLive);
  c.set_tag(tail, rest, kPrevLive);
  c.st(tail + rest, rest);  // the next block already reads its previous as free
  return size;
}

// Cuts a live block down to keep bytes, freeing the tail when it can stand
// as a block of its own.
void trim_tail(Ctx c, uint32_t heap, uint32_t b, uint32_t keep) {
  uint32_t t = c.tag(b);
  uint32_t size = t & kSizeMask;
  if (size - keep < kMinBlock) return;
  c.set_tag(b, keep, t & ~kSizeMask);
  uint32_t tail = b + keep;
  c.set_tag(tail, size - keep, kLive | kPrevLive);
  make_free(c, heap, tail);
}

uint32_t block_size_for(uint64_t user) {
  uint64_t s = round_up(user + kBlockHeader, 8);
  return static_cast<uint32_t>(std::max<uint64_t>(s, kMinBlock));
}

[[gnu::noinline]] bool add_segment(Ctx c, uint32_t heap, uint64_t need) {
  uint64_t reserved = c.ld(heap + kHReserved);
  uint64_t limit = c.ld(heap + kHLimit);
  uint64_t min_size = round_up(need + kSegHeader + kEndTag, kSegmentGranularity);
  uint64_t step = std::min(std::max<uint64_t>(reserved, 4 * kSegmentGranularity), kMaxGrowStep);
  uint64_t size = std::max(min_size, round_up(step, kSegmentGranularity));
  if (limit) {
    if (reserved + min_size > limit) return false;
    size = std::min(size, limit - reserved);
  }
  if (size > kRangeEnd - kRangeBase) return false;
  uint32_t seg = reserve_segment(c, size);
  if (!seg) {
    if (size == min_size) return false;
    size = min_size;
    seg = reserve_segment(c, size);
    if (!seg) return false;
  }
  auto seg_size = static_cast<uint32_t>(size);
  c.st(seg + kSegNext, c.ld(heap + kHFirstSeg));
  c.st(seg + kSegSize, seg_size);
  c.st(seg + kSegHeap, heap);
  c.st(seg + 12, 0);
  c.st(heap + kHFirstSeg, seg);
  c.st(heap + kHReserved, static_cast<uint32_t>(reserved + size));
  uint32_t b = seg + kSegHeader;
  uint32_t end = seg + seg_size - kEndTag;
  c.set_tag(b, end - b, kPrevLive);
  c.st(end, end - b);
  c.set_tag(end, 0, kLive);
  bin_insert(c, heap, b, bin_index(end - b));
  return true;
}

bool live_heap(Ctx c, uint32_t heap) {
  if (heap < kFirstSegment || heap >= kRangeEnd || (heap & 7)) return false;
  return c.ld(kRangeBase) == kRangeMagic && c.ld(heap + kHMagic) == kHeapMagic;
}

bool is_held(Ctx c, uint32_t b, uint32_t stamp) {
  return c.raw(b + 12) == held_mark(b, stamp) && c.raw(b + 8) == held_mark_high(b, stamp);
}
void set_held(Ctx c, uint32_t b, uint32_t stamp) {
  c.set_raw(b + 8, held_mark_high(b, stamp));
  c.set_raw(b + 12, held_mark(b, stamp));
}
void clear_held(Ctx c, uint32_t b) { c.set_raw(b + 12, 0); }

// The block header of a live block of this heap, or 0.
uint32_t live_block(Ctx c, uint32_t heap, uint32_t user) {
  if (!live_heap(c, heap) || (user & 7)) return 0;
  uint32_t b = user - kBlockHeader;  // below the range it wraps and fits no segment
  for (uint32_t seg = c.ld(heap + kHFirstSeg); seg; seg = c.ld(seg + kSegNext)) {
    uint32_t end = seg + c.ld(seg + kSegSize) - kEndTag;
    if (b - (seg + kSegHeader) >= end - (seg + kSegHeader)) continue;  // also b below the blocks
    uint32_t t = c.tag(b);
    uint32_t size = t & kSizeMask;
    if ((t & (kLive | kParked)) != kLive || size < kMinBlock || size > end - b) return 0;
    if (is_held(c, b, c.ld(heap + kHStamp))) return 0;  // held: free
    return b;
  }
  return 0;
}

// --- parked blocks ---------------------------------------------------------

uint32_t park_list(uint32_t heap, uint32_t size) { return heap + kHParkLists + 4 * (size >> 3); }

// Parks the live block b of `size` bytes (at most kParkMax).
void park(Ctx c, uint32_t heap, uint32_t b, uint32_t size) {
  const uint32_t list = park_list(heap, size);
  c.tag_or(b, kParked);
  c.set_raw(b + 8, c.raw(list));
  c.st(list, b);
  c.st(heap + kHParked, c.ld(heap + kHParked) + 1);
  c.count_live(heap, -1, 0u - (size - kBlockHeader));
}

// The first parked block of exactly `size` bytes made live again, when its
// user bytes sit at a multiple of alignment (a power of two); else 0.
uint32_t unpark(Ctx c, uint32_t heap, uint32_t size, uint32_t alignment = kBlockAlignment) {
  const uint32_t list = park_list(heap, size);
  const uint32_t raw = c.raw(list);
  if (!raw) return 0;
  const uint32_t b = rex::ByteSwap(raw);
  if ((b + kBlockHeader) & (alignment - 1)) return 0;
  c.set_raw(list, c.raw(b + 8));
  c.tag_and(b, ~kParked);
  c.st(heap + kHParked, c.ld(heap + kHParked) - 1);
  c.count_live(heap, 1, size - kBlockHeader);
  return b;
}

// Gives the thread's held block back to its heap's parked list (with the
// lock held, the held block in this memory).
void release_held(Ctx c) {
  HeldBlock& h = t_held;
  if (h.block && h.base == c.m && live_heap(c, h.heap) && c.ld(h.heap + kHStamp) == h.stamp &&
      is_held(c, h.block, h.stamp)) {
    clear_held(c, h.block);
    park(c, h.heap, h.block, h.size);
  }
  h.block = 0;
}

// With the lock held: the thread now holds b, a live block of `size`
// bytes of heap; the block it held before goes to its list. A held block of
// another memory is forgotten (that memory may be gone).
void hold(Ctx c, uint32_t heap, uint32_t b, uint32_t size) {
  HeldBlock& h = t_held;
  if (h.base == c.m) release_held(c);
  h = {c.m, heap, c.ld(heap + kHStamp), b, size};
  set_held(c, b, h.stamp);
}

// Frees every parked block for real; false when none was parked.
[[gnu::noinline]] bool free_parked(Ctx c, uint32_t heap) {
  if (!c.raw(heap + kHParked)) return false;
  for (uint32_t list = park_list(heap, kMinBlock); list <= park_list(heap, kParkMax); list += 4) {
    for (uint32_t b = c.ld(list); b;) {
      const uint32_t next = c.ld(b + 8);
      c.tag_and(b, ~kParked);
      make_free(c, heap, b);
      b = next;
    }
    c.st(list, 0);
  }
  c.st(heap + kHParked, 0);
  return true;
}

// Hands out the filed free block b of bin `bin` as a block whose user bytes
// start at a multiple of alignment, freeing the gap before and the tail.
[[gnu::noinline]] uint32_t carve_aligned(Ctx c, uint32_t heap, uint32_t b, uint32_t bin,
                                         uint32_t user, uint32_t alignment) {
  bin_unlink(c, heap, b, bin);
  mark_live(c, b, c.size_of(b));
  uint32_t u = static_cast<uint32_t>(round_up(uint64_t(b) + kBlockHeader, alignment));
  if (u - kBlockHeader - b != 0 && u - kBlockHeader - b < kMinBlock) u += alignment;
  uint32_t gap = u - kBlockHeader - b;
  if (gap) {
    uint32_t whole = c.size_of(b);
    uint32_t nb = b + gap;
    c.set_tag(b, gap, c.tag(b) & ~kSizeMask);
    c.set_tag(nb, whole - gap, kLive | kPrevLive);
    make_free(c, heap, b);  // the gap; clears nb's previous-live bit
    b = nb;
  }
  trim_tail(c, heap, b, block_size_for(user));
  return b;
}

uint32_t allocate_locked(Ctx c, uint32_t heap, uint32_t flags, uint32_t user,
                         uint32_t alignment) {
  if (!live_heap(c, heap)) return 0;
  bool aligned = alignment > kBlockAlignment && (alignment & (alignment - 1)) == 0;
  uint64_t want = aligned ? uint64_t(user) + alignment + kMinBlock : user;
  if (want > kRangeEnd - kRangeBase) return 0;
  uint32_t size = block_size_for(want);
  // An aligned block was trimmed to the size its user bytes need.
  if (uint32_t exact = block_size_for(user); exact <= kParkMax) {
    if (uint32_t b = unpark(c, heap, exact, aligned ? alignment : kBlockAlignment)) {
      if (flags & kZeroMemory) FillBytes(c.m, b + kBlockHeader, 0, exact - kBlockHeader);
      return b + kBlockHeader;
    }
  }
  uint32_t bin = 0;
  uint32_t b = find_fit(c, heap, size, &bin);
  if (!b) {
    release_held(c);
    if (free_parked(c, heap)) b = find_fit(c, heap, size, &bin);
  }
  if (!b) {
    if (!add_segment(c, heap, size)) return 0;
    b = find_fit(c, heap, size, &bin);
    if (!b) return 0;
  }
  if (!aligned) [[likely]] {
    carve(c, heap, b, bin, size);
  } else {
    b = carve_aligned(c, heap, b, bin, user, alignment);
  }
  uint32_t usable = c.size_of(b) - kBlockHeader;
  c.count_live(heap, 1, usable);
  if (flags & kZeroMemory) FillBytes(c.m, b + kBlockHeader, 0, usable);
  return b + kBlockHeader;
}

// Requests off the common path (aligned, zeroed, or needing a new segment)
// go here with the lock held; it releases it. Kept out of line so the hot
// callers save no registers for it.
[[gnu::noinline]] uint32_t allocate_rest(Ctx c, uint32_t heap, uint32_t flags, uint32_t user,
                                         uint32_t alignment) {
  uint32_t r = allocate_locked(c, heap, flags, user, alignment);
  g_lock.unlock();
  return r;
}

void free_locked(Ctx c, uint32_t heap, uint32_t b) {
  uint32_t usable = c.size_of(b) - kBlockHeader;
  make_free(c, heap, b);
  c.count_live(heap, -1, 0u - usable);
}

// Grows or shrinks b where it stands; false when the next block cannot give
// the room.
bool resize_in_place(Ctx c, uint32_t heap, uint32_t b, uint32_t want) {
  uint32_t cur = c.size_of(b);
  uint32_t old_usable = cur - kBlockHeader;
  if (want > cur) {
    uint32_t next = b + cur;
    if (t_held.block == next && t_held.base == c.m) release_held(c);
    if (c.tag(next) & kParked) free_parked(c, heap);
    if (c.tag(next) & kLive) return false;
    uint32_t joined = cur + c.size_of(next);
    if (joined < want) return false;
    bin_unlink(c, heap, next, bin_index(c.size_of(next)));
    c.set_tag(b, joined, c.tag(b) & ~kSizeMask);
    uint32_t after = b + joined;
    c.set_tag(after, c.size_of(after), (c.tag(after) & (kLive | kParked)) | kPrevLive);
  }
  trim_tail(c, heap, b, want);
  uint32_t new_usable = c.size_of(b) - kBlockHeader;
  c.st(heap + kHLiveBytes, c.ld(heap + kHLiveBytes) - old_usable + new_usable);
  return true;
}

}  // namespace

uint32_t Create(uint8_t* base, uint32_t options, uint32_t initial_size, uint32_t maximum_size) {
  std::lock_guard lock(g_lock);
  Ctx c{base};
  constexpr uint64_t overhead = kSegHeader + kHeapControlSize + kEndTag;
  uint64_t size = round_up(std::max<uint64_t>(initial_size, kMinBlock) + overhead,
                           kSegmentGranularity);
  uint64_t limit = 0;
  if (maximum_size) {
    limit = round_up(uint64_t(maximum_size) + overhead, kSegmentGranularity);
    size = std::min(size, limit);
  }
  if (size > kRangeEnd - kRangeBase || limit > kRangeEnd - kRangeBase) return 0;
  uint32_t seg = reserve_segment(c, size);
  if (!seg) return 0;
  auto seg_size = static_cast<uint32_t>(size);
  uint32_t heap = seg + kSegHeader;
  FillBytes(base, heap, 0, kHeapControlSize);
  c.st(heap + kHMagic, kHeapMagic);
  c.st(heap + kHOptions, options);
  c.st(heap + kHLimit, static_cast<uint32_t>(limit));
  c.st(heap + kHReserved, seg_size);
  c.st(heap + kHStamp, ++g_stamp);
  c.st(heap + kHFirstSeg, seg);
  c.st(seg + kSegNext, 0);
  c.st(seg + kSegSize, seg_size);
  c.st(seg + kSegHeap, heap);
  c.st(seg + 12, 0);
  uint32_t b = heap + kHeapControlSize;
  uint32_t end = seg + seg_size - kEndTag;
  c.set_tag(b, end - b, kPrevLive);
  c.st(end, end - b);
  c.set_tag(end, 0, kLive);
  bin_insert(c, heap, b, bin_index(end - b));
  return heap;
}

// The common request handled flat: a small exact bin pops its head, anything
// else carves the first fit the bins hold. The results are the same as
// allocate_locked's.
[[gnu::flatten]] uint32_t Allocate(uint8_t* base, uint32_t heap, uint32_t flags, uint32_t user,
                  uint32_t alignment) {
  Ctx c{base};
  // The block this thread freed last, when it fits the request exactly.
  if (HeldBlock& h = t_held; h.block && h.base == base && h.heap == heap && !(flags & kZeroMemory) &&
                             user <= kParkMax) {
    const uint32_t size = std::max((user + kBlockHeader + 7) & ~7u, kMinBlock);
    const bool aligned = alignment > kBlockAlignment && (alignment & (alignment - 1)) == 0;
    if (size == h.size && (!aligned || ((h.block + kBlockHeader) & (alignment - 1)) == 0) &&
        live_heap(c, heap) && c.ld(heap + kHStamp) == h.stamp) {
      const uint32_t b = h.block;
      h.block = 0;
      clear_held(c, b);
      return b + kBlockHeader;
    }
  }
  g_lock.lock();
  if (!live_heap(c, heap)) [[unlikely]] {
    g_lock.unlock();
    return 0;
  }
  if (((flags & kZeroMemory) | (alignment > kBlockAlignment)) || user > kRangeEnd - kRangeBase)
      [[unlikely]]
    return allocate_rest(c, heap, flags, user, alignment);
  uint32_t size = std::max((user + kBlockHeader + 7) & ~7u, kMinBlock);
  if (size <= kParkMax) {
    if (uint32_t b = unpark(c, heap, size)) {
      g_lock.unlock();
      return b + kBlockHeader;
    }
  }
  uint32_t i = bin_index(size);
  uint32_t head_word = bin_head(heap, i);
  uint32_t b;
  if (i < 128) {
    if (uint32_t raw = c.raw(head_word)) {
      // The exact size: the head leaves its bin whole.
      b = rex::ByteSwap(raw);
      uint32_t next_raw = c.raw(b + 8);
      c.set_raw(head_word, next_raw);
      if (next_raw)
        c.set_raw(rex::ByteSwap(next_raw) + 12, 0);
      else
        c.clear_bin_bit(heap, i);
      mark_live(c, b, size);
      c.count_live(heap, 1, size - kBlockHeader);
      g_lock.unlock();
      return b + kBlockHeader;
    }
  } else {
    for (b = c.ld(head_word); b; b = c.ld(b + 8)) {
      if (c.size_of(b) >= size) goto found;
    }
  }
  b = find_above(c, heap, i + 1, &i);
  if (!b) [[unlikely]]
    return allocate_rest(c, heap, flags, user, alignment);
found:
  uint32_t usable = carve(c, heap, b, i, size) - kBlockHeader;
  c.count_live(heap, 1, usable);
  g_lock.unlock();
  return b + kBlockHeader;
}

uint32_t Resize(uint8_t* base, uint32_t heap, uint32_t flags, uint32_t block, uint32_t size) {
  std::lock_guard lock(g_lock);
  Ctx c{base};
  uint32_t b = live_block(c, heap, block);
  if (!b) return 0;
  uint32_t old_usable = c.size_of(b) - kBlockHeader;
  if (uint64_t(size) > kRangeEnd - kRangeBase) return 0;
  uint32_t result = 0;
  if (resize_in_place(c, heap, b, block_size_for(size))) {
    result = block;
  } else if (!(flags & kResizeInPlaceOnly)) {
    result = allocate_locked(c, heap, 0, size, 0);
    if (!result) return 0;
    std::memmove(GuestToHost(base, result), GuestToHost(base, block), std::min(old_usable, size));
    free_locked(c, heap, b);
  } else {
    return 0;
  }
  uint32_t new_usable = c.size_of(result - kBlockHeader) - kBlockHeader;
  if ((flags & kZeroMemory) && new_usable > old_usable)
    FillBytes(base, result + old_usable, 0, new_usable - old_usable);
  return result;
}

[[gnu::flatten]] bool Free(uint8_t* base, uint32_t heap, uint32_t flags, uint32_t block) {
  Ctx c{base};
  // With no block held for this heap, the thread holds this one: what the
  // test reads without the lock only this block's owner or the lock's
  // holder changes, and none of it in ways the test looks at (a
  // neighbour's bits in the tag's last byte, a new segment at the list's
  // head).
  if (HeldBlock& h = t_held; !h.block && h.base == base && h.heap == heap) {
    if (uint32_t b = live_block(c, heap, block); b && c.ld(heap + kHStamp) == h.stamp) {
      if (uint32_t size = c.size_of(b); size <= kParkMax) {
        set_held(c, b, h.stamp);
        h.block = b;
        h.size = size;
        return true;
      }
    }
  }
  g_lock.lock();
  uint32_t b = live_block(c, heap, block);
  if (b) [[likely]] {
    if (uint32_t size = c.size_of(b); size <= kParkMax)
      hold(c, heap, b, size);
    else
      free_locked(c, heap, b);
  }
  g_lock.unlock();
  return b != 0;
}

uint32_t BlockSize(uint8_t* base, uint32_t heap, uint32_t block) {
  std::lock_guard lock(g_lock);
  Ctx c{base};
  uint32_t b = live_block(c, heap, block);
  return b ? c.size_of(b) - kBlockHeader : 0xFFFFFFFFu;
}

bool Destroy(uint8_t* base, uint32_t heap) {
  std::lock_guard lock(g_lock);
  Ctx c{base};
  if (!live_heap(c, heap)) return false;
  if (c.ld(kRangeBase + 12) == heap) c.st(kRangeBase + 12, 0);
  if (t_held.base == base && t_held.heap == heap) t_held.block = 0;
  c.st(heap + kHMagic, 0);
  uint32_t seg = c.ld(heap + kHFirstSeg);
  while (seg) {
    uint32_t next = c.ld(seg + kSegNext);
    release_segment(c, seg, c.ld(seg + kSegSize));
    seg = next;
  }
  return true;
}

uint32_t RangeHighWater(const uint8_t* base) {
  std::lock_guard lock(g_lock);
  Ctx c{const_cast<uint8_t*>(base)};
  return c.ld(kRangeBase) == kRangeMagic ? c.ld(kRangeBase + 4) : kFirstSegment;
}

bool IsHeap(const uint8_t* base, uint32_t heap) {
  std::lock_guard lock(g_lock);
  return live_heap(Ctx{const_cast<uint8_t*>(base)}, heap);
}

bool Check(const uint8_t* base, uint32_t heap, HeapStats* out) {
  std::lock_guard lock(g_lock);
  Ctx c{const_cast<uint8_t*>(base)};
  HeapStats stats;
  auto done = [&](bool ok) {
    if (out) *out = stats;
    return ok;
  };
  if (!live_heap(c, heap)) return done(false);
  uint32_t free_blocks = 0, parked = 0, held = 0, held_bytes = 0;
  const uint32_t stamp = c.ld(heap + kHStamp);
  for (uint32_t seg = c.ld(heap + kHFirstSeg); seg; seg = c.ld(seg + kSegNext)) {
    if (c.ld(seg + kSegHeap) != heap) return done(false);
    uint32_t seg_size = c.ld(seg + kSegSize);
    stats.segments++;
    stats.reserved_bytes += seg_size;
    // The first segment starts with the heap's control record.
    uint32_t b = seg + kSegHeader == heap ? heap + kHeapControlSize : seg + kSegHeader;
    uint32_t end = seg + seg_size - kEndTag;
    bool prev_live = true;
    uint32_t prev_size = 0;
    while (b < end) {
      uint32_t t = c.tag(b);
      uint32_t size = t & kSizeMask;
      if (size < kMinBlock || size > end - b) return done(false);
      if (bool(t & kPrevLive) != prev_live) return done(false);
      if (!prev_live && c.ld(b) != prev_size) return done(false);
      bool live = t & kLive;
      if (t & kParked) {
        if (!live || size > kParkMax) return done(false);
        parked++;
        stats.free_bytes += size;
      } else if (live && is_held(c, b, stamp)) {
        // held by a thread: free, though the heap still counts it
        held++;
        held_bytes += size - kBlockHeader;
        stats.free_bytes += size;
      } else if (live) {
        stats.live_blocks++;
        stats.live_bytes += size - kBlockHeader;
      } else {
        if (!prev_live) return done(false);  // two free blocks side by side
        free_blocks++;
        stats.free_bytes += size;
      }
      prev_live = live;
      prev_size = size;
      b += size;
    }
    if (b != end || !(c.tag(end) & kLive) || bool(c.tag(end) & kPrevLive) != prev_live)
      return done(false);
  }
  uint32_t filed = 0;
  for (uint32_t i = 0; i < kBinCount; ++i) {
    bool bit = c.ld(heap + kHBitmap + 4 * (i >> 5)) & (1u << (i & 31));
    uint32_t head = c.ld(heap + kHBins + 4 * i);
    if (bit != (head != 0)) return done(false);
    uint32_t prev = 0;
    for (uint32_t b = head; b; b = c.ld(b + 8)) {
      if ((c.tag(b) & kLive) || bin_index(c.size_of(b)) != i || c.ld(b + 12) != prev)
        return done(false);
      prev = b;
      if (++filed > free_blocks) return done(false);
    }
  }
  if (filed != free_blocks) return done(false);
  uint32_t listed = 0;
  for (uint32_t size = kMinBlock; size <= kParkMax; size += 8) {
    for (uint32_t b = c.ld(park_list(heap, size)); b; b = c.ld(b + 8)) {
      if ((c.tag(b) & (kLive | kParked)) != (kLive | kParked) || c.size_of(b) != size) return done(false);
      if (++listed > parked) return done(false);
    }
  }
  if (listed != parked || c.ld(heap + kHParked) != parked) return done(false);
  if (c.ld(heap + kHLiveBlocks) != stats.live_blocks + held ||
      c.ld(heap + kHLiveBytes) != stats.live_bytes + held_bytes)
    return done(false);
  return done(true);
}

uint32_t DefaultHeap(uint8_t* base) {
  static std::mutex creation;
  std::lock_guard once(creation);
  {
    std::lock_guard lock(g_lock);
    Ctx c{base};
    ensure_range(c);
    uint32_t heap = c.ld(kRangeBase + 12);
    if (heap && live_heap(c, heap)) return heap;
  }
  uint32_t heap = Create(base, 0, 1u << 20, 0);
  std::lock_guard lock(g_lock);
  Ctx{base}.st(kRangeBase + 12, heap);
  return heap;
}

}  // namespace tb::sysheap
