/*
 * Drives the guest heap routines through block lifetimes and checks the heap record's counters,
 * the bytes around the blocks and the calls that reach the system heap or a hook. Create makes a
 * heap and reads its address from a guest word, Alloc and Release call into it, and Rec views its
 * record in place. The tracking tests add a second heap that holds a record for each tracked
 * block, and the debug tests cover validation, walking, fill checks and tracing. Doubles replace
 * guest routines to record their arguments, pass calls on or force a result.
 */
#include <gtest/gtest.h>

#include "consolelib/system_heap.h"
#include "core_heap/heap.h"
#include "support/guest_bench.h"
#include "image_constants.h"
#include "rex/thread.h"

namespace {

using tb::HeapRecord;

constexpr uint32_t kHandle = 0x20000000;
constexpr uint32_t kOut = 0x20000100;
constexpr uint32_t kTagLists = 0x20000200;  // 4 tag list heads
constexpr uint32_t kBudget = 0x10000;

class HeapAllocateTest : public tb::test::GuestBench {
 protected:
  // Routine words go through the filled indirect-call table, as in the game.
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
  }
  // The heap's address comes back through the guest word at out, so a test that needs two heaps
  // must pass different out words. Alignment is set before the first allocation, since it is part
  // of each raw request.
  uint32_t Create(uint32_t flags = 0, uint32_t out = kHandle, uint32_t alignment = 16) {
    Call(tb::slots::HeapCreate, {out, kBudget, flags});
    uint32_t heap = ReadU32(out);
    Call(tb::slots::HeapSetAlignment, {heap, alignment});
    return heap;
  }
  // Returns a reference into guest memory, not a copy: a test can hold it across calls and read
  // the updated counters, or write through it to install hooks.
  HeapRecord& Rec(uint32_t heap) { return tb::View<HeapRecord>(base(), heap); }
  uint32_t Alloc(uint32_t heap, uint32_t size) {
    return Call(tb::slots::HeapAllocate, {heap, size}).u32();
  }
  void Release(uint32_t heap, uint32_t block) { Call(tb::slots::HeapRelease, {heap, block}); }
  bool All(uint32_t address, uint32_t count, uint8_t value) {
    for (uint32_t i = 0; i < count; ++i)
      if (ReadU8(address + i) != value) return false;
    return true;
  }
  // Passes system allocations on, recording each request size.
  tb::test::CallRecorder& WatchSystemAllocations() {
    return Double(tb::slots::SystemHeapAllocate, [](tb::PPCContext& c, uint8_t* b) {
      // Calls the host implementation directly, because going through the doubled slot would land
      // in this double again.
      c.r3.u64 = tb::sysheap::Allocate(b, c.r3.u32, c.r4.u32, c.r5.u32);
    });
  }
};

TEST_F(HeapAllocateTest, HundredBytesAreTakenAsOneHundredSixtyRaw) {
  uint32_t heap = Create();
  auto& system = WatchSystemAllocations();
  uint32_t block = Alloc(heap, 100);
  ASSERT_NE(block, 0u);
  ASSERT_EQ(system.count(), 1u);
  // The raw request is 100 bytes for the caller, 44 for the block header and 16 for the alignment,
  // 160 in total. The 60 extra bytes are what the heap counts as overhead.
  EXPECT_EQ(system.last().r[2], 160u);
  auto& r = Rec(heap);
  EXPECT_EQ(r.overhead, 60u);
  EXPECT_EQ(r.in_use, 100u);
  EXPECT_EQ(r.remaining, kBudget - 160);
  EXPECT_EQ(r.block_count, 1u);
  EXPECT_EQ(r.peak_block_count, 1u);
  EXPECT_EQ(r.smallest_size, 100u);
  EXPECT_EQ(r.largest_size, 100u);
  EXPECT_EQ(r.serial, 1u);
  EXPECT_EQ(r.lowest_block, block);
  EXPECT_EQ(r.highest_block, block);
  EXPECT_EQ(block % 16, 0u);
  Release(heap, block);
  EXPECT_EQ(r.overhead, 0u);
  EXPECT_EQ(r.in_use, 0u);
  EXPECT_EQ(r.block_count, 0u);
  EXPECT_EQ(r.remaining, kBudget);
  EXPECT_EQ(r.release_count, 1u);
  // The peak is a high-water mark: releasing the block brings block_count back to 0 but leaves the
  // peak at 1.
  EXPECT_EQ(r.peak_block_count, 1u);
}

TEST_F(HeapAllocateTest, HeapGrowsPastItsBudgetAndTheFreeFigureGoesNegative) {
  uint32_t heap = Create();
  for (int i = 0; i < 10; ++i) ASSERT_NE(Alloc(heap, 0x4000), 0u);
  // Ten blocks of 0x4000 bytes need 10 * (16384 + 60) = 164440 raw bytes against a budget of
  // 65536, which leaves -98904. The field is read as unsigned, so the cast is needed to see the
  // sign.
  EXPECT_LT(static_cast<int32_t>(Rec(heap).remaining.get()), 0);
  EXPECT_EQ(Rec(heap).block_count, 10u);
}

TEST_F(HeapAllocateTest, AnUntrackedBlockWritesNothingOutsideItsHeap) {
  uint32_t heap = Create();
  rex::FillBytes(base(), 0, 0x5A, 0x40);  // where a record at a stray address would take the block
  EXPECT_NE(Alloc(heap, 24), 0u);
  EXPECT_TRUE(All(0, 0x40, 0x5A));
}

TEST_F(HeapAllocateTest, SizeZeroIsTakenAsOne) {
  uint32_t heap = Create();
  EXPECT_NE(Alloc(heap, 0), 0u);
  // The counters hold the adjusted size, not the 0 that was asked for, so a release of this block
  // gives back 1 byte.
  EXPECT_EQ(Rec(heap).in_use, 1u);
  EXPECT_EQ(Rec(heap).smallest_size, 1u);
}

TEST_F(HeapAllocateTest, FailureRunsTheOutOfMemoryRoutineOrAnswersZero) {
  uint32_t heap = Create();
  Alloc(heap, 40);
  // A copy of the whole record, unlike the reference Rec returns, so the bytewise comparison below
  // really compares the state before and after the failed allocation.
  auto before = Rec(heap);
  DoubleReturning(tb::slots::SystemHeapAllocate, 0);
  WriteU32(tb::kHeapPendingSource, 0x82001000);
  WriteU32(tb::kHeapPendingLine, 12);
  EXPECT_EQ(Alloc(heap, 64), 0u);
  EXPECT_EQ(std::memcmp(&before, &Rec(heap), sizeof before), 0) << "serial given back, no stats";
  // The pending source and line are cleared on failure as well, so they cannot be attached to a
  // later, unrelated allocation.
  EXPECT_EQ(ReadU32(tb::kHeapPendingSource), 0u);
  EXPECT_EQ(ReadU32(tb::kHeapPendingLine), 0u);

  auto& oom = DoubleReturning(tb::slots::HeapHookPassResult, 0x12340000);
  // With a failure hook installed, its return value becomes the answer of the allocation. The hook
  // receives the heap and the size the caller asked for, 64, not the larger raw request.
  Rec(heap).alloc_fail_hook = tb::slots::HeapHookPassResult.guest_address();
  EXPECT_EQ(Alloc(heap, 64), 0x12340000u);
  ASSERT_EQ(oom.count(), 1u);
  EXPECT_EQ(oom.last().r[0], heap);
  EXPECT_EQ(oom.last().r[1], 64u);
}

// A size whose raw request (header and alignment added) leaves the 32-bit
// space is refused before the system heap is asked; one byte less is asked
// for whole.
TEST_F(HeapAllocateTest, SizeWhoseRequestWrapsIsRefused) {
  uint32_t heap = Create();
  auto& system = WatchSystemAllocations();
  // With 60 bytes of header and alignment this is 0xFFFFFFC3, whose raw request is exactly
  // 0xFFFFFFFF. One byte more would wrap to 0, and the system heap would be asked for almost
  // nothing.
  const uint32_t largest = 0xFFFFFFFFu - (tb::kHeapHeaderSize + 16);
  EXPECT_EQ(Alloc(heap, largest + 1), 0u);
  EXPECT_EQ(system.count(), 0u);
  EXPECT_EQ(Rec(heap).block_count, 0u);
  EXPECT_EQ(Rec(heap).in_use, 0u);
  // This request still answers 0, but only after the system heap was asked for it and could not
  // serve it; the call count tells the two refusals apart.
  EXPECT_EQ(Alloc(heap, largest), 0u);
  ASSERT_EQ(system.count(), 1u);
  EXPECT_EQ(system.last().r[2], 0xFFFFFFFFu);
}

TEST_F(HeapAllocateTest, PendingSourceIsConsumedByEveryAllocation) {
  uint32_t heap = Create();
  WriteU32(tb::kHeapPendingSource, 0x82001000);
  WriteU32(tb::kHeapPendingLine, 99);
  Alloc(heap, 8);
  EXPECT_EQ(ReadU32(tb::kHeapPendingSource), 0u);
  EXPECT_EQ(ReadU32(tb::kHeapPendingLine), 0u);
}

TEST_F(HeapAllocateTest, GuardsSurroundTheCallersBytes) {
  uint32_t heap = Create(tb::kHeapGuards);
  auto& system = WatchSystemAllocations();
  uint32_t block = Alloc(heap, 10);
  // The raw request is 10 caller bytes, two guards of 32, 16 for the alignment and the 44-byte
  // header, 134 in total.
  EXPECT_EQ(system.last().r[2], 10u + 64 + 16 + 44);
  // Going down from the caller's address come the leading guard of 32 bytes and then the header of
  // 44. The header's word at +32 holds the size with guards but without header and alignment, here
  // 74.
  EXPECT_EQ(ReadU32(block - 32 - 44 + 32), 10u + 64) << "inner size";
  EXPECT_TRUE(All(block - 32, 32, 0xBB));
  // The trailing guard starts right after the requested 10 bytes, with no rounding, so even a
  // one-byte overrun hits it.
  EXPECT_TRUE(All(block + 10, 32, 0xDD));
  EXPECT_EQ(Rec(heap).overhead, 16u + 44 + 64);
  EXPECT_EQ(Rec(heap).in_use, 10u);
  Release(heap, block);
  EXPECT_EQ(Rec(heap).overhead, 0u);
  EXPECT_EQ(Rec(heap).remaining, kBudget);
}

TEST_F(HeapAllocateTest, FillsMarkNewAndReleasedMemory) {
  uint32_t heap = Create(tb::kHeapFillNew | tb::kHeapFillReleased | tb::kHeapGuards);
  uint32_t block = Alloc(heap, 50);
  EXPECT_TRUE(All(block, 50, 0xCC));
  bool checked = false;
  // The released block (guards included) reads 0xEE when the system free
  // runs.
  Double(tb::slots::SystemHeapFree, [&](tb::PPCContext& c, uint8_t* b) {
    // The check has to run inside the free routine: once the real free has run, these bytes belong
    // to the system heap again. The flag also stays false if the release never gets as far as the
    // free.
    checked = All(block - 32, 50 + 64, 0xEE);
    tb::sysheap::Free(b, c.r3.u32, c.r4.u32, c.r5.u32);
  });
  Release(heap, block);
  EXPECT_TRUE(checked);
}

TEST_F(HeapAllocateTest, ShrinkWritesReleasedFillEvenWhenTheResizeFails) {
  uint32_t heap = Create(tb::kHeapFillReleased);
  uint32_t block = Alloc(heap, 100);
  rex::FillBytes(base(), block, 0x11, 100);
  DoubleReturning(tb::slots::SystemHeapResize, 0);
  // Shrinking from 100 to 60 writes the fill over the last 40 bytes before the system heap is
  // asked, so those bytes are already 0xEE when the forced failure comes back. The statistics
  // change only on success and still count 100.
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block, 60}).u32(), 0u);
  EXPECT_TRUE(All(block, 60, 0x11));
  EXPECT_TRUE(All(block + 60, 40, 0xEE));
  EXPECT_EQ(Rec(heap).in_use, 100u);
}

// A resize with no heap, or through a table without a raw resize, changes
// nothing and answers 0; a raw request that wraps is refused before the
// system heap is asked.
TEST_F(HeapAllocateTest, AResizeWithNoHeapNoRoutineOrNoRoomAnswersZero) {
  uint32_t heap = Create(tb::kHeapFillReleased);
  uint32_t block = Alloc(heap, 100);
  rex::FillBytes(base(), block, 0x11, 100);
  // The double answers with a nonzero address, so a resize that wrongly reached the system heap
  // would look like a success and also show in the call count.
  auto& system = DoubleReturning(tb::slots::SystemHeapResize, block);
  const uint32_t in_use = Rec(heap).in_use;
  const auto none = Call(tb::slots::HeapResize, {0, block, 60});
  EXPECT_FALSE(none.stopped);
  EXPECT_EQ(none.u32(), 0u);
  const uint32_t table = Rec(heap).table;
  const uint32_t resize = ReadU32(table + tb::kTableRawResize);
  // The heap finds its raw resize routine through a word in its table. Clearing that word leaves
  // nothing to call, and the shrink must then be refused before the released fill touches the
  // tail.
  WriteU32(table + tb::kTableRawResize, 0);
  const auto no_routine = Call(tb::slots::HeapResize, {heap, block, 60});
  WriteU32(table + tb::kTableRawResize, resize);
  EXPECT_FALSE(no_routine.stopped);
  EXPECT_EQ(no_routine.u32(), 0u);
  EXPECT_TRUE(All(block, 100, 0x11)) << "a shrink that cannot be made wrote the released fill";
  // 0xFFFFFFF7 plus 60 bytes of header and alignment passes 32 bits and would wrap to 0x33, a
  // small request that the system heap could grant.
  EXPECT_EQ(Call(tb::slots::RawBlockResizeInPlace, {heap, block, 0xFFFFFFFFu - 8}).u32(), 0u);
  EXPECT_EQ(system.count(), 0u);
  EXPECT_EQ(Rec(heap).in_use, in_use);
  // The raw resize in place answers through the system heap otherwise.
  EXPECT_NE(Call(tb::slots::RawBlockResizeInPlace, {heap, block, 40}).u32(), 0u);
  EXPECT_EQ(system.count(), 1u);
}

TEST_F(HeapAllocateTest, ResizeInPlaceKeepsTheAddressAndTheStatistics) {
  uint32_t heap = Create(tb::kHeapFillNew | tb::kHeapGuards);
  uint32_t block = Alloc(heap, 100);
  const uint32_t remaining = Rec(heap).remaining;
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block, 40}).u32(), block);
  EXPECT_EQ(Rec(heap).in_use, 40u);
  // Only the caller's size changes, since header, alignment and guards stay the same: 100 to 40
  // gives back 60 bytes, and the later growth to 300 leaves the figure 200 below where it started.
  EXPECT_EQ(Rec(heap).remaining, remaining + 60);
  // The trailing guard is rewritten at the block's new end after a resize, both when it shrinks to
  // 40 and when it grows to 300.
  EXPECT_TRUE(All(block + 40, 32, 0xDD));
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block, 300}).u32(), block);
  EXPECT_EQ(Rec(heap).in_use, 300u);
  EXPECT_EQ(Rec(heap).remaining, remaining - 200);
  EXPECT_EQ(Rec(heap).unused56, 0u);
  EXPECT_EQ(Rec(heap).largest_size, 300u);
  EXPECT_TRUE(All(block + 300, 32, 0xDD));
  EXPECT_EQ(ReadU32(block - 32 - 44 + 32), 300u + 64);
  // A neighbour in the way: the block stays where and as it is.
  const uint32_t neighbour = Alloc(heap, 100);
  auto& failed = DoubleReturning(tb::slots::SharedReturnZero, 0x4444);
  // When the block cannot grow where it is, the failure hook's return value becomes the answer.
  // The counters keep the old sizes, 300 for the block and 100 for its neighbour.
  Rec(heap).resize_fail_hook = tb::slots::SharedReturnZero.guest_address();
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block, 0x8000}).u32(), 0x4444u);
  EXPECT_EQ(failed.count(), 1u);
  EXPECT_EQ(Rec(heap).in_use, 400u);
  Release(heap, block);
  EXPECT_EQ(Rec(heap).in_use, 100u);
  Release(heap, neighbour);
  EXPECT_EQ(Rec(heap).remaining, kBudget) << "the resizes were counted as the releases give back";
}

TEST_F(HeapAllocateTest, HooksSeeAndReplaceResults) {
  uint32_t heap = Create();
  auto& hook = Double(tb::slots::HeapHookPassResult, [](tb::PPCContext& c, uint8_t*) {
    // The second argument is the new block, and the hook's return value replaces it for the
    // caller. Adding 1 makes the replacement visible, which is why the calls below use block - 1
    // as the real address.
    c.r3.u64 = c.r4.u32 + 1;
  });
  Rec(heap).alloc_hook = tb::slots::HeapHookPassResult.guest_address();
  uint32_t block = Alloc(heap, 30);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(block, hook.last().r[1] + 1);
  EXPECT_EQ(hook.last().r[2], 30u);
  // The resize hook answers for a resize that worked; the failure hook is not asked.
  auto& resized = Double(tb::slots::HeapReportBlock, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = c.r6.u32 + 2; });
  auto& failed = DoubleReturning(tb::slots::SharedReturnZero, 0x4444);
  Rec(heap).resize_hook = tb::slots::HeapReportBlock.guest_address();
  Rec(heap).resize_fail_hook = tb::slots::SharedReturnZero.guest_address();
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block - 1, 20}).u32(), block + 1);
  ASSERT_EQ(resized.count(), 1u);
  EXPECT_EQ(resized.last().r[1], block - 1);
  EXPECT_EQ(resized.last().r[2], 20u);
  EXPECT_EQ(resized.last().r[3], block - 1);
  EXPECT_EQ(failed.count(), 0u);
  Rec(heap).resize_fail_hook = 0;
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block - 1, 24}).u32(), block + 1) << "without a failure hook";
  Rec(heap).resize_hook = 0;
  Rec(heap).resize_fail_hook = tb::slots::SharedReturnZero.guest_address();
  // With only the failure hook installed, a resize that works answers with the plain address.
  // Neither hook is called, so the resize count stays at 2.
  EXPECT_EQ(Call(tb::slots::HeapResize, {heap, block - 1, 20}).u32(), block - 1) << "without a resize hook";
  EXPECT_EQ(resized.count(), 2u);
  EXPECT_EQ(failed.count(), 0u);
  auto& release = Double(tb::slots::HeapReportRelease);
  Rec(heap).release_hook = tb::slots::HeapReportRelease.guest_address();
  Release(heap, block - 1);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().r[1], block - 1);
}

class HeapTrackingTest : public HeapAllocateTest {
 protected:
  void SetUp() override {
    HeapAllocateTest::SetUp();
    // New records come filled, so every byte a record needs is written.
    tracker = Create(tb::kHeapFillNew, kHandle + 4);
    WriteU32(tb::kHeapTagLists, kTagLists);
    // The highest valid tag is 3, which gives four list heads of 8 bytes each, one for each tag
    // from 0 to 3.
    WriteU32(tb::kHeapTagMax, 3);
  }
  uint32_t tracker = 0;
};

TEST_F(HeapTrackingTest, RecordsCarryLabelContextAndTag) {
  uint32_t heap = Create(tb::kHeapTrackLabel | tb::kHeapTrackContext | tb::kHeapTagged);
  // Setting this field turns tracking on for the heap: from here on each block gets a record
  // allocated from the tracker. The flags only choose what extra data a record keeps.
  Rec(heap).tracking_heap = tracker;
  WriteString(tb::kHeapLabel, "weapons");
  WriteU32(tb::kHeapContextStack, 0xAAAA0001);
  WriteU32(tb::kHeapContextStack + 4, 0xAAAA0002);
  // The context stack ends at its first 0 word, so this one holds two entries and takes 12 bytes
  // in a record, the 0 included.
  WriteU32(tb::kHeapContextStack + 8, 0);
  WriteU32(tb::kHeapContextWord, 0x01020304);
  WriteU32(tb::kHeapCurrentTag, 2);
  WriteU32(tb::kHeapPendingLine, 77);
  uint32_t first = Alloc(heap, 48);
  uint32_t second = Alloc(heap, 16);
  // The block header's word at +36 points to the block's record. The header is 44 bytes and this
  // heap has no guards, so that word lies 8 bytes below the caller's address.
  uint32_t record = ReadU32(second - 8);
  ASSERT_NE(record, 0u);
  // Tag 2 uses the list head at kTagLists + 16, and the head's next word at +4 leads to the first
  // record.
  EXPECT_EQ(ReadU32(kTagLists + 16 + 4), record) << "newest record first in its tag list";
  EXPECT_EQ(ReadU8(record + 8), 1);
  EXPECT_EQ(ReadU32(record + 12), 2u);
  EXPECT_EQ(ReadU32(record + 16), 0x01020304u);
  EXPECT_EQ(ReadU32(record + 24), 2u) << "serial";
  // This test sets no pending source, and the record then holds kConst91E in its source word.
  EXPECT_EQ(ReadU32(record + 28), tb::kConst91E);
  EXPECT_EQ(ReadU32(record + 32), 0u) << "the line went with the first allocation";
  EXPECT_EQ(ReadU32(record + 40), record + 52);
  EXPECT_EQ(ReadU32(record + 52), 0xAAAA0001u);
  EXPECT_EQ(ReadU32(record + 60), 0u);
  // The variable data follows the 52 fixed bytes: the context first, then the label. With 12
  // context bytes the label starts at +64.
  EXPECT_EQ(ReadU32(record + 36), record + 52 + 12);
  EXPECT_EQ(ReadString(record + 64), "weapons");
  EXPECT_EQ(ReadU32(record + 44), second);
  EXPECT_EQ(ReadU32(record + 48), 16u);
  // Each record takes 52 fixed bytes, 12 of context, 7 label characters and the label's 0 byte, 72
  // in all. The 53 already counts that 0 byte.
  EXPECT_EQ(Rec(tracker).in_use, 2u * (53 + 12 + 7));
  EXPECT_EQ(ReadU32(ReadU32(first - 8) + 32), 77u);

  Release(heap, second);
  EXPECT_EQ(Rec(tracker).block_count, 1u) << "the record went back to its heap";
  // Releasing the block also unlinks its record from the tag list, which makes the first
  // allocation's record the head's next again.
  EXPECT_EQ(ReadU32(kTagLists + 16 + 4), ReadU32(first - 8));
}

// A record holds at most 64 context words and 256 label characters: the
// copies stop at their buffers, one word or character short of the next.
TEST_F(HeapTrackingTest, ContextAndLabelStopAtTheirBuffers) {
  uint32_t heap = Create(tb::kHeapTrackLabel | tb::kHeapTrackContext);
  Rec(heap).tracking_heap = tracker;
  for (uint32_t i = 0; i < 64; ++i) WriteU32(tb::kHeapContextStack + 4 * i, 0xC0DE0000 + i);
  WriteU32(tb::kHeapContextStack + 4 * 64, 0);
  // Stack leftovers lie past a full label buffer: none of them is copied.
  const std::vector<uint8_t> leftovers(ctx().r1.u32 - kStackBase, 0x5A);
  rex::WriteBytes(base(), kStackBase, leftovers.data(), leftovers.size());
  struct Case {
    uint32_t label_length, kept;
  };
  for (const Case& c : {Case{256, 256}, Case{257, 256}, Case{300, 256}, Case{255, 255}}) {
    SCOPED_TRACE(c.label_length);
    WriteString(tb::kHeapLabel, std::string(c.label_length, 'q'));
    const uint32_t in_use = Rec(tracker).in_use;
    const uint32_t record = ReadU32(Alloc(heap, 16) - 8);
    ASSERT_NE(record, 0u);
    // A full context takes 64 * 4 = 256 bytes and has no room for a closing 0 word. The label adds
    // its kept characters, and the 53 covers the fixed part plus the label's 0 byte.
    EXPECT_EQ(Rec(tracker).in_use - in_use, 53u + 256 + c.kept);
    EXPECT_EQ(ReadU32(record + 40), record + 52);
    EXPECT_EQ(ReadU32(record + 52 + 4 * 63), 0xC0DE003Fu);
    EXPECT_EQ(ReadU32(record + 36), record + 52 + 256);
    EXPECT_EQ(ReadString(record + 52 + 256), std::string(c.kept, 'q'));
    EXPECT_NE(ReadU8(record + 53 + 256 + c.kept), 0x5A) << "nothing past the record's last byte";
  }
}

// The trace names a record's source line when it has one: the pending line
// goes with the first allocation only.
TEST_F(HeapTrackingTest, TraceNamesTheSourceLineOnlyOfARecordWithALine) {
  // The trace takes its formats from guest memory, so the test writes short ones with a distinct
  // first character to tell the kinds of lines apart.
  WriteString(tb::kHeapFormatSourceLine, "@%s:%u");
  WriteString(tb::kHeapFormatBlock, "+%08X %08X %u");
  WriteString(tb::kHeapTextNewline, "\n");
  uint32_t heap = Create(tb::kHeapTrace);
  Rec(heap).tracking_heap = tracker;
  tb::test::LogCapture log;
  WriteU32(tb::kHeapPendingLine, 1);
  Alloc(heap, 24);
  Alloc(heap, 40);
  size_t source_lines = 0, blocks = 0;
  for (const std::string& line : log.lines()) {
    source_lines += line.find("Heap: @") != std::string::npos;
    blocks += line.find("Heap: +") != std::string::npos;
  }
  EXPECT_EQ(blocks, 2u);
  EXPECT_EQ(source_lines, 1u);
  EXPECT_TRUE(log.Contains(":1"));
}

// Each tracked block's trace goes on with its record's stamp, serial,
// context bytes and label, a line each.
TEST_F(HeapTrackingTest, TraceGivesEachRecordsStampSerialContextAndLabel) {
  WriteString(tb::kHeapFormatBlock, "+%08X %08X %u");
  WriteString(tb::kHeapFormatNumber, "=%u");
  WriteString(tb::kHeapFormatContext, "ctx %u %u %u %u");
  WriteString(tb::kHeapFormatLabel, "label %s");
  WriteString(tb::kHeapTextNewline, "\n");
  uint32_t heap = Create(tb::kHeapTrace);
  Rec(heap).tracking_heap = tracker;
  Rec(heap).stamp = 700;
  tb::test::LogCapture log;
  Alloc(heap, 24);
  Alloc(heap, 40);
  std::vector<std::string> numbers;
  size_t contexts = 0, labels = 0;
  for (const std::string& line : log.lines()) {
    // Skips the 6 characters of the "Heap: " prefix and keeps the formatted number with its
    // leading =.
    if (const size_t at = line.find("Heap: ="); at != std::string::npos) numbers.push_back(line.substr(at + 6));
    contexts += line.find("Heap: ctx ") != std::string::npos;
    labels += line.find("Heap: label ") != std::string::npos;
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"=700", "=1", "=700", "=2"}));  // stamp, then serial
  EXPECT_EQ(contexts, 2u);
  EXPECT_EQ(labels, 2u);
}

TEST_F(HeapTrackingTest, TagOutsideTheListsGivesNoList) {
  uint32_t heap = Create(tb::kHeapTagged);
  Rec(heap).tracking_heap = tracker;
  // 4 is one past the highest valid tag, and 0xFFFFFFFF is -1 when read as signed. The pair covers
  // both ends of the range check.
  for (uint32_t tag : {4u, 0xFFFFFFFFu}) {
    WriteU32(tb::kHeapCurrentTag, tag);
    uint32_t record = ReadU32(Alloc(heap, 16) - 8);
    ASSERT_NE(record, 0u);
    // The record still exists but is linked into no list. Its flag at +8 and its next word must be
    // written as 0, because the tracker fills new memory with 0xCC.
    EXPECT_EQ(ReadU8(record + 8), 0) << tag;
    EXPECT_EQ(ReadU32(record + 4), 0u);
  }
  EXPECT_EQ(Call(tb::slots::HeapTagList, {3}).u32(), kTagLists + 24);
}

TEST_F(HeapTrackingTest, FailedRecordLeavesTheBlockWithoutOne) {
  uint32_t heap = Create();
  Rec(heap).tracking_heap = tracker;
  // An allocation hook's result replaces the new address, so a hook that returns 0 makes record
  // allocations look failed while the tracker itself still works.
  Rec(tracker).alloc_hook = tb::slots::SharedReturnZero.guest_address();  // refuses records
  uint32_t block = Alloc(heap, 16);
  EXPECT_NE(block, 0u);
  // The tested block is handed out all the same, and the 0 in its header says that it has no
  // record.
  EXPECT_EQ(ReadU32(block - 8), 0u);
}

class HeapDebugTest : public HeapAllocateTest {};

TEST_F(HeapDebugTest, ValidateChecksOwnerAlignmentSizeAndTree) {
  uint32_t heap = Create(tb::kHeapCheckGuards);
  uint32_t other = Create(0, kHandle + 4);
  uint32_t block = Alloc(heap, 20);
  // Validation takes the address behind the header, which for a guarded block is the start of the
  // leading guard, 32 bytes below the caller's address.
  uint32_t inner = block - 32;
  auto validate = [&](uint32_t h, uint32_t b) {
    return Call(tb::slots::RawBlockValidate, {h, b}).u32();
  };
  EXPECT_EQ(validate(heap, inner), 1u);
  EXPECT_EQ(validate(other, inner), 0u);
  // Guard damage is reported through the guard report word, and the block
  // still passes.
  auto& report = Double(tb::slots::HeapHookPassResult);
  WriteU32(tb::kHeapGuardReport, tb::slots::HeapHookPassResult.guest_address());
  // Damages the fourth byte of the trailing guard, which starts after the 20 caller bytes. The
  // report must therefore name block + 23 and a bad run of 1.
  WriteU8(block + 20 + 3, 0);
  EXPECT_EQ(validate(heap, inner), 1u);
  ASSERT_EQ(report.count(), 1u);
  EXPECT_EQ(report.last().r[2], block + 23);
  EXPECT_EQ(report.last().r[3], 1u);
  EXPECT_EQ(report.last().r[4], tb::kHeapTrailGuardMessage);
  // The halfword 4 bytes below the inner block holds the alignment. It is put back to 16
  // afterwards, so the last check can fail only for the missing tree entry.
  WriteU16(inner - 4, 12);
  EXPECT_EQ(validate(heap, inner), 0u) << "alignment not a power of two";
  WriteU16(inner - 4, 16);
  // The header, 44 bytes below the inner block, is itself the node that links the block into the
  // heap's tree.
  Call(tb::slots::TreeRemove, {inner - 44});
  EXPECT_EQ(validate(heap, inner), 0u) << "not in the tree";
}

TEST_F(HeapDebugTest, WalkVisitsEveryLiveBlockInOrder) {
  uint32_t heap = Create(tb::kHeapGuards);
  // The blocks reuse old bytes: an untracked block must still say "no record".
  uint32_t old = Alloc(heap, 2000);
  rex::FillBytes(base(), old, 0x5A, 2000);
  Release(heap, old);
  std::vector<uint32_t> blocks;
  for (uint32_t size : {10u, 200u, 30u}) blocks.push_back(Alloc(heap, size));
  Release(heap, blocks[1]);
  auto& walk = Double(tb::slots::HeapHookPassResult);
  Call(tb::slots::HeapWalkBlocks, {heap, tb::slots::HeapHookPassResult.guest_address()});
  ASSERT_EQ(walk.count(), 2u);
  // The walk goes by address, not by age. The test compares with min and max because it cannot
  // know which block the system heap placed lower.
  EXPECT_EQ(walk.calls[0].r[1], std::min(blocks[0], blocks[2]));
  EXPECT_EQ(walk.calls[1].r[1], std::max(blocks[0], blocks[2]));
  EXPECT_EQ(walk.calls[0].r[2], blocks[0] < blocks[2] ? 10u : 30u);
  EXPECT_EQ(walk.calls[0].r[3], 0u);
  EXPECT_EQ(walk.calls[1].r[3], 0u);
}

TEST_F(HeapDebugTest, WalkReportFillsBlockInfoFromTheRecord) {
  uint32_t heap = Create(tb::kHeapTrackLabel);
  uint32_t tracker = Create(0, kHandle + 4);
  Rec(heap).tracking_heap = tracker;
  WriteString(tb::kHeapLabel, "ammo");
  uint32_t block = Alloc(heap, 24);
  std::string label;
  uint32_t size = 0, inner = 0, context_copy = 0, first_context_word = 0x5A5A5A5A;
  // The fourth argument points to the block info. Everything is read inside the callback, since
  // that memory is no longer valid once the walk returns.
  Double(tb::slots::HeapHookPassResult, [&](tb::PPCContext& c, uint8_t* b) {
    uint32_t info = c.r6.u32;
    label = std::string(reinterpret_cast<const char*>(rex::GuestToHost(b, rex::Load32(b, info + 16))));
    size = rex::Load32(b, info + 32);
    inner = rex::Load32(b, info + 28);
    // The info's context pointer is taken relative to the info itself: a distance of 48 shows that
    // it points to the copy behind the fixed words, not into the record.
    context_copy = rex::Load32(b, info + 20) - info;
    first_context_word = rex::Load32(b, info + 48);
  });
  // The info lives in the walk's stack frame: old stack bytes must not show
  // through as a context the record never had.
  rex::FillBytes(base(), kStackBase, 0x5A, kStackSize - rex::kGuestStackTopReserve);
  Call(tb::slots::HeapWalkBlocks, {heap, tb::slots::HeapHookPassResult.guest_address()});
  EXPECT_EQ(label, "ammo");
  EXPECT_EQ(size, 24u);
  EXPECT_EQ(inner, block);
  EXPECT_EQ(context_copy, 48u);
  EXPECT_EQ(first_context_word, 0u) << "a record without context gives a single 0 word";
}

// A record's context reaches the walk's info word for word from the first,
// all 64 of a full stack.
TEST_F(HeapDebugTest, WalkReportCopiesTheRecordsContextFromItsFirstWord) {
  uint32_t heap = Create(tb::kHeapTrackLabel | tb::kHeapTrackContext);
  uint32_t tracker = Create(0, kHandle + 4);
  Rec(heap).tracking_heap = tracker;
  WriteString(tb::kHeapLabel, "ammo");
  for (uint32_t i = 0; i < 64; ++i) WriteU32(tb::kHeapContextStack + 4 * i, 0xC0DE0000 + i);
  WriteU32(tb::kHeapContextStack + 4 * 64, 0);
  Alloc(heap, 24);
  std::vector<uint32_t> words;
  Double(tb::slots::HeapHookPassResult, [&](tb::PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 64; ++i) words.push_back(rex::Load32(b, c.r6.u32 + 48 + 4 * i));
  });
  Call(tb::slots::HeapWalkBlocks, {heap, tb::slots::HeapHookPassResult.guest_address()});
  ASSERT_EQ(words.size(), 64u);
  EXPECT_EQ(words[0], 0xC0DE0000u);
  EXPECT_EQ(words[1], 0xC0DE0001u);
  EXPECT_EQ(words[63], 0xC0DE003Fu);
}

// Every field of the record reaches the info under its own name, over a
// stack frame of old bytes.
TEST_F(HeapDebugTest, WalkReportCopiesTheRecordFieldByField) {
  constexpr uint32_t kRecord = 0x20004000, kLabel = 0x20004100;
  // The background value makes a field that was read from the wrong offset show up as 0xA5 bytes
  // instead of a plausible 0.
  rex::FillBytes(base(), kRecord, 0xA5, 64);
  auto& t = tb::View<tb::HeapTrackRecord>(base(), kRecord);
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(t.context_bytes, bytes, 4);
  t.serial = 0x01020304;
  t.source = 0x82001234;
  t.line = 417;
  t.tag = 0x0A0B0C0D;
  // The record's block and size differ on purpose from the 0x30000FF0 and 0x40 passed as
  // arguments, so mixing up the two sources fails the test.
  t.block = 0x30001000;
  t.size = 0x2468;
  constexpr uint32_t kContext = 0x20004080;
  t.context = kContext;
  // The context reads 0xC0DE0000, 0, 0xC0DE0002. The word after the 0 must not reach the info.
  for (uint32_t w : {0u, 1u, 2u}) WriteU32(kContext + 4 * w, w == 1 ? 0 : 0xC0DE0000 + w);
  t.label = kLabel;
  WriteString(kLabel, "shells");
  std::vector<uint32_t> info(15);
  std::vector<uint32_t> args;
  Double(tb::slots::HeapHookPassResult, [&](tb::PPCContext& c, uint8_t* b) {
    args = {c.r3.u32, c.r4.u32, c.r5.u32};
    // Word 5 is a pointer into the walk's frame, so the info's own address is subtracted to leave
    // a fixed offset that can be compared.
    for (uint32_t i = 0; i < 15; ++i) info[i] = rex::Load32(b, c.r6.u32 + 4 * i) - (i == 5 ? c.r6.u32 : 0);
  });
  rex::FillBytes(base(), kStackBase, 0x5A, kStackSize - rex::kGuestStackTopReserve);
  // Without a callback there is nobody to tell.
  EXPECT_FALSE(Call(tb::slots::HeapWalkReport, {0, 0, 0x30000FF0, 0x40, kRecord, 0}).stopped);
  EXPECT_TRUE(args.empty());
  Call(tb::slots::HeapWalkReport, {tb::slots::HeapHookPassResult.guest_address(), 0, 0x30000FF0, 0x40, kRecord, 0});
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args, (std::vector<uint32_t>{0, 0x30000FF0, 0x40}));
  EXPECT_EQ(info[0], 0x11223344u) << "context bytes";
  EXPECT_EQ(info[1], 0x01020304u) << "serial";
  EXPECT_EQ(info[2], 0x82001234u) << "source";
  EXPECT_EQ(info[3], 417u) << "line";
  EXPECT_EQ(info[6], 0x0A0B0C0Du) << "tag";
  EXPECT_EQ(info[7], 0x30001000u) << "block";
  EXPECT_EQ(info[8], 0x2468u) << "size";
  EXPECT_EQ(info[5], 48u) << "the context copy";
  EXPECT_EQ(info[12], 0xC0DE0000u);
  EXPECT_EQ(info[13], 0u);
  EXPECT_NE(info[14], 0xC0DE0002u) << "the copy stops at the context's 0";
}

struct FillCase {
  // Offsets from the start of the area, in ascending order and adjacent, so they form the single
  // run that the check should report.
  std::vector<uint32_t> changed;  // indices of changed bytes
  uint32_t result, bad_index, run;
};

TEST_F(HeapDebugTest, FillPatternReportsTheFirstBadRun) {
  constexpr uint32_t kArea = 0x20003001;  // odd start
  // The area starts one byte past a word boundary, so bytes 0 to 2 come before the first aligned
  // word, 3 to 6 fill it and 7 and 8 follow it. The cases put damage in each part, and the last
  // one runs from the word into the tail.
  for (const FillCase& c : {FillCase{{}, 0, 0, 0}, FillCase{{4}, 1, 4, 1}, FillCase{{4, 5}, 1, 4, 2},
                            FillCase{{0}, 1, 0, 1}, FillCase{{8}, 1, 8, 1},
                            FillCase{{6, 7, 8}, 1, 6, 3}}) {
    // The byte past the area holds the fill too, so a check that reads one
    // byte too far reports a bad run the caller never owned.
    rex::FillBytes(base(), kArea, 0xEE, 10);
    for (uint32_t i : c.changed) WriteU8(kArea + i, 0x00);
    WriteU32(kOut, 0x5555);
    WriteU32(kOut + 4, 0x5555);
    EXPECT_EQ(Call(tb::slots::CheckFillPattern, {kArea, 9, 0xEE, kOut, kOut + 4}).u32(), c.result);
    if (c.result) {
      EXPECT_EQ(ReadU32(kOut), kArea + c.bad_index);
      EXPECT_EQ(ReadU32(kOut + 4), c.run);
    } else {
      EXPECT_EQ(ReadU32(kOut), 0x5555u) << "untouched";
    }
  }
}

// A bad run that reaches the area's end stops there, whatever the byte past
// the area holds.
TEST_F(HeapDebugTest, FillPatternRunStopsAtTheAreasEnd) {
  constexpr uint32_t kArea = 0x20003000;
  rex::FillBytes(base(), kArea, 0xEE, 8);
  WriteU8(kArea + 6, 0x00);
  WriteU8(kArea + 7, 0x00);
  WriteU8(kArea + 8, 0x00);
  EXPECT_EQ(Call(tb::slots::CheckFillPattern, {kArea, 8, 0xEE, kOut, kOut + 4}).u32(), 1u);
  EXPECT_EQ(ReadU32(kOut), kArea + 6);
  // Bytes 6, 7 and 8 are all damaged, but the area is 8 bytes long, so the run counts 2 and not 3.
  EXPECT_EQ(ReadU32(kOut + 4), 2u);
}

// Whole words are compared at once: any damage to the first two bytes of the
// first aligned word is found, whatever they hold.
TEST_F(HeapDebugTest, FillPatternFindsEveryDamageOfAnAlignedWord) {
  constexpr uint32_t kArea = 0x20003000;
  uint32_t missed = 0;
  for (uint32_t v = 0; v < 0x10000; ++v) {
    const uint8_t low = v & 0xFF, high = v >> 8;
    if (low == 0xEE && high == 0xEE) continue;
    rex::FillBytes(base(), kArea, 0xEE, 12);
    WriteU8(kArea, low);
    WriteU8(kArea + 1, high);
    const bool found = Call(tb::slots::CheckFillPattern, {kArea, 12, 0xEE, kOut, kOut + 4}).u32() == 1 &&
                       ReadU32(kOut) == kArea + (low != 0xEE ? 0u : 1u);
    missed += !found;
  }
  EXPECT_EQ(missed, 0u);
}

TEST_F(HeapDebugTest, TraceHeapPrintsEveryAllocationAndRelease) {
  WriteString(tb::kHeapFormatBlock, "+%08X %08X %u");
  WriteString(tb::kHeapFormatRelease, "-%08X %08X");
  WriteString(tb::kHeapTextNewline, "\n");
  uint32_t heap = Create(tb::kHeapTrace);
  tb::test::LogCapture log;
  uint32_t block = Alloc(heap, 42);
  char expected[80];
  std::snprintf(expected, sizeof expected, "+%08X %08X 42", block, heap);
  EXPECT_TRUE(log.Contains(expected)) << expected;
  Release(heap, block);
  std::snprintf(expected, sizeof expected, "-%08X %08X", heap, block);
  EXPECT_TRUE(log.Contains(expected));
  // A tracked block's report ends with its label.
  WriteString(tb::kHeapFormatLabel, "label %s");
  uint32_t tracked = Create(tb::kHeapTrace | tb::kHeapTrackLabel, kHandle + 4);
  Rec(tracked).tracking_heap = Create(0, kHandle + 8);
  WriteString(tb::kHeapLabel, "rockets");
  Alloc(tracked, 8);
  EXPECT_TRUE(log.Contains("label rockets"));
}

TEST_F(HeapDebugTest, SmallReadersOfTheTrackingGlobals) {
  WriteString(tb::kHeapLabel, "a long label text");
  rex::FillBytes(base(), kOut, 0x7F, 16);
  Call(tb::slots::HeapCopyLabel, {kOut, 8});
  EXPECT_EQ(ReadString(kOut), "a long ");
  WriteU8(tb::kHeapLabel, 0);
  Call(tb::slots::HeapCopyLabel, {kOut, 8});
  EXPECT_EQ(ReadU8(kOut), 0);
  WriteU32(tb::kHeapContextWord, 0x0A0B0C0D);
  Call(tb::slots::HeapContextBytes, {kOut, kOut + 5, kOut + 6, kOut + 9});
  EXPECT_EQ(ReadU8(kOut), 0x0A);
  EXPECT_EQ(ReadU8(kOut + 9), 0x0D);
  WriteU32(tb::kHeapTagMax, 0xFFFFFFFF);  // -1: no tag is valid
  EXPECT_EQ(Call(tb::slots::HeapTagList, {0}).u32(), 0u);
}

// The context stack is copied word for word, up to its 64 words.
TEST_F(HeapDebugTest, ContextStackCopyTakesEachWordInOrder) {
  for (uint32_t i = 0; i < 65; ++i) WriteU32(tb::kHeapContextStack + 4 * i, 0x11110000 + i);
  rex::FillBytes(base(), kOut, 0x7F, 4 * 66);
  Call(tb::slots::HeapCopyContextStack, {kOut, 3});
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(kOut + 4 * i), 0x11110000 + i) << i;
  EXPECT_EQ(ReadU32(kOut + 12), 0x7F7F7F7Fu);
  Call(tb::slots::HeapCopyContextStack, {kOut, 100});
  EXPECT_EQ(ReadU32(kOut + 4 * 63), 0x1111003Fu);
  EXPECT_EQ(ReadU32(kOut + 4 * 64), 0x7F7F7F7Fu);
}

}  // namespace
