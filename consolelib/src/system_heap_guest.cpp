// The system heap services as guest calls, and the system library's default
// allocation over the process default heap.
#include "consolelib/system_heap.h"

namespace {
constexpr uint32_t kDefaultAlignment = 16;
}

TB_GUEST_FUNCTION(SystemHeapCreate) {
  ctx.r3.u64 = tb::sysheap::Create(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(SystemHeapAllocate) {
  ctx.r3.u64 = tb::sysheap::Allocate(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

// Takes one register more than the other heap calls, so r3 to r6 all carry arguments before r3
// takes the result.
TB_GUEST_FUNCTION(SystemHeapResize) {
  ctx.r3.u64 = tb::sysheap::Resize(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

TB_GUEST_FUNCTION(SystemHeapFree) {
  ctx.r3.u64 = tb::sysheap::Free(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32) ? 1 : 0;
}

TB_GUEST_FUNCTION(SystemHeapSize) {
  ctx.r3.u64 = tb::sysheap::BlockSize(base, ctx.r3.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(SystemHeapDestroy) {
  uint32_t heap = ctx.r3.u32;
  // Success reads as 0 here and failure hands the heap back, the reverse of SystemHeapFree, where
  // 1 is success.
  ctx.r3.u64 = tb::sysheap::Destroy(base, heap) ? 0 : heap;
}

TB_GUEST_FUNCTION(SystemDefaultAllocate) {
  uint32_t heap = tb::sysheap::DefaultHeap(base);
  // r3 comes in as the byte count and leaves as the address, or as 0 when there is no default
  // heap.
  ctx.r3.u64 = heap ? tb::sysheap::Allocate(base, heap, 0, ctx.r3.u32, kDefaultAlignment) : 0;
}

TB_GUEST_FUNCTION(SystemDefaultFree) {
  // Null returns before the default heap is looked up.
  if (ctx.r3.u32 == 0) return;
  if (uint32_t heap = tb::sysheap::DefaultHeap(base)) tb::sysheap::Free(base, heap, 0, ctx.r3.u32);
}
