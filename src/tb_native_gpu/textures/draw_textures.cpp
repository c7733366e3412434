#include "tb_native_gpu/textures/draw_textures.h"

#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/textures/texture_settings.h"

namespace tb::native {

void CreateTextureCache(NativeRendererState& s) {
  if (!s.device || s.texture_cache) return;
  s.texture_device = std::make_unique<native_gpu::RenderTextureDevice>(*s.device);
  native_gpu::TextureCache::Services services;
  services.device = s.texture_device.get();
  services.resolved = [&s](uint32_t texture_object, bool use, uint32_t& descriptor) {
    auto it = s.draw.resolved.find(texture_object);
    if (it == s.draw.resolved.end()) return false;
    // A pending depth copy is made before it is sampled.
    if (use && it->second.pending) {
      it->second.last_sampled = s.frame_number.load() + 1;
      RefreshResolvedImage(s, texture_object, it->second);
    }
    descriptor = it->second.descriptor;
    return true;
  };
  s.texture_cache = std::make_unique<native_gpu::TextureCache>(std::move(services));
}

void BeginTextureFrame(NativeRendererState& s) {
  if (!s.texture_cache) return;
  const uint64_t region_offset = uint64_t(s.frame.slot) * kUploadRegionSize;
  native_gpu::RenderTextureDevice::Frame frame;
  frame.list = s.frame.command_list;
  frame.upload = s.upload.ring.get();
  frame.region = s.upload.ring_mapped ? s.upload.ring_mapped + region_offset : nullptr;
  frame.region_offset = region_offset;
  frame.cursor = &s.upload.ring_cursor;
  frame.flush = [&s](uint64_t bytes) { FlushUploads(s, bytes); };
  frame.textures = s.texture_set.get();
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

bool LookUpDrawTextures(NativeRendererState& s, const uint8_t* base) {
  auto& slots = s.draw.scratch.texture_slots;
  s.draw.scratch.texture_slots_known = false;
  slots.fill(0);
  if (!s.texture_cache) return true;
  auto& cache = *s.texture_cache;
  for (uint32_t t = 0; t < 16; ++t)
    if (s.device_state.textures[t] != 0) slots[t] = cache.TextureSlot(base, s.device_state.textures[t], true);
  for (uint32_t t = 0; t < 16; ++t)
    if (s.device_state.textures[t] != 0 && cache.Pending(base, s.device_state.textures[t])) return false;
  s.draw.scratch.texture_slots_known = true;
  return true;
}

uint32_t DrawTextureSlot(NativeRendererState& s, const uint8_t* base, uint32_t sampler) {
  if (!s.texture_cache || sampler >= 16) return 0;
  // The draw's own look-up answered a moment ago (the draw changes no texture).
  const DrawScratch& scratch = s.draw.scratch;
  if (scratch.texture_slots_known) return scratch.texture_slots[sampler];
  return s.texture_cache->TextureSlot(base, s.device_state.textures[sampler], false);
}

uint32_t TakeTextureDescriptor(NativeRendererState& s) {
  return s.texture_cache ? s.texture_cache->slots().Allocate() : 0;
}

void FreeTextureDescriptor(NativeRendererState& s, uint32_t descriptor) {
  if (s.texture_cache) s.texture_cache->slots().Free(descriptor);
}

}  // namespace tb::native
