// The named allocators' memory routines: pool 0 and physical memory. The
// first argument is the loader's context, which they ignore.
#include "consolelib/physical_memory.h"
#include "core_heap/heap.h"
#include "core_resources/core_resources.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"

TB_GUEST_FUNCTION(IoAllocCallback) {
  ctx.r3.u64 = tb::CallGuest(ctx, base, tb::slots::PoolAllocRaw, {ctx.r4.u32, tb::kPoolGeneral});
}

TB_GUEST_FUNCTION(IoAllocAlignedCallback) {
  ctx.r3.u64 =
      tb::CallGuest(ctx, base, tb::slots::PoolAllocAligned, {ctx.r4.u32, ctx.r5.u32, tb::kPoolGeneral});
}

TB_GUEST_FUNCTION(IoFreeCallback) {
  tb::CallGuest(ctx, base, tb::slots::PoolFree, {ctx.r4.u32, tb::kPoolGeneral});
}

TB_GUEST_FUNCTION(IoWriteCombinedAllocCallback) {
  ctx.r3.u64 = tb::CallGuest(ctx, base, tb::slots::SystemPhysicalAlloc,
                             {ctx.r4.u32, 0xFFFFFFFFu, 0,
                              tb::physmem::kProtectWriteCombine | tb::physmem::kProtectReadWrite});
}

TB_GUEST_FUNCTION(IoPhysicalAllocCallback) {
  ctx.r3.u64 = tb::CallGuest(ctx, base, tb::slots::SystemPhysicalAlloc,
                             {ctx.r4.u32, 0xFFFFFFFFu, 0, tb::physmem::kProtectReadWrite});
}

TB_GUEST_FUNCTION(IoPhysicalFreeCallback) {
  tb::CallGuest(ctx, base, tb::slots::SystemPhysicalFree, {ctx.r4.u32});
}

TB_GUEST_FUNCTION(ReleaseResourceEntry) {
  uint32_t entry = ctx.r3.u32;
  tb::slots::CallTypeHandlerSecond.Call(ctx, base, entry);
  tb::CallGuest(ctx, base, tb::slots::FreeToOwningHeap, {entry});
}
