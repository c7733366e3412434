#include "tb_native_gpu/frame/frame_submit.h"

#include <chrono>
#include <vector>

#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace tb::native {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void ExecuteCommandLists(NativeRendererState& s, std::span<rex::render::Semaphore* const> waits,
                         std::span<rex::render::Semaphore* const> signals) {
  std::vector<rex::render::CommandList*> lists;
  uint32_t slot = s.frame.slot;
  if (s.upload->constant_cursor > 0 && s.upload->copy_lists[slot] && s.upload->constant_buffers[slot]) {
    auto* copy = s.upload->copy_lists[slot].get();
    copy->Begin();
    if (s.timing_queries) {
      copy->ResetQueries(s.timing_queries.get(), slot + 6, 1);
      copy->WriteTimestamp(s.timing_queries.get(), slot + 6);
      s.end->copy_timed[slot] = true;
    }
    // No barrier before the copy: the slot's last reader was waited for on
    // the host before the slot turned, and a software driver waits for all
    // its work in flight, the frame before included, at a barrier.
    copy->CopyBuffer(s.upload->constant_buffers[slot].get(), 0, s.upload->constant_staging.get(), uint64_t(slot) * kConstantRegionSize,
                     s.upload->constant_cursor);
    rex::render::BufferBarrier to_read{s.upload->constant_buffers[slot].get(), true};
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
  if (s.upload->ring_cursor + bytes <= kUploadFlushLimit && s.upload->constant_cursor <= kConstantFlushLimit) return;
  if (!s.frame.command_list || !s.frame.command_list->IsOpen()) {
    s.upload->ring_cursor = 0;
    return;
  }
  auto start = Clock::now();
  s.frame.command_list->End();
  ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.upload->ring_cursor = 0;
  s.upload->constant_cursor = 0;
  s.upload->constant_offsets.clear();
  s.frame.command_list->Begin();
  s.frame.list_first_draw = s.counters.draws;
  // The list starts empty again: layout, sets and target are bound anew.
  s.layout_bound = false;
  s.targets->bound_framebuffer = nullptr;
  BindRenderTarget(s);
  s.upload->flush_count += 1;
  s.upload->flush_ms += UploadMsSince(start);
}

}  // namespace tb::native
