#pragma once
// Slots of the texture descriptor table and the textures waiting to be
// released while the GPU may still read them.
#include <cstdint>
#include <vector>

namespace tb::native_gpu {

// Slot 0 keeps the white fallback texture; 1..1023 are handed out, returned
// ones first (last returned, first reused). With every slot taken, new
// textures share slot 0.
class DescriptorSlots {
 public:
  static constexpr uint32_t kCount = 1024;
  uint32_t Allocate();
  void Free(uint32_t index);

 private:
  uint32_t next_ = 1;
  std::vector<uint32_t> free_;
};

using TextureHandle = uint64_t;  // 0: none

struct RetiredTexture {
  uint64_t frame = 0;
  TextureHandle texture = 0;
  uint32_t descriptor = 0;
};

}  // namespace tb::native_gpu
