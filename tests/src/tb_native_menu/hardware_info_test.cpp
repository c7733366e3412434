// The hardware probes on this machine: no GPU but the software rasteriser,
// no NVIDIA library, and displays from SDL.
#include <gtest/gtest.h>

#include <cstdio>

#include "tb_native_menu/hardware_info.h"

namespace {

using namespace tb::menu;

TEST(HardwareInfo, SoftwareRasteriserIsNoAdapter) {
  // The machines that run the tests have only the CPU Vulkan driver.
  const GpuInfo info = GpuAdapterInfo();
  EXPECT_FALSE(info.found);
  EXPECT_EQ(info.video_memory_mb, 0u);
  EXPECT_TRUE(info.name.empty());
  EXPECT_EQ(info.cpu_device.rfind("llvmpipe", 0), 0u) << "the rasteriser that draws instead: " << info.cpu_device;
}

TEST(HardwareInfo, RefreshIsTheExactFraction) {
  EXPECT_DOUBLE_EQ(RefreshFromFraction(59940, 1000), 59.94);
  // 148.5 MHz over 2200 x 1125: exactly 60.
  EXPECT_DOUBLE_EQ(RefreshFromFraction(148500000, 2200ull * 1125), 60.0);
  EXPECT_EQ(RefreshFromFraction(60, 0), 0.0);
  EXPECT_EQ(MonitorRefreshRate(nullptr), 0.0);
}

TEST(HardwareInfo, LowMonitorIndicesAreThePrimary) {
  EXPECT_EQ(MonitorByIndex(0), 0);
  EXPECT_EQ(MonitorByIndex(1), 0);
  EXPECT_EQ(MonitorByIndex(5), 0);  // fewer displays than that
  const std::string d = MonitorDescription(1);
  int w = 0, h = 0, hz = 0;
  char tail[4] = {};
  const bool mode = std::sscanf(d.c_str(), "%dx%d @ %d %3s", &w, &h, &hz, tail) == 4 && std::string(tail) == "Hz";
  EXPECT_TRUE(d == "unknown" || mode) << d;
}

TEST(HardwareInfo, WithoutTheNvidiaLibraryClocksAreUnreadAndItIsLookedForOnce) {
  uint32_t memory = 7, graphics = 7, state = 7;
  EXPECT_FALSE(ReadNvmlClocks(&memory, &graphics, &state));
  EXPECT_FALSE(ReadNvmlClocks(&memory, &graphics, &state));
  EXPECT_EQ(NvmlLookups(), 1);
  EXPECT_EQ(memory, 7u);
}

}  // namespace
