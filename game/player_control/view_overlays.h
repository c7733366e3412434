#pragma once
// The words of the view's overlays, and the routines built in view_overlays.cpp.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The aim sprite's texture record (32 x 32), also the menu cursor.
inline constexpr uint32_t kAimSprite = 0x83066D08;
}  // namespace tb

// (): the two gauge strips under a fixed camera; the darkened border that
// opens while the player aims; the sprite at the on-screen aim point.
TB_DECLARE_GUEST(DrawGaugeStrips, 0x820B3338)
TB_DECLARE_GUEST(DrawAimVignette, 0x820B3870)
TB_DECLARE_GUEST_SIGNED(DrawAimPointSprite, 0x820A64F0, void())
