/*
 * Runs a background loop that sleeps, makes one pass and repeats without end. A pass fits the game
 * clock to the display, logs GPU clock changes, then calls the stuck-character log and the stall
 * check. What earlier passes saw stays in one global state without a lock, so passes must not
 * overlap.
 */
#include "tb_hooks/watchdog.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "tb_hooks/diagnostics_env.h"

namespace tb::diag {
namespace {

constexpr double kPassMs = 250.0;

struct WatchdogState {
  uint32_t passes = 0;
  // Minus one matches no real rate or target, so the first pass sets the clock flag even when the
  // target is 0.
  double last_logged_refresh = -1.0;
  double last_applied_clock = -1.0;
  bool network_game_seen = false;
  // GPU clock log
  uint32_t clock_passes = 0;
  bool clock_logging = false;
  uint32_t last_memory = 0;
  int32_t last_performance_state = 0;
  bool have_last = false;
  uint32_t window_start = 0;
  uint32_t lines_in_window = 0;
  uint32_t suppressed = 0;
  bool window_open = false;
};
WatchdogState g_watchdog;

}  // namespace

void tb_watchdog_thread() {
  for (;;) {
    Env().sleep_ms(kPassMs);
    WatchdogPass();
  }
}

void WatchdogPass() {
  WatchdogState& w = g_watchdog;
  // Every eighth pass, about every 2 s, the first included because the count goes up afterwards.
  if (w.passes % 8 == 0) tb_match_display_refresh();
  tb_log_gpu_clock_changes();
  tb_log_npc_paths();
  ++w.passes;
  StallCheck();
}

void tb_match_display_refresh() {
  const auto& env = Env();
  WatchdogState& w = g_watchdog;
  const double rate = env.monitor_refresh_rate ? env.monitor_refresh_rate() : 0.0;
  if (rate > 0.0 && std::fabs(rate - w.last_logged_refresh) > 0.0005) {
    w.last_logged_refresh = rate;
    if (auto* log = KernelLog()) log->info("Display refresh: {:.3f} Hz", rate);
  }
  const bool active = env.network_game_active && env.network_game_active();
  if (active != w.network_game_seen) {
    w.network_game_seen = active;
    if (auto* log = KernelLog())
      log->info("Network game {}: game clock {}", active ? "started" : "ended",
                active ? "held at 60 Hz" : "may follow the display again");
  }
  double target = 0.0;
  if (env.match_display_refresh && env.match_display_refresh() && !active) {
    // 119.88 Hz / 60 = 1.998 rounds to 2 and gives 59.94 Hz, within 0.6 of 60, so it is taken. 144
    // Hz gives k = 2 and 72 Hz, so the target stays 0, as it does for an unknown rate (k = 0).
    const double k = std::round(rate / 60.0);  // halves away from zero
    if (k >= 1.0 && k <= 4.0 && rate > 0.0) {
      const double candidate = rate / k;
      if (std::fabs(candidate - 60.0) <= 0.6) target = candidate;
    }
  }
  // Zero stands for the plain 60 Hz clock; an exact 60 Hz result is folded into it.
  if (std::fabs(target - 60.0) < 0.0005) target = 0.0;
  if (target != w.last_applied_clock || std::isnan(target) || std::isnan(w.last_applied_clock)) {
    w.last_applied_clock = target;
    if (env.set_flag) env.set_flag("vblank_rate_hz", fmt::format("{:.6f}", target));
    if (auto* log = KernelLog()) {
      if (target > 0.0) {
        log->info("Game clock follows the display: {:.3f} Hz", target);
      } else {
        log->info("Game clock: 60 Hz");
      }
    }
  }
}

void tb_log_gpu_clock_changes() {
  WatchdogState& w = g_watchdog;
  const uint32_t n = w.clock_passes++;
  if (n % 8 == 0) w.clock_logging = FlagIsTrue("vblank_timing_log");
  if (!w.clock_logging) return;
  const auto& read = Env().read_gpu_clocks;
  const std::optional<GpuClocks> clocks = read ? read() : std::nullopt;
  if (!clocks) return;
  if (w.have_last && clocks->memory_mhz == w.last_memory && clocks->performance_state == w.last_performance_state)
    return;
  const uint32_t c = w.clock_passes;
  auto remember = [&] {
    w.last_memory = clocks->memory_mhz;
    w.last_performance_state = clocks->performance_state;
    w.have_last = true;
  };
  // A window opens at a logged change and lasts 240 passes, about a minute; unsigned subtraction
  // survives a counter wrap. The 41st change and later ones are only counted, and the first change
  // after the window reports them.
  if (w.window_open && c - w.window_start < 240) {
    if (++w.lines_in_window > 40) {
      ++w.suppressed;
      // An unlogged change still becomes the baseline, or the same reading would count again on
      // the next pass.
      remember();
      return;
    }
  } else {
    if (w.suppressed != 0) {
      if (auto* log = KernelLog()) log->info("tb gpu clock: {} more changes not logged", w.suppressed);
    }
    w.window_open = true;
    w.window_start = c;
    w.suppressed = 0;
    w.lines_in_window = 1;
  }
  if (auto* log = KernelLog())
    log->info("tb gpu clock: memory {} MHz, graphics {} MHz, P{}", clocks->memory_mhz, clocks->graphics_mhz,
              clocks->performance_state);
  remember();
}

void StartDiagnosticThreads() {
  const auto& start = Env().start_thread;
  if (!start) return;
  // A failed start is only logged, so the sampler still gets its turn.
  if (!start([] { tb_watchdog_thread(); })) {
    if (auto* log = KernelLog()) log->info("TBWATCHDOG: the watchdog thread could not start");
  }
  if (!start([] { tb_stall_sampler_thread(); })) {
    if (auto* log = KernelLog()) log->info("TBWATCHDOG: the stall sampler thread could not start");
  }
}

void ResetWatchdogForTesting() { g_watchdog = {}; }

}  // namespace tb::diag
