#pragma once
// Everything a draw needs besides its pipeline: descriptor sets, viewport and
// scissor, the shaders' constants (byte-swapped, de-duplicated per frame
// slot) and the per-draw block the translated shaders read.
#include <array>
#include <cstdint>

#include "consolelib/d3d/device_record.h"
#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

inline constexpr uint32_t kDrawBlockBytes = 512;

// Offset of `size` bytes of guest constants in the frame slot's constant
// ring, or -1 when they do not fit (or leave guest memory).
int64_t UploadConstants(NativeRendererState& s, const uint8_t* base, uint32_t address, uint32_t size);

// The per-draw block's 128 words.
std::array<uint32_t, 128> DrawBlock(NativeRendererState& s, const uint8_t* base, uint32_t device);

// Offset of the draw block `words` in the frame slot's constant ring (one
// copy per distinct block), or -1 when it does not fit.
inline constexpr uint64_t kDrawBlockSeed = 0x10000;  // past every guest block's size
int64_t StageDrawBlock(NativeRendererState& s, const std::array<uint32_t, 128>& words);

// A sampler state from a texture fetch constant's words 0, 3, 4 and 5.
struct SamplerChoice {
  uint64_t key = 0;
  rex::render::SamplerDesc desc;
};
SamplerChoice SamplerFor(uint32_t w0, uint32_t w3, uint32_t w4, uint32_t w5, int32_t anisotropy_override,
                         double lod_bias);
// The sampler descriptor index for a fetch constant at `fetch` (made on
// first use; 0 once 63 exist).
uint32_t SamplerIndex(NativeRendererState& s, const uint8_t* base, uint32_t fetch);

void SetCommonState(NativeRendererState& s, const uint8_t* base, uint32_t device, uint32_t vs_constant_bytes,
                    uint32_t ps_constant_bytes);

}  // namespace tb::native
