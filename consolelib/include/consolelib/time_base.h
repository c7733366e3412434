#pragma once
// The console's free-running time base: the runtime's guest tick count,
// which the network turns into microseconds as 62,347 ticks every 1,250.
// A test can script the reading of one guest memory (one console).
#include <cstdint>

namespace tb::console {

inline constexpr uint64_t kTicksPerPeriod = 62347;
inline constexpr uint64_t kPeriodMicroseconds = 1250;

uint64_t TimeBaseTicks(const uint8_t* base);
// From now on the console of `base` reads exactly `ticks` until scripted
// again or released.
void ScriptTimeBase(const uint8_t* base, uint64_t ticks);
void ReleaseTimeBase(const uint8_t* base);

}  // namespace tb::console
