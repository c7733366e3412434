#pragma once
// What the frame's end keeps from one frame to the next: its pacing and
// present counts, the warm-up's frames, the totals the per-frame figures are
// taken from, and the GPU's frame times.
#include <array>
#include <cstdint>

#include "tb_native_gpu/core/frame_slots.h"
#include "tb_native_gpu/frame/frame_pacing.h"
#include "tb_native_gpu/frame/frame_stats.h"

namespace tb::native {

struct FrameEndState {
  FramePacing pacing;
  PresentBookkeeping presents;
  FrameStats stats;
  double last_swap_ms = 0.0;  // 0: no Swap yet
  int32_t hidden_frames = 0;  // warm-up frames drawn but not handed over
  uint32_t front_buffer = 0;  // the texture handed to Swap
  uint32_t warm_stage = 0;    // the stage seen at the previous Swap
  bool warm_done = true;      // no warm-up may start in this stage
  // Cumulative counts at the previous frame end; the frame's totals are the
  // difference.
  struct TotalsMark {
    uint32_t pipelines = 0, vertex_hits = 0, vertex_misses = 0, flushes = 0;
    double flush_ms = 0, pool_ms = 0;
  } totals_mark;
  uint64_t depth_copies = 0;  // every depth copy so far
  GpuFrameTimes gpu_times;
  std::array<bool, kFrameSlots> copy_timed{};  // the slot's constant copy wrote its timestamp
};

}  // namespace tb::native
