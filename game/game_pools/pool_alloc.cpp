// Allocation from and release into the pools by index. Every allocating
// entry point reports pool 0's heap as the last used, whichever pool served.
#include "consolelib/crt.h"
#include "core_heap/heap.h"
#include "game_pools/pools.h"

namespace {

using namespace tb;

// The index is not tested against kGamePoolCount; pool 3 reads the word at table + 48 + 12.
uint32_t pool_heap(const uint8_t* base, uint32_t pool) { return Load32(base, PoolHeapWord(pool)); }

// The heap layer's answer, after marking pool 0's heap as the last used.
uint32_t finish_allocation(PPCContext& ctx, uint8_t* base, uint32_t block) {
  // This runs for a failed allocation too, so a 0 block still changes the last used heap.
  slots::SetLastUsedHeap.Call(ctx, base, pool_heap(base, kPoolGeneral));
  return block;
}

// Pools must already be set up here: the heap word is read without testing kPoolsReady.
uint32_t allocate(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t pool) {
  return finish_allocation(ctx, base, slots::HeapAllocate.Call(ctx, base, pool_heap(base, pool), size));
}

void ensure_pools(PPCContext& ctx, uint8_t* base) {
  if (Load8(base, kPoolsReady) == 0) slots::InitGamePools.Call(ctx, base);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PoolAllocRaw, uint32_t size, uint32_t pool) { return allocate(ctx, base, size, pool); }

// The pool must be the one the block came from, as the block's own heap is not looked up.
TB_GUEST_SIGNED_FUNCTION(PoolFree, uint32_t block, uint32_t pool) {
  slots::HeapRelease.Call(ctx, base, pool_heap(base, pool), block);
}

// Resizes an existing block, despite the name; no alignment is passed.
TB_GUEST_SIGNED_FUNCTION(PoolAllocAligned, uint32_t block, uint32_t size, uint32_t pool) {
  return finish_allocation(ctx, base, slots::HeapResize.Call(ctx, base, pool_heap(base, pool), block, size));
}

TB_GUEST_SIGNED_FUNCTION(PoolDuplicateBlock, uint32_t source, uint32_t size, uint32_t pool) {
  const uint32_t block = allocate(ctx, base, size, pool);
  if (block == 0) return 0;
  // Reads size bytes from the source, so the source must be at least that long.
  CallGuest(ctx, base, slots::CrtMemcpy, {block, source, size});
  return block;
}

// A block taken while the index is 2 survives the flip to 3 and is lost at the flip back to 2,
// when that heap is destroyed.
TB_GUEST_SIGNED_FUNCTION(CurrentPoolAlloc, uint32_t size) {
  return allocate(ctx, base, size, Load32(base, kCurrentPoolIndex));
}

TB_GUEST_SIGNED_FUNCTION(GameAlloc, uint32_t size) {
  ensure_pools(ctx, base);
  return allocate(ctx, base, size, kPoolGeneral);
}

TB_GUEST_SIGNED_FUNCTION(PoolAlloc, uint32_t size, uint32_t pool) {
  ensure_pools(ctx, base);
  return allocate(ctx, base, size, pool);
}

TB_GUEST_SIGNED_FUNCTION(GameFree, uint32_t block) {
  slots::HeapRelease.Call(ctx, base, pool_heap(base, kPoolGeneral), block);
}

TB_GUEST_SIGNED_FUNCTION(PoolFreeDefault, uint32_t block) { slots::PoolFree.Call(ctx, base, block, kPoolGeneral); }
