#pragma once
// The player's update (player_control/), which the pad step runs, declared
// here, in the lowest folder that calls it.
#include "tb_pch.h"

// f1, f2 right stick x and y; f3, f4 left stick x and y; r5 held buttons in
// the game layout.
TB_DECLARE_GUEST(PlayerUpdateAll, 0x820BDC80)
