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
TB_DECLARE_GUEST_SIGNED(AltControlProbe, 0x820B2588, double(uint32_t, float, float))

// The current player's ground, view position and view orientation.
// (a, b, c, start triangle, start point m)
TB_DECLARE_GUEST_SIGNED(PlayerGroundStep, 0x820B00A8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (f1 speed base, f2 speed, f3 side offset)
TB_DECLARE_GUEST_SIGNED(ViewOrientStep, 0x820B23B0, void(float, float, float))  // also known as ViewShakeStep

// (): the eye over the ground and the body at the player; the view modes'
// update and the death replay know it as AltControlStep.
TB_DECLARE_GUEST_SIGNED(PlayerViewPositionStep, 0x820B2608, void())

// (f1 speed ratio, f2 side offset)
TB_DECLARE_GUEST_SIGNED(ViewSwayStep, 0x820AEB80, void(float, float))

// (animation, mirror, f1 start, f2 speed)
TB_DECLARE_GUEST_SIGNED(StartViewAnimation, 0x820AF258, void(uint32_t, uint32_t, float, float))

// (offset)
TB_DECLARE_GUEST_SIGNED(SmoothViewOffset, 0x820AE800, void(uint32_t))

// () -> f1 player +700
TB_DECLARE_GUEST_SIGNED(PlayerSwayIntensity, 0x820B3CD0, double())  // also known as CurrentPlayerFloat700

// (animation, mirror, f1 start, f2 speed)
TB_DECLARE_GUEST_SIGNED(PickIdleSwayTarget, 0x820AE560, void())
