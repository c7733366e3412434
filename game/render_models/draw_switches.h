#pragma once
// Switches of the debug menu's switch page that the world's drawing reads
// (bytes; 0 leaves the kind out): placed characters, models of the special
// kind, the other placed objects.
#include <cstdint>

namespace tb {

inline constexpr uint32_t kCharactersDrawn = 0x8242023C;
inline constexpr uint32_t kSpecialDrawn = 0x8242023D;
inline constexpr uint32_t kObjectsDrawn = 0x8242023E;

}  // namespace tb
