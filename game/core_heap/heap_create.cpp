// Heap creation and destruction, the alignment setting, the last-used heap
// word and the statistics copy.
#include "consolelib/system_heap.h"
#include "core_heap/heap_access.h"
#include "rex/logging.h"

namespace {

using namespace tb;
using rex::FillBytes;
using tb::CallGuest;
using tb::heap::Record;

// Clearing the table first makes each entry not set below read as 0, which callers such as
// HeapSetAlignment take as "no routine, use the built-in path". All heaps made by HeapCreate share
// this one table, and the ready word is set last, once it is complete.
void fill_interface_table(uint8_t* base) {
  FillBytes(base, kHeapInterfaceTable, 0, kHeapTableSize);
  auto put = [&](uint32_t offset, const rex::GuestFunctionSlot& slot) {
    Store32(base, kHeapInterfaceTable + offset, slot.guest_address());
  };
  put(kTableRawAllocate, slots::RawBlockAllocate);
  put(kTableRawContains, slots::RawBlockContains);
  put(kTableRawResize, slots::RawBlockResizeInPlace);
  put(kTableRawFree, slots::RawBlockFree);
  put(kTableRawSize, slots::RawBlockSize);
  put(kTableAttachRecord, slots::RawBlockAttachRecord);
  put(kTableGetRecord, slots::RawBlockGetRecord);
  put(kTableReturnZero, slots::SharedReturnZero);
  put(kTableValidate, slots::RawBlockValidate);
  put(kTableWalk, slots::HeapWalkBlocks);
  Store32(base, kHeapTableReady, 1);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(HeapCreate, uint32_t out, uint32_t size, uint32_t flags) {
  if (Load32(base, kHeapTableReady) == 0) fill_interface_table(base);
  // A heap that cannot be had is reported and handed out as 0, which every
  // entry point of the heap layer refuses.
  uint32_t system = CallGuest(ctx, base, slots::SystemHeapCreate, {0, size, 0});
  if (system == 0) {
    rex::GetLogger("core")->error("Heap: no system heap of {} bytes could be created", size);
    Store32(base, out, 0);
    return;
  }
  // The record is allocated from the very heap it describes, so it lives no longer than that heap.
  // If this fails, the new system heap is destroyed again before 0 is handed out.
  uint32_t record = CallGuest(ctx, base, slots::SystemHeapAllocate, {system, 0, sizeof(HeapRecord)});
  if (record == 0) {
    rex::GetLogger("core")->error("Heap: no room for the record of a heap of {} bytes", size);
    CallGuest(ctx, base, slots::SystemHeapDestroy, {system});
    Store32(base, out, 0);
    return;
  }
  // Initialisation has to precede the assignments below because it zeroes the front of the record.
  // With kHeapReserved20 masked off, its translation into kHeapFillReleased does not happen for
  // heaps made here.
  slots::HeapRecordInit.Call(ctx, base, record, size, flags & ~kHeapReserved20);
  auto& r = Record(base, record);
  r.table = kHeapInterfaceTable;
  r.system_heap = system;
  r.system_alignment_log2 = 2;
  // This marker lets HeapWalkBlocks and BlockMatchAddress tell the root from a real block.
  // HeapRecordInit clears only the bytes before the root, so the root is set up here.
  r.root.raw = kHeapRootKey;
  slots::BlockTreeInit.Call(ctx, base, record + kHeapRecordRoot);
  Store32(base, out, record);
}

TB_GUEST_SIGNED_FUNCTION(HeapRecordInit, uint32_t record, uint32_t size, uint32_t flags) {
  // The first heap ever initialised resets the list and the last-used word; later ones must leave
  // them alone or they would drop the heaps already linked.
  if (Load32(base, kHeapListReady) == 0) {
    Store32(base, kHeapList, 0);
    Store32(base, kHeapList + 4, 0);
    Store32(base, kLastUsedHeap, 0);
    Store32(base, kHeapListReady, 1);
  }
  FillBytes(base, record, 0, kHeapRecordRoot);
  auto& r = Record(base, record);
  r.flags = flags;
  r.magic = kHeapMagic;
  if (flags & kHeapReserved20) r.flags |= kHeapFillReleased;
  // Checking needs guards to check, so one flag brings the other; CheckBlockGuards does nothing
  // unless both are set.
  if (flags & kHeapCheckGuards) r.flags |= kHeapGuards;
  // The trace hooks keep results intact: the block report returns its block and the resize hook
  // its fourth argument, while both failure hooks return 0.
  if (flags & kHeapTrace) {
    r.alloc_hook = slots::HeapReportBlock.guest_address();
    r.alloc_fail_hook = slots::SharedReturnZero.guest_address();
    r.resize_hook = slots::HeapHookPassResult.guest_address();
    r.resize_fail_hook = slots::SharedReturnZero.guest_address();
    r.release_hook = slots::HeapReportRelease.guest_address();
  }
  r.reserved112 = 0;
  // Together with the lowest block at 0xFFFFFFFF this forms an empty range, so HeapOwnsBlock
  // rejects every address until the bounds are widened.
  r.highest_block = 0;
  r.reserved100 = 0xFFFFFFFF;
  r.reserved108 = 0xFFFFFFFF;
  // A default alignment of 32 bytes.
  r.alignment_log2 = 5;
  r.lowest_block = 0xFFFFFFFF;
  // The override serves one heap only: it is reset to 0 once taken, and the next heap gets 32
  // again unless it is set anew.
  uint32_t guard = Load32(base, kNextHeapGuardSize);
  if (guard != 0) {
    Store32(base, kNextHeapGuardSize, 0);
  } else {
    guard = 32;
  }
  r.guard_size = guard;
  r.budget = size;
  r.remaining = size;
  r.smallest_size = 0xFFFFFFFF;
  r.link.prev = 0;
  r.link.next = 0;
  slots::ListInsertFront.Call(ctx, base, kHeapList, record);
}

TB_GUEST_SIGNED_FUNCTION(HeapSetAlignment, uint32_t heap, uint32_t alignment) {
  if (heap == 0) {
    return 0;
  }
  uint32_t delegate = heap::TableWord(base, heap, kTableSetAlignment);
  if (delegate != 0) {
    CallGuestAddress(ctx, base, delegate, {heap, alignment});
  } else {
    uint32_t a = alignment & 0xFFFF;
    uint8_t count = 0;
    if (a >= 2) {
      // Counts shifts, which rounds down to a power of two: 48 goes 24, 12, 6, 3, 1, giving 5 and
      // thus 32. Only the low 16 bits count, so 0x10000 becomes 0 and yields an alignment of 1.
      while (a > 1) {
        a >>= 1;
        ++count;
      }
    }
    Record(base, heap).alignment_log2 = count;
  }
  // Read back from the record so that the result also reflects what a delegate stored. The test
  // keeps the shift below the width of the word.
  uint8_t log2 = Record(base, heap).alignment_log2;
  return log2 < 32 ? (1u << log2) : 0;
}

TB_GUEST_SIGNED_FUNCTION(SetLastUsedHeap, uint32_t arg1) { Store32(base, kLastUsedHeap, arg1); }

TB_GUEST_SIGNED_FUNCTION(CopyHeapStats, uint32_t heap, uint32_t arg2) {
  if (heap == 0) return;
  uint8_t stats[kHeapStatsSize];
  // The bytes pass through a host buffer unconverted, staying in guest order, and an overlapping
  // destination is harmless because reading finishes first.
  rex::ReadBytes(base, heap + kHeapStatsOffset, stats, sizeof stats);
  rex::WriteBytes(base, arg2, stats, sizeof stats);
}

TB_GUEST_SIGNED_FUNCTION(HeapUnlink, uint32_t heap) {
  // Otherwise the last-used word would keep pointing at a heap that is going away.
  if (Load32(base, kLastUsedHeap) == heap) Store32(base, kLastUsedHeap, 0);
  slots::ListUnlink.Call(ctx, base, heap);
  Record(base, heap).magic = kHeapDeadMagic;
}

TB_GUEST_SIGNED_FUNCTION(HeapDestroy, uint32_t heap) {
  if (heap == 0) return;
  // Saved first because the record holding it is freed below. Unlinking still writes to the
  // record, so it comes before the free, and the system heap goes last because the record lies in
  // it.
  uint32_t system = Record(base, heap).system_heap;
  slots::HeapUnlink.Call(ctx, base, heap);
  CallGuest(ctx, base, slots::SystemHeapFree, {system, 0, heap});
  CallGuest(ctx, base, slots::SystemHeapDestroy, {system});
}
