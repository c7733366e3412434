#pragma once
// The routines built in explosions.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (source, point, floor tile, type, ground flag, player, rooms, inherited;
// stack: destroyed object's id, from a peer) -> 0 when the pool is full.
TB_DECLARE_GUEST(StartExplosion, 0x821427B8)

// (): the world's impact marks.
TB_DECLARE_GUEST_SIGNED(DrawListEffectB, 0x821427A8, void())
