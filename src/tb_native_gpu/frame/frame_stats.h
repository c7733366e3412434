#pragma once
// Frame-time statistics in the log: a window of Swap-to-Swap intervals
// reported every gpu_native_frame_stats frames with its histogram, and the
// presents' own histogram with the pacing figures of the same window.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tb_native_gpu/frame/frame_pacing.h"

namespace tb::native {

// Eight buckets: below 15.7, [15.7, 16.2), ... [19, 25), from 25 ms on.
inline constexpr std::array<double, 7> kFrameHistogramBounds{15.7, 16.2, 16.7, 17.2, 17.7, 19.0, 25.0};
uint32_t FrameHistogramBucket(double ms);
std::array<uint32_t, 8> FrameHistogram(std::span<const double> intervals_ms);

// What one frame cost, by the frame end. Counts and times that no path
// measures yet stay 0.
struct FrameTotals {
  uint32_t pipelines = 0, textures = 0;
  double pipeline_ms = 0, texture_ms = 0;
  double parse_ms = 0, index_ms = 0, decode_ms = 0, draw_ms = 0;
  uint32_t vertex_hits = 0, vertex_misses = 0;
  double texture_decode_ms = 0, mip_ms = 0, vertex_decode_ms = 0;
  uint32_t flushes = 0;
  double flush_ms = 0, pool_ms = 0, vertex_hash_ms = 0;
  uint64_t constant_bytes = 0;
};

// The frame end's own steps, in ms: up to the recorded copy (on the own swap
// chain, the acquire), the submission, pacing and hand-off, the slot's fence.
struct PresentTimings {
  double acquire = 0, submit = 0, present = 0, fence = 0;
};

// GPU time of the frames since the last report.
struct GpuFrameTimes {
  double sum_ms = 0, max_ms = 0, lead_sum_ms = 0;
  uint32_t count = 0;
};

struct FrameStats {
  std::vector<double> intervals_ms;
  double swap_sum_ms = 0.0, swap_max_ms = 0.0;
  double long_frame_ms = 25.0;  // gpu_native_long_frame_ms
  FrameTotals last_frame;       // the frame before this Swap
  PresentTimings last_present;
};

// One Swap: `interval_ms` since the previous one (0 for the first), and how
// long the Swap itself took. `window` is gpu_native_frame_stats. An interval
// past `stats.long_frame_ms` logs what the frame cost.
void CountSwap(FrameStats& stats, PresentBookkeeping& presents, const FramePacing& pacing, int32_t window,
               bool native, double interval_ms, double duration_ms);

}  // namespace tb::native
