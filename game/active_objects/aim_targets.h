#pragma once
// The routines built in aim_targets.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (target position or 0, f1 value): the aim help's vertical and horizontal
// targets, a new one taken only once the last was held 30 ticks.
TB_DECLARE_GUEST_SIGNED(AimTargetVertical, 0, void(uint32_t, double))
TB_DECLARE_GUEST_SIGNED(AimTargetHorizontal, 0, void(uint32_t, double))
