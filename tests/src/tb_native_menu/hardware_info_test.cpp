// The hardware probes on this machine: no GPU but the software rasteriser,
// no NVIDIA library, and displays from SDL.
#include <gtest/gtest.h>

#define VK_NO_PROTOTYPES
#include <dlfcn.h>
#include <vulkan/vulkan.h>
#include <SDL.h>

#include <cstdio>
#include <string>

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
  EXPECT_TRUE(d == "unknown" || mode || d.ends_with(", refresh rate unknown")) << d;
}

// The dummy display is wider than tall, so width and height each show in
// their own place.
TEST(HardwareInfo, MonitorDescriptionIsTheCurrentModeOfTheDisplay) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0) << SDL_GetError();
  EXPECT_NE(mode.w, mode.h);
  EXPECT_EQ(MonitorDescription(1), ModeDescription(mode.w, mode.h, mode.refresh_rate));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
}

// A rate of 0 (what a display that reports none gives) is no "@ 0 Hz".
TEST(HardwareInfo, AModeWithoutARateSaysItIsUnknown) {
  EXPECT_EQ(ModeDescription(1280, 720, 60), "1280x720 @ 60 Hz");
  EXPECT_EQ(ModeDescription(1280, 720, 1), "1280x720 @ 1 Hz");
  EXPECT_EQ(ModeDescription(1280, 720, 0), "1280x720, refresh rate unknown");
  EXPECT_EQ(ModeDescription(1280, 720, -1), "1280x720, refresh rate unknown");
}

TEST(HardwareInfo, WithoutTheNvidiaLibraryClocksAreUnreadAndItIsLookedForOnce) {
  uint32_t memory = 7, graphics = 7, state = 7;
  EXPECT_FALSE(ReadNvmlClocks(&memory, &graphics, &state));
  EXPECT_FALSE(ReadNvmlClocks(&memory, &graphics, &state));
  EXPECT_EQ(NvmlLookups(), 1);
  EXPECT_EQ(memory, 7u);
}

// A hardware adapter listed after the software rasteriser is the one
// described, its kind and its device memory too (the loader is the tests'
// stand-in, in a process of its own: the probe keeps its instance for the run).
TEST(HardwareInfoDeathTest, TheFirstHardwareAdapterIsDescribed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        void* loader = dlopen(TB_VULKAN_STAND_IN, RTLD_NOW | RTLD_LOCAL);
        auto adapter_type =
            loader ? reinterpret_cast<void (*)(VkPhysicalDeviceType)>(dlsym(loader, "tb_stand_in_adapter_type"))
                   : nullptr;
        if (!adapter_type) std::_Exit(2);
        const GpuInfo integrated = GpuAdapterInfo();
        adapter_type(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
        const GpuInfo discrete = GpuAdapterInfo();
        std::fprintf(stderr, "found=%d integrated=%d,%d memory=%llu name=%s driver=%s rasteriser=%d\n",
                     int(integrated.found && discrete.found), int(integrated.integrated), int(discrete.integrated),
                     static_cast<unsigned long long>(integrated.video_memory_mb), integrated.name.c_str(),
                     integrated.driver.c_str(), int(!integrated.cpu_device.empty()));
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "found=1 integrated=1,0 memory=768 name=Stand-in adapter driver=23\\.1\\.4\\.0 rasteriser=0");
}

// The driver's version reads by its vendor's packing: NVIDIA's 10.8.8.6
// bits, any other vendor's (above or below NVIDIA's number) the graphics
// API's layout with its variant last.
TEST(HardwareInfoDeathTest, DriverVersionsReadByTheVendorsPacking) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        void* loader = dlopen(TB_VULKAN_STAND_IN, RTLD_NOW | RTLD_LOCAL);
        auto driver = loader ? reinterpret_cast<void (*)(uint32_t, uint32_t)>(dlsym(loader, "tb_stand_in_adapter_driver"))
                             : nullptr;
        if (!driver) std::_Exit(2);
        std::string seen;
        driver(0x10DE, (535u << 22) | (104u << 14) | (5u << 6) | 3u);
        seen += GpuAdapterInfo().driver + " ";
        driver(0x1002, VK_MAKE_API_VERSION(1, 23, 1, 4));
        seen += GpuAdapterInfo().driver + " ";
        driver(0x8086, VK_MAKE_API_VERSION(2, 0, 405, 7));
        seen += GpuAdapterInfo().driver;
        std::fprintf(stderr, "drivers=%s\n", seen.c_str());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "drivers=535\\.104\\.5\\.3 23\\.1\\.4\\.1 0\\.405\\.7\\.2\n");
}

// A loader that makes no instance, for want of the call or because it fails,
// describes no adapter and no rasteriser.
TEST(HardwareInfoDeathTest, ALoaderThatMakesNoInstanceDescribesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int mode : {1, 2}) {
    EXPECT_EXIT(
        {
          void* loader = dlopen(TB_VULKAN_STAND_IN, RTLD_NOW | RTLD_LOCAL);
          auto instance_mode =
              loader ? reinterpret_cast<void (*)(int)>(dlsym(loader, "tb_stand_in_instance_mode")) : nullptr;
          if (!instance_mode) std::_Exit(2);
          instance_mode(mode);
          const GpuInfo info = GpuAdapterInfo();
          std::fprintf(stderr, "found=%d rasteriser=%d\n", int(info.found), int(!info.cpu_device.empty()));
          std::fflush(stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "found=0 rasteriser=0")
        << mode;
  }
}

// With the clock library there, the three numbers are read from its first
// device (the library is the tests' stand-in, in a process of its own).
TEST(HardwareInfoDeathTest, WithTheClockLibraryTheClocksAreRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!dlopen(TB_CLOCK_STAND_IN, RTLD_NOW | RTLD_LOCAL)) std::_Exit(2);
        uint32_t clocks[3] = {};
        const bool read = ReadNvmlClocks(&clocks[0], &clocks[1], &clocks[2]);
        std::fprintf(stderr, "read=%d memory=%u graphics=%u state=%u\n", int(read), clocks[0], clocks[1], clocks[2]);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "read=1 memory=7001 graphics=1905 state=3");
}

}  // namespace
