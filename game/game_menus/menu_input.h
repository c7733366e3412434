#pragma once
// The routines built in menu_input.cpp, declared beside their bodies.
#include "players/option_bits.h"
#include "tb_pch.h"

// () -> f1 the overlay target of the open in-game menu page.
TB_DECLARE_GUEST_SIGNED(MenuPageFactor, 0x820C35E8, double())  // also known as CurrentZoomStepValue
