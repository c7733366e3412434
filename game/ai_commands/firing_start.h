#pragma once
// The routines built in firing_start.cpp, declared beside their bodies.
#include "characters/ai_routine_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (character): the shots asked for by flags of +18 are fired.
TB_DECLARE_GUEST_SIGNED(CharacterShotStep, 0x8212E1C8, void(uint32_t))
