// The GPU plugin setting comes from files and the command line: only a name
// this program knows reaches the library loader.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "rex/system/graphics_system.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

TEST(GpuPlugin, OnlyAKnownNameReachesTheLoader) {
  EXPECT_TRUE(rex::system::IsKnownGpuPlugin("xenos"));
  for (const char* name : {"", "xeno", "xenos2", "Xenos", "../xenos"})
    EXPECT_FALSE(rex::system::IsKnownGpuPlugin(name)) << name;
  tb::test::LogCapture log;
  EXPECT_EQ(rex::system::LoadGpuPlugin("../evil", "vulkan"), nullptr);
  EXPECT_TRUE(log.Contains("error|gpu|GPU plugin '../evil' is not one this program knows; nothing loaded"));
  EXPECT_FALSE(log.Contains("cannot be loaded")) << "the loader was never asked";
}

// A refused library does not stay loaded. Checked in a child, as the tests
// before may have loaded the stand-in for good: 0 unloaded, 1 left loaded,
// 2 loaded already.
int refused_library_stays(const std::filesystem::path& library, const char* backend) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) ::_exit(2);
    if (rex::system::LoadGpuPlugin("xenos", backend)) ::_exit(3);
    ::_exit(::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GpuPlugin, ARefusedPluginIsUnloaded) {
  const int made_none = refused_library_stays(rex::system::GpuPluginPath("xenos"), "d3d12");
  if (made_none != 2) {
    EXPECT_EQ(made_none, 0) << "the plugin that made no graphics system";
  }
  tb::test::ScratchFolder folder;
  tb::test::ProgramPathOverride program(folder / "program");
  std::filesystem::create_symlink(TB_FAKE_VULKAN_DRIVER, rex::system::GpuPluginPath("xenos"));
  const int no_entry = refused_library_stays(TB_FAKE_VULKAN_DRIVER, "vulkan");
  if (no_entry != 2) {
    EXPECT_EQ(no_entry, 0) << "the library without the entry";
  }
  if (made_none == 2 && no_entry == 2) GTEST_SKIP() << "both libraries were loaded before";
}

// The tests' stand-in plugin lies beside their program: it is taken when it
// makes a graphics system, and refused, with its reason, when it makes none.
TEST(GpuPlugin, APluginIsTakenOnlyWhenItMakesAGraphicsSystem) {
  tb::test::LogCapture log;
  EXPECT_NE(rex::system::LoadGpuPlugin("xenos", "vulkan"), nullptr);
  const std::string loaded =
      "info|gpu|GPU plugin 'xenos' loaded from " + rex::system::GpuPluginPath("xenos").string() + " (vulkan)";
  EXPECT_TRUE(log.Contains(loaded)) << testing::PrintToString(log.lines());
  EXPECT_EQ(rex::system::LoadGpuPlugin("xenos", "d3d12"), nullptr);
  EXPECT_TRUE(log.Contains("error|gpu|GPU plugin 'xenos' made no graphics system for the back end d3d12"));
  size_t loaded_lines = 0;
  for (const auto& line : log.lines()) loaded_lines += line.find(" loaded from ") != std::string::npos;
  EXPECT_EQ(loaded_lines, 1u) << "the refused one is not told as loaded";
}

// A plugin file that is missing, or a library without the plugin's entry,
// is refused with its reason rather than called.
TEST(GpuPlugin, AMissingPluginOrOneWithoutTheEntryIsRefused) {
  tb::test::ScratchFolder folder;
  tb::test::ProgramPathOverride program(folder / "program");
  tb::test::LogCapture log;
  EXPECT_EQ(rex::system::LoadGpuPlugin("xenos", "vulkan"), nullptr);
  EXPECT_TRUE(log.Contains("error|gpu|GPU plugin 'xenos' cannot be loaded from " +
                           rex::system::GpuPluginPath("xenos").string()));
  EXPECT_FALSE(log.Contains("has no entry")) << "nothing loaded is searched";
  // Some other library under the plugin's name.
  std::filesystem::create_symlink(TB_FAKE_VULKAN_DRIVER, rex::system::GpuPluginPath("xenos"));
  EXPECT_EQ(rex::system::LoadGpuPlugin("xenos", "vulkan"), nullptr);
  EXPECT_TRUE(log.Contains("error|gpu|GPU plugin " + rex::system::GpuPluginPath("xenos").string() + " has no entry " +
                           rex::system::kGpuPluginEntry));
}

}  // namespace
