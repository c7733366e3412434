#pragma once
// The routines built in view_motion.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> f1 the motion animation's phase
TB_DECLARE_GUEST_SIGNED(PlayerControlModelStep, 0x820AF2E0, double())

// (f1 phase, f2 speed, f3 sway blend, f4 turn rate)
TB_DECLARE_GUEST_SIGNED(HandSwayStep, 0x820A76E8, void(float, float, float, float))

// (f1 speed): picks the slow or fast motion cycle; (f1 x) sets its speed.
TB_DECLARE_GUEST_SIGNED(CycleAnimSelect, 0x820AF0B0, void(float))  // also known as ChooseViewAnimation
TB_DECLARE_GUEST_SIGNED(CycleAnimSetSpeed, 0x820AF2B8, void(float))  // also known as RampViewAnimationSpeed

// (f1 factor); (forward, up): the smoothing of the view vectors.
TB_DECLARE_GUEST_SIGNED(SetViewSmoothing, 0x820AEAB8, void(float))
TB_DECLARE_GUEST_SIGNED(SmoothViewVectors, 0x820AE8E0, void(uint32_t, uint32_t))
