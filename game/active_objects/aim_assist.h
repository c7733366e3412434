#pragma once
// The routines built in aim_assist.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST(AimAssistStep, 0x820CE618)  // also known as HeldItemObjectsPassStep
