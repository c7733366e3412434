#pragma once
// The routines built in character_tick.cpp, declared beside their bodies.
#include "tb_pch.h"

// (character): first action, timer, AI delay, the list and the action's handler.
TB_DECLARE_GUEST(CharacterTick, 0x8212FFE8)
