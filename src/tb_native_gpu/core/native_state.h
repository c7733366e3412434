#pragma once
// The native renderer's global state, created before the program's entry
// routine and filled lazily by the first recording call after the game
// window exists. Everything here runs on the guest thread that makes the
// game's Direct3D calls, without locks, except where a member says otherwise.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/core/frame_lists.h"
#include "tb_native_gpu/core/frame_slots.h"
#include "tb_native_gpu/core/native_host.h"

namespace tb::native_gpu {
class RenderTextureDevice;
class TextureCache;
}  // namespace tb::native_gpu

namespace tb::native {

// The parts' records, each declared in its part's folder; a part that reads
// another's record includes that part's header.
struct OutputRoute;
struct SceneTargets;
struct UploadState;
struct CapturedDeviceState;
struct ShaderTable;
struct DrawCaches;
struct FrameEndState;
struct CaptureState;
class VersionedSet;
class Watchdog;

inline constexpr uint32_t kTextureSlots = 1024;
inline constexpr uint32_t kSamplerSlots = 64;
// Fetch slots a draw gives textures: each draw pushes their textures and
// samplers (set 0), which the translated shaders index by fetch slot.
inline constexpr uint32_t kDrawTextures = 16;

struct DrawCounters {
  uint32_t draws = 0, skipped = 0;
  uint32_t skip_shader = 0, skip_decl = 0, skip_prim = 0, skip_range = 0, skip_stream = 0, skip_pipeline = 0,
           skip_texture = 0;
  uint32_t draw_number = 0;
};

struct NativeRendererState {
  NativeRendererState();
  ~NativeRendererState();  // the teardown: GPU objects go before the device
  NativeRendererState(const NativeRendererState&) = delete;
  NativeRendererState& operator=(const NativeRendererState&) = delete;
  // Releases every GPU object and returns to the state at load (tests).
  void Reset();

  uint8_t* base = nullptr;  // guest memory, as the last replacement saw it

  // Device and queues.
  std::unique_ptr<rex::render::RenderInterface> render_interface;
  std::unique_ptr<rex::render::Device> device;
  std::unique_ptr<rex::render::CommandQueue> queue;
  bool use_vulkan = false;
  bool creation_failed = false;

  // The frame slots' command lists, which every part records into.
  FrameLists frame;

  // Each part of the renderer keeps its own record, declared in its folder
  // and made with the state (entry_points/renderer_state.cpp, which alone
  // sees them all): where frames go (output/), the scene's targets (frame/),
  // the upload memory (device/), the captured device state (device_record/),
  // the shader table and the draw stages' caches (draw/).
  std::unique_ptr<OutputRoute> output;
  std::unique_ptr<SceneTargets> targets;
  std::unique_ptr<UploadState> upload;
  std::unique_ptr<CapturedDeviceState> device_state;
  std::unique_ptr<ShaderTable> shaders;
  std::unique_ptr<DrawCaches> draw;

  // The draws' tables and layout, made with the device.
  std::unique_ptr<VersionedSet> texture_set;
  std::unique_ptr<rex::render::PipelineLayout> draw_layout;
  std::unique_ptr<rex::render::Sampler> default_sampler;
  std::unique_ptr<rex::render::Texture> white_texture;
  std::unique_ptr<rex::render::QueryPool> timing_queries, profile_queries;

  // Frame state.
  std::atomic<uint64_t> frame_number{0};
  bool frame_open = false;
  bool frame_has_draws = true;
  int32_t last_stage = 0;
  bool layout_bound = false;
  bool profiled = false;
  std::vector<std::string> profile_labels;
  DrawCounters counters;
  uint32_t warm_submissions = 0;
  double present_period_ms = 1000.0 / 60.0;
  std::unique_ptr<FrameEndState> end;
  std::unique_ptr<Watchdog> watchdog;  // started with the device
  std::unique_ptr<CaptureState> capture;

  // Guest textures by fetch constant; its slots are the texture table's one
  // allocator. Made with the device, released before it.
  std::unique_ptr<native_gpu::RenderTextureDevice> texture_device;
  std::unique_ptr<native_gpu::TextureCache> texture_cache;

 private:
  void release_gpu_objects();
};

NativeRendererState& State();

}  // namespace tb::native
