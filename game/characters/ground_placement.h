#pragma once
// The routines built in ground_placement.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (character, out a, out b, out c).
// (character, out vertices, out count, out top, out bottom).
TB_DECLARE_GUEST_SIGNED(CharacterCollisionShape, 0x82120300, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
