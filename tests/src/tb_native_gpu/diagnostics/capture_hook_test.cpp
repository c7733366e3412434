// The capture tool's hook with a recording tool in place of the real one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/diagnostics/capture_hook.h"

namespace {

using namespace tb::native;

class RecordingTool final : public CaptureTool {
 public:
  void HideOverlay() override { calls.push_back("hide"); }
  void TriggerCapture() override { calls.push_back("trigger"); }
  void StartFrameCapture(void* device) override { calls.push_back("start " + std::to_string(uintptr_t(device))); }
  bool EndFrameCapture(void* device) override {
    calls.push_back("end " + std::to_string(uintptr_t(device)));
    return end_succeeds;
  }
  std::vector<std::string> calls;
  bool end_succeeds = true;
};

TEST(CaptureHookTest, WithoutTheToolNothingHappensAndItIsNotLoadedHere) {
  EXPECT_EQ(LoadedCaptureTool(), nullptr);
  CaptureState state;
  tb::test::LogCapture log;
  CaptureTick(nullptr, state, true, true, reinterpret_cast<void*>(0x10));
  EXPECT_FALSE(state.in_progress);
  EXPECT_TRUE(log.lines().empty());
}

TEST(CaptureHookTest, ARequestIsTakenOnceAndANativeDeviceIsCapturedSwapToSwap) {
  bool saved = cfg::rdc_capture;
  void* const device = reinterpret_cast<void*>(0x40);
  struct Case {
    const char* name;
    bool active;
    void* device;
    bool end_succeeds;
    std::vector<std::string> calls;  // over two Swaps, the request at the first
    const char* line;
  };
  const Case cases[] = {
      {"Vulkan device: the next presented frame", true, nullptr, true, {"hide", "trigger"},
       "TBNATIVE RenderDoc capture started (next presented frame)"},
      {"inactive renderer", false, device, true, {"hide", "trigger"},
       "TBNATIVE RenderDoc capture started (next presented frame)"},
      {"native device", true, device, true, {"hide", "start 64", "end 64"}, "TBNATIVE RenderDoc capture written"},
      {"native device, failed", true, device, false, {"hide", "start 64", "end 64"},
       "TBNATIVE RenderDoc capture FAILED"},
  };
  for (const auto& c : cases) {
    RecordingTool tool;
    tool.end_succeeds = c.end_succeeds;
    CaptureState state;
    tb::test::LogCapture log;
    rex::cvar::SetFlagByName("gpu_native_rdc_capture", "true");
    ASSERT_TRUE(cfg::rdc_capture);
    CaptureTick(&tool, state, cfg::rdc_capture, c.active, c.device);
    EXPECT_FALSE(cfg::rdc_capture) << c.name;  // taken
    CaptureTick(&tool, state, cfg::rdc_capture, c.active, c.device);
    EXPECT_EQ(tool.calls, c.calls) << c.name;
    EXPECT_FALSE(state.in_progress) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
  }
  cfg::rdc_capture = saved;
}

// With the tool's library in the process (the tests' stand-in, loaded in a
// process of its own as the lookup is made once), the hook calls its table:
// every overlay bit cleared, and a capture written only when the tool says 1.
TEST(CaptureHookDeathTest, WithTheToolLoadedItsTableIsCalled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!dlopen(TB_CAPTURE_TOOL_STAND_IN, RTLD_NOW | RTLD_LOCAL)) std::_Exit(2);
        CaptureTool* tool = LoadedCaptureTool();
        if (!tool) std::_Exit(3);
        tool->HideOverlay();
        tool->TriggerCapture();
        tool->StartFrameCapture(reinterpret_cast<void*>(0x40));
        const bool written = tool->EndFrameCapture(reinterpret_cast<void*>(0x40));
        const bool other = tool->EndFrameCapture(reinterpret_cast<void*>(0x41));
        std::fprintf(stderr, "written=%d other=%d\n", int(written), int(other));
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "mask 0 0\ntrigger\nstart 64\nwritten=1 other=0");
}

// The tool is taken only as the library of its own name, and only when its
// table of this version is handed over: the same entry in a library of
// another name, or a tool refusing the version, leaves no tool.
TEST(CaptureHookDeathTest, NoToolFromAnotherLibraryOrARefusedVersion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    const char* library;
    int flags;
    bool refuses;
  } cases[] = {
      {"same entry, another library's name", TB_CAPTURE_TOOL_OTHER_NAME, RTLD_NOW | RTLD_GLOBAL, false},
      {"the version refused", TB_CAPTURE_TOOL_STAND_IN, RTLD_NOW | RTLD_LOCAL, true},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          if (c.refuses) setenv("TB_CAPTURE_TOOL_REFUSES", "1", 1);
          if (!dlopen(c.library, c.flags)) std::_Exit(2);
          std::_Exit(LoadedCaptureTool() == nullptr ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
