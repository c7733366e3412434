#pragma once
// The routines built in view_motion.cpp, declared beside their bodies.
#include "tb_pch.h"

// () -> f1 the motion animation's phase
TB_DECLARE_GUEST(PlayerControlModelStep, 0x820AF2E0)

// (f1 phase, f2 speed, f3 sway blend, f4 turn rate)
TB_DECLARE_GUEST(HandSwayStep, 0x820A76E8)

// (f1 speed): picks the slow or fast motion cycle; (f1 x) sets its speed.
TB_DECLARE_GUEST(CycleAnimSelect, 0x820AF0B0)  // also known as ChooseViewAnimation
TB_DECLARE_GUEST(CycleAnimSetSpeed, 0x820AF2B8)  // also known as RampViewAnimationSpeed

// (f1 factor); (forward, up): the smoothing of the view vectors.
TB_DECLARE_GUEST(SetViewSmoothing, 0x820AEAB8)
TB_DECLARE_GUEST(SmoothViewVectors, 0x820AE8E0)
