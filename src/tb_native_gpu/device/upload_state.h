#pragma once
// The memory the host writes for the GPU to read: each frame slot's upload
// ring (vertices, indices and texels read straight from it), the frame's
// constants, and the pools cached geometry lives in. The routines that
// reserve and flush it are in upload_memory.h.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/core/frame_slots.h"

namespace tb::native {

struct PoolAllocation {
  rex::render::Buffer* buffer = nullptr;
  uint64_t offset = 0;
  uint32_t size_class = 0;
};

struct BufferPool {
  uint64_t chunk_size = 0x2000000;
  uint32_t usage = 0;
  std::deque<std::unique_ptr<rex::render::Buffer>> chunks;  // the last is current
  int64_t bump = -1;                                        // -1: no current chunk
  std::array<std::vector<PoolAllocation>, 128> free_lists;
};

struct RetiredAllocation {
  uint64_t frame = 0;
  BufferPool* pool = nullptr;
  PoolAllocation allocation;
};

struct UploadState {
  // The ring, a region per frame slot.
  std::unique_ptr<rex::render::Buffer> ring;
  uint8_t* ring_mapped = nullptr;
  uint64_t ring_cursor = 0;
  // The frame's constants, staged a region per slot. A device that draws on
  // the CPU reads them there; any other gets them copied into the slot's
  // `constant_buffers` entry by its `copy_lists` entry.
  std::unique_ptr<rex::render::Buffer> constant_staging;
  uint8_t* constant_mapped = nullptr;
  uint64_t constant_cursor = 0;
  std::unordered_map<uint64_t, uint64_t> constant_offsets;
  std::array<std::unique_ptr<rex::render::Buffer>, kFrameSlots> constant_buffers;
  // Each frame slot's constants as the shaders' storage buffer (set 4).
  std::array<std::unique_ptr<rex::render::DescriptorSet>, kFrameSlots> constant_sets;
  std::array<std::unique_ptr<rex::render::CommandList>, kFrameSlots> copy_lists;
  // Cached geometry, and the blocks freed until the GPU can no longer read them.
  BufferPool vertex_pool, index_pool;
  std::vector<RetiredAllocation> retired;
  uint32_t flush_count = 0;
  double flush_ms = 0.0, pool_ms = 0.0;
};

// The milliseconds since `start` on the clock the upload times are kept by.
inline double UploadMsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tb::native
