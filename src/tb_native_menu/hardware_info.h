#pragma once
// Small probes of the graphics adapter, the monitors and the NVIDIA clocks
// for the start-up log and the frame-pacing watchdog. Each loads what it
// needs at run time and answers a neutral value when the system lacks it.
#include <cstdint>
#include <string>

namespace rex::ui {
class Window;
}

namespace tb::menu {

struct GpuInfo {
  bool found = false;
  bool integrated = false;
  uint64_t video_memory_mb = 0;
  std::string name;    // at most 127 bytes
  std::string driver;  // four numbers joined by "."; empty when unknown
  // Without an adapter: the first Vulkan device that draws on the processor
  // (a software rasteriser), empty when there is none either.
  std::string cpu_device;
};

// The first Vulkan device that is not a CPU rasteriser.
GpuInfo GpuAdapterInfo();

// Display index: the primary for 0 and 1, else the display at 1-based
// position `index`, the primary when there are fewer.
int MonitorByIndex(int index);
// "WxH @ R Hz" of a mode, "WxH, refresh rate unknown" for a rate of 0 or less.
std::string ModeDescription(int width, int height, int refresh_rate);
// ModeDescription of the display's current mode; "unknown" when it cannot be read.
std::string MonitorDescription(int index);
// Hz of the monitor showing the window from its exact mode timings; 0 when
// unknown.
double MonitorRefreshRate(rex::ui::Window* window);
// A mode's rate as its exact fraction; 0 for a zero denominator.
double RefreshFromFraction(uint64_t numerator, uint64_t denominator);

// Memory clock, graphics clock and performance state of the first NVIDIA
// GPU; false without the management library (looked for once).
bool ReadNvmlClocks(uint32_t* memory_clock, uint32_t* graphics_clock, uint32_t* performance_state);
// Tests: how often the library was looked for.
int NvmlLookups();

}  // namespace tb::menu
