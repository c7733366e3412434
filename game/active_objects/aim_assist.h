#pragma once
// The routines built in aim_assist.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST_SIGNED(AimAssistStep, 0x820CE618, void())  // also known as HeldItemObjectsPassStep
