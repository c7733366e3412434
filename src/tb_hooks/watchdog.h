#pragma once
// The watchdog thread: every 250 ms it matches the game clock to the
// display, logs GPU clock changes, runs the stuck-character log and the
// stall check. Each duty is a step of its own, so tests run passes on a fake
// clock.
#include <cstdint>

namespace tb::diag {

[[noreturn]] void tb_watchdog_thread();
// One pass of the loop (after its 250 ms sleep).
void WatchdogPass();

void tb_match_display_refresh();
void tb_log_gpu_clock_changes();
// The stuck-character log's step (its own cadence inside).
void tb_log_npc_paths();
// The stall check of the classic render path.
void StallCheck();

[[noreturn]] void tb_stall_sampler_thread();
// One cycle of the stall sampler (after its 1 ms sleep); false while frame
// timing logging is off.
bool StallSamplerCycle();

// Starts the watchdog and then the stall sampler, once per process.
void StartDiagnosticThreads();

// Back to the state of a fresh process, for tests.
void ResetWatchdogForTesting();
void ResetStallCheckForTesting();
void ResetStallSamplerForTesting();
void ResetNpcLogForTesting();

}  // namespace tb::diag
