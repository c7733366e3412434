// Creation of the five pools, the frame pool flip and the stage pool reset:
// a pool is emptied as a whole by destroying its heap and creating it anew.
#include "core_heap/heap.h"
#include "game_pools/pools.h"

namespace {

using namespace tb;

void create_pool(PPCContext& ctx, uint8_t* base, uint32_t pool) {
  const auto& entry = View<GamePoolEntry>(base, PoolEntryAddress(pool));
  slots::HeapCreate.Call(ctx, base, PoolHeapWord(pool), static_cast<uint32_t>(entry.size),
                         static_cast<uint32_t>(entry.flags));
  slots::HeapSetAlignment.Call(ctx, base, static_cast<uint32_t>(entry.heap), kPoolAlignment);
}

void recreate_pool(PPCContext& ctx, uint8_t* base, uint32_t pool) {
  slots::HeapDestroy.Call(ctx, base, Load32(base, PoolHeapWord(pool)));
  create_pool(ctx, base, pool);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitGamePools) {
  if (Load8(base, kPoolsReady) != 0) return;
  for (uint32_t pool = 0; pool < kGamePoolCount; ++pool) create_pool(ctx, base, pool);
  slots::SetLastUsedHeap.Call(ctx, base, Load32(base, PoolHeapWord(kPoolGeneral)));
  Store8(base, kPoolsReady, 1);
}

TB_GUEST_SIGNED_FUNCTION(FlipFramePool) {
  uint32_t pool = Load32(base, kCurrentPoolIndex) == kPoolFrameA ? kPoolFrameB : kPoolFrameA;
  Store32(base, kCurrentPoolIndex, pool);
  recreate_pool(ctx, base, pool);
}

TB_GUEST_SIGNED_FUNCTION(ResetStagePool) { recreate_pool(ctx, base, kPoolStage); }
