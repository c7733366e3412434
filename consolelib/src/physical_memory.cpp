// Physical memory over the default system heap.
#include "consolelib/physical_memory.h"

#include "consolelib/system_heap.h"

namespace tb::physmem {

uint32_t Allocate(uint8_t* base, uint32_t size, uint32_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = kPageSize;
  return sysheap::Allocate(base, sysheap::DefaultHeap(base), 0, size, alignment);
}

void Free(uint8_t* base, uint32_t block) {
  if (block != 0) sysheap::Free(base, sysheap::DefaultHeap(base), 0, block);
}

}  // namespace tb::physmem

TB_GUEST_FUNCTION(SystemPhysicalAlloc) {
  ctx.r3.u64 = tb::physmem::Allocate(base, ctx.r3.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(SystemPhysicalFree) { tb::physmem::Free(base, ctx.r3.u32); }
