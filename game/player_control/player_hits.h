#pragma once
// The routines built in player_hits.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (f1 damage, f2 direction x, f3 direction z, r6 attacker's player index,
// r7 1): a hit on the current player.
TB_DECLARE_GUEST_SIGNED(PlayerTakeHit, 0x820BED38, void(float, float, float, int32_t, uint32_t))
