/*
 * Closes the frame's command list, submits it, presents when a swap-chain texture was acquired,
 * and moves on to the next frame slot. Without one the work is still submitted, so slots, fences
 * and the frame count advance the same way when headless.
 */
#include "tb_native_gpu/frame_present.h"

#include "rex/logging.h"
#include "tb_native_gpu/device_creation.h"
#include "tb_native_gpu/draw_textures.h"
#include "tb_native_gpu/frame_begin.h"
#include "tb_native_gpu/render_targets.h"
#include "tb_native_gpu/upload_memory.h"

namespace tb::native {
namespace {

using namespace rex::render;

// Copies the scene onto the swap-chain texture; false when there is none to
// take or the sizes differ (the output pass that scales is not built yet).
bool to_swap_chain(NativeRendererState& s, uint32_t* index) {
  if (!s.swap_chain || !s.acquire_semaphores[s.frame_slot]) return false;
  if (!s.swap_chain->AcquireTexture(s.acquire_semaphores[s.frame_slot].get(), index)) {
    // A failed acquire rebuilds the swap chain, and its framebuffers must follow because they
    // refer to the old textures. This frame is submitted but not shown.
    s.swap_chain->Resize();
    CreateSwapChainFramebuffers(s);
    return false;
  }
  const Texture* target = s.swap_chain->GetTexture(*index);
  if (target->desc().width == s.scene_width && target->desc().height == s.scene_height) {
    CopySceneColour(s, target);
  } else {
    // When the sizes differ the texture is cleared to black and still presented, since the
    // function goes on to return true.
    s.command_list->Barrier(target, TextureLayout::kColorWrite);
    s.command_list->SetFramebuffer(s.swap_framebuffers[*index].get());
    s.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  s.command_list->Barrier(target, TextureLayout::kPresent);
  return true;
}

}  // namespace

void PresentFrame(NativeRendererState& s) {
  if (!EnsureDevice(s)) return;
  BeginFrame(s);
  uint32_t index = 0;
  bool present = to_swap_chain(s, &index);
  s.command_list->End();
  if (present) {
    // The submit waits until the acquired texture is available, and the present waits on the
    // semaphore the submit signals.
    Semaphore* waits[] = {s.acquire_semaphores[s.frame_slot].get()};
    Semaphore* signals[] = {s.present_semaphores[s.frame_slot].get()};
    ExecuteCommandLists(s, waits, signals);
    s.swap_chain->Present(index, signals);
  } else {
    ExecuteCommandLists(s, {}, {});
  }
  s.fence_pending[s.frame_slot] = true;
  s.frame_open = false;
  s.bound_framebuffer = nullptr;
  uint64_t presented = s.frame_number.fetch_add(1) + 1;
  if (presented == 1 || presented % 600 == 0)
    rex::GetLogger("krnl")->info("TBNATIVE frames on screen: {}{}", presented, s.swap_chain ? "" : " (headless)");
  // The next slot's previous frame must be done before its list and regions are reused.
  s.frame_slot = (s.frame_slot + 1) % kFrameSlots;
  if (s.fence_pending[s.frame_slot]) {
    s.queue->WaitForFence(s.fences[s.frame_slot].get());
    s.fence_pending[s.frame_slot] = false;
  }
  s.command_list = s.command_lists[s.frame_slot].get();
  s.fence = s.fences[s.frame_slot].get();
  // Rewinding is possible only after the wait above: until then the GPU may still read this slot's
  // uploads and constants.
  s.upload_cursor = 0;
  s.constant_cursor = 0;
  s.constant_offsets.clear();
  RecycleRetiredAllocations(s);
  ReleaseRetiredResolves(s);
  EndTextureFrame(s);
}

}  // namespace tb::native
