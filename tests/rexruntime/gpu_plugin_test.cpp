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

}  // namespace
