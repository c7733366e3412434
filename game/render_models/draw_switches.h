#pragma once
// Switches of the debug menu's switch page that the world's drawing reads
// (bytes; 0 leaves the kind out): placed characters, models of the special
// kind, the other placed objects.
#include <cstdint>

namespace tb {

inline constexpr uint32_t kCharactersDrawn = 0x8242023C;
inline constexpr uint32_t kSpecialDrawn = 0x8242023D;
inline constexpr uint32_t kObjectsDrawn = 0x8242023E;
// The placed objects' fade base (float): at 1 they are whole and drawn in the
// scene; below, faded, they are drawn only in the pre-pass, which the frame's
// clear then covers.
inline constexpr uint32_t kObjectFadeFloat = 0x82426088;

}  // namespace tb
