#pragma once
// The native renderer's settings (category "GPU"). Each value lives in one
// variable that the registry changes through the setting's parse and that the
// renderer reads directly; text values are read as copies under a lock, as
// the menus may replace them from another thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tb::native {

class LockedText {
 public:
  explicit LockedText(std::string_view initial) : text_(initial), empty_(initial.empty()) {}
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Set(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ = std::string(text);
    empty_.store(text.empty(), std::memory_order_release);
  }
  // Without the lock: the draw path asks this on every draw.
  bool Empty() const { return empty_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex mutex_;
  std::string text_;
  std::atomic<bool> empty_;
};

namespace cfg {
extern LockedText skip_ps;
extern LockedText hide;
extern LockedText api;
extern LockedText adapter;
// The route to a presenter of the host's when it has one (only tests have).
extern bool presenter;
extern bool debug_layer;
extern int32_t trace_frame;
extern bool dump_textures;
extern bool half_pixel;
extern bool all_mips;
extern int32_t msaa;
extern bool log_creation;
extern bool bc_textures;
extern bool depth_copy;
extern bool depth_copy_intel;
extern bool skip_resolves;
extern int32_t profile_frame;
extern double long_frame_ms;
extern bool rdc_capture;
extern double lod_bias;
extern LockedText fxaa;
extern bool warm_modes;
extern bool warm_shaders;
extern bool stage_textures;
extern bool async_textures;
extern bool pace;
extern int32_t pace_margin_us;
extern int32_t frame_stats;
extern int32_t debug_clear;
extern int32_t capture_frame;
extern LockedText capture_file;
// The swap chain's presents wait for the display's vertical blank; changed
// by the options pages while the game runs.
extern std::atomic<bool> vsync;
}  // namespace cfg

// The group's names in registration order; empty where the registry refused
// the setting.
std::vector<std::string> NativeSettingNames();

// Whether a gpu_native_api text draws through Vulkan: "auto" and "vulkan",
// the only texts the setting takes (this build has no other graphics API).
// Start-up (the shaders' output kind) and device creation both read the
// setting through this.
bool NativeApiIsVulkan(std::string_view api);

// The runtime's present pacing offset in microseconds: leading decimal
// digits of "present_pacing_offset_us" (0 without any), 5000 when it is
// missing or empty.
int64_t PacingOffsetUs();

// True when `frame_number` is the frame gpu_native_trace_frame asks to trace.
bool IsTracedFrame(uint64_t frame_number);

}  // namespace tb::native
