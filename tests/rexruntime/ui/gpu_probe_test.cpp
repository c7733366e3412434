// The graphics card probe through the system's Vulkan loader, which a
// driver manifest points at the tests' own driver: it lists the cards the
// test asks for, so a machine without such cards shows which one is taken.
#include <gtest/gtest.h>

#include "rex/rex_app.h"
#include "support/environment_override.h"
#include "support/scratch_folder.h"

namespace {

using tb::test::EnvironmentOverride;

TEST(GpuProbeTest, TheFirstHardwareCardsMakerPicksTheBackEnd) {
  tb::test::ScratchFolder scratch;
  const auto manifest = scratch.Write(
      "fake_driver.json", std::string(R"({"file_format_version": "1.0.0", "ICD": {"library_path": ")") +
                              TB_FAKE_VULKAN_DRIVER + R"(", "api_version": "1.0.0"}})");
  EnvironmentOverride drivers("VK_DRIVER_FILES", manifest.string());
  EnvironmentOverride old_drivers("VK_ICD_FILENAMES", std::nullopt);
  // The implicit device-selection layer would list the cards in its own order.
  EnvironmentOverride no_select("NODEVICE_SELECT", "1");
  struct Case {
    const char* devices;
    uint32_t vendor;
    const char* backend;
  } cases[] = {
      {"", 0, "vulkan"},
      {"cpu:10005", 0, "vulkan"},  // a software rasteriser is no card
      {"cpu:10005,discrete:10de", 0x10DE, "d3d12"},
      {"cpu:10005,integrated:8086,discrete:10de", 0x8086, "vulkan"},
      {"virtual:1af4", 0x1AF4, "vulkan"},
  };
  for (const Case& c : cases) {
    EnvironmentOverride devices("TB_FAKE_VULKAN_DEVICES", c.devices);
    const uint32_t vendor = rex::ProbeFirstHardwareGpuVendor();
    EXPECT_EQ(vendor, c.vendor) << c.devices;
    EXPECT_EQ(rex::BackendForVendor(vendor), c.backend) << c.devices;
  }
}

}  // namespace
