#pragma once
// The routines built in aim_targets.cpp, declared beside their bodies.
#include "tb_pch.h"

// (target position or 0, f1 value): the aim help's vertical and horizontal
// targets, a new one taken only once the last was held 30 ticks.
TB_DECLARE_GUEST(AimTargetVertical, 0)
TB_DECLARE_GUEST(AimTargetHorizontal, 0)
