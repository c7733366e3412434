#pragma once
// The routines built in effect_drawing.cpp, declared beside their bodies.
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// --- effects of subsystem 17 that the effects folder builds ---
// (sprite effect record, sprite, room origin): the sprite's two triangles.
TB_DECLARE_GUEST_SIGNED(EmitEffectSprite, 0x8213EE00, void(uint32_t, uint32_t, uint32_t))

// (flame or piece: position then two half sizes, origin): six vertices into
// the open batch.
TB_DECLARE_GUEST(DrawEmitterPieceQuad, 0x8213EAC0)  // also known as EmitExplosionFlame

// (effect thing, drawing mode): effect objects of types 7 and 8 drawn.
TB_DECLARE_GUEST_SIGNED(DrawExplosionFlames, 0x821431C0, void(uint32_t, uint32_t))  // also known as ObjectEffectDrawA
TB_DECLARE_GUEST_SIGNED(DrawSpriteEffect, 0x8213FB80, void(uint32_t, uint32_t))
