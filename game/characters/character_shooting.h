#pragma once
// The routines built in character_shooting.cpp, declared beside their bodies.
#include "tb_pch.h"

// (character, hand, state 0 / 1): the firing display of the held object.
TB_DECLARE_GUEST_SIGNED(CharacterSetHeldItemFiring, 0x82124078, void(uint32_t, uint32_t, uint32_t))  // also known as CharacterHeldItemKindTest
