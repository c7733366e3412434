#pragma once
// The debug menu's switch of the characters' own drawing (a byte; 0 leaves
// them undrawn).
#include <cstdint>

namespace tb {

inline constexpr uint32_t kOwnDrawsCharacters = 0x8242023B;

}  // namespace tb
