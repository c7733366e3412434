/*
 * Runs the five game memory pools on guest heaps and checks which pool a block comes from, when
 * the pools are made and when they are emptied. The fixture writes only the pool table; the heaps
 * appear with the first pool allocation or with InitGamePools, so a test that looks at a pool's
 * record has to do one of these first. Pool 0 serves the general allocations, the stage reset
 * empties pool 1, and pools 2 and 3 take turns as the frame pool. Doubles are used to watch a call
 * or to force a failure.
 */
#include <gtest/gtest.h>

#include "consolelib/crt.h"
#include "consolelib/system_heap.h"
#include "core_heap/heap.h"
#include "game_pools/pools.h"
#include "support/guest_bench.h"

namespace {

using tb::HeapRecord;
using tb::PoolHeapWord;

constexpr uint32_t kNames = 0x82001000;
constexpr uint32_t kSizes[5] = {0x40000, 0x20000, 0x8000, 0x8000, 0x4000};
// Pool 1 has the only flag, so a stage reset that rebuilt it without the flags of its table entry
// would be noticed.
constexpr uint32_t kFlags[5] = {0, tb::kHeapFillNew, 0, 0, 0};

class PoolsTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    for (uint32_t i = 0; i < 5; ++i) {
      uint32_t entry = tb::PoolEntryAddress(i);
      WriteString(kNames + 16 * i, "pool" + std::to_string(i));
      // An entry holds the name's address at + 0, the budget at + 4 and the flags at + 8. The heap
      // word is left for the pool creation to fill.
      WriteU32(entry, kNames + 16 * i);
      WriteU32(entry + 4, kSizes[i]);
      WriteU32(entry + 8, kFlags[i]);
    }
    WriteU32(tb::kCurrentPoolIndex, 0);
  }
  uint32_t Heap(uint32_t pool) { return ReadU32(PoolHeapWord(pool)); }
  // Looks the heap word up on each call, so it shows the pool's present heap. Before the pools are
  // made that word is 0 and there is no record to view.
  HeapRecord& Rec(uint32_t pool) { return tb::View<HeapRecord>(base(), Heap(pool)); }
  uint32_t GameAlloc(uint32_t size) { return Call(tb::slots::GameAlloc, {size}).u32(); }
};

TEST_F(PoolsTest, FirstAllocationCreatesAllFivePoolsInOrder) {
  std::vector<uint32_t> created;
  // Notes the heap word's address from r3 and then runs the real routine, so the pools do get made
  // and their records can be checked below.
  Double(tb::slots::HeapCreate, [&](tb::PPCContext& c, uint8_t* b) {
    created.push_back(c.r3.u32);
    tb::HeapCreate(c, b);
  });
  uint32_t block = GameAlloc(64);
  ASSERT_NE(block, 0u);
  ASSERT_EQ(created.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(created[i], PoolHeapWord(i));
    EXPECT_EQ(Rec(i).budget, kSizes[i]);
    EXPECT_EQ(Rec(i).flags, kFlags[i]);
    EXPECT_EQ(Rec(i).alignment_log2, 4) << "every pool aligns to 16";
  }
  EXPECT_EQ(ReadU8(tb::kPoolsReady), 1);
  EXPECT_EQ(Rec(0).block_count, 1u);
  EXPECT_EQ(block % 16, 0u);
  // Later calls find the pools there.
  GameAlloc(64);
  Call(tb::slots::InitGamePools);
  EXPECT_EQ(created.size(), 5u);
}

// An allocation from a pool by index makes the pools first, as the general
// one does.
TEST_F(PoolsTest, AFirstAllocationByIndexCreatesThePoolsToo) {
  const uint32_t block = Call(tb::slots::PoolAlloc, {64, 3}).u32();
  ASSERT_NE(block, 0u);
  EXPECT_EQ(ReadU8(tb::kPoolsReady), 1);
  EXPECT_EQ(Rec(3).block_count, 1u);
  EXPECT_EQ(Rec(0).block_count, 0u);
}

TEST_F(PoolsTest, EveryAllocationReportsPoolZeroAsLastUsed) {
  WriteU32(tb::kLastUsedHeap, 0x5A5A5A5A);
  Call(tb::slots::InitGamePools);
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), Heap(0)) << "making the pools reports pool zero too";
  for (uint32_t pool : {1u, 3u, 4u}) {
    // Cleared before each call, so that the value left by the previous one cannot pass for a new
    // report.
    WriteU32(tb::kLastUsedHeap, 0);
    EXPECT_NE(Call(tb::slots::PoolAlloc, {32, pool}).u32(), 0u);
    EXPECT_EQ(ReadU32(tb::kLastUsedHeap), Heap(0)) << pool;
    EXPECT_EQ(Rec(pool).block_count, 1u);
  }
  WriteU32(tb::kLastUsedHeap, 0);
  Call(tb::slots::PoolAllocRaw, {32, 2});
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), Heap(0));
}

TEST_F(PoolsTest, AttributeWordRoutesByAllocatorId) {
  tb::sysheap::HeapStats before, after;
  ASSERT_TRUE(tb::sysheap::Check(base(), tb::sysheap::DefaultHeap(base()), &before));
  // The allocator id lies in bits 16 to 23, and 128 picks the system heap. This part has to come
  // before any pool allocation, because it checks that the pools are still unmade.
  uint32_t system_block = Call(tb::slots::AllocWithAttributes, {100, 128u << 16}).u32();
  ASSERT_NE(system_block, 0u);
  ASSERT_TRUE(tb::sysheap::Check(base(), tb::sysheap::DefaultHeap(base()), &after));
  EXPECT_EQ(after.live_blocks, before.live_blocks + 1) << "a block of the system's default heap";
  EXPECT_EQ(ReadU8(tb::kPoolsReady), 0) << "the system path leaves the pools alone";
  EXPECT_EQ(Heap(0), 0u);
  EXPECT_GE(tb::sysheap::BlockSize(base(), tb::sysheap::DefaultHeap(base()), system_block), 100u);

  // Here the id is 0x7F, 127, under a top byte of 0xFF. The free below passes a top byte of 0 and
  // still reaches pool 0.
  uint32_t pool_block = Call(tb::slots::AllocWithAttributes, {100, 0xFF7F0000u}).u32();
  ASSERT_NE(pool_block, 0u);
  EXPECT_EQ(ReadU8(tb::kPoolsReady), 1);
  EXPECT_EQ(Rec(0).block_count, 1u);
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), Heap(0));

  Call(tb::slots::FreeWithAttributes, {pool_block, 127u << 16});
  EXPECT_EQ(Rec(0).block_count, 0u);
  // Doubled only now, because the free above had to reach the real pool. From here on a free is
  // just recorded.
  auto& system_free = Double(tb::slots::SystemDefaultFree);
  auto& pool_release = Double(tb::slots::HeapRelease);
  Call(tb::slots::FreeWithAttributes, {system_block, 0x00800000});
  EXPECT_EQ(pool_release.count(), 0u);
  ASSERT_EQ(system_free.count(), 1u);
  EXPECT_EQ(system_free.last().r[0], system_block);
  EXPECT_EQ(system_free.last().r[1], 0x00800000u);
}

// A flip empties the pool it switches to. A block made in frame n therefore outlives the flip to n
// + 1 and is gone after the flip to n + 2, so its address must not be kept longer.
TEST_F(PoolsTest, FramePoolBlocksLiveTwoFrames) {
  Call(tb::slots::InitGamePools);
  Call(tb::slots::FlipFramePool);  // frame n: pool 2
  EXPECT_EQ(ReadU32(tb::kCurrentPoolIndex), 2u);
  uint32_t frame_heap = Heap(2);
  uint32_t block = Call(tb::slots::CurrentPoolAlloc, {48}).u32();
  ASSERT_NE(block, 0u);
  WriteString(block, "frame n");
  Call(tb::slots::FlipFramePool);  // frame n + 1: pool 3
  EXPECT_EQ(ReadU32(tb::kCurrentPoolIndex), 3u);
  EXPECT_EQ(Heap(2), frame_heap);
  EXPECT_EQ(ReadString(block), "frame n");
  EXPECT_EQ(Rec(2).block_count, 1u);
  Call(tb::slots::FlipFramePool);  // frame n + 2: pool 2 is emptied
  EXPECT_EQ(ReadU32(tb::kCurrentPoolIndex), 2u);
  EXPECT_EQ(Rec(2).block_count, 0u);
  EXPECT_EQ(Rec(2).alignment_log2, 4);
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlock, {block, Heap(2)}).u32(), 0u);
}

TEST_F(PoolsTest, FlipFromAnyOtherIndexGoesToPoolTwo) {
  Call(tb::slots::InitGamePools);
  // Index 2 is the one that leads to 3. An index out of range, such as 0xFFFFFFFF, is thus back on
  // a frame pool after one flip.
  for (uint32_t start : {0u, 3u, 4u, 0xFFFFFFFFu}) {
    WriteU32(tb::kCurrentPoolIndex, start);
    Call(tb::slots::FlipFramePool);
    EXPECT_EQ(ReadU32(tb::kCurrentPoolIndex), 2u) << start;
  }
}

TEST_F(PoolsTest, StageResetEmptiesOnlyTheStagePool) {
  Call(tb::slots::InitGamePools);
  uint32_t kept[5];
  for (uint32_t pool = 0; pool < 5; ++pool) {
    // One block in each pool makes a reset of the wrong pool visible as a block count of 0.
    Call(tb::slots::PoolAlloc, {64, pool});
    kept[pool] = Heap(pool);
  }
  Call(tb::slots::ResetStagePool);
  for (uint32_t pool : {0u, 2u, 3u, 4u}) {
    EXPECT_EQ(Heap(pool), kept[pool]);
    EXPECT_EQ(Rec(pool).block_count, 1u);
  }
  EXPECT_EQ(Rec(1).block_count, 0u);
  EXPECT_EQ(Rec(1).budget, kSizes[1]);
  EXPECT_EQ(Rec(1).flags, kFlags[1]);
  EXPECT_EQ(Rec(1).alignment_log2, 4);
}

TEST_F(PoolsTest, DuplicateCopiesOrReturnsZeroWithoutCopying) {
  Call(tb::slots::InitGamePools);
  WriteString(0x82002000, "set-up record");
  // 14 is the 13 characters plus the terminator. The pool's in_use then counts the bytes asked
  // for, 14, without rounding up to the alignment of 16.
  uint32_t copy = Call(tb::slots::PoolDuplicateBlock, {0x82002000, 14, 1}).u32();
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(ReadString(copy), "set-up record");
  EXPECT_EQ(Rec(1).in_use, 14u);

  // With the allocation failing, a copy would go to guest address 0, so the routine has to return
  // before it copies.
  DoubleReturning(tb::slots::HeapAllocate, 0);
  auto& copier = Double(tb::slots::CrtMemcpy);
  EXPECT_EQ(Call(tb::slots::PoolDuplicateBlock, {0x82002000, 14, 1}).u32(), 0u);
  EXPECT_EQ(copier.count(), 0u);
}

TEST_F(PoolsTest, ShrinkRoutineResizesAPoolBlockInPlace) {
  uint32_t block = GameAlloc(4000);
  WriteString(block, "package region");
  // The block keeps its address, so pointers to it stay valid, while the bytes in use fall from
  // 4000 to 1000.
  EXPECT_EQ(Call(tb::slots::PoolAllocAligned, {block, 1000, 0}).u32(), block);
  EXPECT_EQ(Rec(0).in_use, 1000u);
  EXPECT_EQ(ReadString(block), "package region");
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), Heap(0));
  Call(tb::slots::PoolFree, {block, 0});
  EXPECT_EQ(Rec(0).block_count, 0u);
}

TEST_F(PoolsTest, GameFreeReleasesIntoPoolZero) {
  uint32_t block = GameAlloc(10);
  Call(tb::slots::GameFree, {block});
  EXPECT_EQ(Rec(0).block_count, 0u);
  EXPECT_EQ(Rec(0).release_count, 1u);
  Call(tb::slots::GameFree, {0});
  EXPECT_EQ(Rec(0).release_count, 1u) << "freeing nothing changes nothing";
  // The free routine the start-ups install releases into pool 0 too.
  block = GameAlloc(10);
  Call(tb::slots::PoolFreeDefault, {block});
  EXPECT_EQ(Rec(0).block_count, 0u);
  EXPECT_EQ(Rec(0).release_count, 2u);
}

TEST_F(PoolsTest, FailedAllocationIsPassedOnUnchanged) {
  // The pools are made before the double goes in, so that just the allocations below meet the
  // failure.
  Call(tb::slots::InitGamePools);
  DoubleReturning(tb::slots::SystemHeapAllocate, 0);
  EXPECT_EQ(GameAlloc(10), 0u);
  EXPECT_EQ(Call(tb::slots::CurrentPoolAlloc, {10}).u32(), 0u);
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), Heap(0));
}

TEST_F(PoolsTest, FlippingForManyFramesReusesTheSameGuestMemory) {
  Call(tb::slots::InitGamePools);
  uint32_t reserved_end = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    Call(tb::slots::FlipFramePool);
    // 40000 bytes are more than the 0x8000 (32768) budget of pools 2 and 3, and the allocation
    // still has to succeed.
    for (uint32_t size : {64u, 3000u, 40000u})
      ASSERT_NE(Call(tb::slots::CurrentPoolAlloc, {size}).u32(), 0u);
    if (frame % 200 == 0) Call(tb::slots::ResetStagePool);
    // By frame 10 both frame pools have been emptied and filled again several times and one stage
    // reset has run. Any later growth would mean that memory is not being reused.
    if (frame == 10) reserved_end = tb::sysheap::RangeHighWater(base());
  }
  EXPECT_EQ(tb::sysheap::RangeHighWater(base()), reserved_end);
}

}  // namespace
