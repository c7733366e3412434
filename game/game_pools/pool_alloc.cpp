// Allocation from and release into the pools by index. Every allocating
// entry point reports pool 0's heap as the last used, whichever pool served.
#include "consolelib/crt.h"
#include "core_heap/heap.h"
#include "game_pools/pools.h"

namespace {

using namespace tb;

uint32_t pool_heap(const uint8_t* base, uint32_t pool) { return Load32(base, PoolHeapWord(pool)); }

// The heap layer's answer, after marking pool 0's heap as the last used.
void finish_allocation(PPCContext& ctx, uint8_t* base) {
  uint32_t result = ctx.r3.u32;
  slots::SetLastUsedHeap.Call(ctx, base, pool_heap(base, kPoolGeneral));
  ctx.r3.u64 = result;
}

void allocate(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t pool) {
  ctx.r3.u64 = pool_heap(base, pool);
  ctx.r4.u64 = size;
  TB_CALL(HeapAllocate);
  finish_allocation(ctx, base);
}

void ensure_pools(PPCContext& ctx, uint8_t* base) {
  if (Load8(base, kPoolsReady) == 0) TB_CALL(InitGamePools);
}

}  // namespace

TB_GUEST_FUNCTION(PoolAllocRaw) { allocate(ctx, base, ctx.r3.u32, ctx.r4.u32); }

TB_GUEST_FUNCTION(PoolFree) {
  uint32_t block = ctx.r3.u32;
  ctx.r3.u64 = pool_heap(base, ctx.r4.u32);
  ctx.r4.u64 = block;
  TB_CALL(HeapRelease);
}

TB_GUEST_FUNCTION(PoolAllocAligned) {
  uint32_t block = ctx.r3.u32;
  uint32_t size = ctx.r4.u32;
  ctx.r3.u64 = pool_heap(base, ctx.r5.u32);
  ctx.r4.u64 = block;
  ctx.r5.u64 = size;
  TB_CALL(HeapResize);
  finish_allocation(ctx, base);
}

TB_GUEST_FUNCTION(PoolDuplicateBlock) {
  uint32_t source = ctx.r3.u32;
  uint32_t size = ctx.r4.u32;
  allocate(ctx, base, size, ctx.r5.u32);
  uint32_t block = ctx.r3.u32;
  if (block == 0) return;
  ctx.r3.u64 = block;
  ctx.r4.u64 = source;
  ctx.r5.u64 = size;
  TB_CALL(CrtMemcpy);
  ctx.r3.u64 = block;
}

TB_GUEST_FUNCTION(CurrentPoolAlloc) {
  allocate(ctx, base, ctx.r3.u32, Load32(base, kCurrentPoolIndex));
}

TB_GUEST_FUNCTION(GameAlloc) {
  uint32_t size = ctx.r3.u32;
  ensure_pools(ctx, base);
  allocate(ctx, base, size, kPoolGeneral);
}

TB_GUEST_FUNCTION(PoolAlloc) {
  uint32_t size = ctx.r3.u32;
  uint32_t pool = ctx.r4.u32;
  ensure_pools(ctx, base);
  allocate(ctx, base, size, pool);
}

TB_GUEST_FUNCTION(GameFree) {
  uint32_t block = ctx.r3.u32;
  ctx.r3.u64 = pool_heap(base, kPoolGeneral);
  ctx.r4.u64 = block;
  TB_CALL(HeapRelease);
}

TB_GUEST_SIGNED_FUNCTION(PoolFreeDefault, uint32_t arg1) { CallGuest(ctx, base, slots::PoolFree, {arg1, 0}); }
