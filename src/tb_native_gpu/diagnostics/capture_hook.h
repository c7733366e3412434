#pragma once
// The frame capture tool's hook: when the tool's library is already in the
// process (it is never loaded here), gpu_native_rdc_capture asks it for a
// capture at the next Swap. Without the tool every call does nothing.
#include <cstdint>

namespace tb::native {

class CaptureTool {
 public:
  virtual ~CaptureTool() = default;
  virtual void HideOverlay() = 0;
  // The next frame the tool sees presented.
  virtual void TriggerCapture() = 0;
  virtual void StartFrameCapture(void* device) = 0;
  virtual bool EndFrameCapture(void* device) = 0;
};

// The loaded tool, looked up once (thread-safe); null without it.
CaptureTool* LoadedCaptureTool();

struct CaptureState {
  bool in_progress = false;
  void* device = nullptr;  // of the capture in progress
};

// One Swap: ends a capture in progress, then takes a request (`requested`,
// the setting, which is set back to "false"). A device handle of a
// non-Vulkan renderer (`native_device`) is captured Swap to Swap; otherwise
// the tool captures the next presented frame.
void CaptureTick(CaptureTool* tool, CaptureState& state, bool requested, bool native_active, void* native_device);

}  // namespace tb::native
