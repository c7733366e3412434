#pragma once
// The frame floor of slow-machine runs (tb_debug_frame_floor_ms).
#include <chrono>
#include <cstdint>
#include <functional>

namespace tb::hooks {

// Once a frame: sleeps what is left of `floor_ms` since the last call (none
// at 0 or on the first call).
void HoldFrameFloor(int32_t floor_ms);
void HoldFrameFloor(int32_t floor_ms, std::chrono::steady_clock::time_point now);
// Tests: a sleep that only records, and no last frame.
void SetFrameFloorSleepForTesting(std::function<void(std::chrono::nanoseconds)> sleep);

}  // namespace tb::hooks
