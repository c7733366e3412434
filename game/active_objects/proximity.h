#pragma once
// The routines built in proximity.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (start, direction, point, radius) -> 1 when the ray passes within radius.
TB_DECLARE_GUEST_SIGNED(RayPassesNearPointXZ, 0, uint32_t(uint32_t, uint32_t, uint32_t, float))
// (a, b, point, radius) -> 1 when the segment's ray passes within radius.
TB_DECLARE_GUEST_SIGNED(SegmentPassesNearPointXZ, 0, uint32_t(uint32_t, uint32_t, uint32_t, float))
// (squared distance) -> the shot spread for it.
TB_DECLARE_GUEST_SIGNED(AimSpreadForDistance, 0, double(float))

namespace tb {
// The shot spreads of the distance bands (floats), at a placeholder address.
inline constexpr uint32_t kAimSpreadValues = kUnplacedBase + 0x3C20;  // five spreads
}  // namespace tb
