#pragma once
// The routines built in shot_spread.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The image float that, with the view's aspect, divides the spread across the screen.
inline constexpr uint32_t kShotAspectScale = 0x82003728;
}  // namespace tb

// (origin out, direction out, hand): zero origin and the unit view-space
// direction of a shot, spread around the screen aim point.
TB_DECLARE_GUEST_SIGNED(ShotEffectTransform, 0x820A49A0, void(uint32_t, uint32_t, uint32_t))
