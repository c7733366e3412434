#pragma once
// The words of the console graphics device record that the game's own code
// writes directly (the scene layer, the immediate drawing) as well as the
// console library's stand-in that keeps the record. Both sides take the
// offsets from here, so they cannot drift apart.
#include <cstdint>

namespace tb::device_words {

// Pending masks, 64-bit big-endian: vertex constant group g (registers
// 4g..4g+3) is bit 63 - g of +0, pixel groups likewise at +8; sampler s's
// fetch constant is bit 31 - s of +0x18.
inline constexpr uint32_t kVertexPending = 0x0;
inline constexpr uint32_t kPixelPending = 0x8;
inline constexpr uint32_t kFetchPending = 0x18;
// Routine words of the render-state and sampler-state setters, one per state.
inline constexpr uint32_t kRenderStateSetters = 64;
inline constexpr uint32_t kSamplerStateSetters = 468;
// Texture fetch constants, 24 bytes per sampler; vertex fetch constants share
// the area, 8 bytes per slot.
inline constexpr uint32_t kFetchConstants = 0x480;
inline constexpr uint32_t kFetchConstantSize = 24;
// Shader constants, 16 bytes per register.
inline constexpr uint32_t kVertexConstants = 0x780;
inline constexpr uint32_t kPixelConstants = 0x1780;
inline constexpr uint32_t kConstantRegisters = 256;
inline constexpr uint32_t kConstantGroups = 64;
static_assert(kVertexConstants + 16 * kConstantRegisters == kPixelConstants && 4 * kConstantGroups == kConstantRegisters);
// The vertex constant register of the scene's vector.
inline constexpr uint32_t kSceneVector = kVertexConstants + 16 * 93;
static_assert(kSceneVector == 0xD50);

}  // namespace tb::device_words
