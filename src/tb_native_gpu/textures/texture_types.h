#pragma once
// The records texture conversion, the texture cache and the texture worker
// share: the guest's fetch constant and the host-ready image with its levels.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tb::native_gpu {

// The six words of a guest texture's fetch constant (big-endian in guest
// memory at +28..+48 of the texture header), held here as numbers.
struct GuestTextureFetchConstant {
  uint32_t words[6] = {};

  bool tiled() const { return (words[0] >> 31) != 0; }
  uint32_t pitch_texels() const { return (words[0] >> 17) & 0x3FE0; }
  uint32_t pitch_blocks_bc() const { return (words[0] >> 19) & 0xFF8; }
  uint32_t format() const { return words[1] & 0x3F; }
  uint32_t endian() const { return (words[1] >> 6) & 3; }
  uint32_t base_address() const { return words[1] & 0xFFFFF000; }
  uint32_t width() const { return (words[2] & 0x1FFF) + 1; }
  uint32_t height() const { return ((words[2] >> 13) & 0x1FFF) + 1; }
  uint32_t swizzle() const { return (words[3] >> 1) & 0xFFF; }
  uint32_t mip_max_level() const { return (words[4] >> 6) & 0xF; }
  uint32_t dimension() const { return (words[5] >> 9) & 3; }
  bool packed_mips() const { return ((words[5] >> 11) & 1) != 0; }
  uint32_t mip_address() const { return words[5] & 0xFFFFF000; }
};

inline constexpr uint32_t kFetchConstantOffset = 28;
// Channels in order, no constants.
inline constexpr uint32_t kIdentitySwizzle = 0x688;

// Reads the fetch constant of the texture header at `texture_object`.
GuestTextureFetchConstant ReadFetchConstant(const uint8_t* base, uint32_t texture_object);

enum class TextureFormat : uint32_t { kRgba8Unorm, kBc1Unorm, kBc2Unorm, kBc3Unorm };

struct PreparedLevel {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t rows = 1;       // block rows
  uint32_t row_pitch = 0;  // bytes, a multiple of 256
  uint64_t offset = 0;     // bytes from the start of data
};

// Bytes a resize leaves unwritten: the preparation writes the image's bytes
// itself, and clearing them first was one more pass over all of them.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TextureBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct PreparedTexture {
  bool ready = false;
  TextureFormat format = TextureFormat::kRgba8Unorm;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t block_bytes = 4;
  uint32_t block_width = 1;
  std::vector<PreparedLevel> levels;
  TextureBytes data;
};

// The settings conversion reads (each a gpu_native_ setting of the renderer).
struct TextureOptions {
  bool bc_textures = true;
  bool all_mips = false;
  bool dump_textures = false;
  bool log_creation = false;
};

}  // namespace tb::native_gpu
