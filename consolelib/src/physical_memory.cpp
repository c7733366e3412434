// Physical memory over the default system heap.
#include "consolelib/physical_memory.h"

#include "consolelib/system_heap.h"

namespace tb::physmem {

// Serves the guest's physical memory calls from the default system heap and reports usage from how
// far the heap range has been taken.
uint32_t Allocate(uint8_t* base, uint32_t size, uint32_t alignment) {
  // Zero and values that are not powers of two, such as 24, fall back to page alignment.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = kPageSize;
  return sysheap::Allocate(base, sysheap::DefaultHeap(base), 0, size, alignment);
}

void Free(uint8_t* base, uint32_t block) {
  if (block != 0) sysheap::Free(base, sysheap::DefaultHeap(base), 0, block);
}

void FillMemoryStatus(uint8_t* base, uint32_t record) {
  // Counts whole segments up to the range's top, so freed blocks inside them still count as taken.
  const uint32_t taken = sysheap::RangeHighWater(base) - sysheap::kRangeBase;
  const uint32_t available = taken < kTotalPhysicalBytes ? kTotalPhysicalBytes - taken : 0;
  // Multiplied in 64 bits so the product cannot overflow; a quarter taken gives 25.
  const uint32_t load = static_cast<uint32_t>((uint64_t(kTotalPhysicalBytes - available) * 100) / kTotalPhysicalBytes);
  const uint32_t words[8] = {kMemoryStatusSize, load, kTotalPhysicalBytes, available, 0, 0,
                             kTotalPhysicalBytes, available};
  for (uint32_t i = 0; i < 8; ++i) Store32(base, record + 4 * i, words[i]);
}

}  // namespace tb::physmem

TB_GUEST_FUNCTION(SystemPhysicalAlloc) {
  ctx.r3.u64 = tb::physmem::Allocate(base, ctx.r3.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(SystemPhysicalFree) { tb::physmem::Free(base, ctx.r3.u32); }

TB_GUEST_FUNCTION(SystemMemoryStatusQuery) { tb::physmem::FillMemoryStatus(base, ctx.r3.u32); }
