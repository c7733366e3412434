#pragma once
// Entries of the front end's texture list that other draws reach by address.
#include <cstdint>

namespace tb {

// Entries of the list that the effects, the portraits and the animated quads
// draw from.
inline constexpr uint32_t kQuadImageEntries = 0x830667F8;    // 50 entries, the name table's
inline constexpr uint32_t kPortraitTable = 0x83066B58;       // 16-byte picture records by marker number
inline constexpr uint32_t kImpactKindTextures = 0x83066FC8;  // 20 entries
inline constexpr uint32_t kFlameFramePairs = 0x83067128;     // 30 pairs of 16 bytes, numbered 0..29

}  // namespace tb
