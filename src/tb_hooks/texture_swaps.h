#pragma once
// Texture substitutions at every texture bind: on the Egyptian stage the
// stone doors and panels get their right remastered textures (told apart by
// a hash of their data), and on the jungle stage plants bound to a small
// magenta placeholder get a leaf texture from beside it in guest memory.
#include <cstdint>

namespace tb::hooks {

inline constexpr int32_t kEgyptStage = 32, kJungleStage = 37;

// FNV-1a over the first 256 bytes of the texture's data, for a DXT1 square
// of side 32, 64, 256 or 1024 with a valid data address; else 0.
uint32_t TextureDataHash(const uint8_t* base, uint32_t texture);
// Blocks among the first 1024 DXT1 blocks whose two end colours are both
// magenta-like.
uint32_t MagentaBlocks(const uint8_t* base, uint32_t data);

// The Egyptian swap; true when it replaced the texture.
bool EgyptStoneTextureSwap(uint8_t* base, uint64_t& texture);
// Both substitutions, the Egyptian first.
void JungleSetTexture(uint8_t* base, uint64_t& texture);

void ResetTextureSwapsForTesting();

}  // namespace tb::hooks
