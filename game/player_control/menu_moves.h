#pragma once
// The routines built in menu_moves.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Steps of the in-game menu sequence: (raise) -> f1 tilt duration; the tilt
// ramp; the overlay opening and closing; the arm animation start; the arm ramp.
TB_DECLARE_GUEST_SIGNED(PlayerActionHelperA, 0x820B11B0, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerActionHelperB, 0x820B1248, void())
TB_DECLARE_GUEST_SIGNED(PlayerActionHelperD, 0x820B15C8, void())
TB_DECLARE_GUEST_SIGNED(PlayerActionHelperE, 0x820B17C0, void())
TB_DECLARE_GUEST_SIGNED(PlayerActionHelperF, 0x820B1880, void())
