#pragma once
// The console system library's growable heaps, in guest memory.
//
// Every system heap lives in the heap range 0x40000000..0x70000000, clear of
// the image (0x82000000 up), its indirect-call table and the guest stacks
// (0x70000000..0x7F000000). The range's first page holds the range's own
// bookkeeping; the rest is handed out in segments of 64 KiB multiples. A heap
// is one or more segments: the first starts with the heap's control record
// (the handle is its address), every segment holds boundary-tagged blocks.
// All bookkeeping is in guest memory, so a fresh guest memory starts with no
// heaps at all. Calls are serialised by one host lock, but for the small
// block each thread freed last, which that thread holds for its next request
// of the size and takes back without the lock.
#include <cstdint>

#include "tb_pch.h"

namespace tb::sysheap {

inline constexpr uint32_t kRangeBase = 0x40000000u;
inline constexpr uint32_t kRangeEnd = 0x70000000u;
inline constexpr uint32_t kSegmentGranularity = 0x10000u;
// Blocks handed out are aligned to this at least.
inline constexpr uint32_t kBlockAlignment = 8;

// Allocation and resize flags.
inline constexpr uint32_t kZeroMemory = 0x08;
inline constexpr uint32_t kResizeInPlaceOnly = 0x10;
// Creation option: the caller serialises. Accepted; calls are locked anyway.
inline constexpr uint32_t kNoSerialize = 0x01;

// A new heap whose first segment holds at least initial_size bytes; with
// maximum_size 0 it grows on demand, else its segments never exceed that
// total. 0 when the range has no room.
uint32_t Create(uint8_t* base, uint32_t options, uint32_t initial_size, uint32_t maximum_size);
// A block of size bytes (0 allowed), aligned to `alignment` when that is a
// power of two above kBlockAlignment. 0 when the heap cannot grow for it.
uint32_t Allocate(uint8_t* base, uint32_t heap, uint32_t flags, uint32_t size,
                  uint32_t alignment = 0);
// The block grown or shrunk to size. In place when it can be; with
// kResizeInPlaceOnly it fails (0) rather than move, else it moves with its
// contents. kZeroMemory clears the grown part. 0 leaves the block as it was.
uint32_t Resize(uint8_t* base, uint32_t heap, uint32_t flags, uint32_t block, uint32_t size);
// Frees a live block of this heap; false (and nothing changes) for anything
// else.
bool Free(uint8_t* base, uint32_t heap, uint32_t flags, uint32_t block);
// The usable size of a live block (at least what was asked); 0xFFFFFFFF for
// a block that is not live in this heap.
uint32_t BlockSize(uint8_t* base, uint32_t heap, uint32_t block);
// Gives every segment of the heap, and so every block in it, back to the
// range. False for a handle that is not a live heap.
bool Destroy(uint8_t* base, uint32_t heap);

struct HeapStats {
  uint32_t segments = 0;
  uint32_t reserved_bytes = 0;  // segment bytes held by the heap
  uint32_t live_blocks = 0;
  uint32_t live_bytes = 0;  // usable bytes of live blocks
  uint32_t free_bytes = 0;
};
// Walks the heap and checks its tags, links and free lists; false (with the
// stats so far) when anything is inconsistent.
bool Check(const uint8_t* base, uint32_t heap, HeapStats* stats = nullptr);
bool IsHeap(const uint8_t* base, uint32_t heap);

// The end of the part of the range handed out so far (segments of live
// heaps lie below it).
uint32_t RangeHighWater(const uint8_t* base);

// The process default heap behind the system library's default allocation,
// created on first use.
uint32_t DefaultHeap(uint8_t* base);

}  // namespace tb::sysheap

// The same services as guest calls (arguments in r3.., result in r3), for the
// game's code. The image description gives them no addresses.
// (options, initial size, maximum size) -> heap or 0
TB_DECLARE_GUEST(SystemHeapCreate, 0)
// (heap, flags, size) -> block or 0
TB_DECLARE_GUEST(SystemHeapAllocate, 0)
// (heap, flags, block, new size) -> block or 0
TB_DECLARE_GUEST(SystemHeapResize, 0)
// (heap, flags, block) -> 1 freed, 0 not a live block
TB_DECLARE_GUEST(SystemHeapFree, 0)
// (heap, flags, block) -> usable size or 0xFFFFFFFF
TB_DECLARE_GUEST(SystemHeapSize, 0)
// (heap) -> 0 destroyed, else the handle
TB_DECLARE_GUEST(SystemHeapDestroy, 0)
// The system library's default allocation and release, which take the
// caller's attribute word: (size, attributes) -> block or 0; (block,
// attributes) -> none. Blocks are 16-byte aligned.
TB_DECLARE_GUEST(SystemDefaultAllocate, 0x8235D550)
TB_DECLARE_GUEST(SystemDefaultFree, 0x8235D5E8)
