#pragma once
// The routines built in sprite_effects.cpp, declared beside their bodies.
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (point, ground reference, effect kind, room bytes, flag): a trail effect at the point.
TB_DECLARE_GUEST_SIGNED(SpawnSpriteEffect, 0x8213F300,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as EffectObjectQuery
