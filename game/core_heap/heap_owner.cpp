// The search for the heap that holds a block, newest heap first.
#include "core_containers/guest_frame.h"
#include "core_heap/heap_access.h"
#include "rex/logging.h"

namespace {
using namespace tb;
using rex::FillBytes;
using tb::CallGuest;
using tb::heap::Record;
}  // namespace

TB_GUEST_FUNCTION(HeapOwnsBlock) {
  uint32_t block = ctx.r3.u32;
  uint32_t heap = ctx.r4.u32;
  auto& r = Record(base, heap);
  if (block < r.lowest_block || block > r.highest_block) {
    ctx.r3.u64 = 0;
    return;
  }
  if (r.flags & kHeapGuards) block -= r.guard_size;
  CallGuestAddress(ctx, base, heap::TableWord(base, heap, kTableRawContains), {block, heap});
}

TB_GUEST_FUNCTION(HeapOwnsBlockCallback) {
  uint32_t heap = ctx.r3.u32;
  uint32_t block = ctx.r4.u32;
  ctx.r3.u64 = block;
  ctx.r4.u64 = heap;
  TB_CALL(HeapOwnsBlock);
}

TB_GUEST_SIGNED_FUNCTION(FreeToOwningHeap, uint32_t block) {
  if (block == 0) return;
  GuestStackFrame frame(ctx, 4);
  uint32_t out = frame.at(0);
  slots::LinkedListFind.Call(ctx, base, kHeapList, slots::HeapOwnsBlockCallback.guest_address(), block, out);
  uint32_t heap = Load32(base, out);
  // A block of no heap is left alone: releasing it "into" heap 0 would
  // write through a null record.
  if (heap == 0) {
    rex::GetLogger("core")->warn("Heap: block 0x{:08X} belongs to no heap; not released", block);
    return;
  }
  slots::HeapRelease.Call(ctx, base, heap, block);
}
