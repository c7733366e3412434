#pragma once
// The routines built in action_starters.cpp, declared beside their bodies.
#include "tb_pch.h"

// (character, f1 blend): the character stands, its first action.
TB_DECLARE_GUEST(CharacterInitFirstAction, 0x82127718)
