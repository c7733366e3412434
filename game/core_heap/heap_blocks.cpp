// The block routines of the heap interface table: each game block is one
// system-heap allocation holding a 44-byte header, an alignment gap and the
// inner block; every live header sits in its heap's block tree.
#include "consolelib/system_heap.h"
#include "core_containers/guest_frame.h"
#include "core_heap/heap_access.h"

namespace {

using namespace tb;
using rex::FillBytes;
using tb::CallGuest;
using tb::heap::Header;
using tb::heap::Record;

// The sign is reversed: the higher address gives -1, so order(0x2000, 0x1000) is -1. Comparing
// instead of subtracting keeps the result right for addresses above 0x80000000, where a signed
// difference could overflow. Insertion and both lookups pass the node first, so they agree on
// direction.
int32_t order(uint32_t a, uint32_t b) { return a > b ? -1 : (a < b ? 1 : 0); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SharedReturnZero) { return 0; }

TB_GUEST_SIGNED_FUNCTION(BlockOrderInsert, uint32_t arg1, uint32_t arg2) {
  uint32_t node = View<HeapBlockHeader>(base, arg1).raw;
  uint32_t key = View<HeapBlockHeader>(base, arg2).raw;
  return order(node, key);
}

// Must order exactly as BlockOrderInsert does, or lookups would descend the wrong side. It reads
// raw out of the key as well, so the key has to be the address of a readable header.
TB_GUEST_FUNCTION(BlockOrderFind) {
  uint32_t key = View<HeapBlockHeader>(base, ctx.r4.u32).raw;
  uint32_t node = View<HeapBlockHeader>(base, ctx.r3.u32).raw;
  ctx.r3.s64 = order(node, key);
}

// Compares the node's own address and never reads through the key, so any address can be looked
// up. The tree is ordered by raw, but each header lies inside its own allocation and allocations
// don't overlap, so both orders agree.
TB_GUEST_FUNCTION(BlockMatchAddress) {
  uint32_t node = ctx.r3.u32;
  uint32_t key = ctx.r4.u32;
  // The root is embedded in the heap record, so its address says nothing about block order; a
  // fixed answer steers the search past it.
  if (View<HeapBlockHeader>(base, node).raw == kHeapRootKey) {
    ctx.r3.s64 = -1;
    return;
  }
  ctx.r3.s64 = order(node, key);
}

TB_GUEST_SIGNED_FUNCTION(RawBlockAllocate, uint32_t heap, uint32_t size, uint32_t offset) {
  auto& r = Record(base, heap);
  uint32_t a = 0;
  // Padding is needed only above what the system heap already gives: with 2 there and 5 here, a is
  // 32. The limit of 16 keeps the value within the header's 16-bit alignment field.
  if (r.alignment_log2 > r.system_alignment_log2 && r.alignment_log2 < 16)
    a = (1u << r.alignment_log2) & 0xFFFF;
  // A size so large that the request wraps would hand out a block far
  // smaller than asked for.
  uint32_t request;
  if (!heap::AddFits(size, a + kHeapHeaderSize, &request)) {
    return 0;
  }
  uint32_t raw = CallGuest(ctx, base, slots::SystemHeapAllocate, {r.system_heap, 0, request});
  if (raw == 0) {
    return 0;
  }
  // Alignment is applied to block + offset, not to the block itself. With raw 0x1004, a 32 and
  // offset 32, the sum 0x106F rounds down to 0x1060 and the block is 0x1040, leaving 60 bytes for
  // the 44-byte header.
  uint32_t block = a == 0 ? raw + kHeapHeaderSize
                          : ((raw + a + offset + kHeapHeaderSize - 1) & ~(a - 1)) - offset;
  auto& h = Header(base, block);
  h.owner = heap;
  h.raw = raw;
  h.size = size;
  h.alignment = static_cast<uint16_t>(a);
  // The header has to be filled in first, because BlockOrderInsert reads raw from it during this
  // call.
  slots::TreeInsert.Call(ctx, base, heap + kHeapRecordRoot, block - kHeapHeaderSize,
                         slots::BlockOrderInsert.guest_address(), 0u);
  // Only padding and header are charged here, 76 bytes for an alignment of 32; the requested size
  // is not included.
  r.overhead += a + kHeapHeaderSize;
  r.remaining -= a + kHeapHeaderSize;
  return block;
}

TB_GUEST_SIGNED_FUNCTION(RawBlockFree, uint32_t heap, uint32_t block) {
  auto& h = Header(base, block);
  // The node leaves the tree while its header is still valid memory.
  slots::TreeRemove.Call(ctx, base, block - kHeapHeaderSize);
  auto& r = Record(base, heap);
  // Taken from the header, not from the heap's current setting, so a HeapSetAlignment call between
  // allocation and release can't unbalance the totals.
  uint32_t taken = h.alignment + kHeapHeaderSize;
  r.overhead -= taken;
  r.remaining += taken;
  // The system heap knows the allocation by raw, not by block, and the value is copied out before
  // the accounting call and the free.
  uint32_t raw = h.raw;
  slots::HeapReleaseAccounting.Call(ctx, base, heap, block, static_cast<uint32_t>(h.size));
  CallGuest(ctx, base, slots::SystemHeapFree, {Record(base, heap).system_heap, 0, raw});
}

TB_GUEST_SIGNED_FUNCTION(RawBlockResizeInPlace, uint32_t heap, uint32_t block, uint32_t size) {
  auto& h = Header(base, block);
  uint32_t request;
  // The request repeats the padding of the original allocation, since the block keeps its place
  // behind the same gap. A wrapped sum or a refusal returns 0 with the header unchanged, so the
  // block stays usable at its old size.
  if (!heap::AddFits(size, h.alignment + kHeapHeaderSize, &request)) {
    return 0;
  }
  uint32_t done = CallGuest(ctx, base, slots::SystemHeapResize,
                           {Record(base, heap).system_heap, sysheap::kResizeInPlaceOnly, h.raw,
                            request});
  if (done == 0) {
    return 0;
  }
  h.size = size;
  return block;
}

TB_GUEST_FUNCTION(RawBlockSize) { ctx.r3.u64 = Header(base, ctx.r4.u32).size; }

TB_GUEST_SIGNED_FUNCTION(RawBlockAttachRecord, uint32_t, uint32_t arg2,
                         uint32_t arg3) { Header(base, arg2).track = arg3; }

TB_GUEST_SIGNED_FUNCTION(RawBlockGetRecord, uint32_t, uint32_t arg2, uint32_t arg3) {
  Store32(base, arg3, Header(base, arg2).track);
}

// Takes the block first and the heap second, unlike the neighbouring routines; HeapOwnsBlock
// passes them that way. Only the exact start of an inner block matches, not an address within it.
TB_GUEST_FUNCTION(RawBlockContains) {
  uint32_t block = ctx.r3.u32;
  uint32_t heap = ctx.r4.u32;
  GuestStackFrame frame(ctx, 4);
  uint32_t out = frame.at(0);
  slots::TreeFind.Call(ctx, base, heap + kHeapRecordRoot, out, slots::BlockMatchAddress.guest_address(),
                       block - kHeapHeaderSize);
  ctx.r3.u64 = Load32(base, out) != 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(RawBlockValidate) {
  uint32_t heap = ctx.r3.u32;
  uint32_t block = ctx.r4.u32;
  auto& h = Header(base, block);
  uint32_t alignment = h.alignment;
  // Zero counts as a valid alignment, meaning no padding. Of the others only powers of two pass:
  // 32 & 31 is 0, while 48 & 47 is 32.
  if (h.owner != heap || (alignment & (alignment - 1)) != 0 || h.size == 0u) {
    ctx.r3.u64 = 0;
    return;
  }
  GuestStackFrame frame(ctx, 4);
  uint32_t out = frame.at(0);
  slots::TreeFind.Call(ctx, base, heap + kHeapRecordRoot, out, slots::BlockOrderFind.guest_address(),
                       block - kHeapHeaderSize);
  if (Load32(base, out) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  auto& r = Record(base, heap);
  if (r.flags & kHeapGuards) {
    uint32_t guard = r.guard_size;
    // The stored size covers both guards, hence the two subtractions. Guard damage goes to the
    // report callback and does not change the result of 1.
    CallGuest(ctx, base, slots::CheckBlockGuards, {heap, block + guard, h.size - 2 * guard, 0});
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(HeapWalkBlocks) {
  uint32_t heap = ctx.r3.u32;
  uint32_t callback = ctx.r4.u32;
  GuestStackFrame frame(ctx, sizeof(TreeIterator) + 4);
  uint32_t iterator = frame.at(0);
  uint32_t out = frame.at(sizeof(TreeIterator));
  slots::TreeIterBegin.Call(ctx, base, iterator, heap + kHeapRecordRoot, 0u, 0u);
  // The comma runs the step first and then tests the node it stored; 0 ends the walk.
  while (slots::TreeIterNext.Call(ctx, base, iterator, out), Load32(base, out) != 0) {
    uint32_t node = Load32(base, out);
    const auto& h = View<HeapBlockHeader>(base, node);
    if (h.raw == kHeapRootKey) continue;
    // The final 0 tells HeapWalkReport that this is an inner block whose guards it still has to
    // strip.
    slots::HeapWalkReport.Call(ctx, base, callback, heap, node + kHeapHeaderSize, static_cast<uint32_t>(h.size),
                               static_cast<uint32_t>(h.track), 0u);
  }
}
