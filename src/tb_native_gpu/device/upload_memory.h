#pragma once
// The frame's CPU-visible areas (upload region, constant staging) and the two
// sub-allocating pools of GPU buffers for vertex and index data. The
// mid-frame flush that makes room is the frame's (frame/frame_submit.h).
#include <cstdint>

#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/device/upload_state.h"

namespace tb::native {

inline constexpr uint64_t kUploadFlushLimit = 0x5FFF000;    // 96 MiB less 4 KiB
inline constexpr uint64_t kConstantFlushLimit = 0x7FC000;   // 8 MiB less 16 KiB

// Bytes of size class d (0..127): four classes per power of two from 256.
uint64_t SizeClassBytes(uint32_t size_class);
// The smallest class that holds `bytes` (127 at most).
uint32_t SizeClassFor(uint64_t bytes);

void PoolAlloc(NativeRendererState& s, PoolAllocation& out, BufferPool& pool, uint64_t bytes);
void PoolRelease(NativeRendererState& s, BufferPool& pool, PoolAllocation& allocation);
// Puts allocations retired three or more frames ago back on their free lists.
void RecycleRetiredAllocations(NativeRendererState& s);

// Reserves `bytes` in the current slot's upload region at a multiple of
// `alignment`; the byte offset in the upload buffer, or -1 when it does not fit.
int64_t ReserveUpload(NativeRendererState& s, uint64_t bytes, uint64_t alignment);

}  // namespace tb::native
