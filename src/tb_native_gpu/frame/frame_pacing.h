#pragma once
// Present pacing and the per-present bookkeeping of the frame end. The
// maths is kept apart from the clock so it can be checked with made-up
// times. The bookkeeping itself is shared with the watchdog
// (core/present_counts.h).
#include <cstdint>

#include "tb_native_gpu/core/present_counts.h"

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


// The bookkeeping after a present at `now_ms` that read the game's frame
// counter as `frame_counter`.
void CountPresent(PresentBookkeeping& b, double now_ms, double pacing_wait_ms, uint32_t frame_counter,
                  bool keep_intervals);

}  // namespace tb::native
