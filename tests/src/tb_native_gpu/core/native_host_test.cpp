// The renderer's own answers for its neighbours that the app keeps: the
// restart, the Vulkan device and the name of the shader output.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <vulkan/vulkan_core.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/render/vulkan.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"

namespace {

using namespace tb::native;

// An argument past the system's limit makes the start fail: the failure is
// logged and the process ends with 1, not as a restart that went well.
TEST(NativeHostTest, ARestartThatCannotStartEndsWithOneAndSaysSo) {
  EXPECT_EXIT(
      {
        rex::AddSink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        Host().restart_self({std::string(256 * 1024, 'x')});
      },
      ::testing::ExitedWithCode(1), "TBNATIVE restarting .* failed: Argument list too long");
}

// The process ends without exit-time flushing: what was logged before a
// restart still reaches a sink that writes through a buffer, as the log
// file does (lines under a warning are not flushed as they come). A start
// that went well logs no failure.
TEST(NativeHostTest, ARestartFlushesTheLinesLoggedBeforeIt) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tb_restart_log_" + std::to_string(getpid()) + ".txt");
  std::filesystem::remove(file);
  EXPECT_EXIT(
      {
        rex::AddSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true));
        rex::GetLogger("krnl")->info("TBTEST the line before the restart");
        Host().restart_self({"--gtest_filter=NoSuchTest"});
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("TBTEST the line before the restart"), std::string::npos) << text;
  EXPECT_EQ(text.find("TBNATIVE restarting"), std::string::npos) << "a restart that starts says no failure";
  std::filesystem::remove(file);
}

// The program starts again in its own folder, wherever this one was: a
// report named by a relative path lands there.
TEST(NativeHostTest, ARestartStartsInTheProgramsFolder) {
  const std::filesystem::path program = rex::filesystem::GetExecutablePath();
  const std::filesystem::path elsewhere = std::filesystem::temp_directory_path() /
                                          ("tb_restart_" + std::to_string(getpid()));
  const std::string report = "tb_restart_" + std::to_string(getpid()) + ".json";
  std::filesystem::create_directories(elsewhere);
  // The started program inherits the pipe's write end: the read sees its end
  // once it and the process that started it have both ended.
  int ended[2];
  ASSERT_EQ(pipe(ended), 0);
  EXPECT_EXIT(
      {
        std::filesystem::current_path(elsewhere);
        Host().restart_self({"--gtest_filter=NoSuchTest", "--gtest_output=json:" + report});
      },
      ::testing::ExitedWithCode(0), "");
  close(ended[1]);
  char byte = 0;
  while (read(ended[0], &byte, 1) > 0) {
  }
  close(ended[0]);
  const std::filesystem::path beside = program.parent_path() / report, there = elsewhere / report;
  EXPECT_TRUE(std::filesystem::exists(beside));
  EXPECT_FALSE(std::filesystem::exists(there));
  std::filesystem::remove(beside);
  std::filesystem::remove_all(elsewhere);
}

// The shader lookup names its files by the output the pool makes, as set
// through the same table.
TEST(NativeHostTest, TheOutputExtensionFollowsTheOutputKind) {
  const std::string saved = Translation().output_extension();
  for (bool spirv : {true, false}) {
    Translation().set_spirv_output(spirv);
    EXPECT_EQ(Translation().output_extension(), spirv ? "final.spv" : "final.dxil");
  }
  Translation().set_spirv_output(saved == "final.spv");
}

// The layers the loader reports for a device are those the instance enabled.
std::vector<std::string> enabled_layers(rex::render::RenderInterface& vulkan) {
  auto device = vulkan.CreateDevice("");
  if (!device) return {"no device"};
  auto handles = rex::render::GetVulkanHandles(device.get(), nullptr);
  void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!loader) return {"no loader"};
  auto get_proc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  auto enumerate = reinterpret_cast<PFN_vkEnumerateDeviceLayerProperties>(
      get_proc(static_cast<VkInstance>(handles.instance), "vkEnumerateDeviceLayerProperties"));
  uint32_t count = 0;
  auto physical = static_cast<VkPhysicalDevice>(handles.physical_device);
  enumerate(physical, &count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  enumerate(physical, &count, layers.data());
  dlclose(loader);
  std::vector<std::string> names;
  for (auto& l : layers) names.emplace_back(l.layerName);
  return names;
}

TEST(NativeHostTest, TheDebugLayerSettingTurnsOnTheValidationLayer) {
  const bool saved = cfg::debug_layer;
  for (bool on : {false, true}) {
    cfg::debug_layer = on;
    auto vulkan = Host().create_vulkan();
    if (!vulkan) {
      cfg::debug_layer = saved;
      GTEST_SKIP() << "no Vulkan driver";
    }
    auto layers = enabled_layers(*vulkan);
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "VK_LAYER_KHRONOS_validation"), on ? 1 : 0) << on;
  }
  cfg::debug_layer = saved;
}

}  // namespace
