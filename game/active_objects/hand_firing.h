#pragma once
// The routines built in hand_firing.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST_SIGNED(HandFireSteps, 0x820CDDE0, void())

// (point) -> a sound's volume there by the nearest player's distance.
TB_DECLARE_GUEST(ObjectStepWithConstantsB, 0x820DD8C0)
