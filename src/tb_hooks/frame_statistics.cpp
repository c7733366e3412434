/*
 * Measures frame and GPU-wait times, ends GPU waits that make no progress, and logs summaries. The
 * guest's blocking check calls tb_dbg_now repeatedly, and each call ends the wait, times it out or
 * pauses briefly. Finished waits add to shared atomics, which tb_diag_vdswap drains at each swap;
 * the swap also stores the command processor's count that later waits compare against, and pushes
 * a frame stamp that restarts their time-out. FrameTimeRing turns the stamps back into frame times
 * for the summaries.
 */
#include "tb_hooks/frame_statistics.h"

#include <algorithm>
#include <cmath>

#include "rex/memory.h"
#include "rex/thread.h"
#include "tb_hooks/diagnostics_env.h"
#include "tb_hooks/watchdog.h"

namespace tb::diag {

std::array<std::atomic<int64_t>, kFrameStampSlots> g_FrameStamps{};
std::atomic<uint32_t> g_FrameStampCount{0};

namespace {

// These limits are in guest ticks, at about 50 to the microsecond: 100000 / 50 = 2000 us, and
// 24999 is just under 500 us.
constexpr uint32_t kSameWaitTicks = 100000;   // about 2 ms between calls
constexpr uint32_t kTimeoutTicks = 4000000;   // about 80 ms
constexpr uint32_t kYieldTicks = 24999;       // the first 0.5 ms of a wait's pacing
// Caps the log lines only; time-outs past the twentieth still happen and are still counted.
constexpr uint32_t kTimeoutLineBudget = 20;

GpuWaitDiagnostics g_gpu_wait;

// Holds two separate timings. The wait_start group drives the time-out in guest ticks and restarts
// on progress; the polling group measures the whole wait on the performance counter and runs until
// end_wait.
struct GpuWaitThreadState {
  bool in_wait = false;
  uint32_t wait_start = 0;
  uint32_t last_call = 0;
  uint32_t last_completed = 0;
  uint32_t frames_at_start = 0;
  bool polling = false;
  uint32_t polling_start = 0;
  int64_t polling_start_qpc = 0;
};
thread_local GpuWaitThreadState t_wait;

// Plain fields, touched only by the swap hook and the test reset, so swaps must not run on two
// threads at once. The ten-second window follows the setting; the minute window always runs.
struct SwapStatistics {
  uint32_t calls = 0;
  bool timing = false;
  uint32_t previous_frame_counter = 0;
  uint32_t double_steps = 0;
  int64_t window_start = 0;
  int64_t previous_swap = 0;
  uint32_t frames = 0, over_25 = 0, over_100 = 0;
  double worst_ms = 0.0;
  int64_t minute_start = 0;
  uint32_t present_lines = 0;
};
SwapStatistics g_swap;

struct PollStatistics {
  uint32_t calls = 0;
  bool timing = false;
  int64_t window_start = 0;
  uint64_t count = 0;
  double total_us = 0.0, longest_us = 0.0;
};
PollStatistics g_poll;

int64_t now_qpc() { return Env().qpc(); }
double qpc_ms(int64_t delta) { return double(delta) * 1000.0 / double(Env().qpc_frequency); }

uint32_t guest_word(uint8_t* base, uint32_t address) { return base ? rex::Load32(base, address) : 0; }

// Yields all zeros when the native renderer is active or no command processor answers.
rex::CommandProcessorCounters counters() {
  const auto& env = Env();
  if (env.native_renderer_active && env.native_renderer_active()) return {};
  if (!env.command_processor) return {};
  return env.command_processor().value_or(rex::CommandProcessorCounters{});
}

void atomic_max(std::atomic<uint64_t>& target, uint64_t value) {
  uint64_t seen = target.load();
  // A failed exchange reloads the current value into seen, so the loop ends as soon as another
  // thread has stored a larger one.
  while (value > seen && !target.compare_exchange_weak(seen, value)) {
  }
}

// A wait that was done on its first call never began polling and adds no time.
void end_wait(uint8_t* base, uint32_t device, uint32_t id_block, uint32_t read_index) {
  if (t_wait.polling) {
    t_wait.polling = false;
    // Multiplies before dividing to keep the fraction: 25000 counts at 10 MHz give 2500 us. The
    // clamp keeps a negative difference from becoming a huge unsigned number.
    const uint64_t us = uint64_t(std::max<int64_t>(0, now_qpc() - t_wait.polling_start_qpc)) * 1000000u /
                        uint64_t(Env().qpc_frequency);
    g_gpu_wait.wait_total_us += us;
    atomic_max(g_gpu_wait.wait_longest_us, us);
  }
  if (base && device != 0 && id_block >= 1 && id_block <= 0xFFFFFFFDu) {
    rex::Store32(base, device + d3d::kPresentedCount, rex::Load32(base, device + d3d::kSubmitCount));
    rex::Store32(base, id_block + kIdBlockReadIndex, read_index);
  }
}

}  // namespace

GpuWaitDiagnostics& GpuWait() { return g_gpu_wait; }

void tb_dbg_now(rex::PPCRegister* thread_block, rex::PPCRegister* tick_slot) {
  const auto& env = Env();
  uint8_t* base = env.guest_base ? env.guest_base() : nullptr;
  const uint32_t tick = uint32_t(env.guest_ticks());
  if (base && thread_block && thread_block->u32 != 0) rex::Store32(base, thread_block->u32 + kThreadBlockTick, tick);
  if (tick_slot) tick_slot->u64 = tick;

  rex::ThreadState* state = rex::ThreadState::Get();
  const uint32_t id_block = state ? state->context().r11.u32 : 0;
  const uint32_t device = state ? state->context().r29.u32 : 0;
  const uint32_t blocker = state ? state->context().r31.u32 : 0;
  g_gpu_wait.device.store(device, std::memory_order_relaxed);
  g_gpu_wait.id_block.store(id_block, std::memory_order_relaxed);
  g_gpu_wait.hook_calls.fetch_add(1);

  uint8_t expected = 0;
  // The exchange from 0 to 1 succeeds for one caller only, so the diagnostic threads are started
  // once however many threads wait.
  if (g_gpu_wait.threads_started.compare_exchange_strong(expected, 1)) StartDiagnosticThreads();

  const rex::CommandProcessorCounters cp = counters();
  if (base && blocker != 0) rex::Store32(base, blocker + kBlockerTick, tick);
  // Done when the count has moved since the last swap or the queue is drained. The zero test keeps
  // all-zero counters from passing as a drained queue.
  const bool done = cp.count != g_gpu_wait.swap_count.load(std::memory_order_relaxed) ||
                    (cp.write_index != 0 && cp.read_index == cp.write_index);

  uint32_t completed = 0;
  bool checkable = false;
  uint32_t fence_word = 0;
  if (base && device != 0) {
    fence_word = rex::Load32(base, device + d3d::kIdBlockAddress);
    // The word is itself a guest address, read and perhaps written below; outside this range the
    // time-out stays off for this call.
    if (fence_word >= 0x1000 && fence_word <= 0xFFFFFFEFu) {
      completed = rex::Load32(base, fence_word);
      checkable = true;
    }
  }
  const uint32_t frames = g_FrameStampCount.load();

  GpuWaitThreadState& w = t_wait;
  // A late call, a moved fence or a new frame counts as a new wait, so the time-out measures time
  // without progress. The unsigned difference survives tick wrap: 0x10 - 0xFFFFFFF0 = 0x20.
  const bool same = w.in_wait && tick - w.last_call <= kSameWaitTicks && completed == w.last_completed &&
                    frames == w.frames_at_start;
  if (!same) {
    w.in_wait = true;
    w.wait_start = tick;
    w.last_completed = completed;
    w.frames_at_start = frames;
  }
  w.last_call = tick;

  if (checkable && tick - w.wait_start > kTimeoutTicks) {
    w.wait_start = tick;
    const uint32_t forced = guest_word(base, device + d3d::kIssuedFence) - 2;
    // With fence 10 issued and 5 completed, 8 is stored; with 9 completed the difference is -1 and
    // the fence is not moved back. The signed test also holds across wrap-around.
    if (int32_t(forced - completed) > 0) {
      rex::Store32(base, fence_word, forced);
      // Keeps the next call from taking this write for progress by the GPU.
      w.last_completed = forced;
    }
    g_gpu_wait.timeouts.fetch_add(1);
    if (g_gpu_wait.timeout_lines.fetch_add(1) < kTimeoutLineBudget) {
      if (auto* log = KernelLog()) log->info("TB GPU wait timed out (over 80 ms); marked issued fences reached");
    }
    end_wait(base, device, id_block, cp.read_index);
    return;
  }
  if (done) {
    end_wait(base, device, id_block, cp.read_index);
    return;
  }
  // Pauses once and returns; the waiting comes from the repeated calls. Yielding for the first
  // half millisecond keeps short waits quick, and sleeping after that spares the processor.
  if (!w.polling) {
    w.polling = true;
    w.polling_start = tick;
    w.polling_start_qpc = now_qpc();
    env.yield();
  } else if (tick - w.polling_start <= kYieldTicks) {
    env.yield();
  } else if (!env.sleep_half_ms()) {
    env.yield();  // the sleep failed: this call yields instead
  }
}

void tb_diag_vdswap(rex::PPCRegister* device_slot) {
  const auto& env = Env();
  uint8_t* base = env.guest_base ? env.guest_base() : nullptr;
  const rex::CommandProcessorCounters cp = counters();
  g_gpu_wait.swap_count.store(cp.count, std::memory_order_relaxed);

  const int64_t now = now_qpc();
  const uint32_t slot = g_FrameStampCount.load() & (kFrameStampSlots - 1);
  g_FrameStamps[slot].store(now);
  g_FrameStampCount.fetch_add(1);

  SwapStatistics& s = g_swap;
  // The setting is looked up every 64th swap, so a change can take that long to show.
  if (s.calls++ % 64 == 0) s.timing = FlagIsTrue("vblank_timing_log");

  const uint32_t fc = guest_word(base, game_main::kFrameCounter);
  const uint32_t n = g_FrameStampCount.load();
  if (s.previous_frame_counter != 0 && s.timing && n >= 2) {
    const uint32_t steps = fc - s.previous_frame_counter;
    // Counts swaps under 20 ms apart across which the game's frame counter rose by 2 or 3. The
    // upper bound also drops the huge unsigned difference left when the counter goes back.
    if (steps >= 2 && steps <= 3) {
      // The current stamp is number n - 1, so n - 2 is the previous swap's.
      const int64_t before = g_FrameStamps[(n - 2) & (kFrameStampSlots - 1)].load();
      if (before != 0 && qpc_ms(now - before) < 20.0) ++s.double_steps;
    }
  }
  s.previous_frame_counter = fc;

  // Drained even with timing off, so a logged slow frame shows only waits that ended since the
  // previous swap.
  const uint64_t wait_total = g_gpu_wait.wait_total_us.exchange(0);
  const uint64_t wait_longest = g_gpu_wait.wait_longest_us.exchange(0);
  const uint32_t timeouts = g_gpu_wait.timeouts.exchange(0);

  if (s.timing && n >= 2) {
    const int64_t prev = g_FrameStamps[(n - 2) & (kFrameStampSlots - 1)].load();
    const double ms = qpc_ms(now - prev);
    if (prev != 0 && ms > 25.0 && ms < 1000.0) {
      if (auto* log = KernelLog())
        log->info("tb slow frame: {:.1f} ms; GPU wait {:.1f} ms (longest {:.1f}){}; stage {}", ms,
                  double(wait_total) / 1000.0, double(wait_longest) / 1000.0,
                  timeouts != 0 ? ", GPU wait timed out" : "", int32_t(guest_word(base, game_main::kCurrentStage)));
    }
  }

  if (!s.timing) {
    // Timing switched on again then starts a full new window.
    s.window_start = 0;
  } else {
    if (s.window_start == 0) s.window_start = now;
    if (now - s.window_start >= 10 * env.qpc_frequency) {
      std::vector<double> times;
      // The ring limits this at high rates: at 144 fps ten seconds hold 1440 frames, but only the
      // newest 1022, about 7 seconds, are summarised.
      FrameTimeRing(10000.0, times);
      if (!times.empty()) {
        double lo = 1e9, hi = 0.0, sum = 0.0, squares = 0.0;
        for (double t : times) {
          lo = std::min(lo, t);
          hi = std::max(hi, t);
          sum += t;
          squares += t * t;
        }
        const double mean = sum / double(times.size());
        // Mean of the squares less the square of the mean; rounding can push it just below zero
        // for even frame times, which the square root must not see.
        const double sd = std::sqrt(std::max(squares / double(times.size()) - mean * mean, 0.0));
        const size_t hitches = size_t(std::count_if(times.begin(), times.end(), [&](double t) { return t > 1.5 * mean; }));
        if (auto* log = KernelLog())
          log->info("tb frames: {} frames, {:.2f} fps, frame time mean {:.3f} ms sd {:.3f} min {:.3f} max {:.3f}, {} hitches "
                    "(>1.5x mean), {} double steps",
                    times.size(), 1000.0 / mean, mean, sd, lo, hi, hitches, s.double_steps);
        s.double_steps = 0;
      }
      s.window_start = now;
    }
  }

  if (s.previous_swap != 0) {
    const double ms = qpc_ms(now - s.previous_swap);
    ++s.frames;
    if (ms > 25.0) ++s.over_25;
    if (ms > 100.0) ++s.over_100;
    // A gap of five seconds or more still counts as over 100 ms but does not set the worst time.
    if (ms < 5000.0) s.worst_ms = std::max(s.worst_ms, ms);
  }
  s.previous_swap = now;
  if (s.minute_start == 0) s.minute_start = now;
  const double secs = double(now - s.minute_start) / double(env.qpc_frequency);
  if (secs >= 60.0) {
    if (auto* log = KernelLog())
      log->info("tb minute: {:.1f} fps; {} frames over 25 ms ({} over 100 ms); worst {:.0f} ms; stage {}",
                double(s.frames) / secs, s.over_25, s.over_100, s.worst_ms, int32_t(guest_word(base, game_main::kCurrentStage)));
    s.minute_start = now;
    s.frames = s.over_25 = s.over_100 = 0;
    s.worst_ms = 0.0;
  }

  const uint32_t p = s.present_lines++;
  if (p % 64 == 0 && FlagIsTrue("vblank_timing_log")) {
    if (auto* log = KernelLog())
      log->info("TBGPU present#{} dev={:#x} cpcnt={}", p + 1, device_slot ? device_slot->u32 : 0u, cp.count);
  }
}

void FrameTimeRing(double window_ms, std::vector<double>& out) {
  out.clear();
  const auto& env = Env();
  const int64_t now = now_qpc();
  const uint32_t count = g_FrameStampCount.load();
  const int64_t threshold = now - int64_t(window_ms * double(env.qpc_frequency) / 1000.0);
  // Walks from the newest pair back. Stopping at 1022 stays clear of the slot the next swap will
  // overwrite.
  for (uint32_t i = 1; i < count && i <= kFrameStampSlots - 2; ++i) {
    const int64_t newer = g_FrameStamps[(count - i) & (kFrameStampSlots - 1)].load();
    const int64_t older = g_FrameStamps[(count - i - 1) & (kFrameStampSlots - 1)].load();
    if (older < threshold) break;
    // Pairs that don't increase are skipped, so no zero or negative frame time reaches the
    // averages.
    if (newer > older) out.push_back(qpc_ms(newer - older));
  }
  std::reverse(out.begin(), out.end());
}

PollTimer::PollTimer() : start_(now_qpc()) {}

// Takes the time from construction to scope exit, so early returns in the host tick are measured
// too. As an example of the totals, 1000 polls of 20 us in 10 s come to 2 ms/s.
PollTimer::~PollTimer() {
  PollStatistics& p = g_poll;
  if (p.calls++ % 64 == 0) p.timing = FlagIsTrue("vblank_timing_log");
  if (!p.timing) return;
  const auto& env = Env();
  const int64_t now = now_qpc();
  if (p.window_start == 0) p.window_start = now;
  ++p.count;
  const double us = double(now - start_) * 1e6 / double(env.qpc_frequency);
  p.total_us += us;
  p.longest_us = std::max(p.longest_us, us);
  if (now - p.window_start >= 10 * env.qpc_frequency) {
    const bool focus = env.foreground_is_ours && env.foreground_is_ours();
    const double secs = double(now - p.window_start) / double(env.qpc_frequency);
    if (auto* log = KernelLog())
      log->info("tb input poll: {:.1f}/s, hook {:.1f} us avg, {:.1f} us max, {:.2f} ms/s total, focus {}",
                double(p.count) / secs, p.total_us / double(p.count), p.longest_us, p.total_us / 1000.0 / secs, focus);
    p.window_start = now;
    p.count = 0;
    p.longest_us = p.total_us = 0.0;
  }
}

// Clears the wait state of the calling thread only, since it is thread-local. With threads_started
// back at 0, the next GPU-wait hook call starts the diagnostic threads again.
void ResetFrameStatisticsForTesting() {
  for (auto& stamp : g_FrameStamps) stamp.store(0);
  g_FrameStampCount.store(0);
  g_gpu_wait.device = 0;
  g_gpu_wait.id_block = 0;
  g_gpu_wait.hook_calls = 0;
  g_gpu_wait.threads_started = 0;
  g_gpu_wait.swap_count = 0;
  g_gpu_wait.timeouts = 0;
  g_gpu_wait.timeout_lines = 0;
  g_gpu_wait.wait_total_us = 0;
  g_gpu_wait.wait_longest_us = 0;
  t_wait = {};
  g_swap = {};
  g_poll = {};
}

}  // namespace tb::diag
