#pragma once
// The routines built in effect_pools.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (type 7 or 8 position) -> 0: the drawing order key of the effect.
TB_DECLARE_GUEST_SIGNED(EffectObjectDepthKey, 0x8213EA30, uint32_t(uint32_t))

// (type 8 position) -> 1 when the emitter has ended.
TB_DECLARE_GUEST_SIGNED(EmitterObjectStep, 0x8213FAB0, uint32_t(uint32_t))  // also known as ObjectEffectSpawn
