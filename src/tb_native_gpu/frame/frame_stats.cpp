/*
 * Collects the time between Swaps and, once a window is full, logs its averages, percentiles and
 * histogram. CountSwap is the entry point and the histogram helpers sort its samples into buckets.
 * The present samples are gathered elsewhere in the shared bookkeeping, and are reported and
 * cleared here with the Swap window.
 */
#include "tb_native_gpu/frame/frame_stats.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "rex/logging.h"

namespace tb::native {

uint32_t FrameHistogramBucket(double ms) {
  return uint32_t(std::upper_bound(kFrameHistogramBounds.begin(), kFrameHistogramBounds.end(), ms) -
                  kFrameHistogramBounds.begin());
}

std::array<uint32_t, 8> FrameHistogram(std::span<const double> intervals) {
  std::array<uint32_t, 8> counts{};
  for (double ms : intervals) ++counts[FrameHistogramBucket(ms)];
  return counts;
}

void CountSwap(FrameStats& st, PresentBookkeeping& pr, const FramePacing& pacing, int32_t window, bool native,
               double interval, double duration) {
  // A window of 0 or less turns off the long-frame line too, and no samples pile up.
  if (window <= 0) return;
  // The first Swap has no predecessor, and its 0 would distort the average and the lowest bucket.
  if (interval > 0.0) st.intervals_ms.push_back(interval);
  if (interval > st.long_frame_ms) {
    const auto& f = st.last_frame;
    const auto& p = st.last_present;
    rex::GetLogger("krnl")->info(
        "TBNATIVE long frame {:.1f} ms (swap {:.1f}; present: acquire {:.1f} submit {:.1f} present {:.1f} fence {:.1f}): "
        "{} pipelines {:.1f} ms, {} textures {:.1f} ms; draws: parse {:.1f} indices {:.1f} decode {:.1f} total {:.1f} ms; "
        "vertex cache {} hits {} misses; texture decode {:.1f} mips {:.1f} ms; vertex decode {:.1f} ms; "
        "{} mid-frame flushes {:.1f} ms; pool alloc {:.1f} ms; vertex hash {:.1f} ms",
        interval, duration, p.acquire, p.submit, p.present, p.fence, f.pipelines, f.pipeline_ms, f.textures,
        f.texture_ms, f.parse_ms, f.index_ms, f.decode_ms, f.draw_ms, f.vertex_hits, f.vertex_misses,
        f.texture_decode_ms, f.mip_ms, f.vertex_decode_ms, f.flushes, f.flush_ms, f.pool_ms, f.vertex_hash_ms);
  }
  st.swap_sum_ms += duration;
  st.swap_max_ms = std::max(st.swap_max_ms, duration);
  if (st.intervals_ms.size() < size_t(window)) return;

  auto log = rex::GetLogger("krnl");
  // Sorting works on a copy; the window is at least 1, so there is at least one sample for the
  // divisions and sorted.back().
  std::vector<double> sorted = st.intervals_ms;
  std::sort(sorted.begin(), sorted.end());
  size_t n = sorted.size();
  double sum = 0.0;
  for (double v : sorted) sum += v;
  // Picks an actual sample without interpolating: with 10 samples, p50 is index 5 and p99 is index
  // 9. The cap keeps the index in range.
  auto at = [&](double q) { return sorted[std::min(n - 1, size_t(std::floor(q * double(n))))]; };
  log->info("TBNATIVE frame_stats {} {} frames: avg {:.3f} ms p50 {:.3f} p99 {:.3f} max {:.3f} | swap avg {:.3f} max {:.3f} ms | thread {}",
            native ? "native" : "xenos", n, sum / double(n), at(0.5), at(0.99), sorted.back(), st.swap_sum_ms / double(n),
            st.swap_max_ms, gettid());
  auto h = FrameHistogram(st.intervals_ms);
  log->info("TBNATIVE frame_hist {} {} {} {} {} {} {} {}", h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]);

  if (!pr.intervals_ms.empty()) {
    const auto& p = pr.intervals_ms;
    double m = double(p.size()), mean = 0.0, squares = 0.0, max = 0.0;
    for (double v : p) {
      mean += v;
      squares += v * v;
      max = std::max(max, v);
    }
    mean /= m;
    // For nearly equal intervals, rounding can push the variance slightly below zero, and the
    // square root would then be NaN.
    double sd = std::sqrt(std::max(0.0, squares / m - mean * mean));
    auto ph = FrameHistogram(p);
    log->info("TBNATIVE present_hist {} {} {} {} {} {} {} {} | interval mean {:.3f} sd {:.3f} max {:.2f} ms | pacing wait avg {:.2f} ms, period {:.3f} ms | {} double steps",
              ph[0], ph[1], ph[2], ph[3], ph[4], ph[5], ph[6], ph[7], mean, sd, max, pr.pacing_wait_total_ms / m,
              pacing.period_ms, pr.double_steps);
    // The wait total and the double steps are reset along with the samples they are reported with,
    // so the next average divides matching figures.
    pr.intervals_ms.clear();
    pr.pacing_wait_total_ms = 0.0;
    pr.double_steps = 0;
  }
  // Only the window's sums restart; the long-frame limit and the last frame's costs stay for the
  // next Swap.
  st.intervals_ms.clear();
  st.swap_sum_ms = st.swap_max_ms = 0.0;
}

}  // namespace tb::native
