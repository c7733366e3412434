#pragma once
// The texture cache's device over the render interface: the textures it
// made, by handle, and their level copies recorded on the frame's command
// list out of the frame's part of the upload buffer.
#include <functional>
#include <memory>
#include <unordered_map>

#include "rex/render/render.h"
#include "tb_native_gpu/textures/texture_cache.h"

namespace tb::native_gpu {

rex::render::Format RenderFormat(TextureFormat format);

class RenderTextureDevice final : public TextureUploadDevice {
 public:
  struct Frame {
    rex::render::CommandList* list = nullptr;
    const rex::render::Buffer* upload = nullptr;
    uint8_t* region = nullptr;      // mapped start of this frame's part
    uint64_t region_offset = 0;     // its offset in the upload buffer
    uint64_t* cursor = nullptr;     // shared with the draw path's uploads
    std::function<void(uint64_t)> flush;
    rex::render::DescriptorSet* textures = nullptr;
    std::function<void(const rex::render::Texture*)> released;  // told before a texture goes
  };

  explicit RenderTextureDevice(rex::render::Device& device);
  void SetFrame(const Frame& frame) { frame_ = frame; }
  const rex::render::Texture* Get(TextureHandle texture) const;

  void FlushUploads(uint64_t bytes) override;
  uint64_t& UploadCursor() override { return *frame_.cursor; }
  uint8_t* UploadRegion() override { return frame_.region; }
  TextureHandle CreateTexture2D(uint32_t width, uint32_t height, TextureFormat format,
                                uint32_t levels) override;
  void ReleaseTexture(TextureHandle texture) override;
  void RetireTexture(TextureHandle texture) override;
  void BeginCopies(TextureHandle texture) override;
  void CopyLevel(TextureHandle texture, uint32_t level, uint64_t staging_offset, uint32_t width,
                 uint32_t height, uint32_t row_length_texels) override;
  void FinishCopies(TextureHandle texture, uint32_t descriptor) override;
  bool SamplesBcTextures() const override { return bc_; }

 private:
  rex::render::Device& device_;
  bool bc_ = false;
  Frame frame_;
  std::unordered_map<TextureHandle, std::unique_ptr<rex::render::Texture>> textures_;
  TextureHandle next_ = 1;
};

}  // namespace tb::native_gpu
