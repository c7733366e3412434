#pragma once
// The routines built in body_extent.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (body position, out a, out b, out c): the size values of the player whose
// body it is, in the form of the characters' extent: radius, height above
// the base less the base, the base.
TB_DECLARE_GUEST_SIGNED(PlayerSlotsRoomTest, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))

namespace tb {
// The body extent's height margin and base (f32); their image places are
// not known.
inline constexpr uint32_t kBodyExtentMargin = kUnplacedBase + 0xF6301C;
inline constexpr uint32_t kBodyExtentBase = kUnplacedBase + 0xF63020;
}  // namespace tb
