// The allocation entry points of the system libraries inside the image:
// allocator ids below 128 are served by pool 0, the others by the system
// library's own default allocation.
#include "consolelib/system_heap.h"
#include "core_heap/heap.h"
#include "game_pools/pools.h"

namespace {
using namespace tb;
}

TB_GUEST_FUNCTION(AllocWithAttributes) {
  uint32_t size = ctx.r3.u32;
  uint32_t attributes = ctx.r4.u32;
  if (AllocatorId(attributes) >= kFirstSystemAllocatorId) {
    TB_CALL(SystemDefaultAllocate);
    return;
  }
  slots::InitGamePools.Call(ctx, base);
  slots::PoolAllocRaw.Call(ctx, base, size, kPoolGeneral);
}

TB_GUEST_FUNCTION(FreeWithAttributes) {
  uint32_t block = ctx.r3.u32;
  uint32_t attributes = ctx.r4.u32;
  if (AllocatorId(attributes) >= kFirstSystemAllocatorId) {
    TB_CALL(SystemDefaultFree);
    return;
  }
  slots::HeapRelease.Call(ctx, base,
                          Load32(base, PoolHeapWord(kPoolGeneral)),
                          block);
}
