#include "tb_native_gpu/frame/frame_limiter.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "rex/diagnostics.h"

#include "game_hooks/frame_sleep_hook.h"
#include "tb_native_gpu/core/native_host.h"

namespace tb::native {
namespace {

// The highest clock rate the 1/60 s pacing is done for.
constexpr uint64_t kMaxTicksPerSecond = 6000060;

LimiterSleeper g_sleeper;

// One timer per thread, kept for the thread's life.
struct ThreadTimer {
  int fd = -1;
  bool made = false;
  ~ThreadTimer() {
    if (fd >= 0) close(fd);
  }
};
thread_local ThreadTimer t_timer;

}  // namespace

uint64_t LimiterSleepTicks(uint64_t now, uint64_t frame_start, uint64_t ticks_per_second,
                           double vblank_rate_hz) {
  const bool own_rate = vblank_rate_hz > 0.0 && std::fabs(vblank_rate_hz - 60.0) >= 0.0005;
  const uint64_t period = own_rate ? uint64_t(double(ticks_per_second) / vblank_rate_hz) : ticks_per_second / 60;
  if (now < frame_start) return 0;  // the clock's base moved
  const uint64_t elapsed = now - frame_start;
  if (elapsed >= period) return 0;
  const uint64_t remaining = period - elapsed;
  if (ticks_per_second >= kMaxTicksPerSecond) return 0;
  if (own_rate) return remaining;
  if (remaining <= kLimiterMarginTicks) return 0;
  return remaining - kLimiterMarginTicks;
}

void SetLimiterSleeperForTesting(LimiterSleeper sleeper) { g_sleeper = std::move(sleeper); }

bool SleepOnThreadTimer(uint64_t nanoseconds) {
  if (!t_timer.made) {
    t_timer.made = true;
    t_timer.fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  }
  if (t_timer.fd < 0) return false;
  itimerspec due{};
  due.it_value.tv_sec = time_t(nanoseconds / 1000000000u);
  due.it_value.tv_nsec = long(nanoseconds % 1000000000u);
  if (timerfd_settime(t_timer.fd, 0, &due, nullptr) != 0) return false;
  uint64_t expirations = 0;
  while (read(t_timer.fd, &expirations, sizeof(expirations)) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace tb::native

// r3 = the clock value just read, r4 = the address of the frame's start
// value, r5 = the address of the clock's ticks per second (both 64-bit).
TB_GUEST_FUNCTION(frame_limiter_sleep) {
  using namespace tb::native;
  auto& active = Host().renderer_active;
  if (!active || !active()) return;
  const uint64_t ticks_per_second = rex::Load64(base, ctx.r5.u32);
  const uint64_t ticks =
      LimiterSleepTicks(ctx.r3.u64, rex::Load64(base, ctx.r4.u32), ticks_per_second, rex::VblankRateHz());
  if (ticks == 0) return;
  // In nanoseconds at the clock's own rate (rates below 6 MHz: no overflow).
  const uint64_t nanoseconds = ticks * 1000000000u / ticks_per_second;
  if (g_sleeper) {
    g_sleeper(nanoseconds);
  } else {
    SleepOnThreadTimer(nanoseconds);
  }
}
