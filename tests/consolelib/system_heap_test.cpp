#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "consolelib/system_heap.h"
#include "rex/diagnostics.h"
#include "support/guest_bench.h"

namespace {

namespace sh = tb::sysheap;

class SystemHeapTest : public tb::test::GuestBench {
 protected:
  bool Consistent(uint32_t heap, sh::HeapStats* stats = nullptr) {
    return sh::Check(base(), heap, stats);
  }
};

// Live blocks of a heap as the test expects them: size and fill byte.
struct Expected {
  uint32_t size;
  uint8_t fill;
};

TEST_F(SystemHeapTest, RandomOperationsKeepBlocksApartAndContentsIntact) {
  uint32_t heap = sh::Create(base(), 0, 0x4000, 0);
  ASSERT_NE(heap, 0u);
  std::mt19937 rng(1234);
  std::map<uint32_t, Expected> live;
  auto fill_of = [&](uint32_t block) { return static_cast<uint8_t>(block >> 3); };
  auto intact = [&](uint32_t block, const Expected& e) {
    for (uint32_t i = 0; i < e.size; i += 1 + e.size / 7)
      if (ReadU8(block + i) != e.fill) return false;
    return e.size == 0 || ReadU8(block + e.size - 1) == e.fill;
  };
  for (int step = 0; step < 4000; ++step) {
    int op = static_cast<int>(rng() % 10);
    if (op < 5 || live.empty()) {
      uint32_t size = rng() % 4 == 0 ? rng() % 20000 : rng() % 300;
      uint32_t alignment = rng() % 5 == 0 ? (16u << (rng() % 6)) : 0;
      uint32_t block = sh::Allocate(base(), heap, 0, size, alignment);
      ASSERT_NE(block, 0u);
      ASSERT_GE(block, sh::kRangeBase);
      ASSERT_LT(block + size, sh::kRangeEnd);
      ASSERT_EQ(block % (alignment ? alignment : sh::kBlockAlignment), 0u);
      ASSERT_GE(sh::BlockSize(base(), heap, block), size);
      auto next = live.lower_bound(block);
      if (next != live.end()) {
        ASSERT_LE(block + size, next->first);
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + prev->second.size, block);
      }
      rex::FillBytes(base(), block, fill_of(block), size);
      live[block] = {size, fill_of(block)};
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_TRUE(intact(it->first, it->second)) << "step " << step;
      if (op < 8) {
        ASSERT_TRUE(sh::Free(base(), heap, 0, it->first));
        live.erase(it);
      } else {
        uint32_t size = rng() % 3000;
        uint32_t flags = op == 8 ? sh::kResizeInPlaceOnly : 0;
        Expected e = it->second;
        uint32_t moved = sh::Resize(base(), heap, flags, it->first, size);
        if (moved == 0) {
          ASSERT_EQ(flags, sh::kResizeInPlaceOnly);
          continue;
        }
        if (flags) {
          ASSERT_EQ(moved, it->first);
        }
        live.erase(it);
        Expected kept{std::min(e.size, size), e.fill};
        ASSERT_TRUE(intact(moved, kept));
        rex::FillBytes(base(), moved, fill_of(moved), size);
        live[moved] = {size, fill_of(moved)};
      }
    }
    sh::HeapStats stats;
    ASSERT_TRUE(Consistent(heap, &stats)) << "step " << step;
    ASSERT_EQ(stats.live_blocks, live.size());
  }
  for (auto& [block, e] : live) EXPECT_TRUE(intact(block, e));
}

TEST_F(SystemHeapTest, GrowsPastItsInitialSizeAndDestroyGivesEverythingBack) {
  uint32_t heap = sh::Create(base(), 0, 0x1000, 0);
  sh::HeapStats stats;
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.segments, 1u);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 64; ++i) blocks.push_back(sh::Allocate(base(), heap, 0, 100000));
  for (uint32_t b : blocks) ASSERT_NE(b, 0u);
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_GT(stats.segments, 1u);
  EXPECT_GE(stats.reserved_bytes, 64u * 100000u);

  ASSERT_TRUE(sh::Destroy(base(), heap));
  EXPECT_FALSE(sh::IsHeap(base(), heap));
  EXPECT_FALSE(sh::Free(base(), heap, 0, blocks[0]));
  // The range is whole again: a new heap of the same need lands where the
  // first one started.
  uint32_t again = sh::Create(base(), 0, 0x1000, 0);
  EXPECT_EQ(again, heap);
  EXPECT_FALSE(sh::Destroy(base(), 0x12345678));
}

// Segments given back are taken again first fit by address, and one given
// back beside a free one before it joins it; none of them is the range's top.
TEST_F(SystemHeapTest, GivenBackSegmentsAreTakenFirstFitAndJoinTheFreeOneBefore) {
  constexpr uint32_t kGranule = sh::kSegmentGranularity;
  const auto granules = [](uint32_t n) { return n * kGranule - 0x1000; };  // room for the heap's own records
  const uint32_t a = sh::Create(base(), 0, granules(1), 0);
  const uint32_t b = sh::Create(base(), 0, granules(1), 0);
  const uint32_t c = sh::Create(base(), 0, granules(3), 0);
  const uint32_t top = sh::Create(base(), 0, granules(1), 0);
  ASSERT_EQ(b - a, kGranule);
  ASSERT_EQ(c - b, kGranule);
  ASSERT_EQ(top - c, 3 * kGranule);
  ASSERT_TRUE(sh::Destroy(base(), c));
  ASSERT_TRUE(sh::Destroy(base(), a));
  // A taken segment still holds the free list's words: the heap on it must
  // not read them as its own.
  const uint32_t c_again = sh::Create(base(), 0, granules(3), 0);
  EXPECT_EQ(c_again, c) << "the first free segment is too small";
  EXPECT_TRUE(Consistent(c_again));
  ASSERT_TRUE(sh::Destroy(base(), b));
  const uint32_t a_again = sh::Create(base(), 0, granules(2), 0);
  EXPECT_EQ(a_again, a) << "the two given back side by side are one";
  EXPECT_TRUE(Consistent(a_again));
  // The list's first segment, taken whole, is no longer free: the next heap
  // comes from above the others.
  EXPECT_GT(sh::Create(base(), 0, granules(1), 0), top);
  EXPECT_TRUE(Consistent(top));
}

// A segment given back and taken in part keeps the rest free, in its place
// on the list: the next requests take the rest, then the segment after it.
TEST_F(SystemHeapTest, TheRestOfAGivenBackSegmentTakenInPartStaysFree) {
  constexpr uint32_t kGranule = sh::kSegmentGranularity;
  const auto granules = [](uint32_t n) { return n * kGranule - 0x1000; };
  const uint32_t c = sh::Create(base(), 0, granules(3), 0);
  const uint32_t top = sh::Create(base(), 0, granules(1), 0);
  const uint32_t e = sh::Create(base(), 0, granules(1), 0);
  const uint32_t last = sh::Create(base(), 0, granules(1), 0);
  ASSERT_EQ(top - c, 3 * kGranule);
  ASSERT_EQ(e - top, kGranule);
  ASSERT_TRUE(sh::Destroy(base(), c));
  ASSERT_TRUE(sh::Destroy(base(), e));
  const uint32_t first = sh::Create(base(), 0, granules(1), 0);
  EXPECT_EQ(first, c);
  const uint32_t rest = sh::Create(base(), 0, granules(2), 0);
  EXPECT_EQ(rest, c + kGranule) << "the rest of the split segment";
  const uint32_t after = sh::Create(base(), 0, granules(1), 0);
  EXPECT_EQ(after, e) << "the segment listed after the split one";
  EXPECT_GT(sh::Create(base(), 0, granules(1), 0), last) << "none left free";
  for (const uint32_t heap : {first, rest, after, top, last}) EXPECT_TRUE(Consistent(heap)) << std::hex << heap;
}

// A request of the last bitmap word's sizes (64 MiB on) is carved from a
// larger free block of a higher bin, not refused by a heap that may not grow.
TEST_F(SystemHeapTest, TheLargestBinsServeARequestOfAHeapThatCannotGrow) {
  const uint32_t heap = sh::Create(base(), 0, 96u << 20, 96u << 20);
  ASSERT_NE(heap, 0u);
  const uint32_t block = sh::Allocate(base(), heap, 0, 70u << 20);
  EXPECT_NE(block, 0u);
  EXPECT_TRUE(Consistent(heap));
}

// Near the range's end a heap that has no room for its usual growth step
// grows by the least segment its request needs, so it fills the range up to
// less than one such segment.
TEST_F(SystemHeapTest, AHeapGrowsByItsLeastSegmentWhenItsStepNoLongerFits) {
  const uint32_t heap = sh::Create(base(), 0, 0x1000, 0);
  ASSERT_NE(heap, 0u);
  uint32_t blocks = 0;
  while (sh::Allocate(base(), heap, 0, 1u << 20) != 0) ++blocks;
  EXPECT_GT(blocks, 500u);
  EXPECT_LT(sh::kRangeEnd - sh::RangeHighWater(base()), (1u << 20) + 2 * sh::kSegmentGranularity);
  EXPECT_TRUE(Consistent(heap));
  ASSERT_TRUE(sh::Destroy(base(), heap));
}

TEST_F(SystemHeapTest, TheRuntimeSeesTheRangeUpToWhatHeapsTook) {
  const uint32_t heap = sh::Create(base(), 0, 0x1000, 0);
  const uint32_t block = sh::Allocate(base(), heap, 0, 0x300000);
  ASSERT_NE(block, 0u);
  const auto region = rex::QueryGuestRegion(block + 0x2FFFFF);
  ASSERT_TRUE(region.has_value()) << "a taken block lies in a region";
  EXPECT_EQ(region->base, sh::kRangeBase);
  EXPECT_EQ(region->end(), sh::RangeHighWater(base()));
  ASSERT_TRUE(sh::Destroy(base(), heap));
  EXPECT_FALSE(rex::QueryGuestRegion(block).has_value()) << "given back: the region shrank";
}

TEST_F(SystemHeapTest, HeapsOfOneMemoryStayApart) {
  uint32_t a = sh::Create(base(), 0, 0x10000, 0);
  uint32_t b = sh::Create(base(), 0, 0x10000, 0);
  uint32_t block = sh::Allocate(base(), a, 0, 64);
  EXPECT_FALSE(sh::Free(base(), b, 0, block));
  EXPECT_EQ(sh::BlockSize(base(), b, block), 0xFFFFFFFFu);
  EXPECT_TRUE(sh::Free(base(), a, 0, block));
  EXPECT_FALSE(sh::Free(base(), a, 0, block)) << "a second free of the same block";
  EXPECT_TRUE(Consistent(a));
  EXPECT_TRUE(Consistent(b));
}

// A freed block, whichever neighbours it merged with, is refused a second
// time, and merging keeps the bins whole.
TEST_F(SystemHeapTest, SecondFreeIsRefusedWhateverTheBlockMergedWith) {
  struct Case {
    const char* shape;
    bool free_before, free_after;
  };
  for (const Case& c : {Case{"alone", false, false}, Case{"into the one before", true, false},
                        Case{"taking in the one after", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.shape);
    uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
    uint32_t blocks[5];
    for (uint32_t& b : blocks) b = sh::Allocate(base(), heap, 0, 200);
    if (c.free_before) {
      ASSERT_TRUE(sh::Free(base(), heap, 0, blocks[1]));
    }
    if (c.free_after) {
      ASSERT_TRUE(sh::Free(base(), heap, 0, blocks[3]));
    }
    ASSERT_TRUE(sh::Free(base(), heap, 0, blocks[2]));
    EXPECT_FALSE(sh::Free(base(), heap, 0, blocks[2]));
    EXPECT_EQ(sh::BlockSize(base(), heap, blocks[2]), 0xFFFFFFFFu);
    sh::HeapStats stats;
    EXPECT_TRUE(Consistent(heap, &stats));
    EXPECT_EQ(stats.live_blocks, 4u - c.free_before - c.free_after);
    EXPECT_TRUE(sh::Destroy(base(), heap));
  }
}

// The check refuses a block whose tag disagrees with whether the block before
// it is live, either way, and takes the heap again once the tag is put back.
TEST_F(SystemHeapTest, CheckRefusesABlockThatMisreadsItsNeighbourBefore) {
  uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
  uint32_t blocks[4];
  for (uint32_t& b : blocks) b = sh::Allocate(base(), heap, 0, 2000);  // too large to be parked or held
  ASSERT_TRUE(sh::Free(base(), heap, 0, blocks[1]));
  ASSERT_TRUE(Consistent(heap));
  // The flag bits sit in the last byte of the tag word just below the block.
  const uint32_t kPrevLive = 2;
  for (uint32_t block : {blocks[1], blocks[2], blocks[3]}) {
    SCOPED_TRACE(block);
    const uint8_t flags = ReadU8(block - 1);
    WriteU8(block - 1, flags ^ kPrevLive);
    EXPECT_FALSE(Consistent(heap));
    WriteU8(block - 1, flags);
    EXPECT_TRUE(Consistent(heap));
  }
  EXPECT_TRUE(sh::Destroy(base(), heap));
}

TEST_F(SystemHeapTest, ResizeGrowsIntoFreeNeighbourAndOnlyMovesWhenAllowed) {
  uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
  uint32_t a = sh::Allocate(base(), heap, 0, 64);
  uint32_t b = sh::Allocate(base(), heap, 0, 64);
  uint32_t c = sh::Allocate(base(), heap, 0, 64);
  ASSERT_TRUE(a < b && b < c);
  WriteString(a, "keep me");
  // b is live behind a: no room where a stands, and none needed for the
  // size a has already.
  EXPECT_EQ(sh::Resize(base(), heap, sh::kResizeInPlaceOnly, a, sh::BlockSize(base(), heap, a)), a);
  EXPECT_EQ(sh::Resize(base(), heap, sh::kResizeInPlaceOnly, a, 120), 0u);
  EXPECT_EQ(ReadString(a), "keep me");
  ASSERT_TRUE(sh::Free(base(), heap, 0, b));
  EXPECT_EQ(sh::Resize(base(), heap, sh::kResizeInPlaceOnly, a, 120), a);
  EXPECT_GE(sh::BlockSize(base(), heap, a), 120u);
  // Shrinking gives the tail back, so it can be grown into again.
  EXPECT_EQ(sh::Resize(base(), heap, sh::kResizeInPlaceOnly, a, 16), a);
  EXPECT_EQ(sh::Resize(base(), heap, sh::kResizeInPlaceOnly, a, 120), a);
  // Past c there is no room in place; a plain resize moves with contents.
  uint32_t moved = sh::Resize(base(), heap, sh::kZeroMemory, a, 4000);
  ASSERT_NE(moved, 0u);
  EXPECT_NE(moved, a);
  EXPECT_EQ(ReadString(moved), "keep me");
  EXPECT_EQ(ReadU32(moved + 3996), 0u);
  EXPECT_EQ(sh::BlockSize(base(), heap, a), 0xFFFFFFFFu);
  EXPECT_TRUE(Consistent(heap));
}

// A freed small block waits for the next request of its size (aligned ones
// included, when it sits aligned) and is no room for others; the largest
// size that waits and the first freed at once are told apart by a smaller
// request, which a freed block's room serves.
TEST_F(SystemHeapTest, FreedSmallBlocksComeBackForTheirSize) {
  struct Case {
    uint32_t size, alignment;
    bool waits;
  };
  for (const Case& c : {Case{16, 0, true}, Case{1024, 0, true}, Case{40, 16, true}, Case{1032, 0, false}}) {
    SCOPED_TRACE(c.size);
    uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
    uint32_t first = sh::Allocate(base(), heap, 0, c.size, c.alignment);
    uint32_t fence = sh::Allocate(base(), heap, 0, 16);  // first cannot merge with the rest
    ASSERT_TRUE(first && fence);
    ASSERT_TRUE(sh::Free(base(), heap, 0, first));
    EXPECT_FALSE(sh::Free(base(), heap, 0, first));
    EXPECT_EQ(sh::BlockSize(base(), heap, first), 0xFFFFFFFFu);
    EXPECT_EQ(sh::Resize(base(), heap, 0, first, 8), 0u);
    sh::HeapStats stats;
    ASSERT_TRUE(Consistent(heap, &stats));
    EXPECT_EQ(stats.live_blocks, 1u);
    uint32_t small = sh::Allocate(base(), heap, 0, 8);
    EXPECT_EQ(small != first, c.waits);
    if (c.waits) {
      EXPECT_EQ(sh::Allocate(base(), heap, 0, c.size, c.alignment), first);
    }
    EXPECT_TRUE(Consistent(heap));
    EXPECT_TRUE(sh::Destroy(base(), heap));
  }
}

// The block a thread freed last is held for that thread: its next request of
// that size takes it back, another thread's request or free does not, and to
// every other call it is free.
TEST_F(SystemHeapTest, TheBlockAThreadFreedLastIsFreeToOthersAndBackForItsNextRequest) {
  uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
  uint32_t a = sh::Allocate(base(), heap, 0, 40);
  uint32_t fence = sh::Allocate(base(), heap, 0, 40);
  ASSERT_TRUE(sh::Free(base(), heap, 0, a));
  EXPECT_FALSE(sh::Free(base(), heap, 0, a));
  EXPECT_EQ(sh::BlockSize(base(), heap, a), 0xFFFFFFFFu);
  sh::HeapStats stats;
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 1u);
  uint32_t other = 0;
  bool other_freed = true;
  std::thread([&] {
    other_freed = sh::Free(base(), heap, 0, a);
    other = sh::Allocate(base(), heap, 0, 40);
  }).join();
  EXPECT_FALSE(other_freed) << "a second free from another thread";
  EXPECT_NE(other, a);
  EXPECT_NE(sh::Allocate(base(), heap, 0, 48), a) << "nor a request of another size";
  EXPECT_EQ(sh::Allocate(base(), heap, 0, 40), a);
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 4u);
  EXPECT_TRUE(sh::Free(base(), heap, 0, fence));
}

// A held block of a heap that is gone is never handed out by the heap made
// after it, even at the same handle.
TEST_F(SystemHeapTest, AHeldBlockDiesWithItsHeap) {
  uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
  uint32_t a = sh::Allocate(base(), heap, 0, 40);
  sh::Allocate(base(), heap, 0, 40);
  ASSERT_TRUE(sh::Free(base(), heap, 0, a));
  ASSERT_TRUE(sh::Destroy(base(), heap));
  uint32_t again = sh::Create(base(), 0, 0x10000, 0);
  ASSERT_EQ(again, heap);
  EXPECT_NE(sh::Allocate(base(), again, 0, 40), 0u);
  sh::HeapStats stats;
  ASSERT_TRUE(Consistent(again, &stats));
  EXPECT_EQ(stats.live_blocks, 1u) << "the block came from the new heap's own room";
}

// A heap that cannot grow frees its waiting blocks for a request that needs
// their room together.
TEST_F(SystemHeapTest, WaitingBlocksMergeBeforeAHeapGrows) {
  uint32_t heap = sh::Create(base(), 0, 0x1000, 0x10000);
  std::vector<uint32_t> blocks;
  while (uint32_t b = sh::Allocate(base(), heap, 0, 100)) blocks.push_back(b);
  ASSERT_GT(blocks.size(), 400u);
  for (uint32_t b : blocks) ASSERT_TRUE(sh::Free(base(), heap, 0, b));
  sh::HeapStats stats;
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 0u);
  const uint32_t segments = stats.segments;
  uint32_t big = sh::Allocate(base(), heap, 0, 0x8000);
  EXPECT_NE(big, 0u);
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 1u);
  EXPECT_EQ(stats.segments, segments);
  // The same for a request that carries flags.
  ASSERT_TRUE(sh::Free(base(), heap, 0, big));
  for (int i = 0; i < 8; ++i) sh::Free(base(), heap, 0, sh::Allocate(base(), heap, 0, 1000));
  EXPECT_NE(sh::Allocate(base(), heap, sh::kZeroMemory, 0xC000), 0u);
  EXPECT_TRUE(Consistent(heap));
}

TEST_F(SystemHeapTest, LimitedHeapRefusesToGrowPastItsMaximum) {
  uint32_t heap = sh::Create(base(), 0, 0x1000, 0x20000);
  ASSERT_NE(heap, 0u);
  EXPECT_NE(sh::Allocate(base(), heap, 0, 0x10000), 0u);
  EXPECT_EQ(sh::Allocate(base(), heap, 0, 0x40000), 0u);
  EXPECT_TRUE(Consistent(heap));
  uint32_t open = sh::Create(base(), 0, 0x1000, 0);
  EXPECT_NE(sh::Allocate(base(), open, 0, 0x400000), 0u);
}

TEST_F(SystemHeapTest, ZeroFlagClearsNewBlocks) {
  uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
  uint32_t a = sh::Allocate(base(), heap, 0, 256);
  rex::FillBytes(base(), a, 0x5A, 256);
  ASSERT_TRUE(sh::Free(base(), heap, 0, a));
  uint32_t b = sh::Allocate(base(), heap, sh::kZeroMemory, 256);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(ReadU8(b + i), 0) << i;
}

// A zeroed request takes the free block of exactly its size, a small bin's
// or a large one's, before the heap's larger free room after it.
TEST_F(SystemHeapTest, AZeroedRequestTakesTheFreeBlockOfItsOwnSize) {
  for (uint32_t tail : {800u, 2800u}) {
    SCOPED_TRACE(tail);
    uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
    uint32_t a = sh::Allocate(base(), heap, 0, 1192 + tail);
    ASSERT_TRUE(sh::Allocate(base(), heap, 0, 16));  // the tail cannot join the room after
    rex::FillBytes(base(), a, 0x5A, 1192 + tail);
    ASSERT_EQ(sh::Resize(base(), heap, sh::kResizeInPlaceOnly, a, 1192), a);
    ASSERT_EQ(sh::BlockSize(base(), heap, a), 1192u);
    const uint32_t freed = a + 1192 + 8;
    uint32_t b = sh::Allocate(base(), heap, sh::kZeroMemory, tail - 8);
    EXPECT_EQ(b, freed);
    for (uint32_t i = 0; i < tail - 8; i += 4) ASSERT_EQ(ReadU32(b + i), 0u) << i;
    EXPECT_TRUE(Consistent(heap));
    EXPECT_TRUE(sh::Destroy(base(), heap));
  }
}

TEST_F(SystemHeapTest, RequestsBeyondTheRangeFail) {
  EXPECT_EQ(sh::Create(base(), 0, 0xF0000000u, 0), 0u);
  uint32_t heap = sh::Create(base(), 0, 0x1000, 0);
  EXPECT_EQ(sh::Allocate(base(), heap, 0, 0xFFFFFFF0u), 0u);
  EXPECT_EQ(sh::Allocate(base(), 0, 0, 16), 0u);
  EXPECT_TRUE(Consistent(heap));
}

TEST_F(SystemHeapTest, GuestCallsReachTheHeap) {
  auto heap = Call(tb::slots::SystemHeapCreate, {0, 0x8000, 0}).u32();
  ASSERT_TRUE(sh::IsHeap(base(), heap));
  auto block = Call(tb::slots::SystemHeapAllocate, {heap, 0, 100}).u32();
  ASSERT_NE(block, 0u);
  EXPECT_GE(Call(tb::slots::SystemHeapSize, {heap, 0, block}).u32(), 100u);
  EXPECT_EQ(Call(tb::slots::SystemHeapResize, {heap, sh::kResizeInPlaceOnly, block, 40}).u32(),
            block);
  EXPECT_EQ(Call(tb::slots::SystemHeapFree, {heap, 0, block}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::SystemHeapFree, {heap, 0, block}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::SystemHeapDestroy, {heap}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::SystemHeapDestroy, {heap}).u32(), heap);
}

TEST_F(SystemHeapTest, DefaultAllocationIsSixteenByteAligned) {
  std::vector<uint32_t> blocks;
  for (uint32_t size : {1u, 24u, 100u, 5000u}) {
    uint32_t block = Call(tb::slots::SystemDefaultAllocate, {size, 0x00800000}).u32();
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % 16, 0u);
    blocks.push_back(block);
  }
  uint32_t heap = sh::DefaultHeap(base());
  sh::HeapStats stats;
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 4u);
  for (uint32_t b : blocks) Call(tb::slots::SystemDefaultFree, {b, 0x00800000});
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 0u);
}

// Threads sharing one heap never get the same block and leave it whole.
TEST_F(SystemHeapTest, ThreadsSharingAHeapKeepItWhole) {
  uint32_t heap = sh::Create(base(), 0, 0x10000, 0);
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  std::atomic<int> overlaps{0}, ready{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All start together, so their calls meet.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      std::vector<uint32_t> mine;
      for (int i = 0; i < kRounds; ++i) {
        // Every other request of one size: it often takes the block its
        // thread held, and the next free holds one again, without the lock.
        uint32_t size = i % 2 ? 24 : 8 + static_cast<uint32_t>((i * 37 + t * 11) % 300);
        uint32_t block = sh::Allocate(base(), heap, 0, size);
        if (!block) continue;
        rex::FillBytes(base(), block, static_cast<uint8_t>(t + 1), size);
        mine.push_back(block);
        if (mine.size() > 16) {
          uint32_t old = mine.front();
          mine.erase(mine.begin());
          if (ReadU8(old) != t + 1) ++overlaps;
          sh::Free(base(), heap, 0, old);
        }
      }
      for (uint32_t b : mine) sh::Free(base(), heap, 0, b);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  sh::HeapStats stats;
  ASSERT_TRUE(Consistent(heap, &stats));
  EXPECT_EQ(stats.live_blocks, 0u);
}

}  // namespace
