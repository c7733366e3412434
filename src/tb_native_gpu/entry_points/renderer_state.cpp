// The renderer's state made whole: the one place that sees every part's
// record, so it makes them with the state and releases their GPU objects in
// the order the device needs.
#include "tb_native_gpu/core/native_state.h"

#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/diagnostics/capture_hook.h"
#include "tb_native_gpu/diagnostics/watchdog.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_route.h"
#include "tb_native_gpu/textures/texture_cache.h"
#include "tb_native_gpu/textures/texture_render_device.h"
#include "tb_native_gpu/textures/texture_worker.h"

namespace tb::native {

NativeRendererState::NativeRendererState()
    : output(std::make_unique<OutputRoute>()),
      targets(std::make_unique<SceneTargets>()),
      upload(std::make_unique<UploadState>()),
      device_state(std::make_unique<CapturedDeviceState>()),
      shaders(std::make_unique<ShaderTable>()),
      draw(std::make_unique<DrawCaches>()),
      end(std::make_unique<FrameEndState>()),
      capture(std::make_unique<CaptureState>()) {
  upload->vertex_pool.usage = 0;
  upload->index_pool.usage = 0;
}

NativeRendererState::~NativeRendererState() { release_gpu_objects(); }

void NativeRendererState::release_gpu_objects() {
  // Workers first: they read guest memory and the renderer's objects, and
  // must be joined before any of it goes.
  watchdog.reset();
  native_gpu::ProcessTextureWorker().Stop();
  // The output worker finishes the queued frames (which wait on our fences) and is joined.
  output->vk_output.reset();
  if (device) device->WaitIdle();
  // Everything made by the device goes before it.
  targets->offscreen_targets.clear();
  draw->Release();
  texture_cache.reset();
  texture_device.reset();
  shaders->records.clear();
  upload->retired.clear();
  for (auto* pool : {&upload->vertex_pool, &upload->index_pool}) {
    for (auto& list : pool->free_lists) list.clear();
    pool->chunks.clear();
    pool->bump = -1;
  }
  for (auto& c : upload->constant_sets) c.reset();
  for (auto& b : upload->constant_buffers) b.reset();
  for (auto& l : upload->copy_lists) l.reset();
  upload->ring.reset();
  upload->constant_staging.reset();
  upload->ring_mapped = upload->constant_mapped = nullptr;
  timing_queries.reset();
  profile_queries.reset();
  white_texture.reset();
  default_sampler.reset();
  draw_layout.reset();
  texture_set.reset();
  targets->scene_framebuffer.reset();
  targets->scene_colour.reset();
  targets->scene_depth.reset();
  output->window.reset();
  output->picture.reset();
  output->swap_framebuffers.clear();
  output->swap_chain.reset();
  frame.command_semaphore.reset();
  for (auto& x : frame.acquire_semaphores) x.reset();
  for (auto& x : frame.present_semaphores) x.reset();
  for (auto& l : frame.command_lists) l.reset();
  for (auto& lists : frame.split_lists) lists.clear();
  frame.ended_lists.clear();
  for (auto& f : frame.fences) f.reset();
  frame.command_list = nullptr;
  frame.fence = nullptr;
  queue.reset();
  device.reset();
  render_interface.reset();
}

void NativeRendererState::Reset() {
  release_gpu_objects();
  this->~NativeRendererState();
  new (this) NativeRendererState();
}

}  // namespace tb::native
