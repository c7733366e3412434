#pragma once
// The routines built in shot_impact.cpp, declared beside their bodies.
#include "tb_pch.h"

// (shot, hit): sound, effects, the hit itself and what it struck.
TB_DECLARE_GUEST(CharacterShotImpact, 0x8211FDA0)
