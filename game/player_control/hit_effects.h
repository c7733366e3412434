#pragma once
// The routines built in hit_effects.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (f1 damage, f2 the angle the hit comes from, r5 player index or -1, r6
// armour first): the hit with the angle's sine and cosine as its direction;
// built as PlayerTakeHitAtAngle before its address was known.
TB_DECLARE_GUEST_SIGNED(PlayerTakeHitChecked, 0x820BF428, void(uint32_t, uint32_t, uint32_t, uint32_t, float, float))
