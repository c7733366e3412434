#pragma once
// Frame statistics and the GPU-wait time-out: the hook in the Direct3D
// library's blocking check, the hook after each swap, the frame-stamp ring
// and the input-poll timer of the host tick.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "consolelib/d3d/device_record.h"
#include "game_main/game_main.h"
#include "rex/ppc_context.h"

namespace tb::diag {

inline constexpr uint32_t kFrameStampSlots = 1024;
// Frame stamps on the performance counter; slot = count AND 1023. A stamp is
// stored before the count is raised.
extern std::array<std::atomic<int64_t>, kFrameStampSlots> g_FrameStamps;
extern std::atomic<uint32_t> g_FrameStampCount;

// Shared, without locks, by the hooks, the watchdog and the stall sampler.
struct GpuWaitDiagnostics {
  std::atomic<uint32_t> device{0};    // guest address of the Direct3D device
  std::atomic<uint32_t> id_block{0};  // the device's +10896 word
  std::atomic<uint32_t> hook_calls{0};
  std::atomic<uint8_t> threads_started{0};
  std::atomic<uint32_t> swap_count{0};  // the command processor's count at the last swap
  std::atomic<uint32_t> timeouts{0};
  std::atomic<uint32_t> timeout_lines{0};
  std::atomic<uint64_t> wait_total_us{0};
  std::atomic<uint64_t> wait_longest_us{0};
};
GpuWaitDiagnostics& GpuWait();

// Guest words of the console Direct3D device and its id block.
inline constexpr uint32_t kIdBlockReadIndex = 0x3C;
inline constexpr uint32_t kThreadBlockTick = 88;
inline constexpr uint32_t kBlockerTick = 12;

// The GPU-wait hook: `thread_block` holds the guest address of the calling
// thread's kernel block (0 when none), `tick` receives the guest tick. Reads
// r11 (id block), r29 (device) and r31 (blocker) of the calling guest thread.
void tb_dbg_now(rex::PPCRegister* thread_block, rex::PPCRegister* tick);
// After each swap's vertical-blank call; `device` holds the device's address.
void tb_diag_vdswap(rex::PPCRegister* device);

// Frame times (ms) whose earlier stamp lies within the last `window_ms`,
// oldest first, at most 1,022 of them.
void FrameTimeRing(double window_ms, std::vector<double>& out);

// Placed at the entry of the host tick: its destructor keeps the input-poll
// statistics.
class PollTimer {
 public:
  PollTimer();
  ~PollTimer();
  PollTimer(const PollTimer&) = delete;
  PollTimer& operator=(const PollTimer&) = delete;

 private:
  int64_t start_;
};

// Back to the state of a fresh process, for tests.
void ResetFrameStatisticsForTesting();

}  // namespace tb::diag
