#pragma once
// The routines built in crosshair_aim.cpp, declared beside their bodies.
#include "tb_pch.h"

// Crosshair steps: A (f1 x, f2 y, f3 speed limit), B (f1 x, f2 y).
TB_DECLARE_GUEST(PadAimHelperA, 0x820A47D8)
TB_DECLARE_GUEST(PadAimHelperB, 0x820A4828)

// (f1, f2 target, f3 crosshair factor, f4 hands factor).
TB_DECLARE_GUEST(CrosshairAimUpdate, 0x820A4578)
