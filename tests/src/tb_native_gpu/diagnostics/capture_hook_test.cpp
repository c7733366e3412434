// The capture tool's hook with a recording tool in place of the real one.
#include <gtest/gtest.h>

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

}  // namespace
