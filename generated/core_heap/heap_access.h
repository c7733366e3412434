#pragma once
// Shared steps of the heap layer's translations: the record of a handle and
// calls through its interface table and hook words.
#include <initializer_list>

#include "core_heap/heap.h"

namespace tb::heap {

inline HeapRecord& Record(uint8_t* base, uint32_t heap) { return View<HeapRecord>(base, heap); }
inline HeapBlockHeader& Header(uint8_t* base, uint32_t block) {
  return View<HeapBlockHeader>(base, block - kHeapHeaderSize);
}
inline uint32_t TableWord(uint8_t* base, uint32_t heap, uint32_t offset) {
  return Load32(base, Record(base, heap).table + offset);
}

// A call of a routine word with integer arguments in r3..; answers r3.
inline uint32_t CallWord(PPCContext& ctx, uint8_t* base, uint32_t routine,
                         std::initializer_list<uint32_t> args) {
  unsigned i = 0;
  for (uint32_t a : args) ctx.gpr(3 + i++).u64 = a;
  TB_CALL_INDIRECT(routine);
  return ctx.r3.u32;
}
inline uint32_t CallSlot(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                         std::initializer_list<uint32_t> args) {
  unsigned i = 0;
  for (uint32_t a : args) ctx.gpr(3 + i++).u64 = a;
  slot.Call(ctx, base);
  return ctx.r3.u32;
}

// a + b unless the sum leaves the 32-bit space.
inline bool AddFits(uint32_t a, uint32_t b, uint32_t* sum) {
  return !__builtin_add_overflow(a, b, sum);
}

}  // namespace tb::heap
