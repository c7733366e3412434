/*
 * Ties the texture cache to the renderer state. CreateTextureCache needs the device first; after
 * it, a frame's texture work sits between BeginTextureFrame, which points the texture device at
 * the frame slot's part of the upload ring, and EndTextureFrame, which lets go of textures retired
 * long enough ago. Without a cache the other functions do nothing, and a requested descriptor
 * comes out as 0.
 */
#include "tb_native_gpu/textures/draw_textures.h"

#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/textures/texture_cache.h"
#include "tb_native_gpu/textures/texture_render_device.h"
#include "tb_native_gpu/textures/texture_settings.h"

namespace tb::native {

void CreateTextureCache(NativeRendererState& s, ResolvedTextures resolved) {
  if (!s.device || s.texture_cache) return;
  // The cache keeps a raw pointer to this device and releases its textures through it on
  // destruction, so the device must outlive the cache.
  s.texture_device = std::make_unique<native_gpu::RenderTextureDevice>(*s.device);
  native_gpu::TextureCache::Services services;
  services.device = s.texture_device.get();
  services.resolved = std::move(resolved);
  s.texture_cache = std::make_unique<native_gpu::TextureCache>(std::move(services));
}

void BeginTextureFrame(NativeRendererState& s, std::function<void(uint64_t bytes)> flush) {
  if (!s.texture_cache) return;
  // Frame slots use separate stretches of one ring: slot 0 starts at 0, slot 1 at
  // kUploadRegionSize.
  const uint64_t region_offset = uint64_t(s.frame.slot) * kUploadRegionSize;
  native_gpu::RenderTextureDevice::Frame frame;
  frame.list = s.frame.command_list;
  frame.upload = s.upload->ring.get();
  frame.region = s.upload->ring_mapped ? s.upload->ring_mapped + region_offset : nullptr;
  frame.region_offset = region_offset;
  frame.cursor = &s.upload->ring_cursor;
  frame.flush = std::move(flush);
  frame.textures = s.texture_set.get();
  // Captures s by reference and looks at texture_set when called, so s must outlive the callback.
  frame.released = [&s](const rex::render::Texture* t) {
    if (s.texture_set) s.texture_set->Forget(t);
  };
  s.texture_device->SetFrame(frame);
  s.texture_cache->set_frame(s.frame_number.load());
  native_gpu::ApplyNativeTextureSettings(*s.texture_cache);
}

void EndTextureFrame(NativeRendererState& s) {
  if (!s.texture_cache) return;
  s.texture_cache->EndFrame();
  s.texture_cache->ReleaseRetired(s.frame_number.load());
}

void FlushStageTextures(NativeRendererState& s, int32_t stage) {
  const size_t released = s.texture_cache ? s.texture_cache->StageFlush() : 0;
  if (released) rex::GetLogger("krnl")->info("TBNATIVE stage {}: {} textures from the last stage released", stage, released);
}

uint32_t TakeTextureDescriptor(NativeRendererState& s) {
  return s.texture_cache ? s.texture_cache->slots().Allocate() : 0;
}

void FreeTextureDescriptor(NativeRendererState& s, uint32_t descriptor) {
  if (s.texture_cache) s.texture_cache->slots().Free(descriptor);
}

}  // namespace tb::native
