// The GPU plugin setting comes from files and the command line: only a name
// this program knows reaches the library loader.
#include <gtest/gtest.h>

#include "rex/system/graphics_system.h"
#include "support/guest_bench.h"

namespace {

TEST(GpuPlugin, OnlyAKnownNameReachesTheLoader) {
  EXPECT_TRUE(rex::system::IsKnownGpuPlugin("xenos"));
  for (const char* name : {"", "xeno", "xenos2", "Xenos", "../xenos"})
    EXPECT_FALSE(rex::system::IsKnownGpuPlugin(name)) << name;
  tb::test::LogCapture log;
  EXPECT_EQ(rex::system::LoadGpuPlugin("../evil", "vulkan"), nullptr);
  EXPECT_TRUE(log.Contains("error|gpu|GPU plugin '../evil' is not one this program knows; nothing loaded"));
}

// The tests' stand-in plugin lies beside their program: it is taken when it
// makes a graphics system, and refused, with its reason, when it makes none.
TEST(GpuPlugin, APluginIsTakenOnlyWhenItMakesAGraphicsSystem) {
  tb::test::LogCapture log;
  EXPECT_NE(rex::system::LoadGpuPlugin("xenos", "vulkan"), nullptr);
  EXPECT_TRUE(log.Contains("GPU plugin 'xenos' loaded from"));
  EXPECT_EQ(rex::system::LoadGpuPlugin("xenos", "d3d12"), nullptr);
  EXPECT_TRUE(log.Contains("error|gpu|GPU plugin 'xenos' made no graphics system for the back end d3d12"));
}

}  // namespace
