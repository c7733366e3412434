#pragma once
// The frame end's count of presents, shared with the watchdog, which reads
// its two atomics from its own thread, and the monotonic clock both take
// their times from. The frame end counts them (CountPresent,
// frame/frame_pacing.h).
#include <atomic>
#include <cstdint>
#include <vector>

namespace tb::native {

struct PresentBookkeeping {
  std::atomic<double> last_present_ms{0.0};  // read by the watchdog
  std::atomic<uint64_t> presents{0};
  double previous_present_ms = 0.0;
  std::vector<double> intervals_ms;  // kept while frame statistics are on
  double pacing_wait_total_ms = 0.0;
  uint32_t last_frame_counter = 0;
  uint32_t double_steps = 0;
};

// Milliseconds on the monotonic clock.
double MonotonicMs();

}  // namespace tb::native
