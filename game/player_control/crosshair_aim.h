#pragma once
// The routines built in crosshair_aim.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Crosshair steps: A (f1 x, f2 y, f3 speed limit), B (f1 x, f2 y).
TB_DECLARE_GUEST_SIGNED(PadAimHelperA, 0x820A47D8, void(float, float, float))
TB_DECLARE_GUEST_SIGNED(PadAimHelperB, 0x820A4828, void(float, float))

// (f1, f2 target, f3 crosshair factor, f4 hands factor).
TB_DECLARE_GUEST_SIGNED(CrosshairAimUpdate, 0x820A4578, void(float, float, float, float))
