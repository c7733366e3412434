#pragma once
// Shared steps of the heap layer's translations: the record of a handle, its
// block headers and its interface table's words.
#include "core_heap/heap.h"

namespace tb::heap {

inline HeapRecord& Record(uint8_t* base, uint32_t heap) { return View<HeapRecord>(base, heap); }
inline HeapBlockHeader& Header(uint8_t* base, uint32_t block) {
  return View<HeapBlockHeader>(base, block - kHeapHeaderSize);
}
inline uint32_t TableWord(uint8_t* base, uint32_t heap, uint32_t offset) {
  return Load32(base, Record(base, heap).table + offset);
}

// a + b unless the sum leaves the 32-bit space.
inline bool AddFits(uint32_t a, uint32_t b, uint32_t* sum) {
  return !__builtin_add_overflow(a, b, sum);
}

}  // namespace tb::heap
