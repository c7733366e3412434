#pragma once
// The routines built in action_starters.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (character, f1 blend): the character stands, its first action.
TB_DECLARE_GUEST_SIGNED(CharacterInitFirstAction, 0x82127718, void(uint32_t, double))
