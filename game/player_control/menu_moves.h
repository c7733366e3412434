#pragma once
// The routines built in menu_moves.cpp, declared beside their bodies.
#include "tb_pch.h"

// Steps of the in-game menu sequence: (raise) -> f1 tilt duration; the tilt
// ramp; the overlay opening and closing; the arm animation start; the arm ramp.
TB_DECLARE_GUEST(PlayerActionHelperA, 0x820B11B0)
TB_DECLARE_GUEST(PlayerActionHelperB, 0x820B1248)
TB_DECLARE_GUEST(PlayerActionHelperD, 0x820B15C8)
TB_DECLARE_GUEST(PlayerActionHelperE, 0x820B17C0)
TB_DECLARE_GUEST(PlayerActionHelperF, 0x820B1880)
