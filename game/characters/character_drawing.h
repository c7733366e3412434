#pragma once
// The routines built in character_drawing.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> the alpha of the overlay pass (the ground-shadow strength).
TB_DECLARE_GUEST(ModelOverlayAlpha, 0x8211C330)  // also known as GroundShadowStrength

// (alpha): the alpha of the overlay pass; the in-game and front-end
// characters draw with 80. Also known as SetModelDrawingWord.
TB_DECLARE_GUEST_SIGNED(SetModelOverlayAlpha, 0x8211C320, void(uint32_t))  // also known as SetGlobalWord82c8681c

// (ignored): the front-end model display word set.
TB_DECLARE_GUEST_SIGNED(SetModelDisplayFlag, 0x82118AA8, void())  // also known as SetGlobalFlag82c86690

// (position, shot ray): the nearest hit on the character reported, near misses counted.
TB_DECLARE_GUEST(CharacterShotTest, 0x8211F7D0)

// (position, pass): the character with its held and worn objects.
TB_DECLARE_GUEST_SIGNED(DrawCharacterModel, 0x8211F230, void(uint32_t, uint32_t))
