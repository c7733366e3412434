#pragma once
// The routines built in character_creation.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record, 0 / 1): 0 leaves the character out of collision tests, 1 puts it back.
TB_DECLARE_GUEST_SIGNED(CharacterSetCollidable, 0x8211DD98, void(uint32_t, uint32_t))

// () -> the slot count.
TB_DECLARE_GUEST_SIGNED(CharacterSlotCount, 0x8211DD88, uint32_t())
