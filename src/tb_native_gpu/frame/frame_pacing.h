#pragma once
// Present pacing and the per-present bookkeeping of the frame end. The
// maths is kept apart from the clock so it can be checked with made-up
// times; the watchdog reads the two atomics from its own thread.
#include <atomic>
#include <cstdint>
#include <vector>

namespace tb::native {

struct FramePacing {
  double period_ms = 1000.0 / 60.0;  // smoothed interval between presents
  double previous_ms = 0.0;          // 0: no present yet
  double next_target_ms = 0.0;       // 0: not set
  double wait_ms = 0.0;              // how long the last present was held
};

// Moves the estimate on for a present arriving at `now_ms` and returns the
// time it should be released at (`now_ms` itself without pacing).
double PaceTarget(FramePacing& p, double now_ms, bool pace, int32_t margin_us);

// Blocks until the monotonic clock reaches `target_ms`: a sleep that stops
// 0.7 ms early, then yields.
void WaitUntilMs(double target_ms);
double MonotonicMs();

struct PresentBookkeeping {
  std::atomic<double> last_present_ms{0.0};  // read by the watchdog
  std::atomic<uint64_t> presents{0};
  double previous_present_ms = 0.0;
  std::vector<double> intervals_ms;  // kept while frame statistics are on
  double pacing_wait_total_ms = 0.0;
  uint32_t last_frame_counter = 0;
  uint32_t double_steps = 0;
};

// The bookkeeping after a present at `now_ms` that read the game's frame
// counter as `frame_counter`.
void CountPresent(PresentBookkeeping& b, double now_ms, double pacing_wait_ms, uint32_t frame_counter,
                  bool keep_intervals);

}  // namespace tb::native
