// Render scale, the log folder clean-up, the version file and the
// start-up log header.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include <fmt/format.h>

#include "rex/cvar.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_app/app_services.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/menu_settings.h"
#include "tb_native_menu/render_scale.h"

namespace {

using namespace tb;
using namespace tb::menu;
using tb::test::SettingOverride;

// The applied scale and the renderer flag belong to the whole program, so they are reset around
// each test; otherwise the first check below would see a scale applied by an earlier test.
class RenderScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMenuPageSettings();
    ResetRenderScaleForTesting();
  }
  void TearDown() override {
    ResetRenderScaleForTesting();
    SetNativeRendererActive(false);
  }
};

TEST_F(RenderScaleTest, SettingToScale) {
  // Until ApplyRenderScale has run the value reads 2, which differs from the 1 that "auto" gives
  // afterwards.
  EXPECT_EQ(RenderScaleValue(), 2.0f) << "before the start-up step";
  struct Case {
    const char* setting;
    float scale;
  } cases[] = {{"auto", 1.0f}, {"1", 1.0f}, {"1.5", 1.5f}, {"2", 2.0f}, {"3", 3.0f}};
  for (const Case& c : cases) {
    SettingOverride setting("tb_render_scale", c.setting);
    // A fresh capture for each case, so the expected line cannot come from the case before.
    test::LogCapture log;
    ApplyRenderScale();
    EXPECT_EQ(RequestedRenderScale(), c.scale) << c.setting;
    EXPECT_EQ(RenderScaleValue(), c.scale);
    EXPECT_TRUE(log.Contains(fmt::format("Render scale {}x (setting {})", c.scale, c.setting)))
        << "the adapter is the session header's to name";
  }
}

// The app calls these steps through slots in Services. The test only checks that they are filled;
// it runs none of them.
TEST(StartSteps, TheAppRunsThem) {
  const auto& s = Services();
  EXPECT_TRUE(s.apply_render_scale && s.apply_performance_diagnostics && s.log_session_header);
}

// With 20 logs nothing goes, with 21 number 1 goes, and with 25 numbers 1 to 5 go. The order is by
// number and not by text: as text, tb_3 would rank above tb_25 and be kept.
TEST(LogFolder, KeepsTheTwentyHighestNumberedLogs) {
  for (int count : {20, 21, 25}) {
    test::ScratchFolder folder;
    const auto logs = folder / "logs";
    for (int i = 1; i <= count; ++i) folder.Write("logs/tb_" + std::to_string(i) + ".log", "x");
    // Nothing else is ever ours to delete.
    for (const char* other : {"tb_.log", "tb_0.log", "tb_3x.log", "notes.log", "tb_000.log"}) {
      folder.Write(std::string("logs/") + other, "x");
    }
    // The link and the folder carry the highest numbers. Were either counted as a log, one of the
    // twenty real ones would be deleted in its place.
    folder.Write("outside/tb_2000.log", "keep");
    std::filesystem::create_symlink(folder / "outside" / "tb_2000.log", logs / "tb_2000.log");
    std::filesystem::create_directory(logs / "tb_1000.log");
    CleanLogFolder(logs);
    // For 25 logs the first kept is 25 - 19 = 6; with no more than 20, it is number 1.
    const int first_kept = count > 20 ? count - 19 : 1;
    for (int i = 1; i <= count; ++i) {
      EXPECT_EQ(std::filesystem::exists(logs / ("tb_" + std::to_string(i) + ".log")), i >= first_kept)
          << count << " logs, number " << i;
    }
    for (const char* other : {"tb_.log", "tb_0.log", "tb_3x.log", "notes.log", "tb_000.log", "tb_1000.log"}) {
      EXPECT_TRUE(std::filesystem::exists(logs / other)) << other;
    }
    // exists() follows a link to its target, so the link itself needs this check; the read after
    // it shows the target outside the folder was left alone.
    EXPECT_TRUE(std::filesystem::is_symlink(logs / "tb_2000.log"));
    EXPECT_EQ(test::ScratchFolder::Read(folder / "outside" / "tb_2000.log"), "keep");
  }
}

// Blanks and line ends are trimmed from the end, the text is cut to 31 bytes and a "v" is put in
// front. With nothing left after trimming the result is empty rather than a lone "v".
TEST(VersionFile, Text) {
  struct Case {
    std::string bytes;
    std::string version;
  } cases[] = {
      {"0.9.7c\r\n", "v0.9.7c"},
      {"1.0 \n\n", "v1.0"},
      {std::string(40, '7'), "v" + std::string(31, '7')},
      {" \r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionFromFileBytes(c.bytes), c.version) << c.bytes;
}

// The steps build up: no file at all, one beside the program, an empty one in resources, then a
// filled one there that wins.
TEST(VersionFile, ResourcesFolderFirstThenBesideTheProgram) {
  test::ScratchFolder folder;
  test::ProgramPathOverride program(folder / "Tamberlyn Q88");
  EXPECT_EQ(ReadVersionFile(), "");
  folder.Write("version.txt", "0.9.6\n");
  EXPECT_EQ(ReadVersionFile(), "v0.9.6");
  folder.Write("resources/version.txt", "\r\n");
  EXPECT_EQ(ReadVersionFile(), "v0.9.6") << "an empty file is passed over";
  folder.Write("resources/version.txt", "0.9.7c\r\n");
  EXPECT_EQ(ReadVersionFile(), "v0.9.7c");
}

// The value of "model name" or "Hardware" is taken with its ends trimmed and its inner spaces
// kept. A blank value or no such line reads "unknown".
TEST(SessionHeader, CpuName) {
  EXPECT_EQ(CpuNameFromCpuinfo("processor\t: 0\nmodel name\t: Ryzen  9 7950X   \nflags\t: sse\n"), "Ryzen  9 7950X");
  EXPECT_EQ(CpuNameFromCpuinfo("processor : 0\nHardware : BCM2835\n"), "BCM2835");
  EXPECT_EQ(CpuNameFromCpuinfo("model name\t:   \n"), "unknown");
  EXPECT_EQ(CpuNameFromCpuinfo(""), "unknown");
  EXPECT_EQ(CpuNameFromCpuinfo("model name without a value\nmodel name : Cortex\n"), "Cortex")
      << "a line without a colon is passed over";
}

// The facts are filled in by hand, so the PC and GPU lines can be compared word for word on
// whatever machine runs the test.
TEST(SessionHeader, Lines) {
  RegisterMenuPageSettings();
  ResetRenderScaleForTesting();  // a start-up run earlier in the program applies one
  SettingOverride scale("tb_render_scale", "1.5"), diagnostics("performance_diagnostics", "false");
  HeaderFacts facts;
  facts.version = "v0.9.7c";
  facts.system = "Linux 6.1.0";
  facts.cpu = "Test CPU";
  facts.threads = 16;
  // 600 MB is more than half of 1024, so 15 GB and 600 MB is shown as 16 GB; the 500 MB further
  // down is less than half and is shown as 15 GB.
  facts.memory_bytes = (uint64_t{15} << 30) + (uint64_t{600} << 20);  // rounds up to 16
  facts.gpu = {true, true, 2048, "llvmpipe", "0.0.1.0"};
  facts.display = "1920 x 1080 @ 60 Hz";
  auto lines = SessionHeaderLines(facts);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "==== Tamberlyn Q88 VADE PC Vuzizu v0.9.7c ====");
  EXPECT_EQ(lines[1], "PC: Linux 6.1.0; Test CPU (16 threads); 16 GB RAM");
  EXPECT_EQ(lines[2], "GPU: llvmpipe (integrated, 2048 MB video memory), driver 0.0.1.0");
  // Only the facts change here: lines still holds the header built above, and the checks on
  // lines[3] to lines[5] read that one.
  facts.gpu = {true, false, 8192, "", ""};
  EXPECT_EQ(SessionHeaderLines(facts)[2], "GPU: unnamed (dedicated, 8192 MB video memory), driver unknown");
  EXPECT_EQ(lines[3].rfind("Display: 1920 x 1080 @ 60 Hz; ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("Settings: renderer none (no picture), ", 0), 0u) << lines[4];
  // The setting says 1.5, but no scale has been applied since the reset, so the figure in brackets
  // is 0x.
  EXPECT_NE(lines[4].find("render scale 1.5 (0x)"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], "Performance diagnostics: off (set performance_diagnostics = true in tb.toml for a detailed log)");

  facts = HeaderFacts{};
  facts.memory_bytes = (uint64_t{15} << 30) + (uint64_t{500} << 20);
  SettingOverride on("performance_diagnostics", "true");
  lines = SessionHeaderLines(facts);
  EXPECT_EQ(lines[0], "==== Tamberlyn Q88 VADE PC Vuzizu dev build ====");
  EXPECT_EQ(lines[1], "PC: unknown;  (0 threads); 15 GB RAM");
  EXPECT_EQ(lines[2], "GPU: no graphics adapter found through Vulkan") << "nothing made up for a missing adapter";
  EXPECT_EQ(lines[5], "Performance diagnostics: on");
  // A device that draws on the processor is named, but it does not count as a graphics card.
  facts.gpu.cpu_device = "llvmpipe (LLVM 15.0.6, 256 bits)";
  EXPECT_EQ(SessionHeaderLines(facts)[2],
            "GPU: no graphics card found through Vulkan; llvmpipe (LLVM 15.0.6, 256 bits) draws on the processor");
}

// Uses the real facts of the machine, so it expects to run on Linux with a processor name that can
// be read.
TEST(SessionHeader, ThisMachine) {
  test::LogCapture log;
  LogSessionHeader();
  EXPECT_TRUE(log.Contains("info|core|PC: Linux "));
  EXPECT_FALSE(log.Contains("; unknown ("));
  EXPECT_EQ(GatherHeaderFacts().threads, std::thread::hardware_concurrency());
  EXPECT_GT(GatherHeaderFacts().memory_bytes, 0u);
}

}  // namespace
