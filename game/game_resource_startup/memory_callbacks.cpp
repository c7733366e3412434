// The named allocators' memory routines: pool 0 and physical memory. The
// first argument is the loader's context, which they ignore.
#include "consolelib/physical_memory.h"
#include "core_heap/heap.h"
#include "core_resources/core_resources.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"

// Adapts the resource loader's allocate, free and shrink calls to two sources of memory: the pool
// routines add kPoolGeneral to the caller's arguments, and the physical ones go to the system
// allocator with a protection mask. A block has to go back through the free routine of its own
// source, since each free passes the address on without looking at where it came from. The last
// routine ends an entry's life by way of its type.
TB_GUEST_SIGNED_FUNCTION(IoAllocCallback, uint32_t, uint32_t arg2) {
  return tb::slots::PoolAllocRaw.Call(ctx, base, arg2, tb::kPoolGeneral);
}

TB_GUEST_SIGNED_FUNCTION(IoAllocAlignedCallback, uint32_t, uint32_t arg2, uint32_t arg3) {
  return tb::slots::PoolAllocAligned.Call(ctx, base, arg2, arg3, tb::kPoolGeneral);
}

TB_GUEST_SIGNED_FUNCTION(IoFreeCallback, uint32_t, uint32_t arg2) {
  tb::slots::PoolFree.Call(ctx, base, arg2, tb::kPoolGeneral);
}

TB_GUEST_SIGNED_FUNCTION(IoWriteCombinedAllocCallback, uint32_t, uint32_t arg2) {
  return tb::CallGuest(ctx, base, tb::slots::SystemPhysicalAlloc,
                       {arg2, 0xFFFFFFFFu, 0,
                        tb::physmem::kProtectWriteCombine | tb::physmem::kProtectReadWrite});
}

TB_GUEST_SIGNED_FUNCTION(IoPhysicalAllocCallback, uint32_t, uint32_t arg2) {
  return tb::CallGuest(ctx, base, tb::slots::SystemPhysicalAlloc,
                       {arg2, 0xFFFFFFFFu, 0, tb::physmem::kProtectReadWrite});
}

TB_GUEST_SIGNED_FUNCTION(IoPhysicalFreeCallback, uint32_t, uint32_t arg2) {
  tb::CallGuest(ctx, base, tb::slots::SystemPhysicalFree, {arg2});
}

TB_GUEST_SIGNED_FUNCTION(ReleaseResourceEntry, uint32_t entry) {
  // The type's routine is given the entry's address, so it has to run before the next call gives
  // that memory back.
  tb::slots::CallTypeHandlerSecond.Call(ctx, base, entry);
  tb::slots::FreeToOwningHeap.Call(ctx, base, entry);
}
