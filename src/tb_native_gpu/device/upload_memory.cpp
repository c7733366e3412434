/*
 * Sub-allocates geometry blocks from pooled buffers and hands out space in the frame slot's upload
 * region. PoolAlloc takes a freed block of the same size class first, then cuts from the current
 * chunk. PoolRelease only queues a block with its frame, and RecycleRetiredAllocations later
 * returns it to the free list.
 */
#include "tb_native_gpu/device/upload_memory.h"

#include <algorithm>
#include <chrono>

#include "tb_native_gpu/device/upload_state.h"

namespace tb::native {
namespace {

using Clock = std::chrono::steady_clock;

uint32_t buffer_usage_of(const BufferPool& pool) {
  switch (pool.usage) {
    case 1: return rex::render::buffer_usage::kVertex;
    case 2: return rex::render::buffer_usage::kIndex;
    default: return 0;
  }
}

}  // namespace

uint64_t SizeClassBytes(uint32_t d) {
  // The power of two steps every four classes and the remainder adds quarters of it: class 4 is
  // 512 bytes, class 5 is 512 + 128 = 640.
  return (256ull << (d / 4)) + (uint64_t(d % 4) << (d / 4 + 6));
}

uint32_t SizeClassFor(uint64_t bytes) {
  uint32_t d = 0;
  while (d < 127 && SizeClassBytes(d) < bytes) ++d;
  return d;
}

void PoolAlloc(NativeRendererState& s, PoolAllocation& out, BufferPool& pool, uint64_t bytes) {
  auto start = Clock::now();
  uint32_t d = SizeClassFor(bytes);
  uint64_t size = SizeClassBytes(d);
  auto& free_list = pool.free_lists[d];
  // Blocks in one free list share a class, so the last one fits without a search.
  if (!free_list.empty()) {
    out = free_list.back();
    free_list.pop_back();
  } else if (size > pool.chunk_size) {
    // Oversized: a buffer of its own, kept out of the way of the current chunk.
    pool.chunks.push_front(s.device->CreateBuffer({size, buffer_usage_of(pool), rex::render::HeapType::kDefault}));
    out = {pool.chunks.front().get(), 0, d};
  } else {
    // The tail of a full chunk is left unused, as blocks do not span buffers.
    if (pool.bump < 0 || uint64_t(pool.bump) + size > pool.chunk_size) {
      pool.chunks.push_back(
          s.device->CreateBuffer({pool.chunk_size, buffer_usage_of(pool), rex::render::HeapType::kDefault}));
      pool.bump = 0;
    }
    out = {pool.chunks.back().get(), uint64_t(pool.bump), d};
    pool.bump += int64_t(size);
  }
  s.upload->pool_ms += UploadMsSince(start);
}

void PoolRelease(NativeRendererState& s, BufferPool& pool, PoolAllocation& a) {
  if (!a.buffer) return;
  s.upload->retired.push_back({s.frame_number.load(), &pool, a});
  a = {};
}

void RecycleRetiredAllocations(NativeRendererState& s) {
  uint64_t now = s.frame_number.load();
  std::erase_if(s.upload->retired, [now](const RetiredAllocation& r) {
    // A block released in frame 10 stays queued through frame 12 and is reusable from 13.
    if (now < r.frame + 3) return false;
    r.pool->free_lists[r.allocation.size_class].push_back(r.allocation);
    return true;
  });
}

int64_t ReserveUpload(NativeRendererState& s, uint64_t bytes, uint64_t alignment) {
  // Division lets the alignment be any nonzero number: cursor 100 at alignment 64 starts at 128. A
  // failed reservation leaves the cursor where it was.
  uint64_t start = (s.upload->ring_cursor + alignment - 1) / alignment * alignment;
  if (start + bytes > kUploadRegionSize) return -1;
  s.upload->ring_cursor = start + bytes;
  return int64_t(start + uint64_t(s.frame.slot) * kUploadRegionSize);
}

}  // namespace tb::native
