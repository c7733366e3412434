/*
 * Drives RenderDoc captures when its library is already in the process. The tool is looked up once
 * and called through its function table. CaptureTick first ends a capture begun by an earlier
 * tick, then starts one if requested, so a native capture spans the time between two ticks. The
 * state record carries the device and the open capture from one tick to the next.
 */
#include "tb_native_gpu/diagnostics/capture_hook.h"

#include <dlfcn.h>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace tb::native {
namespace {

auto log() { return rex::GetLogger("krnl"); }

// The tool's in-application interface, version 1.0.1: a table of functions
// in a fixed order, of which these are used.
constexpr int kApiVersion = 10001;
// Positions in the function table, counted from 0; a wrong one would call another function through
// a mismatched signature.
constexpr int kMaskOverlayBits = 8, kTriggerCapture = 15, kStartFrameCapture = 19, kEndFrameCapture = 21;
using GetApiFn = int (*)(int version, void** table);
using MaskOverlayBitsFn = void (*)(uint32_t and_bits, uint32_t or_bits);
using TriggerCaptureFn = void (*)();
using StartFrameCaptureFn = void (*)(void* device, void* window);
using EndFrameCaptureFn = uint32_t (*)(void* device, void* window);

class LoadedTool final : public CaptureTool {
 public:
  explicit LoadedTool(void* const* table) : table_(table) {}
  // An AND mask of 0 clears every overlay bit and the OR mask of 0 sets none.
  void HideOverlay() override { reinterpret_cast<MaskOverlayBitsFn>(table_[kMaskOverlayBits])(0, 0); }
  void TriggerCapture() override { reinterpret_cast<TriggerCaptureFn>(table_[kTriggerCapture])(); }
  void StartFrameCapture(void* device) override {
    reinterpret_cast<StartFrameCaptureFn>(table_[kStartFrameCapture])(device, nullptr);
  }
  bool EndFrameCapture(void* device) override {
    return reinterpret_cast<EndFrameCaptureFn>(table_[kEndFrameCapture])(device, nullptr) == 1;
  }

 private:
  void* const* table_;
};

CaptureTool* find_tool() {
  // Only a library that is already loaded: never load it ourselves.
  void* library = dlopen("librenderdoc.so", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return nullptr;
  auto get_api = reinterpret_cast<GetApiFn>(dlsym(library, "RENDERDOC_GetAPI"));
  void* table = nullptr;
  // The entry point answers 1 on success; any other result counts as no tool.
  if (!get_api || get_api(kApiVersion, &table) != 1 || !table) return nullptr;
  static LoadedTool tool(static_cast<void* const*>(table));
  return &tool;
}

}  // namespace

CaptureTool* LoadedCaptureTool() {
  // The first answer is kept, null included, so a library loaded after this call is not noticed.
  static CaptureTool* const tool = find_tool();
  return tool;
}

void CaptureTick(CaptureTool* tool, CaptureState& state, bool requested, bool native_active, void* native_device) {
  if (!tool) return;
  if (state.in_progress) {
    // Ends with the device stored at the start, as the two calls must name the same one even if
    // native_device has changed since.
    bool written = tool->EndFrameCapture(state.device);
    state.in_progress = false;
    log()->info("TBNATIVE RenderDoc capture {}", written ? "written" : "FAILED");
  }
  if (!requested) return;
  // Clearing the setting makes one request give one capture; left on, it would start another at
  // every tick.
  rex::cvar::SetFlagByName("gpu_native_rdc_capture", "false");
  tool->HideOverlay();
  state.device = native_active ? native_device : nullptr;
  if (state.device) {
    tool->StartFrameCapture(state.device);
    state.in_progress = true;
  } else {
    // Without a native device the tool picks the frame and ends the capture itself, so in_progress
    // stays false.
    tool->TriggerCapture();
  }
  log()->info("TBNATIVE RenderDoc capture started ({})",
              state.device ? "native device, swap to swap" : "next presented frame");
}

}  // namespace tb::native
