#pragma once
// The routines built in hand_firing.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST(HandFireSteps, 0x820CDDE0)

// (point) -> a sound's volume there by the nearest player's distance.
TB_DECLARE_GUEST(ObjectStepWithConstantsB, 0x820DD8C0)
