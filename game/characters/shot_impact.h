#pragma once
// The routines built in shot_impact.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (shot, hit): sound, effects, the hit itself and what it struck.
TB_DECLARE_GUEST_SIGNED(CharacterShotImpact, 0x8211FDA0, void(uint32_t, uint32_t))
