#pragma once
// Words of the current player's view steps.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb::view_steps {

inline constexpr uint32_t kMotionModel = 1728;               // player record offset
inline constexpr uint32_t kAltHeightOffset = 0x82F1F8E0;     // f32

}  // namespace tb::view_steps

namespace tb {
inline constexpr uint32_t kMotionTable = 0x82423E0C;  // two 24-byte entries
}  // namespace tb

// (triangle, f1 x, f2 z) -> f1 the ground height there.
TB_DECLARE_GUEST(AltControlProbe, 0x820B2588)

// The current player's ground, view position and view orientation.
// (a, b, c, start triangle, start point m)
TB_DECLARE_GUEST(PlayerGroundStep, 0x820B00A8)

// (f1 speed base, f2 speed, f3 side offset)
TB_DECLARE_GUEST(ViewOrientStep, 0x820B23B0)  // also known as ViewShakeStep

// (): the eye over the ground and the body at the player; the view modes'
// update and the death replay know it as AltControlStep.
TB_DECLARE_GUEST(PlayerViewPositionStep, 0x820B2608)

// (f1 speed ratio, f2 side offset)
TB_DECLARE_GUEST(ViewSwayStep, 0x820AEB80)

// (animation, mirror, f1 start, f2 speed)
TB_DECLARE_GUEST(StartViewAnimation, 0x820AF258)

// (offset)
TB_DECLARE_GUEST(SmoothViewOffset, 0x820AE800)

// () -> f1 player +700
TB_DECLARE_GUEST(PlayerSwayIntensity, 0x820B3CD0)  // also known as CurrentPlayerFloat700

// (animation, mirror, f1 start, f2 speed)
TB_DECLARE_GUEST_SIGNED(PickIdleSwayTarget, 0x820AE560, void())
