// The network clock. Its time source is the console's time base; the update
// either measures the real step (capped at one second) or counts frames of
// 1 / rate seconds on a fixed grid.
#include "net_transport/net_clock.h"

#include <cmath>
#include <limits>

#include "consolelib/time_base.h"
#include "image_constants.h"

namespace tb {
namespace {

uint64_t time_now(const uint8_t* base) {
  // Multiplying before dividing keeps the ticks of an unfinished period, which integer division
  // would otherwise drop.
  return console::TimeBaseTicks(base) * console::kPeriodMicroseconds / console::kTicksPerPeriod;
}

// The float-to-integer conversion of the console saturates where C++'s
// conversion is undefined.
int64_t saturating_whole(float v) {
  if (std::isnan(v)) return std::numeric_limits<int64_t>::min();
  // The largest 64-bit integer has no exact float; this bound is 2^63, the first value that no
  // longer fits.
  if (v >= 9.2233720368547758e18f) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Derives the scaled step, rate and running total from the step that NetClockUpdate has just
// stored, so it must run last. While frozen, step and rate are zero and the total stands still; a
// pending override is not used up and waits for the first update after the freeze.
void scaled_part(uint8_t* base, NetClock& c, bool measured) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  if (c.freeze != 0) {
    c.scaled_step = zero;
    c.scaled_rate = zero;
    return;
  }
  const float scale = LoadF32(base, kNetClockTimeScale);
  float step, units;
  if (c.override_pending != 0) {
    step = c.step_override * scale;
    units = step * ImageFloat(base, kConst3F0C);
    // An override counts for one update only.
    c.override_pending = 0;
  } else {
    step = c.step_seconds * scale;
    units = static_cast<float>(uint64_t{c.step_us}) * scale;
  }
  c.scaled_step = step;
  // Two updates within the same microsecond measure a step of 0; the rate is then zero, not
  // infinity.
  if (measured) c.scaled_rate = step > zero ? one / step : zero;
  else c.scaled_rate = one / step;
  const int64_t whole = saturating_whole(units);
  c.scaled_total = c.scaled_total + static_cast<uint32_t>(whole);
  // The total holds whole units, so the fraction is carried to the next update. With 16666.5 units
  // and 0.75 carried over, 16666 is added, the remainder reaches 1.25, one more unit goes into the
  // total and 0.25 stays.
  float remainder = c.scaled_remainder + (units - static_cast<float>(whole));
  if (remainder >= one) {
    remainder -= one;
    c.scaled_total = c.scaled_total + 1;
  }
  c.scaled_remainder = remainder;
  c.scaled_ms = static_cast<uint32_t>(c.scaled_total / 1000);
}

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(NetTimeNow) { return time_now(base); }

// Mode 0 measures real time; another mode steps at the rate in the second argument. The three time
// stamps start equal, so the first update measures its step from this call.
TB_GUEST_SIGNED_FUNCTION(NetClockInit, uint32_t arg1, uint32_t arg2) {
  NetClock& c = NetClockRecord(base);
  c.mode = arg1;
  Store32(base, kNetClockFixedRate, arg2);
  const uint64_t now = time_now(base);
  c.base_time = now;
  c.last_update = now;
  c.previous_update = now;
  const float zero = ImageFloat(base, kConstA80);
  c.scaled_step = zero;
  c.step_rate = zero;
  c.scaled_remainder = zero;
  c.scaled_rate = zero;
  c.step_seconds = zero;
  c.step_us = 0;
  c.since_base_us = 0;
  c.scaled_ms = 0;
  c.cached_ms = 0;
  c.scaled_total = 0;
  c.freeze = 0;
  c.started = 1;
}

TB_GUEST_SIGNED_FUNCTION(NetClockUpdate) {
  NetClock& c = NetClockRecord(base);
  const float one = ImageFloat(base, kConstAD8);
  const uint32_t rate = Load32(base, kNetClockFixedRate);
  c.previous_update = c.last_update;
  const uint64_t now = time_now(base);
  const uint64_t last = c.last_update;
  c.last_update = now;
  // The pacing code compares this count with its stamps to tell whether a stored value is from the
  // current update.
  c.update_count = c.update_count + 1;
  // A rate of 0 has no grid to step on; such a clock measures instead.
  const bool measured = c.mode == 0 || rate == 0;
  if (measured) {
    const uint64_t d = now - last;
    // Only the step is capped. The time since the base still takes in the whole gap, so after a
    // long stall the cached time moves further than the step.
    c.step_us = d < kMaxStepMicroseconds ? d : kMaxStepMicroseconds;
    c.since_base_us = now - c.base_time;
    c.cached_ms = static_cast<uint32_t>(c.since_base_us / 1000);
    c.step_seconds = static_cast<float>(uint64_t{c.step_us}) * ImageFloat(base, kConst4074);
  } else {
    const uint64_t elapsed = now - c.base_time;
    // Adding half a million rounds to the nearest frame: at rate 60, 110000 us is 6.6 frames and
    // gives 7.
    uint64_t n = (uint64_t{rate} * elapsed + 500000) / 1000000;
    // Every update moves at least one frame on, and covers at most a second.
    if (c.fixed_frame >= n) n = uint64_t{c.fixed_frame} + 1;
    uint64_t s = n - c.fixed_frame;
    // The frame number still jumps the whole way: from frame 6 to 200 at rate 60 the step is 60
    // frames, one second, while the cached time becomes 3333 ms.
    if (s > rate) s = rate;
    c.fixed_frame = static_cast<uint32_t>(n);
    // Worked out from the frame number, not by adding up steps, so rounding does not build up.
    c.cached_ms = static_cast<uint32_t>(n * 1000 / rate);
    c.since_base_us = n * 1000000 / rate;
    c.step_us = s * 1000000 / rate;
    c.step_seconds = static_cast<float>(s) / static_cast<float>(rate);
  }
  c.step_rate = one / c.step_seconds;
  scaled_part(base, c, measured);
}

TB_GUEST_SIGNED_FUNCTION(NetTimerWrap, double step) {
  NetClock& c = NetClockRecord(base);
  // The override must be in place before the update, which uses it for the scaled values only; the
  // plain step and cached time still follow the clock.
  c.step_override = static_cast<float>(step);
  c.override_pending = 1;
  TB_CALL(NetClockUpdate);
}

TB_GUEST_SIGNED_FUNCTION(NetClockUpdateCountGet) { return NetClockRecord(base).update_count; }
TB_GUEST_SIGNED_FUNCTION(NetFloatGet) { return NetClockRecord(base).step_seconds; }

TB_GUEST_SIGNED_FUNCTION(NetTimeSinceBase) { return time_now(base) - NetClockRecord(base).base_time; }

// Reads the time base on every call, so it can move on between two clock updates, unlike
// NetTimeCachedGet.
TB_GUEST_SIGNED_FUNCTION(NetTimeElapsedMs) {
  return static_cast<uint32_t>((time_now(base) - NetClockRecord(base).base_time) / 1000);
}

TB_GUEST_SIGNED_FUNCTION(NetTimeElapsedSeconds) {
  // Whole milliseconds are taken first, so the result moves in steps of one: 1234567 us counts as
  // 1234 ms.
  const uint64_t ms = (time_now(base) - NetClockRecord(base).base_time) / 1000;
  return static_cast<float>(ms) * kMillisecondsToSeconds;
}

TB_GUEST_SIGNED_FUNCTION(NetTimeCachedGet) { return NetClockRecord(base).cached_ms; }
