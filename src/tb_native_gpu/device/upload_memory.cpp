#include "tb_native_gpu/device/upload_memory.h"

#include <algorithm>
#include <chrono>

#include "tb_native_gpu/frame/frame_begin.h"

namespace tb::native {
namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

uint32_t buffer_usage_of(const BufferPool& pool) {
  switch (pool.usage) {
    case 1: return rex::render::buffer_usage::kVertex;
    case 2: return rex::render::buffer_usage::kIndex;
    default: return 0;
  }
}

}  // namespace

uint64_t SizeClassBytes(uint32_t d) {
  return (256ull << (d / 4)) + (uint64_t(d % 4) << (d / 4 + 6));
}

uint32_t SizeClassFor(uint64_t bytes) {
  uint32_t d = 0;
  while (d < 127 && SizeClassBytes(d) < bytes) ++d;
  return d;
}

void ExecuteCommandLists(NativeRendererState& s, std::span<rex::render::Semaphore* const> waits,
                         std::span<rex::render::Semaphore* const> signals) {
  std::vector<rex::render::CommandList*> lists;
  uint32_t slot = s.frame.slot;
  if (s.upload.constant_cursor > 0 && s.upload.copy_lists[slot] && s.upload.constant_buffers[slot]) {
    auto* copy = s.upload.copy_lists[slot].get();
    copy->Begin();
    if (s.timing_queries) {
      copy->ResetQueries(s.timing_queries.get(), slot + 6, 1);
      copy->WriteTimestamp(s.timing_queries.get(), slot + 6);
      s.end.copy_timed[slot] = true;
    }
    // No barrier before the copy: the slot's last reader was waited for on
    // the host before the slot turned, and a software driver waits for all
    // its work in flight, the frame before included, at a barrier.
    copy->CopyBuffer(s.upload.constant_buffers[slot].get(), 0, s.upload.constant_staging.get(), uint64_t(slot) * kConstantRegionSize,
                     s.upload.constant_cursor);
    rex::render::BufferBarrier to_read{s.upload.constant_buffers[slot].get(), true};
    copy->Barriers({}, std::span(&to_read, 1));
    copy->End();
    lists.push_back(copy);
  }
  lists.insert(lists.end(), s.frame.ended_lists.begin(), s.frame.ended_lists.end());
  s.frame.ended_lists.clear();
  lists.push_back(s.frame.command_list);
  s.queue->Execute(lists, waits, signals, s.frame.fence);
}

void FlushUploads(NativeRendererState& s, uint64_t bytes) {
  if (s.upload.ring_cursor + bytes <= kUploadFlushLimit && s.upload.constant_cursor <= kConstantFlushLimit) return;
  if (!s.frame.command_list || !s.frame.command_list->IsOpen()) {
    s.upload.ring_cursor = 0;
    return;
  }
  auto start = Clock::now();
  s.frame.command_list->End();
  ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.upload.ring_cursor = 0;
  s.upload.constant_cursor = 0;
  s.upload.constant_offsets.clear();
  s.frame.command_list->Begin();
  s.frame.list_first_draw = s.counters.draws;
  // The list starts empty again: layout, sets and target are bound anew.
  s.layout_bound = false;
  s.targets.bound_framebuffer = nullptr;
  BindRenderTarget(s);
  s.upload.flush_count += 1;
  s.upload.flush_ms += ms_since(start);
}

void PoolAlloc(NativeRendererState& s, PoolAllocation& out, BufferPool& pool, uint64_t bytes) {
  auto start = Clock::now();
  uint32_t d = SizeClassFor(bytes);
  uint64_t size = SizeClassBytes(d);
  auto& free_list = pool.free_lists[d];
  if (!free_list.empty()) {
    out = free_list.back();
    free_list.pop_back();
  } else if (size > pool.chunk_size) {
    // Oversized: a buffer of its own, kept out of the way of the current chunk.
    pool.chunks.push_front(s.device->CreateBuffer({size, buffer_usage_of(pool), rex::render::HeapType::kDefault}));
    out = {pool.chunks.front().get(), 0, d};
  } else {
    if (pool.bump < 0 || uint64_t(pool.bump) + size > pool.chunk_size) {
      pool.chunks.push_back(
          s.device->CreateBuffer({pool.chunk_size, buffer_usage_of(pool), rex::render::HeapType::kDefault}));
      pool.bump = 0;
    }
    out = {pool.chunks.back().get(), uint64_t(pool.bump), d};
    pool.bump += int64_t(size);
  }
  s.upload.pool_ms += ms_since(start);
}

void PoolRelease(NativeRendererState& s, BufferPool& pool, PoolAllocation& a) {
  if (!a.buffer) return;
  s.upload.retired.push_back({s.frame_number.load(), &pool, a});
  a = {};
}

void RecycleRetiredAllocations(NativeRendererState& s) {
  uint64_t now = s.frame_number.load();
  std::erase_if(s.upload.retired, [now](const RetiredAllocation& r) {
    if (now < r.frame + 3) return false;
    r.pool->free_lists[r.allocation.size_class].push_back(r.allocation);
    return true;
  });
}

int64_t ReserveUpload(NativeRendererState& s, uint64_t bytes, uint64_t alignment) {
  uint64_t start = (s.upload.ring_cursor + alignment - 1) / alignment * alignment;
  if (start + bytes > kUploadRegionSize) return -1;
  s.upload.ring_cursor = start + bytes;
  return int64_t(start + uint64_t(s.frame.slot) * kUploadRegionSize);
}

}  // namespace tb::native
