#include "tb_native_gpu/frame/frame_pacing.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace tb::native {

double PaceTarget(FramePacing& p, double now, bool pace, int32_t margin_us) {
  if (p.previous_ms > 0.0) {
    double interval = now - p.previous_ms;
    // Only intervals near a display period steer the estimate; a hitch does not.
    if (interval > 12.0 && interval < 22.0) p.period_ms += (interval - p.period_ms) * 0.01;
  }
  p.previous_ms = now;
  if (!pace) {
    p.wait_ms = 0.0;
    return now;
  }
  double margin = margin_us / 1000.0;
  const bool started = p.next_target_ms > 0.0;
  if (started && p.next_target_ms + 0.5 * p.period_ms < now) {
    // Too late for its moment: holding it would only add to a frame that
    // missed the display. The next one is held as if this one had been on time.
    p.wait_ms = 0.0;
    p.next_target_ms = now + margin + p.period_ms;
    return now;
  }
  double target;
  if (!started || p.next_target_ms - now > 1.5 * p.period_ms) {
    target = now + margin;
  } else {
    target = p.next_target_ms + (now + margin - p.next_target_ms) * 0.02;
  }
  p.wait_ms = std::max(0.0, target - now);
  p.next_target_ms = std::max(now, target) + p.period_ms;
  return target;
}

void WaitUntilMs(double target) {
  double remaining = target - MonotonicMs();
  if (remaining > 0.7) {
    double sleep = remaining - 0.7;
    timespec ts{};
    ts.tv_sec = time_t(sleep / 1000.0);
    ts.tv_nsec = long(std::fmod(sleep, 1000.0) * 1e6);
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
  }
  while (MonotonicMs() < target) std::this_thread::yield();
}

void CountPresent(PresentBookkeeping& b, double now, double pacing_wait, uint32_t counter, bool keep_intervals) {
  b.last_present_ms.exchange(now);
  b.presents.fetch_add(1);
  double interval = -1.0;
  if (b.previous_present_ms > 0.0) {
    interval = now - b.previous_present_ms;
    if (keep_intervals) b.intervals_ms.push_back(interval);
  }
  b.previous_present_ms = now;
  b.pacing_wait_total_ms += pacing_wait;
  uint32_t step = counter - b.last_frame_counter;
  if (b.last_frame_counter != 0 && (step == 2 || step == 3) && interval >= 0.0 && interval < 20.0) ++b.double_steps;
  b.last_frame_counter = counter;
}

}  // namespace tb::native
