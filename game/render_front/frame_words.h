#pragma once
// Words of the render globals that the front end's start-up fills and the
// draw and text passes above it read: the random table and its cursor, the
// scene's depth and colour textures, the six orientation matrices and the
// matrix every new text starts from.
#include <cstdint>

namespace tb {

inline constexpr uint32_t kRandomCursor = 0x82420438;
inline constexpr uint32_t kSceneDepthTexture = 0x82F0DD60;
inline constexpr uint32_t kMatrixSlots = 0x82F0DD70;  // six matrices, 64 bytes each
inline constexpr uint32_t kDepthColourView = 0x82F0DEFC;
inline constexpr uint32_t kSceneColourTexture = 0x82F0DF0C;
inline constexpr uint32_t kRandomTable = 0x82F0E840;
inline constexpr uint32_t kRandomEndWord = 0x82F0EC40;
// The 64 bytes every new text starts its block's matrix from.
inline constexpr uint32_t kTextMatrix = 0x82F0E7A0;

}  // namespace tb
