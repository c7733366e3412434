#pragma once
// The routines built in character_slots.cpp, declared beside their bodies.
#include "tb_pch.h"

// Stage unload: the characters' position records leave the active list.
TB_DECLARE_GUEST(CharacterSlotsCleanup, 0x82120E78)
