// tb_debug_frame_floor_ms: each frame held to at least that many
// milliseconds, so a run can play a console as a slow machine does (a few
// frames a second, each game pass stepping by the time its frame took)
// without loading the whole machine. A change is taken up at the next frame.
#include "tb_hooks/frame_floor.h"

#include <chrono>
#include <thread>

#include "tb_hooks/hook_settings.h"
#include "tb_hooks/host_tick.h"
#include "rex/logging.h"

namespace tb::hooks {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_last{};
std::function<void(std::chrono::nanoseconds)> g_sleep;

int32_t g_logged_floor = 0;

const bool g_floor_filled = [] {
  AppendStep(TickSteps().frame_ticks, [](rex::PPCContext&, uint8_t*) {
    const int32_t floor_ms = Settings().debug_frame_floor_ms;
    if (floor_ms != g_logged_floor) {
      g_logged_floor = floor_ms;
      rex::GetLogger("krnl")->info("TBFRAME each frame lasts at least {} ms", floor_ms);
    }
    HoldFrameFloor(floor_ms);
  });
  return true;
}();

}  // namespace

void HoldFrameFloor(int32_t floor_ms, Clock::time_point now) {
  if (floor_ms > 0 && g_last != Clock::time_point{}) {
    const auto left = std::chrono::milliseconds(floor_ms) - (now - g_last);
    if (left > Clock::duration::zero()) {
      if (g_sleep) g_sleep(left);
      else std::this_thread::sleep_for(left);
      now += left;
    }
  }
  g_last = now;
}

void HoldFrameFloor(int32_t floor_ms) { HoldFrameFloor(floor_ms, Clock::now()); }

void SetFrameFloorSleepForTesting(std::function<void(std::chrono::nanoseconds)> sleep) {
  g_sleep = std::move(sleep);
  g_last = {};
}

}  // namespace tb::hooks
