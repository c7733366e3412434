// Allocation, in-place resizing and release with the fills, guards,
// statistics, tracking records and hooks the heap's flags ask for.
#include <algorithm>

#include "core_containers/guest_frame.h"
#include "core_heap/heap_access.h"
#include "image_constants.h"

namespace {

using namespace tb;
using rex::FillBytes;
using tb::CallGuest;
using tb::CallGuestAddress;
using tb::heap::Record;
using tb::heap::TableWord;

constexpr uint32_t kLabelBuffer = 257;
constexpr uint32_t kContextWords = 64;

// Frame of HeapAllocateBody.
constexpr uint32_t kFrameLabel = 0;
// The 257 label bytes are rounded up to 260 to keep the words that follow aligned.
constexpr uint32_t kFrameContext = 260;
constexpr uint32_t kFrameBytes = kFrameContext + 4 * kContextWords;  // four context bytes
constexpr uint32_t kFrameSource = kFrameBytes + 4;
constexpr uint32_t kFrameLine = kFrameSource + 4;
constexpr uint32_t kFrameSize = kFrameLine + 4;

// Bytes of the context copy: the words up to and including the first 0.
uint32_t context_bytes(const uint8_t* base, uint32_t context) {
  // An empty context takes no bytes at all, not even its 0. Words A, B, 0 give 12, and 64 words
  // without a 0 give 256 with no terminator.
  if (Load32(base, context) == 0) return 0;
  for (uint32_t i = 1; i < kContextWords; ++i)
    if (Load32(base, context + 4 * i) == 0) return 4 * (i + 1);
  return 4 * kContextWords;
}

uint32_t guest_strlen(const uint8_t* base, uint32_t s) {
  uint32_t n = 0;
  while (Load8(base, s + n) != 0) ++n;
  return n;
}

}  // namespace

// A request for 0 bytes becomes 1, so it still yields a block with an address of its own.
TB_GUEST_SIGNED_FUNCTION(HeapAllocate, uint32_t heap, uint32_t size) {
  return slots::HeapAllocateBody.Call(ctx, base, heap, size == 0 ? 1u : size);
}

// Gathers the debugging details first, then allocates, attaches a tracking record, fills, counts
// and calls a hook. It calls itself once for the tracking record, on the tracking heap.
TB_GUEST_SIGNED_FUNCTION(HeapAllocateBody, uint32_t heap, uint32_t size) {
  if (heap == 0) return 0;  // a heap that was never created
  GuestStackFrame frame(ctx, kFrameSize);
  uint32_t label = frame.at(kFrameLabel);
  uint32_t context = frame.at(kFrameContext);
  uint32_t bytes = frame.at(kFrameBytes);
  uint32_t flags = Record(base, heap).flags;

  // Without the flag an empty label is still written, because its length is measured later; the
  // context below is treated alike.
  if (flags & kHeapTrackLabel)
    slots::HeapCopyLabel.Call(ctx, base, label, kLabelBuffer);
  else
    Store8(base, label, 0);
  if (flags & kHeapTrackContext)
    slots::HeapCopyContextStack.Call(ctx, base, context, kContextWords);
  else
    Store32(base, context, 0);
  uint32_t tag = 0, list = 0;
  if (flags & kHeapTagged) {
    tag = slots::HeapCurrentTag.Call(ctx, base);
    list = slots::HeapTagList.Call(ctx, base, static_cast<int32_t>(tag));
  }
  CallGuest(ctx, base, slots::HeapContextBytes, {bytes, bytes + 1, bytes + 2, bytes + 3});
  slots::HeapPendingSource.Call(ctx, base, frame.at(kFrameSource), frame.at(kFrameLine));
  // Source and line are held in locals because the nested allocation for the tracking record
  // zeroes the pending globals.
  uint32_t source = Load32(base, frame.at(kFrameSource));
  uint32_t line = Load32(base, frame.at(kFrameLine));

  Record(base, heap).serial += 1;
  uint32_t guard = Record(base, heap).guard_size;
  uint32_t inner = size;
  // A sum past 32 bits counts as a failed allocation: size 0xFFFFFFF0 with 16-byte guards would
  // wrap to 16 and give a tiny block.
  bool fits = !(flags & kHeapGuards) || heap::AddFits(size, 2 * guard, &inner);
  uint32_t block =
      fits ? CallGuestAddress(ctx, base, TableWord(base, heap, kTableRawAllocate), {heap, inner, 0}) : 0;

  if (block != 0) {
    uint32_t record = 0;
    uint32_t tracking = Record(base, heap).tracking_heap;
    uint32_t attach = TableWord(base, heap, kTableAttachRecord);
    if (tracking != 0 && attach != 0) {
      uint32_t n = context_bytes(base, context);
      uint32_t label_length = guest_strlen(base, label);
      record = slots::HeapAllocateBody.Call(ctx, base, tracking, kTrackRecordFixed + n + label_length);
      // Failing to get a record doesn't fail the allocation; the block is then attached with
      // record 0.
      if (record != 0) {
        auto& t = View<HeapTrackRecord>(base, record);
        t.link.prev = 0;
        t.link.next = 0;
        t.in_tag_list = 0;
        t.tag = tag;
        for (uint32_t i = 0; i < 4; ++i) t.context_bytes[i] = Load8(base, bytes + i);
        t.stamp = Record(base, heap).stamp;
        t.serial = Record(base, heap).serial;
        t.source = source != 0 ? source : kConst91E;
        t.line = line;
        t.label = record + sizeof(HeapTrackRecord) + n;
        t.context = n != 0 ? record + uint32_t(sizeof(HeapTrackRecord)) : 0;
        t.size = size;
        for (uint32_t i = 0; i < n; ++i)
          Store8(base, record + sizeof(HeapTrackRecord) + i, Load8(base, context + i));
        // The bound includes label_length so that the NUL is copied, which the 53 in the size
        // leaves room for.
        for (uint32_t i = 0; i <= label_length; ++i)
          Store8(base, record + sizeof(HeapTrackRecord) + n + i, Load8(base, label + i));
        if (list != 0) {
          slots::ListInsertFront.Call(ctx, base, list, record);
          t.in_tag_list = 1;
        }
      }
      CallGuestAddress(ctx, base, attach, {heap, block, record});
    } else if (tracking == 0 && attach != 0) {
      CallGuestAddress(ctx, base, attach, {heap, block, 0});
    }
    // Must come before the guard is added below, since the record keeps the inner address.
    if (record != 0) View<HeapTrackRecord>(base, record).block = block;
    // With guard 16 and size 100, the lead guard fills bytes 0 to 15 and the trailing one 116 to
    // 131. The user's address is inner + 16.
    if (flags & kHeapGuards) {
      FillBytes(base, block, kFillLeadGuard, guard);
      FillBytes(base, block + guard + size, kFillTrailGuard, guard);
      block += guard;
    }
    if (flags & kHeapFillNew) FillBytes(base, block, kFillNew, size);
    auto& r = Record(base, heap);
    r.lowest_block = std::min<uint32_t>(r.lowest_block, block);
    r.highest_block = std::max<uint32_t>(r.highest_block, block);
    r.in_use += size;
    r.remaining -= size;
    if (flags & kHeapGuards) {
      r.overhead += 2 * guard;
      r.remaining -= 2 * guard;
    }
    r.block_count += 1;
    r.peak_block_count = std::max<uint32_t>(r.peak_block_count, r.block_count);
    r.smallest_size = std::min<uint32_t>(r.smallest_size, size);
    r.largest_size = std::max<uint32_t>(r.largest_size, size);
  } else {
    // Takes back the number claimed before the attempt, leaving no gap in the series.
    Record(base, heap).serial -= 1;
  }

  auto& r = Record(base, heap);
  if (block == 0 && r.alloc_fail_hook != 0u)
    block = CallGuestAddress(ctx, base, r.alloc_fail_hook, {heap, size});
  else if (block != 0 && r.alloc_hook != 0u)
    block = CallGuestAddress(ctx, base, r.alloc_hook, {heap, block, size});
  // Cleared on success and failure alike, or the next allocation could be recorded with this one's
  // source.
  Store32(base, kHeapPendingSource, 0);
  Store32(base, kHeapPendingLine, 0);
  return block;
}

// Returns the user address after a resize, or 0 or the fail hook's answer. Sizes compared here are
// inner ones, guards included on both sides.
TB_GUEST_SIGNED_FUNCTION(HeapResize, uint32_t heap, uint32_t block, uint32_t requested_size) {
  uint32_t size = requested_size == 0 ? 1 : requested_size;
  if (heap == 0) {
    return 0;
  }
  uint32_t flags = Record(base, heap).flags;
  uint32_t guard = Record(base, heap).guard_size;
  uint32_t inner = block;
  uint32_t inner_size = size;
  bool fits = true;
  if (flags & kHeapGuards) {
    inner = block - guard;
    fits = heap::AddFits(size, 2 * guard, &inner_size);
  }
  uint32_t old = CallGuestAddress(ctx, base, TableWord(base, heap, kTableRawSize), {heap, inner});
  uint32_t resize = TableWord(base, heap, kTableRawResize);
  if (resize == 0) {
    return 0;
  }
  // The cut tail is filled before the resize, while it still belongs to the block: going from 132
  // to 92 inner bytes fills 92 to 131.
  if ((flags & kHeapFillReleased) && fits && inner_size < old)
    FillBytes(base, inner + inner_size, kFillReleased, old - inner_size);
  uint32_t result = fits ? CallGuestAddress(ctx, base, resize, {heap, inner, inner_size}) : 0;
  auto& r = Record(base, heap);
  if (result == 0) {
    return r.resize_fail_hook != 0u
               ? CallGuestAddress(ctx, base, r.resize_fail_hook, {heap, block, size})
               : 0;
  }
  // The difference is unsigned and wraps when shrinking: 92 - 132 is 0xFFFFFFD8, and adding it
  // lowers in_use by 40. Both sizes include the guards, so these cancel out and overhead stays as
  // it is.
  r.in_use += inner_size - old;
  r.remaining -= inner_size - old;
  if ((flags & kHeapFillNew) && inner_size > old)
    FillBytes(base, inner + old, kFillNew, inner_size - old);
  if (flags & kHeapGuards) {
    // Written after the new-byte fill, which runs to the end of the inner block and over this
    // guard's place. The lead guard doesn't depend on the size and is left alone.
    FillBytes(base, result + guard + size, kFillTrailGuard, guard);
    result += guard;
  }
  r.lowest_block = std::min<uint32_t>(r.lowest_block, result);
  r.highest_block = std::max<uint32_t>(r.highest_block, result);
  r.smallest_size = std::min<uint32_t>(r.smallest_size, size);
  r.largest_size = std::max<uint32_t>(r.largest_size, size);
  // The hook sees the old user address and the new one, and its answer is what the caller gets.
  if (r.resize_hook != 0u) result = CallGuestAddress(ctx, base, r.resize_hook, {heap, block, size, result});
  return result;
}

TB_GUEST_SIGNED_FUNCTION(HeapRelease, uint32_t heap, uint32_t block) {
  // Releasing nothing does nothing (the block tree would take a null
  // block's header for a node).
  if (heap == 0 || block == 0) return;
  auto& r = Record(base, heap);
  uint32_t inner = (r.flags & kHeapGuards) ? block - r.guard_size : block;
  r.release_count += 1;
  if (uint32_t get_record = TableWord(base, heap, kTableGetRecord)) {
    // The frame lasts only for this branch, so r1 is back in place before the raw free.
    GuestStackFrame frame(ctx, 4);
    uint32_t out = frame.at(0);
    Store32(base, out, 0);
    CallGuestAddress(ctx, base, get_record, {heap, inner, out});
    if (uint32_t record = Load32(base, out)) {
      // The record has to leave its tag list before its memory is freed, or its neighbours would
      // keep pointing at it.
      if (View<HeapTrackRecord>(base, record).in_tag_list)
        slots::ListUnlink.Call(ctx, base, record);
      // Takes only the address, as the record came from the tracking heap and not from this one.
      slots::FreeToOwningHeap.Call(ctx, base, record);
    }
  }
  CallGuestAddress(ctx, base, TableWord(base, heap, kTableRawFree), {heap, inner});
}

// Undoes the counting of HeapAllocateBody from the inner size: 132 with 16-byte guards gives back
// 100 user bytes and 32 of overhead. The block must still be writable, since it may be filled
// here.
TB_GUEST_SIGNED_FUNCTION(HeapReleaseAccounting, uint32_t heap, uint32_t inner, uint32_t inner_size) {
  auto& r = Record(base, heap);
  uint32_t flags = r.flags;
  uint32_t guard = r.guard_size;
  uint32_t user = inner;
  uint32_t user_size = inner_size;
  if (flags & kHeapGuards) {
    user = inner + guard;
    user_size = inner_size - 2 * guard;
  }
  if (flags & kHeapFillReleased) FillBytes(base, inner, kFillReleased, inner_size);
  if (flags & kHeapGuards) {
    r.overhead -= 2 * guard;
    r.remaining += 2 * guard;
  }
  r.in_use -= user_size;
  r.remaining += user_size;
  // Only the live count falls; the peak and the size extremes keep their history.
  r.block_count -= 1;
  // Runs after the fill, so with kHeapFillReleased set the hook finds the fill bytes and not the
  // old contents.
  if (r.release_hook != 0u) CallGuestAddress(ctx, base, r.release_hook, {heap, user});
}
