#pragma once
// The game's main loop spins on the microsecond clock until each 1/60 s
// frame boundary. With the native renderer on, a hook called just before the
// spin sleeps the thread until shortly before the boundary, so the spin
// stays exact but short.
#include <cstdint>
#include <functional>

namespace tb::native {

// The last stretch before the boundary left to the game's own spin.
inline constexpr uint64_t kLimiterMarginTicks = 1500;

// Clock ticks to sleep now, 0 for no sleep: the remaining part of the frame
// less the margin, when the clock is sane and slow enough to pace by. A
// vertical-blank rate other than 60 Hz (0 stands for 60) sets the frame's
// length, and then the whole remaining part is slept: the game's own spin
// ends at the 1/60 s boundary, which a slower rate has already passed.
uint64_t LimiterSleepTicks(uint64_t now, uint64_t frame_start, uint64_t ticks_per_second,
                           double vblank_rate_hz = 0.0);

// What the hook does for a sleep of the given nanoseconds; false when the
// thread's timer could not be made or set (the spin then does the waiting).
using LimiterSleeper = std::function<bool(uint64_t nanoseconds)>;
// Tests put a fake in; an empty one restores the thread timer.
void SetLimiterSleeperForTesting(LimiterSleeper sleeper);

// Sleeps the calling thread on its own monotonic timer, made on its first
// use and never retried once making it failed.
bool SleepOnThreadTimer(uint64_t nanoseconds);

}  // namespace tb::native
