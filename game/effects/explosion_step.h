#pragma once
// The routines built in explosion_step.cpp, declared beside their bodies.
#include "tb_pch.h"

// (type 7 position) -> 1 when the explosion has ended.
TB_DECLARE_GUEST(ExplosionObjectStep, 0x82142BE0)  // also known as ObjectEffectUpdate
