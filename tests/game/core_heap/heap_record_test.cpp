/*
 * Runs the heap functions through their guest slots and judges them by what they leave in guest
 * memory: the heap's record, the interface table shared by the heaps, the linked list of heaps and
 * the last-used word. A test usually creates a heap, allocates from it by its address and then
 * reads the record in place. Where a callee has to fail, or its calls have to be counted, a double
 * is put on its slot before the call under test.
 */
#include <gtest/gtest.h>

#include "consolelib/system_heap.h"
#include "core_heap/heap.h"
#include "support/guest_bench.h"

namespace {

using tb::HeapRecord;

constexpr uint32_t kHandle = 0x20000000;  // out words of HeapCreate
constexpr uint32_t kStats = 0x20000100;

class HeapRecordTest : public tb::test::GuestBench {
 protected:
  // The address comes from the out word, not from the call's own result, so a refused creation
  // shows here as 0.
  uint32_t Create(uint32_t size = 0x10000, uint32_t flags = 0, uint32_t out = kHandle) {
    Call(tb::slots::HeapCreate, {out, size, flags});
    return ReadU32(out);
  }
  // The reference lies on live guest memory: later calls change what it shows, and writing through
  // it changes the heap.
  HeapRecord& Rec(uint32_t heap) { return tb::View<HeapRecord>(base(), heap); }
  uint32_t Alloc(uint32_t heap, uint32_t size) {
    return Call(tb::slots::HeapAllocate, {heap, size}).u32();
  }
};

TEST_F(HeapRecordTest, CreationFillsTheTableOnceAndInitialisesTheRecord) {
  // 0x60 goes in and 0x44 is kept: 0x40 stays, 0x20 is dropped and 0x04 is added.
  uint32_t heap = Create(0x8000, 0x20 | 0x40);
  ASSERT_NE(heap, 0u);
  EXPECT_EQ(ReadU32(tb::kHeapTableReady), 1u);
  EXPECT_EQ(ReadU32(tb::kHeapInterfaceTable + 0), tb::slots::RawBlockAllocate.guest_address());
  EXPECT_EQ(ReadU32(tb::kHeapInterfaceTable + 36), 0x82345D68u);
  EXPECT_EQ(ReadU32(tb::kHeapInterfaceTable + 44), tb::slots::HeapWalkBlocks.guest_address());
  // This word is 0 after the first fill, which makes it a probe: a second fill would put 0 back
  // over the 0x1234 written below.
  EXPECT_EQ(ReadU32(tb::kHeapInterfaceTable + 28), 0u);
  auto& r = Rec(heap);
  EXPECT_EQ(r.magic, tb::kHeapMagic);
  EXPECT_EQ(r.flags, 0x40u | 0x04u) << "0x20 is cleared before it can imply 0x02";
  EXPECT_EQ(r.table, tb::kHeapInterfaceTable);
  EXPECT_EQ(r.budget, 0x8000u);
  EXPECT_EQ(r.remaining, 0x8000u);
  // An empty heap has its lowest block above its highest, so no address lies between them.
  EXPECT_EQ(r.smallest_size, 0xFFFFFFFFu);
  EXPECT_EQ(r.lowest_block, 0xFFFFFFFFu);
  EXPECT_EQ(r.highest_block, 0u);
  EXPECT_EQ(r.reserved100, 0xFFFFFFFFu);
  // Both alignments are logarithms: 2 means 4 bytes for the system heap, 5 means 32 bytes for this
  // one.
  EXPECT_EQ(r.system_alignment_log2, 2);
  EXPECT_EQ(r.alignment_log2, 5);
  EXPECT_EQ(r.guard_size, 32u);
  EXPECT_EQ(r.root.raw, 0xFFFFFFFFu);
  EXPECT_TRUE(tb::sysheap::IsHeap(base(), r.system_heap));
  EXPECT_EQ(ReadU32(tb::kHeapList + 4), heap);

  // A second creation leaves the table as it finds it.
  WriteU32(tb::kHeapInterfaceTable + 28, 0x1234);
  // The guard size word serves one creation: the second heap takes 64 from it and the word goes
  // back to 0, while the first heap had the default of 32.
  WriteU32(tb::kNextHeapGuardSize, 64);
  uint32_t second = Create(0x1000, 0, kHandle + 4);
  EXPECT_EQ(ReadU32(tb::kHeapInterfaceTable + 28), 0x1234u);
  EXPECT_EQ(Rec(second).guard_size, 64u);
  EXPECT_EQ(ReadU32(tb::kNextHeapGuardSize), 0u);
  // Newest heap first.
  EXPECT_EQ(ReadU32(tb::kHeapList + 4), second);
  EXPECT_EQ(Rec(second).link.next, heap);
  EXPECT_EQ(Rec(heap).link.prev, second);
}

// The first creation clears the list words over what the memory held, so
// the list holds the new heap alone.
TEST_F(HeapRecordTest, FirstCreationStartsTheListEmptyOverOldBytes) {
  rex::FillBytes(base(), tb::kHeapList, 0xA5, 8);
  uint32_t heap = Create();
  ASSERT_NE(heap, 0u);
  EXPECT_EQ(ReadU32(tb::kHeapList), 0u);
  EXPECT_EQ(ReadU32(tb::kHeapList + 4), heap);
  // The list is not circular: the first heap points back to the list words themselves, and the
  // last one ends with 0.
  EXPECT_EQ(Rec(heap).link.prev, tb::kHeapList);
  EXPECT_EQ(Rec(heap).link.next, 0u);
}

TEST_F(HeapRecordTest, TraceFlagInstallsTheTraceHooks) {
  // Both failure hooks receive one address, the same that the interface table holds at offset 36.
  auto& r = Rec(Create(0x1000, tb::kHeapTrace));
  EXPECT_EQ(r.alloc_hook, tb::slots::HeapReportBlock.guest_address());
  EXPECT_EQ(r.alloc_fail_hook, 0x82345D68u);
  EXPECT_EQ(r.resize_hook, tb::slots::HeapHookPassResult.guest_address());
  EXPECT_EQ(r.resize_fail_hook, 0x82345D68u);
  EXPECT_EQ(r.release_hook, tb::slots::HeapReportRelease.guest_address());
}

// asked is the argument, stored the logarithm expected in the record, result the alignment the
// call returns.
struct AlignmentCase {
  uint32_t asked;
  uint8_t stored;
  uint32_t result;
};

TEST_F(HeapRecordTest, AlignmentIsKeptAsItsLogarithm) {
  uint32_t heap = Create();
  // A value between powers of two goes down: 24 has 16 as its top bit, so 4 is stored and 16
  // returned. 0 acts like 1. 0x10010 also gives 16, because the bit above the low half does not
  // count.
  for (AlignmentCase c : {AlignmentCase{16, 4, 16}, {24, 4, 16}, {0, 0, 1}, {1, 0, 1},
                          {3, 1, 2}, {0x10010, 4, 16}, {0x8000, 15, 0x8000}}) {
    EXPECT_EQ(Call(tb::slots::HeapSetAlignment, {heap, c.asked}).u32(), c.result) << c.asked;
    EXPECT_EQ(Rec(heap).alignment_log2, c.stored) << c.asked;
  }
  // A delegate in the table takes the setting over.
  auto& delegate = Double(tb::slots::HeapHookPassResult);
  WriteU32(tb::kHeapInterfaceTable + 32, tb::slots::HeapHookPassResult.guest_address());
  // The double leaves the record alone, so the result of 8, which is 1 << 3, must come from the
  // stored logarithm and not from the 64 asked for.
  Rec(heap).alignment_log2 = 3;
  EXPECT_EQ(Call(tb::slots::HeapSetAlignment, {heap, 64}).u32(), 8u);
  ASSERT_EQ(delegate.count(), 1u);
  EXPECT_EQ(delegate.last().r[1], 64u);
}

TEST_F(HeapRecordTest, BlockAddressesFollowTheAlignment) {
  uint32_t heap = Create();
  // Sizes 24 to 31 are mostly no multiple of the alignment, so the addresses can't come out right
  // by the sizes alone.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Alloc(heap, 24 + i) % 32, 0u) << "default alignment 32";
  Call(tb::slots::HeapSetAlignment, {heap, 4});
  uint32_t block = Alloc(heap, 24);
  // The header takes the 44 bytes before the block, and its word at offset 28 holds the address
  // where the header starts when there is no gap.
  EXPECT_EQ(block, ReadU32(block - 44 + 28) + 44) << "no gap at or below the system's alignment";
  EXPECT_EQ(ReadU16(block - 4), 0u);
}

TEST_F(HeapRecordTest, StatisticsCopyIsExactlyNineWords) {
  uint32_t heap = Create(0x4000);
  Call(tb::slots::HeapSetAlignment, {heap, 16});
  Alloc(heap, 100);
  // The fill covers one word before the target, the nine words and one word after: 4 + 36 + 4 = 44
  // bytes. The outer two must survive the copy.
  rex::FillBytes(base(), kStats - 4, 0x77, 44);
  Call(tb::slots::CopyHeapStats, {heap, kStats});
  EXPECT_EQ(ReadU32(kStats - 4), 0x77777777u);
  EXPECT_EQ(ReadU32(kStats + 36), 0x77777777u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ReadU32(kStats + 4 * i), ReadU32(heap + 40 + 4 * i));
  EXPECT_EQ(ReadU32(kStats), 0x4000u);
  EXPECT_EQ(ReadU32(kStats + 8), 100u);
}

TEST_F(HeapRecordTest, DestroyUnlinksAndClearsTheLastUsedWordOnlyForItsHeap) {
  uint32_t a = Create(0x1000, 0, kHandle);
  uint32_t b = Create(0x1000, 0, kHandle + 4);
  // Read the system heap now, because the record can't be relied on once the heap is destroyed.
  uint32_t system = Rec(a).system_heap;
  // This block is still allocated when its heap is destroyed, so destruction must not need an
  // empty heap.
  Alloc(a, 500);
  Call(tb::slots::SetLastUsedHeap, {b});
  Call(tb::slots::HeapDestroy, {a});
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), b);
  EXPECT_FALSE(tb::sysheap::IsHeap(base(), system));
  EXPECT_EQ(ReadU32(tb::kHeapList + 4), b);
  EXPECT_EQ(Rec(b).link.next, 0u);
  Call(tb::slots::HeapDestroy, {b});
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), 0u);
  EXPECT_EQ(ReadU32(tb::kHeapList + 4), 0u);
}

TEST_F(HeapRecordTest, UnlinkMarksTheRecordDead) {
  uint32_t heap = Create();
  Call(tb::slots::SetLastUsedHeap, {heap});
  // Unlinking alone leaves the record's memory readable, which is why the magic can still be
  // checked.
  Call(tb::slots::HeapUnlink, {heap});
  EXPECT_EQ(Rec(heap).magic, tb::kHeapDeadMagic);
  EXPECT_EQ(ReadU32(tb::kLastUsedHeap), 0u);
}

TEST_F(HeapRecordTest, OwnerSearchReleasesIntoTheHeapThatHoldsTheBlock) {
  uint32_t heaps[3];
  uint32_t blocks[3];
  for (uint32_t i = 0; i < 3; ++i) {
    heaps[i] = Create(0x1000, 0, kHandle + 4 * i);
    blocks[i] = Alloc(heaps[i], 64);
    // The second block keeps each heap populated, so the release below takes the count from 2 to
    // 1.
    Alloc(heaps[i], 64);
  }
  Call(tb::slots::FreeToOwningHeap, {blocks[1]});
  EXPECT_EQ(Rec(heaps[1]).block_count, 1u);
  EXPECT_EQ(Rec(heaps[1]).release_count, 1u);
  EXPECT_EQ(Rec(heaps[0]).block_count, 2u);
  EXPECT_EQ(Rec(heaps[2]).block_count, 2u);
  // The two owner tests take their arguments in opposite order: block then heap here, heap then
  // block in the callback.
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlock, {blocks[0], heaps[0]}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlock, {blocks[0], heaps[2]}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlockCallback, {heaps[2], blocks[2]}).u32(), 1u);
}

// With one block the root record is the tree's top: the search must pass it
// by its key, not by where the record lies.
TEST_F(HeapRecordTest, OwnerTestFindsTheOnlyBlockBelowTheRootRecord) {
  uint32_t heap = Create();
  uint32_t block = Alloc(heap, 64);
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlock, {block, heap}).u32(), 1u);
}

TEST_F(HeapRecordTest, OwnerTestOutsideTheHeapsRangeSkipsTheTree) {
  uint32_t heap = Create();
  uint32_t block = Alloc(heap, 64);
  // The double goes in after the allocation, so the count covers the two owner tests alone. With a
  // single block, 32 bytes to either side is already out of range.
  auto& find = Double(tb::slots::TreeFind);
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlock, {block - 32, heap}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::HeapOwnsBlock, {block + 32, heap}).u32(), 0u);
  EXPECT_EQ(find.count(), 0u);
}

TEST_F(HeapRecordTest, BlockOfNoHeapIsLeftAloneWithOneLogLine) {
  uint32_t heap = Create();
  Alloc(heap, 64);
  // This must be a copy: a reference would compare the record with itself at the end and pass
  // whatever had changed.
  auto before = Rec(heap);
  tb::test::LogCapture log;
  auto result = Call(tb::slots::FreeToOwningHeap, {0x20001000});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.Contains("0x20001000"));
  EXPECT_EQ(std::memcmp(&before, &Rec(heap), sizeof before), 0);
}

TEST_F(HeapRecordTest, HeapThatCannotBeCreatedIsReportedAndRefused) {
  DoubleReturning(tb::slots::SystemHeapCreate, 0);
  tb::test::LogCapture log;
  // The old value shows that a failed creation writes 0 to the out word and does not just leave
  // it.
  WriteU32(kHandle, 0xDEADBEEF);
  Call(tb::slots::HeapCreate, {kHandle, 0x1000, 0});
  EXPECT_EQ(ReadU32(kHandle), 0u);
  EXPECT_TRUE(log.Contains("no system heap"));
  // The 0 from a failed creation may be passed on: these calls return 0 or do nothing, and none
  // stops the guest.
  EXPECT_EQ(Call(tb::slots::HeapSetAlignment, {0, 16}).u32(), 0u);
  EXPECT_EQ(Alloc(0, 16), 0u);
  EXPECT_FALSE(Call(tb::slots::HeapRelease, {0, 0x1000}).stopped);
  EXPECT_FALSE(Call(tb::slots::HeapDestroy, {0}).stopped);
}

TEST_F(HeapRecordTest, HeapWhoseRecordCannotBeAllocatedGivesItsSystemHeapBack) {
  // Here the system heap does get created and only the allocation of the record fails, so the
  // system heap must be destroyed once.
  DoubleReturning(tb::slots::SystemHeapAllocate, 0);
  auto& destroy = Double(tb::slots::SystemHeapDestroy);
  tb::test::LogCapture log;
  Call(tb::slots::HeapCreate, {kHandle, 0x1000, 0});
  EXPECT_EQ(ReadU32(kHandle), 0u);
  EXPECT_EQ(destroy.count(), 1u);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
