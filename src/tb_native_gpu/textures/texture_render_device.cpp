/*
 * Owns the host textures behind numeric handles and records their uploads on the current frame's
 * command list. SetFrame has to supply that list before any copy is recorded. An upload then runs
 * from BeginCopies through CopyLevel for the levels to FinishCopies, which makes the texture
 * readable by shaders and puts it in the descriptor table. Calls with an unknown handle do
 * nothing.
 */
#include "tb_native_gpu/textures/texture_render_device.h"

namespace tb::native_gpu {

rex::render::Format RenderFormat(TextureFormat format) {
  switch (format) {
    case TextureFormat::kBc1Unorm: return rex::render::Format::kBC1Unorm;
    case TextureFormat::kBc2Unorm: return rex::render::Format::kBC2Unorm;
    case TextureFormat::kBc3Unorm: return rex::render::Format::kBC3Unorm;
    default: return rex::render::Format::kR8G8B8A8Unorm;
  }
}

RenderTextureDevice::RenderTextureDevice(rex::render::Device& device) : device_(device) {
  using rex::render::Format;
  // All three formats must be supported, because SamplesBcTextures gives one answer for the whole
  // family.
  bc_ = device.SupportsSampledFormat(Format::kBC1Unorm) && device.SupportsSampledFormat(Format::kBC2Unorm) &&
        device.SupportsSampledFormat(Format::kBC3Unorm);
}

const rex::render::Texture* RenderTextureDevice::Get(TextureHandle texture) const {
  auto it = textures_.find(texture);
  // Handle 0 is never stored, so it gives null just like a handle already released.
  return it == textures_.end() ? nullptr : it->second.get();
}

void RenderTextureDevice::FlushUploads(uint64_t bytes) {
  if (frame_.flush) frame_.flush(bytes);
}

TextureHandle RenderTextureDevice::CreateTexture2D(uint32_t width, uint32_t height,
                                                   TextureFormat format, uint32_t levels) {
  rex::render::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.mip_levels = levels;
  desc.format = RenderFormat(format);
  std::unique_ptr<rex::render::Texture> texture = device_.CreateTexture(desc);
  // A failed creation returns 0, the "none" handle, and uses up no number.
  if (!texture) return 0;
  TextureHandle handle = next_++;
  textures_[handle] = std::move(texture);
  return handle;
}

void RenderTextureDevice::BeginCopies(TextureHandle texture) {
  if (const rex::render::Texture* t = Get(texture)) {
    frame_.list->Barrier(t, rex::render::TextureLayout::kCopyDest);
  }
}

void RenderTextureDevice::CopyLevel(TextureHandle texture, uint32_t level, uint64_t staging_offset,
                                    uint32_t width, uint32_t height, uint32_t row_length_texels) {
  const rex::render::Texture* t = Get(texture);
  if (!t) return;
  rex::render::TextureRegion region;
  region.mip = level;
  rex::render::BufferFootprint footprint;
  // The staging offset counts from the start of this frame's part; the copy needs it from the
  // start of the whole buffer. A part at 65536 and an offset of 512 give 65536 + 512 = 66048.
  footprint.offset = frame_.region_offset + staging_offset;
  footprint.width = width;
  footprint.height = height;
  footprint.row_texels = row_length_texels;
  frame_.list->CopyBufferToTexture(t, region, frame_.upload, footprint);
}

void RenderTextureDevice::ReleaseTexture(TextureHandle texture) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  // Told while the pointer is still valid, since the erase below destroys the texture.
  if (frame_.released) frame_.released(it->second.get());
  textures_.erase(it);
}

// A descriptor set that names a texture counts as reading it in every list
// that binds the set, so the tables change over when the texture is retired
// and no set a frame in flight binds names it once it is released.
void RenderTextureDevice::RetireTexture(TextureHandle texture) {
  auto it = textures_.find(texture);
  // The texture stays in the map and alive until ReleaseTexture, which calls the same callback
  // again, so the callback has to accept one texture twice.
  if (it != textures_.end() && frame_.released) frame_.released(it->second.get());
}

void RenderTextureDevice::FinishCopies(TextureHandle texture, uint32_t descriptor) {
  const rex::render::Texture* t = Get(texture);
  if (!t) return;
  // Must follow the last CopyLevel, as it ends the copy layout that BeginCopies set.
  frame_.list->Barrier(t, rex::render::TextureLayout::kShaderRead);
  if (frame_.textures) frame_.textures->SetTexture(descriptor, t, rex::render::TextureLayout::kShaderRead);
}

}  // namespace tb::native_gpu
