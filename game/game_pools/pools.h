#pragma once
// The game's five memory pools over the heap layer: 0 general, 1 stage
// (re-created at every stage switch), 2 and 3 the frame pools (one flips
// every game frame, so a block lives the frame it was taken in and the next),
// 4 strings. All entry points report pool 0's heap as the last used.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// One pool: name, size (the heap's initial size) and flags come from the
// image's data; the code writes only the heap word.
struct GamePoolEntry {
  be<uint32_t> name;   // +0
  be<uint32_t> size;   // +4
  be<uint32_t> flags;  // +8
  be<uint32_t> heap;   // +12
};
static_assert(sizeof(GamePoolEntry) == 16);

inline constexpr uint32_t kGamePoolTable = 0x82420328;
inline constexpr uint32_t kGamePoolCount = 5;
inline constexpr uint32_t kPoolGeneral = 0;
inline constexpr uint32_t kPoolStage = 1;
inline constexpr uint32_t kPoolFrameA = 2;
inline constexpr uint32_t kPoolFrameB = 3;
inline constexpr uint32_t kPoolStrings = 4;
inline constexpr uint32_t kCurrentPoolIndex = 0x82420320;
inline constexpr uint32_t kPoolsReady = 0x82F0E81C;  // byte
inline constexpr uint32_t kPoolAlignment = 16;
// Allocator ids (bits 16..23 of an attribute word) from this one up belong
// to the system library's own allocation.
inline constexpr uint32_t kFirstSystemAllocatorId = 128;

inline constexpr uint32_t PoolEntryAddress(uint32_t pool) { return kGamePoolTable + 16 * pool; }
inline constexpr uint32_t PoolHeapWord(uint32_t pool) { return PoolEntryAddress(pool) + 12; }
inline constexpr uint32_t AllocatorId(uint32_t attributes) { return (attributes >> 16) & 0xFF; }

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(InitGamePools, 0x8209CAB8, void())
TB_DECLARE_GUEST_SIGNED(FlipFramePool, 0x8209CB28, void())
// (size, pool) -> block or 0
TB_DECLARE_GUEST_SIGNED(PoolAllocRaw, 0x8209CBC8, uint32_t(uint32_t, uint32_t))
// (block, pool)
TB_DECLARE_GUEST_SIGNED(PoolFree, 0x8209CC20, void(uint32_t, uint32_t))
// (block, new size, pool) -> block or 0: resizes the block in place in the
// pool's heap (the named memory entries' shrink routine comes here).
TB_DECLARE_GUEST_SIGNED(PoolAllocAligned, 0x8209CC40, uint32_t(uint32_t, uint32_t, uint32_t))
// (source, size, pool) -> a new block holding a copy, or 0
TB_DECLARE_GUEST_SIGNED(PoolDuplicateBlock, 0x8209CCA0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ResetStagePool, 0x8209CD00, void())
// (size) -> block of the current frame pool or 0
TB_DECLARE_GUEST_SIGNED(CurrentPoolAlloc, 0x8209CD50, uint32_t(uint32_t))
// (size, attributes) -> block or 0; (block, attributes)
TB_DECLARE_GUEST(AllocWithAttributes, 0x8209D000)
TB_DECLARE_GUEST(FreeWithAttributes, 0x8209D060)
// (size) -> pool 0 block or 0, setting the pools up first
TB_DECLARE_GUEST_SIGNED(GameAlloc, 0x8209D088, uint32_t(uint32_t))
// (size, pool) -> block or 0, setting the pools up first
TB_DECLARE_GUEST_SIGNED(PoolAlloc, 0x8209D0F0, uint32_t(uint32_t, uint32_t))
// (block) into pool 0
TB_DECLARE_GUEST_SIGNED(GameFree, 0x8209D150, void(uint32_t))
// (block): freed to pool 0; the free routine the network and render start-ups install.
TB_DECLARE_GUEST_SIGNED(PoolFreeDefault, 0x8209E328, void(uint32_t))
