#pragma once
// Frame-time statistics in the log: a window of Swap-to-Swap intervals
// reported every gpu_native_frame_stats frames with its histogram, and the
// presents' own histogram with the pacing figures of the same window.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tb_native_gpu/frame_pacing.h"

namespace tb::native {

// Eight buckets: below 15.7, [15.7, 16.2), ... [19, 25), from 25 ms on.
inline constexpr std::array<double, 7> kFrameHistogramBounds{15.7, 16.2, 16.7, 17.2, 17.7, 19.0, 25.0};
uint32_t FrameHistogramBucket(double ms);
std::array<uint32_t, 8> FrameHistogram(std::span<const double> intervals_ms);

struct FrameStats {
  std::vector<double> intervals_ms;
  double swap_sum_ms = 0.0, swap_max_ms = 0.0;
};

// One Swap: `interval_ms` since the previous one (0 for the first), and how
// long the Swap itself took. `window` is gpu_native_frame_stats.
void CountSwap(FrameStats& stats, PresentBookkeeping& presents, const FramePacing& pacing, int32_t window,
               bool native, double interval_ms, double duration_ms);

}  // namespace tb::native
