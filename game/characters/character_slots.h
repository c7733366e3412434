#pragma once
// The routines built in character_slots.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage unload: the characters' position records leave the active list.
TB_DECLARE_GUEST_SIGNED(CharacterSlotsCleanup, 0x82120E78, void())
