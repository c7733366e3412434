/*
 * Reads CLOCK_MONOTONIC as fractional milliseconds, so setting the wall clock does not disturb
 * intervals.
 */
#include "tb_native_gpu/core/present_counts.h"

#include <time.h>

namespace tb::native {

double MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

}  // namespace tb::native
