#pragma once
// The routines built in aim_and_line_of_fire.cpp, declared beside their bodies.
#include "tb_pch.h"

// (character, shot start point, its room word) -> 1 when the line reaches the target's room.
TB_DECLARE_GUEST(CharacterLineOfFireClear, 0x8212C908)
