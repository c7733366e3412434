/*
 * Logs stalled frames and memory use from a background thread. Main runs WatchdogPass after each
 * 250 ms wait, and the memo carries what was already logged from one pass to the next. The
 * destructor sets stopping_ under the mutex, wakes the thread and joins it.
 */
#include "tb_native_gpu/watchdog.h"

#include <chrono>
#include <fstream>

#include "rex/logging.h"
#include "tb_native_gpu/frame_pacing.h"

namespace tb::native {
namespace {

uint32_t read_be32(const uint8_t* base, uint32_t address) {
  if (!base) return 0;
  const uint8_t* p = base + address;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

std::string MemoryReport() {
  std::ifstream status("/proc/self/status");
  std::string line;
  uint64_t kib = 0;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) {
      // Skips the label's 8 characters. The value is in kB, so 204800 is reported as 200 MB; if
      // the line is not found, the report says 0 MB.
      kib = std::strtoull(line.c_str() + 8, nullptr, 10);
      break;
    }
  }
  return "private " + std::to_string(kib >> 10) + " MB";
}

void WatchdogPass(const PresentBookkeeping& presents, const uint8_t* guest_base, WatchdogMemo& memo, double now) {
  auto log = rex::GetLogger("krnl");
  double last = presents.last_present_ms.load();
  // Stays quiet until a present time is recorded. The memo keeps the present time already warned
  // about, so one stall logs once and a newer present rearms it.
  if (last > 0.0 && now - last > kStallMs && last != memo.stall_present_ms) {
    log->warn("TBNATIVE no frame for {:.0f} ms (after {} frames, stage {}); {}", now - last, presents.presents.load(),
              read_be32(guest_base, kGameCurrentStageAddress), MemoryReport());
    rex::FlushLogging();
    memo.stall_present_ms = last;
  }
  if (!memo.memory_logged || now - memo.memory_ms > kMemoryReportMs) {
    log->info("TBNATIVE memory: {}", MemoryReport());
    memo.memory_ms = now;
    memo.memory_logged = true;
  }
}

Watchdog::Watchdog(const PresentBookkeeping& presents, const uint8_t* guest_base)
    : presents_(presents), guest_base_(guest_base), thread_([this] { Main(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::Main() {
  WatchdogMemo memo;
  std::unique_lock lock(mutex_);
  for (;;) {
    // The wait, not a sleep, so teardown does not wait out a pass.
    if (wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) return;
    // Released so the destructor can set stopping_ while a pass is logging.
    lock.unlock();
    WatchdogPass(presents_, guest_base_, memo, MonotonicMs());
    lock.lock();
  }
}

bool NativeDeviceRemoved() { return false; }

void NativeReportDeviceLost() {}

void DrainDebugMessages(const char*) {}

}  // namespace tb::native
