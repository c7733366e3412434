/*
 * A background thread wakes about every 250 ms, checks the device for a loss and otherwise makes
 * one pass over the frame times and memory. A loss takes two steps in a fixed order:
 * NoteDeviceLost keeps the frame count and stage in one process-wide record, then
 * NativeReportDeviceLost logs that record once. The record has its own mutex, apart from the
 * thread's, because free functions outside the class use it too.
 */
#include "tb_native_gpu/diagnostics/watchdog.h"

#include <chrono>
#include <fstream>

#include "rex/logging.h"
#include "rex/render/render.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/present_counts.h"

namespace tb::native {
namespace {

// What the report of a lost device says, kept when the loss is seen.
struct DeviceLoss {
  std::mutex mutex;
  bool seen = false, reported = false;
  uint64_t frames = 0;
  uint32_t stage = 0;
};
DeviceLoss& loss() {
  static DeviceLoss l;
  return l;
}

}  // namespace

std::string MemoryReport() {
  std::ifstream status("/proc/self/status");
  std::string line;
  uint64_t kib = 0;
  while (std::getline(status, line)) {
    // The number starts after the 8 characters of the label; strtoull skips the blanks and stops
    // at the unit. 204800 kB gives 200 MB, and a missing file or line gives 0.
    if (line.rfind("RssAnon:", 0) == 0) {
      kib = std::strtoull(line.c_str() + 8, nullptr, 10);
      break;
    }
  }
  return "private " + std::to_string(kib >> 10) + " MB";
}

void WatchdogPass(const PresentBookkeeping& presents, const uint8_t* guest_base, WatchdogMemo& memo, double now) {
  auto log = rex::GetLogger("krnl");
  double last = presents.last_present_ms.load();
  // The last present time identifies the stall: with a frame at 10000, the pass at 11600 warns and
  // later ones stay silent until another frame is presented. Zero means no frame yet. `now` must
  // come from the same clock.
  if (last > 0.0 && now - last > kStallMs && last != memo.stall_present_ms) {
    log->warn("TBNATIVE no frame for {:.0f} ms (after {} frames, stage {}); {}", now - last, presents.presents.load(),
              ReadGameWord(guest_base, Words().current_stage), MemoryReport());
    rex::FlushLogging();
    memo.stall_present_ms = last;
  }
  if (!memo.memory_logged || now - memo.memory_ms > kMemoryReportMs) {
    log->info("TBNATIVE memory: {}", MemoryReport());
    memo.memory_ms = now;
    memo.memory_logged = true;
  }
}

void NoteDeviceLost(const PresentBookkeeping& presents, const uint8_t* guest_base) {
  DeviceLoss& l = loss();
  std::lock_guard lock(l.mutex);
  // The first sighting wins, so the report keeps the numbers from when the loss was noticed.
  if (l.seen) return;
  l.seen = true;
  l.frames = presents.presents.load();
  l.stage = ReadGameWord(guest_base, Words().current_stage);
}

Watchdog::Watchdog(const PresentBookkeeping& presents, const uint8_t* guest_base, const rex::render::Device* device)
    : presents_(presents), guest_base_(guest_base), device_(device), thread_([this] { Main(); }) {}

Watchdog::~Watchdog() {
  {
    // Set under the mutex, so the thread cannot miss the wake between testing the flag and going
    // to sleep.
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
    // The pass reads files and writes logs, so the destructor must be able to take the mutex
    // meanwhile.
    lock.unlock();
    // A lost device draws nothing more: the report, and the watch ends.
    if (device_ != nullptr && device_->Lost()) {
      NoteDeviceLost(presents_, guest_base_);
      NativeReportDeviceLost();
      return;
    }
    WatchdogPass(presents_, guest_base_, memo, MonotonicMs());
    lock.lock();
  }
}

bool NativeDeviceRemoved() {
  DeviceLoss& l = loss();
  std::lock_guard lock(l.mutex);
  return l.seen;
}

void NativeReportDeviceLost() {
  DeviceLoss& l = loss();
  std::lock_guard lock(l.mutex);
  // Without a noted loss nothing is written and the one report stays available for later.
  if (!l.seen || l.reported) return;
  l.reported = true;
  rex::GetLogger("krnl")->error("TBNATIVE graphics device lost: VK_ERROR_DEVICE_LOST after {} frames, stage {}; {}",
                                l.frames, l.stage, MemoryReport());
  rex::FlushLogging();
}

void ResetDeviceLossForTesting() {
  DeviceLoss& l = loss();
  std::lock_guard lock(l.mutex);
  l.seen = l.reported = false;
  l.frames = 0;
  l.stage = 0;
}

void DrainDebugMessages(const char*) {}

}  // namespace tb::native
