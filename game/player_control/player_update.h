#pragma once
// The routines built in player_update.cpp, declared beside their bodies.
#include "game_pads/player_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(PlayerUpdateAll, 0x820BDC80, tb::PadInputCall)

// The player's control.
// (bits, clear) on player flag word A.
TB_DECLARE_GUEST_SIGNED(ChangeCurrentPlayerFlagsA, 0x820A5560, void(uint32_t, uint32_t))
