#pragma once
// The routines built in effect_drawing.cpp, declared beside their bodies.
#include "tb_pch.h"

// --- effects of subsystem 17 that the effects folder builds ---
// (sprite effect record, sprite, room origin): the sprite's two triangles.
TB_DECLARE_GUEST(EmitEffectSprite, 0x8213EE00)

// (flame or piece: position then two half sizes, origin): six vertices into
// the open batch.
TB_DECLARE_GUEST(DrawEmitterPieceQuad, 0x8213EAC0)  // also known as EmitExplosionFlame
