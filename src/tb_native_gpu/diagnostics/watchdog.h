#pragma once
// Device diagnostics: a watchdog thread that warns when frames stop coming,
// logs the process's memory once a minute and writes the report of a lost
// device, and the entry points the shell's crash and device-loss handlers
// call. On this platform's Vulkan route a loss is the driver's
// VK_ERROR_DEVICE_LOST, which the back end keeps (`Device::Lost`).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace rex::render {
class Device;
}

namespace tb::native {

struct PresentBookkeeping;

inline constexpr double kStallMs = 1500.0;
inline constexpr double kMemoryReportMs = 60000.0;

// "private N MB": the process's private (anonymous) resident memory.
std::string MemoryReport();

// What one pass of the watchdog remembers between passes.
struct WatchdogMemo {
  double stall_present_ms = 0.0;  // present time of the last stall warning
  double memory_ms = 0.0;         // time of the last memory line
  bool memory_logged = false;
};

// One pass at `now_ms`: the stall warning (once per stall) and the memory line.
void WatchdogPass(const PresentBookkeeping& presents, const uint8_t* guest_base, WatchdogMemo& memo, double now_ms);

// A lost device seen: its frames and stage kept for the report; from then
// on the device counts as removed.
void NoteDeviceLost(const PresentBookkeeping& presents, const uint8_t* guest_base);

class Watchdog {
 public:
  // Watches `device` (may be null) for a loss; the device outlives it.
  Watchdog(const PresentBookkeeping& presents, const uint8_t* guest_base, const rex::render::Device* device = nullptr);
  // Stops and joins the thread.
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void Main();

  const PresentBookkeeping& presents_;
  const uint8_t* guest_base_;
  const rex::render::Device* device_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// The shell's crash filter: whether the device was lost.
bool NativeDeviceRemoved();
// The shell's device-loss hook: writes the loss report once per process,
// nothing while no loss was seen.
void NativeReportDeviceLost();
// Tests: no loss seen, none reported.
void ResetDeviceLossForTesting();
// Copies the device's debug messages into the log (none on this route).
void DrainDebugMessages(const char* where);

}  // namespace tb::native
