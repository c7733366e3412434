#pragma once
// Which descriptor slot shows the guest texture a sampler is bound to:
// finds or creates the host texture, keeps it in step with guest memory,
// prepares new textures inline within about a millisecond a frame and on
// the worker past that, and uploads them through the frame's upload region.
// Renderer thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "tb_native_gpu/textures/texture_convert.h"
#include "tb_native_gpu/textures/texture_slots.h"
#include "tb_native_gpu/textures/texture_worker.h"

namespace tb::native_gpu {

inline constexpr uint32_t kNotUploadable = 0xFFFFFFFFu;
inline constexpr uint64_t kUploadRegionBytes = 0x6000000;  // 96 MiB a frame
inline constexpr uint32_t kMaxTextureSide = 4096;
inline constexpr uint32_t kMaxAsyncTexturesPerFrame = 24;
inline constexpr double kInlineBudgetMs = 1.0;

// What the cache needs of the render device: texture objects, the copies of
// their levels out of the current frame's upload region, and the region.
class TextureUploadDevice {
 public:
  virtual ~TextureUploadDevice() = default;
  // Makes room for `bytes` in the upload region (may submit what is staged).
  virtual void FlushUploads(uint64_t bytes) = 0;
  virtual uint64_t& UploadCursor() = 0;
  virtual uint8_t* UploadRegion() = 0;  // kUploadRegionBytes of this frame
  // 0 when the device cannot make it.
  virtual TextureHandle CreateTexture2D(uint32_t width, uint32_t height, TextureFormat format,
                                        uint32_t levels) = 0;
  virtual void ReleaseTexture(TextureHandle texture) = 0;
  // The texture is drawn from no more: the descriptor tables stop naming it
  // now, while frames in flight may still read it until its release.
  virtual void RetireTexture(TextureHandle texture) {}
  // Copy-destination state, the level copies, then shader-readable with the
  // descriptor slot written.
  virtual void BeginCopies(TextureHandle texture) = 0;
  virtual void CopyLevel(TextureHandle texture, uint32_t level, uint64_t staging_offset,
                         uint32_t width, uint32_t height, uint32_t row_length_texels) = 0;
  virtual void FinishCopies(TextureHandle texture, uint32_t descriptor) = 0;
  // Whether BC1-3 textures can be made; where not, DXT textures are decoded
  // to RGBA8 whatever the bc_textures setting says.
  virtual bool SamplesBcTextures() const { return true; }
};

struct TextureCacheEntry {
  TextureHandle texture = 0;
  uint32_t descriptor = 0;
  std::shared_ptr<TextureJob> job;
  bool physical = false;
  uint32_t data_address = 0;
  uint32_t data_size = 0;
  uint64_t data_hash = 0;
  uint64_t check_frame = 0;
  bool icon = false;
  uint8_t icon_state = 0;
};

struct TextureCacheSettings {
  bool async_textures = true;
  bool stage_textures = true;
};

class TextureCache {
 public:
  struct Services {
    TextureUploadDevice* device = nullptr;
    TextureWorker* worker = nullptr;  // none: the process's
    std::function<double()> now_ms;   // none: the steady clock
    const uint8_t* hidden_icons = nullptr;
    // The resolved-image map: answers a texture object's descriptor when the
    // game resolved a render target into it.
    std::function<bool(uint32_t texture_object, bool use, uint32_t& descriptor)> resolved;
    std::span<const uint64_t> icon_hashes;  // empty: the game's three button icons
  };

  explicit TextureCache(Services services);
  ~TextureCache();

  uint32_t TextureSlot(const uint8_t* base, uint32_t texture_object, bool use);
  // The draw must wait: the texture's job has not finished.
  bool Pending(const uint8_t* base, uint32_t texture_object) const;
  // Retires every entry's texture and forgets every entry; returns how many
  // textures were retired.
  size_t StageFlush();
  // The level textures (neither physical nor icons) that hold a host texture,
  // and how many of them now differ from the bytes they were made from.
  struct LevelTextureCount {
    size_t level = 0;
    size_t changed = 0;
  };
  LevelTextureCount CountLevelTextures(const uint8_t* base) const;
  // Releases retired textures three frames on and returns their slots.
  void ReleaseRetired(uint64_t frame);
  // Clears the per-frame figures at the end of each frame.
  void EndFrame();

  void set_frame(uint64_t frame) { frame_ = frame; }
  TextureCacheSettings& settings() { return settings_; }
  ConversionContext& conversion() { return conversion_; }
  DescriptorSlots& slots() { return slots_; }

  double frame_texture_ms() const { return frame_texture_ms_; }
  double frame_sync_prepare_ms() const { return frame_sync_ms_; }
  uint32_t frame_new_textures() const { return frame_new_textures_; }
  size_t entry_count() const { return entries_.size(); }
  const std::vector<RetiredTexture>& retired() const { return retired_; }

  static uint64_t Key(const GuestTextureFetchConstant& fetch);

 private:
  uint32_t Upload(TextureCacheEntry& entry, PreparedTexture& prepared);
  uint32_t UploadIcon(TextureCacheEntry& entry, PreparedTexture& prepared);
  void Retire(TextureCacheEntry& entry);
  // The conversion settings with what the device cannot sample turned off.
  ConversionContext DeviceConversion() const;
  void PrepareNow(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                  const TextureCacheEntry& entry, uint32_t texture_object, PreparedTexture& out);
  uint32_t NewTexture(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                      TextureCacheEntry& entry, uint32_t texture_object, double started);
  double Now() const;
  uint8_t HiddenIcons() const { return services_.hidden_icons ? *services_.hidden_icons : 0; }

  Services services_;
  TextureCacheSettings settings_;
  ConversionContext conversion_;
  std::unordered_map<uint64_t, TextureCacheEntry> entries_;
  DescriptorSlots slots_;
  std::vector<RetiredTexture> retired_;
  uint64_t frame_ = 0;
  double frame_texture_ms_ = 0;
  double frame_sync_ms_ = 0;
  uint32_t frame_new_textures_ = 0;
  uint64_t logged_formats_ = 0;
};

// The level-0 byte count of a texture as it lies in guest memory.
uint32_t GuestLevelZeroBytes(const GuestTextureFetchConstant& fetch);

}  // namespace tb::native_gpu
