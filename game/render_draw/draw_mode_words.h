#pragma once
// Words of the model pass that the draw passes read below it: the graphics
// mode and the model scene override, the image's records that the hit tests
// and node matrices single out, and the viewport clear's flags.
#include <cstdint>

#include "render_front/texture_pick.h"

namespace tb {

inline constexpr uint32_t kModelSceneOverride = 0x82F0DF14;    // u32

// Records of the image that the object hit tests single out.
inline constexpr uint32_t kSpecialKindA = 0x825C0D80;
inline constexpr uint32_t kPlainKind = 0x825C0DA8;
inline constexpr uint32_t kSpecialModelA = 0x8247707C;
inline constexpr uint32_t kSpecialModelB = 0x8248EC90;

// The viewport clear's flags.
inline constexpr uint32_t kClearTarget = 0x01;
inline constexpr uint32_t kClearDepth = 0x10;

}  // namespace tb
